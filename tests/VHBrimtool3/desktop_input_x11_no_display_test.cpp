// VornhaldEvents in the library Linux ships, where there is no X display to
// ask (DISPLAY unset, or naming a display nobody serves) or no X library
// (the ARM and 32-bit x86 builds under qemu have none): the library loads
// and every method gives its neutral answer.
#include <string>

#include "no_display_fixture_x11.h"

namespace vhtest {
namespace {

TEST_F(NoDisplay, EveryMethodAnswersNeutrallyWithoutDisplay) {
  unsetenv("DISPLAY");
  ExpectNeutral();
}

TEST_F(NoDisplay, EveryMethodAnswersNeutrallyWhenNobodyServesTheDisplay) {
  setenv("DISPLAY", UnservedDisplay().c_str(), 1);
  ExpectNeutral();
}

}  // namespace
}  // namespace vhtest
