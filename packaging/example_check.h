// Checks that a Help example compiles as pasted into a project of the oldest
// Xojo its package needs:
//
// - every name it uses is declared in it (Dim, Const, For), is one of the
//   language's keywords, a registered module, class or member, or a Xojo
//   built-in of XojoBuiltins(); a name after a dot must be a member of the
//   value's type where the example declares it, else of some built-in type
//   or a registered extension method;
// - no built-in it uses came with a Xojo newer than that oldest release;
// - every call of a registered member's name (qualified by its module or
//   class, on a value for an `extends` method, or bare for a global module
//   method) matches one of that name's declarations by argument count, and
//   by type where an argument is a literal (a number, a quoted string, True
//   or False); a name after a registered module or class is one of its
//   members.
//
// The code is read as Xojo reads it: comments (// and ') and the text of
// string literals are not code.
#pragma once

#include <string>
#include <vector>

#include "listing.h"

namespace helpdocs {

// A name of Xojo's own that examples may use: a function, class, type,
// module or keyword ("Str", "MemoryBlock", "Var"), or a member written
// "Type.Member" ("MemoryBlock.Byte", "System.DebugLog").
struct XojoBuiltin {
  const char *name;
  // The first Xojo that has it ("2019r2"); "" for a name every release the
  // packages support has.
  const char *since;
  // Where that release is stated, for a dated name: "title, address".
  const char *source;
};

const std::vector<XojoBuiltin> &XojoBuiltins();

// The built-in of that exact name (compared as Xojo compares names), or null.
const XojoBuiltin *FindBuiltin(const std::string &name);

// What is wrong with `example` against `owners` for a package that needs
// Xojo `oldestXojo` ("2018r3"; "" for none in particular, which admits only
// the names every release has), one sentence each; empty when it compiles.
std::vector<std::string> CheckExample(const std::string &example,
                                      const std::vector<xojohost::Owner> &owners,
                                      const std::string &oldestXojo);

}  // namespace helpdocs
