/*
 * Reads one declaration line from left to right: ParseDeclaration drives a Reader that keeps a
 * position in the text, and the Reader's calls consume what they recognise. Keywords have no token
 * of their own; they are read as identifiers and then compared without case through SameName. The
 * first broken rule ends the parse through Fail, which gives nullopt and, when the caller passed a
 * place for it, the reason. Text left over after a complete declaration is an error too.
 */
#include "declaration.h"

#include <cctype>

namespace standin {
namespace {

// isalpha takes an int that must be a valid unsigned char or EOF, so without the cast a byte above
// 127 would be undefined behaviour where char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool SameWord(const std::string &a, const char *b) { return SameName(a, b); }

}  // namespace

bool SameName(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

namespace {

class Reader {
 public:
  explicit Reader(const std::string &text) : text_(text) {}

  void SkipSpace() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool AtEnd() {
    SkipSpace();
    return pos_ == text_.size();
  }
  bool Take(char c) {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // An identifier, or empty when none stands here.
  std::string Identifier() {
    SkipSpace();
    size_t start = pos_;
    if (pos_ < text_.size() && IsIdentStart(text_[pos_])) {
      ++pos_;
      while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }
  // A type name: identifiers joined by dots.
  std::string TypeName() {
    std::string type = Identifier();
    // An empty result stands for any malformed type, a trailing dot included: "REALbasic." fails
    // just as a missing type does. Callers test only for empty.
    if (type.empty()) return type;
    while (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      std::string part = Identifier();
      if (part.empty()) return std::string();
      type += "." + part;
    }
    return type;
  }
  // "as Type" or nothing; false when "as" stands without a type.
  bool OptionalAsType(std::string *type) {
    size_t save = pos_;
    std::string word = Identifier();
    if (!SameWord(word, "as")) {
      // A word other than "as" is put back, not refused here. In "Beep loudly" the return type
      // stays empty, and the AtEnd check in ParseDeclaration then rejects "loudly".
      pos_ = save;
      return true;
    }
    *type = TypeName();
    return !type->empty();
  }

 private:
  // Only a reference is kept, so the text must outlive the Reader.
  const std::string &text_;
  size_t pos_ = 0;
};

std::optional<Declaration> Fail(std::string *error, const char *why) {
  if (error) *error = why;
  return std::nullopt;
}

}  // namespace

std::optional<Declaration> ParseDeclaration(const std::string &line, std::string *error) {
  Reader in(line);
  Declaration decl;
  decl.name = in.Identifier();
  if (decl.name.empty()) return Fail(error, "no member name");
  if (in.Take('(')) {
    // Kept apart from the parameters because "Beep()" and "Beep" both have none.
    decl.hasParentheses = true;
    if (!in.Take(')')) {
      do {
        Parameter param;
        std::string word = in.Identifier();
        // These words are modifiers whenever they come first, so a parameter cannot bear their
        // names: in "extends as Ptr" the name becomes "as", and "Ptr" then fails the test for the
        // keyword.
        if (SameWord(word, "extends")) {
          if (!decl.parameters.empty()) return Fail(error, "extends on a later parameter");
          param.extends = true;
          word = in.Identifier();
        } else if (SameWord(word, "assigns")) {
          param.assigns = true;
          word = in.Identifier();
        }
        if (word.empty()) return Fail(error, "parameter without a name");
        param.name = word;
        std::string as = in.Identifier();
        if (!SameWord(as, "as")) return Fail(error, "parameter without 'as Type'");
        param.type = in.TypeName();
        if (param.type.empty()) return Fail(error, "parameter without a type");
        decl.parameters.push_back(param);
      } while (in.Take(','));
      if (!in.Take(')')) return Fail(error, "parameter list not closed");
      // This waits until the list is closed, since only then is it known which parameter is last.
      // The loop stops one short of the end to leave that one out.
      for (size_t i = 0; i + 1 < decl.parameters.size(); ++i) {
        if (decl.parameters[i].assigns) return Fail(error, "assigns on a parameter that is not the last");
      }
    }
  }
  if (!in.OptionalAsType(&decl.returnType)) return Fail(error, "'as' without a type");
  if (!decl.returnType.empty() && !decl.parameters.empty() && decl.parameters.back().assigns) {
    return Fail(error, "an assigning member returns nothing");
  }
  if (!in.AtEnd()) return Fail(error, "unexpected text after the declaration");
  return decl;
}

}  // namespace standin
