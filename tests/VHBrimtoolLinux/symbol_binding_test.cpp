// The plugin's own calls stay inside the plugin, even when the host process
// already has another library exporting the same UUID routine names.
#include <dlfcn.h>

#include "brimtoollinux_fixture.h"

namespace vhtest {
namespace {

TEST_F(BrimtoolLinux, CallsInsideThePluginNeverReachAnotherLibraryWithTheSameNames) {
  plugin_.reset();
  void *impostor = dlopen(VH_UUID_IMPOSTOR, RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(impostor, nullptr) << dlerror();
  auto *calls = static_cast<int *>(dlsym(impostor, "impostor_calls"));
  ASSERT_NE(calls, nullptr);
  // The impostor's names come first in the process's global lookup scope.
  ASSERT_EQ(dlsym(RTLD_DEFAULT, "uuid_generate_time"), dlsym(impostor, "uuid_generate_time"));

  Load();  // the plugin arrives after it, as into a host that had it loaded
  Start();
  REALstring text = Method<GenerateGUIDFn>(kGUID, kGenerateGUID)(1);
  const std::string guid = host().Bytes(text);
  host().Release(text);
  ASSERT_EQ(guid.size(), 36u);
  EXPECT_EQ(guid[14], '1');
  EXPECT_EQ(guid.find("EEEEEEEE"), std::string::npos) << guid;

  // The exported routines are the plugin's own, and so is every call they make.
  unsigned char packed[16];
  char textOut[37];
  uuid record{};
  uuid_.generateTime(packed);
  uuid_.unparse(packed, textOut);
  uuid_.unpack(packed, &record);
  uuid_.pack(&record, packed);
  EXPECT_EQ(textOut[14], '1');
  EXPECT_EQ(*calls, 0);

  plugin_.reset();
  dlclose(impostor);
}

}  // namespace
}  // namespace vhtest
