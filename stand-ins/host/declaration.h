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

// The parsed line, or nothing with the reason in *error.
std::optional<Declaration> ParseDeclaration(const std::string &line, std::string *error = nullptr);

}  // namespace standin
