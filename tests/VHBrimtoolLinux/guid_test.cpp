// VornhaldGUIDUtilities.GenerateGUID through the host, both forms.
#include <set>

#include "brimtoollinux_fixture.h"

namespace vhtest {
namespace {

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

class GenerateGUIDTest : public BrimtoolLinux {
 protected:
  void SetUp() override {
    BrimtoolLinux::SetUp();
    Start();
    generate_ = Method<GenerateGUIDFn>(kGUID, kGenerateGUID);
  }

  // One GUID as the host received it, with the host's log line checked.
  std::string Make(int32_t formated, size_t expectedLength) {
    host().ClearLog();
    REALstring text = generate_(formated);
    std::string bytes = host().Bytes(text);
    EXPECT_EQ(host().Log(), std::vector<std::string>{"REALBuildString(\"" + bytes + "\", " +
                                                     std::to_string(expectedLength) + ") -> " +
                                                     host().Name(text)});
    EXPECT_EQ(host().Encoding(text), std::nullopt);
    EXPECT_EQ(bytes.size(), expectedLength);
    host().Release(text);  // the host's own release once it is done with the result
    return bytes;
  }

  GenerateGUIDFn generate_ = nullptr;
};

// Digits of the 32-digit form: version at 12, variant at 16, node from 20.
void ExpectDigits(const std::string &digits) {
  ASSERT_EQ(digits.size(), 32u) << digits;
  for (char c : digits) EXPECT_TRUE(IsUpperHex(c)) << digits;
  EXPECT_EQ(digits[12], '1') << digits;
  EXPECT_TRUE(digits[16] == '8' || digits[16] == '9') << digits;
  // The low half of the node's first octet: the multicast bit is set.
  const char low = digits[21];
  const int value = low <= '9' ? low - '0' : low - 'A' + 10;
  EXPECT_EQ(value & 1, 1) << digits;
}

std::string WithoutDashes(const std::string &text) {
  std::string digits;
  for (char c : text) {
    if (c != '-') digits += c;
  }
  return digits;
}

TEST_F(GenerateGUIDTest, AnyNonZeroBooleanGivesThe36CharacterFormWithDashes) {
  for (int32_t formated : {1, 2, -1, 0x100, INT32_MIN}) {
    SCOPED_TRACE(formated);
    const std::string text = Make(formated, 36);
    ASSERT_EQ(text.size(), 36u);
    for (size_t i : {8, 13, 18, 23}) EXPECT_EQ(text[i], '-') << text;
    EXPECT_EQ(text[14], '1') << text;
    ExpectDigits(WithoutDashes(text));
  }
}

TEST_F(GenerateGUIDTest, FalseGivesThe32DigitForm) {
  ExpectDigits(Make(0, 32));
}

TEST_F(GenerateGUIDTest, EveryGUIDDiffersAndAllShareOneNode) {
  std::set<std::string> seen;
  std::set<std::string> nodes;
  for (int i = 0; i < 200; ++i) {
    const std::string digits = i % 2 ? WithoutDashes(Make(1, 36)) : Make(0, 32);
    EXPECT_TRUE(seen.insert(digits).second) << "repeated " << digits;
    nodes.insert(digits.substr(20));
  }
  EXPECT_EQ(nodes.size(), 1u);
}

}  // namespace
}  // namespace vhtest
