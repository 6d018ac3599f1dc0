// The documentation of every module, class and member of the suite, keyed by
// owner and by the declaration line exactly as the plugin registers it. The
// Help generator joins it with the records the plugins register and refuses
// to run when either side has an entry the other lacks.
#pragma once

#include <vector>

namespace helpdocs {

struct OwnerDoc {
  const char *owner;        // module or class name
  const char *deliverable;  // the library that registers it
  const char *platforms;    // where that library runs
  const char *summary;      // HTML
};

struct MemberDoc {
  const char *owner;
  const char *line;     // the declaration line as registered ("Label as String" for a property)
  const char *summary;  // what it does and returns, HTML
  std::vector<const char *> notes;  // edge behaviour, HTML, one item each
  const char *example;  // Xojo code, plain text
};

const std::vector<OwnerDoc> &Owners();
const std::vector<MemberDoc> &Members();

}  // namespace helpdocs
