// The documentation of every module, class and member of the suite, keyed by
// owner and by the declaration line exactly as the plugin registers it. The
// Help generator joins it with the records the plugins register and refuses
// to run when either side has an entry the other lacks: a member, one of its
// parameters, its result, an overload's form, or what it does on a platform.
#pragma once

#include <vector>

namespace helpdocs {

// What something does on each platform family, HTML; null where the
// member's owner says it for all of its members.
struct PlatformDoc {
  const char *onWindows = nullptr;
  const char *onLinux = nullptr;
  const char *onMac = nullptr;
};

// A built-in of Xojo's that overlaps, and when to use which.
struct SeeAlso {
  const char *name;  // as written in Xojo code
  const char *url;   // its page in Xojo's documentation
  const char *when;  // HTML, one sentence
};

struct OwnerDoc {
  const char *owner;        // module or class name
  const char *deliverable;  // the library that registers it
  const char *summary;      // HTML
  PlatformDoc platforms;    // for every member that does not say otherwise
  const char *threads;      // thread safety and what the members share, HTML
  const char *targets;      // #If Target... guidance, HTML; null when the same everywhere
  std::vector<SeeAlso> seeAlso;
  const char *warning = nullptr;  // what surprises people, shown first on the page, HTML
};

struct ParamDoc {
  const char *name;     // as in the declaration line
  const char *meaning;  // HTML; for an `extends` parameter, what the value called on is
};

struct MemberDoc {
  const char *owner;
  const char *line;     // the declaration line as registered ("Label as String" for a property)
  const char *form;     // tells overloads apart ("byte offset form"); null for a single form
  const char *summary;  // what it does, HTML
  std::vector<ParamDoc> params;  // every parameter of the line, in order
  const char *returns;  // what the result means, HTML; null when it returns nothing
  std::vector<const char *> notes;  // edge behaviour, HTML, one item each
  // Sample code, plain text: self-contained, in the syntax of the oldest
  // Xojo its package needs (example_check.h).
  const char *example;
  PlatformDoc platforms = {};  // where it differs from its owner's
  // On macOS only the main thread may call it: what it gives or does on any
  // other thread, after raising ThreadAccessingUIException ("gives Nil"),
  // HTML; null when every thread may call it everywhere.
  const char *mainThreadOnMac = nullptr;
  // The version of the plugins that added it (CHANGELOG.md).
  const char *since = "1.0.0";
};

// Members worth reading beside a member (every form of its name): its page's
// "See also" lists them after its module or class, before the owner's
// related built-ins.
struct Related {
  const char *owner;
  const char *name;
  std::vector<const char *> others;  // names of members of the same owner
};

const std::vector<OwnerDoc> &Owners();
const std::vector<MemberDoc> &Members();
const std::vector<Related> &RelatedMembers();

}  // namespace helpdocs
