// Checks that the Help's examples call the members as the plugins register
// them: every call of a registered member's name (qualified by its module or
// class, on a value for an `extends` method, or bare for a global module
// method) must match one of that name's declarations by argument count, and
// by type where an argument is a literal (a number, a quoted string, True or
// False); a name after a registered module or class must be one of its
// members. The code is read as Xojo reads it: comments (// and ') and the
// text of string literals are not code.
#pragma once

#include <string>
#include <vector>

#include "listing.h"

namespace helpdocs {

// What is wrong with `example` against `owners`, one sentence each; empty
// when every call matches.
std::vector<std::string> CheckExample(const std::string &example,
                                      const std::vector<xojohost::Owner> &owners);

}  // namespace helpdocs
