#include "listing.h"

#include <algorithm>
#include <map>
#include <utility>

#include "values.h"

namespace xojohost {
namespace {

// A member as the tool shows and calls it: its line parsed as the host would.
Member MakeMember(const std::string &owner, OwnerKind ownerKind, MemberKind kind,
                  std::string line, const void *function, const void *setter, uint32_t flags) {
  Member member;
  member.owner = owner;
  member.ownerKind = ownerKind;
  member.kind = kind;
  member.line = std::move(line);
  member.function = function;
  member.setter = setter;
  member.flags = flags;
  // A line that does not parse still yields a member: it is listed as it stands, but valid stays
  // false and FormsNamed passes over it, so it cannot be called.
  if (auto decl = standin::ParseDeclaration(member.line)) {
    member.declaration = *decl;
    member.valid = true;
  }
  return member;
}

Member FromMethod(const std::string &owner, OwnerKind ownerKind, MemberKind kind,
                  const standin::MethodRecord &m) {
  return MakeMember(owner, ownerKind, kind, m.declaration.value_or(""), m.function,
                    m.setterFunction, m.flags);
}

Member FromProperty(const std::string &owner, OwnerKind ownerKind, MemberKind kind,
                    const standin::PropertyRecord &p) {
  // A property record holds a name and a type apart, so a line is put together for MakeMember to
  // parse: "Title" and "String" give "Title as String".
  return MakeMember(owner, ownerKind, kind, p.name.value_or("") + " as " + p.type.value_or(""),
                    p.getter, p.setter, p.flags);
}

// A later registration of the same owner replaces the earlier one in its
// place; the index keeps that a constant cost however many owners there are.
class Owners {
 public:
  void Add(Owner owner) {
    // Copied out before the owner is moved from. The kind is part of the key, so a module and a
    // class of one name stay two owners.
    auto key = std::make_pair(owner.name, owner.kind);
    // The size before push_back is the slot a new owner will get. For a known key emplace changes
    // nothing and returns the old entry: registering A, B and A again gives slots 0 and 1, then
    // overwrites slot 0.
    auto [it, added] = index_.emplace(std::move(key), owners_.size());
    if (added) {
      owners_.push_back(std::move(owner));
    } else {
      owners_[it->second] = std::move(owner);
    }
  }
  // Leaves index_ pointing at slots that are gone, so nothing may be added afterwards.
  std::vector<Owner> Take() { return std::move(owners_); }

 private:
  std::vector<Owner> owners_;
  std::map<std::pair<std::string, OwnerKind>, size_t> index_;
};

}  // namespace

bool Member::IsProperty() const {
  return kind == MemberKind::ModuleProperty || kind == MemberKind::SharedProperty ||
         kind == MemberKind::Property;
}

bool Member::IsShared() const { return kind != MemberKind::Method && kind != MemberKind::Property; }

const char *KindWord(OwnerKind kind) { return kind == OwnerKind::Module ? "module" : "class"; }

std::vector<Owner> ListOwners(const standin::Host &host) {
  // Registration order across modules and classes follows the log.
  Owners owners;
  size_t nextModule = 0, nextClass = 0;
  for (const std::string &line : host.Log()) {
    // The log gives only the order; the records come from two lists, each with its own counter. A
    // log of class, module, class takes Classes()[0], Modules()[0], Classes()[1]. The bounds check
    // passes over a log line that has no record left.
    if (line.rfind("PluginRegisterModule(", 0) == 0 && nextModule < host.Modules().size()) {
      const standin::ModuleRecord &m = host.Modules()[nextModule++];
      Owner owner{m.name.value_or("(unnamed module)"), OwnerKind::Module, {}};
      for (const auto &method : m.methods) {
        owner.members.push_back(
            FromMethod(owner.name, owner.kind, MemberKind::ModuleMethod, method));
      }
      for (const auto &property : m.properties) {
        owner.members.push_back(
            FromProperty(owner.name, owner.kind, MemberKind::ModuleProperty, property));
      }
      owners.Add(std::move(owner));
    } else if (line.rfind("PluginRegisterClass(", 0) == 0 && nextClass < host.Classes().size()) {
      const standin::ClassRecord &c = host.Classes()[nextClass++];
      Owner owner{c.name.value_or("(unnamed class)"), OwnerKind::Class, {}};
      for (const auto &p : c.sharedProperties) {
        owner.members.push_back(FromProperty(owner.name, owner.kind, MemberKind::SharedProperty, p));
      }
      for (const auto &m : c.sharedMethods) {
        owner.members.push_back(FromMethod(owner.name, owner.kind, MemberKind::SharedMethod, m));
      }
      for (const auto &p : c.properties) {
        owner.members.push_back(FromProperty(owner.name, owner.kind, MemberKind::Property, p));
      }
      for (const auto &m : c.methods) {
        owner.members.push_back(FromMethod(owner.name, owner.kind, MemberKind::Method, m));
      }
      owners.Add(std::move(owner));
    }
  }
  return owners.Take();
}

namespace {
const char *KindNoun(MemberKind kind) {
  switch (kind) {
    case MemberKind::ModuleMethod: return "method";
    case MemberKind::ModuleProperty: return "property";
    case MemberKind::SharedMethod: return "shared method";
    case MemberKind::SharedProperty: return "shared property";
    case MemberKind::Method: return "method";
    case MemberKind::Property: return "property";
  }
  return "member";
}
}  // namespace

std::string Listing(const std::vector<Owner> &owners) {
  std::string out;
  for (const Owner &owner : owners) {
    // Header: "class OSXDockTile (1 shared property, 2 shared methods)".
    std::vector<std::pair<MemberKind, int>> counts;
    for (const Member &m : owner.members) {
      // A new count starts whenever the kind changes, so members of one kind must stand together,
      // as ListOwners adds them; mixed kinds would name the same noun twice.
      if (counts.empty() || counts.back().first != m.kind) counts.push_back({m.kind, 0});
      ++counts.back().second;
    }
    std::string summary;
    for (const auto &c : counts) {
      if (!summary.empty()) summary += ", ";
      std::string noun = KindNoun(c.first);
      // "property" loses its last letter and gains "ies"; the other nouns take a plain "s".
      // Exactly one keeps the singular.
      if (c.second != 1) noun = noun == "property" || noun == "shared property"
                                    ? noun.substr(0, noun.size() - 1) + "ies"
                                    : noun + "s";
      summary += std::to_string(c.second) + " " + noun;
    }
    if (summary.empty()) summary = "no members";
    // Names and lines are the plugin's text: escaped as result strings are,
    // so that none can move the cursor, ring, or start a line of its own.
    out += std::string(KindWord(owner.kind)) + " " + Printable(owner.name, std::string::npos) +
           " (" + summary + ")\n";
    // Each member's line as registered.
    for (const Member &m : owner.members) out += "  " + Printable(m.line, std::string::npos) + "\n";
  }
  return out;
}

}  // namespace xojohost
