// What a plugin registered, as a flat list of host-visible members: every
// module method, class method and property, with its owner, its declaration
// line as the host shows it, and the functions behind it.
#pragma once

#include <string>
#include <vector>

#include "declaration.h"
#include "standin_host.h"

namespace xojohost {

enum class OwnerKind { Module, Class };

enum class MemberKind {
  ModuleMethod,    // a module's method (global or console-safe per its flags)
  ModuleProperty,  // a module's property
  SharedMethod,    // a class's shared method
  SharedProperty,  // a class's shared property
  Method,          // a class's instance method
  Property,        // a class's instance property
};

struct Member {
  std::string owner;
  OwnerKind ownerKind = OwnerKind::Module;
  MemberKind kind = MemberKind::ModuleMethod;
  // The line the host shows: a method's declaration as registered, a
  // property's "Name as Type".
  std::string line;
  standin::Declaration declaration;  // parsed from `line`
  bool valid = false;                // `line` parsed
  const void *function = nullptr;    // a method's function, a property's getter
  const void *setter = nullptr;      // a property's setter
  unsigned flags = 0;

  bool IsProperty() const;
  bool IsShared() const;  // called without an object: module members and shared ones
};

struct Owner {
  std::string name;
  OwnerKind kind = OwnerKind::Module;
  std::vector<Member> members;
};

// The modules and classes registered with the stand-in host, in order of
// registration; a module or class registered again counts once (its latest
// record).
std::vector<Owner> ListOwners(const standin::Host &host);

// "module", "class".
const char *KindWord(OwnerKind kind);

// The listing the command-line host prints: one "module NAME" or "class
// NAME" line per owner, then its members' lines, indented.
std::string Listing(const std::vector<Owner> &owners);

}  // namespace xojohost
