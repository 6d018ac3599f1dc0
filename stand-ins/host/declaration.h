// The host's declaration lines, as the host reads them: "Name(params) as Type",
// parameters "name as Type" with optional `extends` / `assigns`, dotted type
// names (REALbasic.Point), and members without parentheses ("CursorBlink as
// Boolean"). Keywords are case-insensitive ("As Ptr" and "as Ptr" alike).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace standin {

struct Parameter {
  std::string name;
  std::string type;
  bool extends = false;
  bool assigns = false;
};

struct Declaration {
  std::string name;
  bool hasParentheses = false;
  std::vector<Parameter> parameters;
  std::string returnType;  // empty when the member returns nothing
};

// Whether two names are the same as the host compares names and keywords:
// ignoring the case of ASCII letters ("memoryblock" and "MemoryBlock").
bool SameName(const std::string &a, const std::string &b);

// The parsed line, or nothing with the reason in *error.
std::optional<Declaration> ParseDeclaration(const std::string &line, std::string *error = nullptr);

}  // namespace standin
