// What the stand-in host keeps of each module and class a plugin registers:
// full copies of the records, member for member, so a test can compare every
// one, the zero ones included. The Host fills and answers for them
// (catalogue.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "declaration.h"
#include "plugin_abi.h"

namespace standin {

// A registered method entry, copied out member for member.
struct MethodRecord {
  const void *function = nullptr;
  const void *setterFunction = nullptr;
  std::optional<std::string> declaration;
  uint32_t flags = 0;
  size_t attributeCount = 0;
  const void *attributes = nullptr;
};

// A registered property entry, copied out member for member.
struct PropertyRecord {
  std::optional<std::string> group;
  std::optional<std::string> name;
  std::optional<std::string> type;
  uint32_t flags = 0;
  const void *getter = nullptr;
  const void *setter = nullptr;
  int32_t param = 0;
  const void *editor = nullptr;
  size_t enumCount = 0;
  const void *enumEntries = nullptr;
  size_t attributeCount = 0;
  const void *attributes = nullptr;
};

struct ModuleRecord {
  size_t order = 0;  // the registration's place among modules and classes, from 0
  const REALmoduleDefinition *address = nullptr;
  REALmoduleDefinition raw{};  // the record as registered, every member
  std::optional<std::string> name;
  std::vector<MethodRecord> methods;
  std::vector<PropertyRecord> properties;
};

struct ClassRecord {
  size_t order = 0;  // the registration's place among modules and classes, from 0
  const REALclassDefinition *address = nullptr;
  REALclassDefinition raw{};  // the record as registered, every member
  std::optional<std::string> name;
  std::optional<std::string> superName;
  std::optional<std::string> interfaces;
  std::vector<MethodRecord> methods;
  std::vector<PropertyRecord> properties;
  std::vector<MethodRecord> sharedMethods;
  std::vector<PropertyRecord> sharedProperties;
};

class Host;

// What a plugin registered in `host`, as canonical text: the version it
// announced, then every module and class in the order registered, each with
// every member of its record, and every method and property entry with
// every member of its own. Texts are quoted as registered; a pointer shows
// only whether it is set, and counts and flags as numbers, so the text of a
// library built for any platform is the same when its records are. Lines
// the host rejected follow at the end. Libraries of one package are checked
// against each other through it (tests/catalogues/).
std::string CatalogueText(const Host &host);

}  // namespace standin
