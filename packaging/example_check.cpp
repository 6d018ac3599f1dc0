/*
 * Checks the calls in a piece of example code against the declared members and returns a sentence
 * for what does not fit; an empty list means no mismatch was found. CheckExample splits the text
 * into tokens, looks up each word among the owners' members, has ReadCall gather the arguments and
 * any assigned value, and lets Matches compare them with the candidate declarations until one
 * fits. Types are compared only where an argument is a plain literal, since the type of any other
 * expression is not known here.
 */
#include "example_check.h"

#include <cctype>
#include <optional>

namespace helpdocs {
namespace {

// The kind of a literal argument, or none for any other expression.
enum class Literal { kNumber, kString, kBoolean };

// A string keeps its quotes in `text`, so the string "(" never equals the punctuation ( and later
// code can compare text without looking at `kind`.
struct Token {
  enum Kind { kWord, kNumber, kString, kPunct } kind;
  std::string text;
};

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The tokens of the code, comments dropped; a line break is a "\n" token.
std::vector<Token> Tokenize(const std::string &code) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < code.size()) {
    char c = code[i];
    if (c == '\'' || (c == '/' && i + 1 < code.size() && code[i + 1] == '/')) {
      while (i < code.size() && code[i] != '\n') ++i;
    } else if (c == '\n') {
      // Leading line breaks are dropped and a run of them becomes one token, so blank and
      // comment-only lines leave no trace. The token is needed: ReadCall uses it to tell where a
      // statement begins and where an assigned value ends.
      if (!tokens.empty() && tokens.back().text != "\n") tokens.push_back({Token::kPunct, "\n"});
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '"') {
      size_t end = i + 1;
      // "" inside a string is one quote.
      while (end < code.size() && !(code[end] == '"' && (end + 1 >= code.size() || code[end + 1] != '"'))) {
        // A doubled quote is stepped over as a pair: in "a""b" the scan passes both middle quotes
        // and stops at the last, giving one token of six characters.
        end += code[end] == '"' ? 2 : 1;
      }
      tokens.push_back({Token::kString, code.substr(i, end + 1 - i)});
      i = end + 1;
    } else if (c == '&' && i + 1 < code.size() && (code[i + 1] == 'h' || code[i + 1] == 'H')) {
      // Without this branch &hFF would become & and the word hFF, and LiteralOf would no longer
      // see a number.
      size_t end = i + 2;
      while (end < code.size() && std::isxdigit(static_cast<unsigned char>(code[end]))) ++end;
      tokens.push_back({Token::kNumber, code.substr(i, end - i)});
      i = end;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // Has to come before the word branch, because IsWordChar accepts digits too; a name such as
      // Int32 starts with a letter and stays whole.
      size_t end = i;
      while (end < code.size() && (std::isdigit(static_cast<unsigned char>(code[end])) || code[end] == '.')) ++end;
      tokens.push_back({Token::kNumber, code.substr(i, end - i)});
      i = end;
    } else if (IsWordChar(c)) {
      size_t end = i;
      while (end < code.size() && IsWordChar(code[end])) ++end;
      tokens.push_back({Token::kWord, code.substr(i, end - i)});
      i = end;
    } else {
      tokens.push_back({Token::kPunct, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

bool Same(const std::string &a, const std::string &b) { return standin::SameName(a, b); }

// An argument's literal kind: a lone number (a sign allowed), string, True or False.
std::optional<Literal> LiteralOf(const std::vector<Token> &arg) {
  size_t at = 0;
  // A sign moves the literal to index 1, so -4, which is two tokens, counts as a number. x - 4 has
  // three tokens and fails the size test below, as does an empty argument.
  if (arg.size() == 2 && arg[0].kind == Token::kPunct && (arg[0].text == "-" || arg[0].text == "+")) at = 1;
  if (arg.size() != at + 1) return std::nullopt;
  const Token &t = arg[at];
  if (t.kind == Token::kNumber) return Literal::kNumber;
  if (at == 0 && t.kind == Token::kString) return Literal::kString;
  if (at == 0 && t.kind == Token::kWord && (Same(t.text, "True") || Same(t.text, "False"))) {
    return Literal::kBoolean;
  }
  return std::nullopt;
}

// A number literal fits any of the listed numeric types; neither its size nor a fraction is
// weighed. A type that is none of those named here accepts no literal.
bool Accepts(const std::string &type, Literal literal) {
  static const char *const kNumeric[] = {"Integer", "Int8",   "Int16", "Int32", "Int64", "UInt8",
                                         "UInt16",  "UInt32", "UInt64", "Double", "Single"};
  switch (literal) {
    case Literal::kString: return Same(type, "String");
    case Literal::kBoolean: return Same(type, "Boolean");
    case Literal::kNumber:
      for (const char *n : kNumeric) {
        if (Same(type, n)) return true;
      }
      return false;
  }
  return false;
}

const char *LiteralWord(Literal literal) {
  return literal == Literal::kNumber ? "a number" : literal == Literal::kString ? "a string" : "a Boolean";
}

// How a call was written.
enum class Via { kOwner, kValue, kBare };

struct Call {
  std::string name;
  // kOwner is Owner.Name, kValue a name after a dot whose left side is no known owner, kBare a
  // name with no dot before it.
  Via via;
  std::vector<std::vector<Token>> args;  // inside the parentheses
  std::optional<std::vector<Token>> assigned;  // after "=" when the call is assigned to
};

// Whether `m` can be called as written; the reason why not in *why.
bool Matches(const xojohost::Member &m, const Call &call, std::string *why) {
  const auto &params = m.declaration.parameters;
  std::vector<const standin::Parameter *> positional;
  const standin::Parameter *assigns = nullptr;
  bool extends = false;
  // The extended value is written before the dot and the assigned one after "=", so neither counts
  // among the arguments in parentheses: with F(extends s as String, n as Integer, assigns v as
  // Integer), s.F(1) = 2 has one positional argument.
  for (const auto &p : params) {
    if (p.extends) extends = true;
    else if (p.assigns) assigns = &p;
    else positional.push_back(&p);
  }
  if (call.via == Via::kValue && !extends) {
    *why = "is not an extension method";
    return false;
  }
  if (call.via != Via::kValue && extends) {
    *why = "extends a value and is called without one";
    return false;
  }
  // A property is exempt because it may be read or assigned, whereas a method's declaration
  // settles which of the two a call must be.
  if (call.assigned.has_value() != (assigns != nullptr) && !m.IsProperty()) {
    *why = call.assigned ? "has no assigning form" : "needs a value assigned";
    return false;
  }
  if (m.IsProperty()) {
    if (!call.args.empty()) {
      *why = "is a property and takes no arguments";
      return false;
    }
    // No literal means no complaint: a plain read, or an assigned variable or longer expression,
    // passes.
    auto literal = call.assigned ? LiteralOf(*call.assigned) : std::nullopt;
    if (literal && !Accepts(m.declaration.returnType, *literal)) {
      *why = "is assigned " + m.declaration.returnType + ", not " + LiteralWord(*literal);
      return false;
    }
    return true;
  }
  if (call.args.size() != positional.size()) {
    *why = "takes " + std::to_string(positional.size()) + " arguments, not " +
           std::to_string(call.args.size());
    return false;
  }
  for (size_t i = 0; i < positional.size(); ++i) {
    auto literal = LiteralOf(call.args[i]);
    if (literal && !Accepts(positional[i]->type, *literal)) {
      *why = "takes " + positional[i]->type + " for " + positional[i]->name + ", not " + LiteralWord(*literal);
      return false;
    }
  }
  if (call.assigned && assigns) {
    auto literal = LiteralOf(*call.assigned);
    if (literal && !Accepts(assigns->type, *literal)) {
      *why = "is assigned " + assigns->type + ", not " + LiteralWord(*literal);
      return false;
    }
  }
  return true;
}

// Reads the call whose name is tokens[at]; `end` is left after it.
Call ReadCall(const std::vector<Token> &tokens, size_t at, Via via, size_t *end) {
  Call call{tokens[at].text, via, {}, std::nullopt};
  size_t i = at + 1;
  if (i < tokens.size() && tokens[i].text == "(") {
    int depth = 1;
    std::vector<Token> arg;
    // Commas split arguments only at depth 1, so F(G(1, 2), 3) gives two arguments, G(1, 2) and 3.
    // Skipping line breaks lets a call span lines.
    for (++i; i < tokens.size() && depth > 0; ++i) {
      const std::string &t = tokens[i].text;
      if (tokens[i].kind == Token::kPunct && (t == "(" || t == ")")) depth += t == "(" ? 1 : -1;
      if (depth == 0) break;
      if (t == "\n") continue;
      if (depth == 1 && tokens[i].kind == Token::kPunct && t == ",") {
        call.args.push_back(arg);
        arg.clear();
      } else {
        arg.push_back(tokens[i]);
      }
    }
    // () gives no arguments, but once a comma has been seen the last argument is added even when
    // empty, so (a,) counts as two.
    if (!arg.empty() || !call.args.empty()) call.args.push_back(arg);
    ++i;  // past ")"
  }
  // "Name(...) = value" that starts a statement assigns (elsewhere "=" compares):
  // the value runs to the end of the line.
  const size_t first = via == Via::kBare || at < 2 ? at : at - 2;
  // A dotted name's statement starts two tokens earlier, left of the dot. In Owner.Label = "x",
  // `at` is 2 and `first` is 0, so this assigns; in If Flag = 1 the token before Flag is If, so
  // "=" stays a comparison.
  const bool statement = first == 0 || tokens[first - 1].text == "\n";
  if (statement && i < tokens.size() && tokens[i].text == "=") {
    std::vector<Token> value;
    for (size_t v = i + 1; v < tokens.size() && tokens[v].text != "\n"; ++v) value.push_back(tokens[v]);
    call.assigned = value;
  }
  *end = i;
  return call;
}

}  // namespace

std::vector<std::string> CheckExample(const std::string &example,
                                      const std::vector<xojohost::Owner> &owners) {
  std::vector<std::string> problems;
  std::vector<Token> tokens = Tokenize(example);
  auto ownerNamed = [&](const std::string &name) -> const xojohost::Owner * {
    for (const auto &o : owners) {
      if (Same(o.name, name)) return &o;
    }
    return nullptr;
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Token::kWord) continue;
    const bool afterDot = i > 0 && tokens[i - 1].text == ".";
    const xojohost::Owner *qualifier =
        afterDot && i > 1 && tokens[i - 2].kind == Token::kWord ? ownerNamed(tokens[i - 2].text) : nullptr;
    Via via = qualifier ? Via::kOwner : afterDot ? Via::kValue : Via::kBare;
    // The members this name may mean, as written.
    std::vector<const xojohost::Member *> candidates;
    for (const auto &o : owners) {
      if (qualifier && &o != qualifier) continue;
      for (const auto &m : o.members) {
        if (!m.valid || !Same(m.declaration.name, tokens[i].text)) continue;
        // Unqualified, only a module's members are in reach.
        if (qualifier || o.kind == xojohost::OwnerKind::Module) candidates.push_back(&m);
      }
    }
    if (candidates.empty()) {
      // Only a name after a known owner can be reported as missing; elsewhere an unknown word may
      // be a variable or a keyword.
      if (qualifier && (i + 1 >= tokens.size() || tokens[i + 1].text != ".")) {
        problems.push_back(qualifier->name + " has no member " + tokens[i].text);
      }
      continue;
    }
    // An extension call is only on a value; a bare module name is not a call.
    if (via == Via::kValue) {
      bool anyExtends = false;
      for (const auto *m : candidates) {
        for (const auto &p : m->declaration.parameters) anyExtends |= p.extends;
      }
      if (!anyExtends) continue;  // some other object's member of the same name
    }
    size_t end = i;
    // The loop goes on with the next token rather than from `end`, so calls nested in the
    // arguments are checked in their turn.
    Call call = ReadCall(tokens, i, via, &end);
    std::string why, reasons;
    bool matched = false;
    // Several declarations can share a name, such as a reading and an assigning form, and one that
    // fits is enough. The reasons are reported only when all of them fail.
    for (const auto *m : candidates) {
      if (Matches(*m, call, &why)) {
        matched = true;
        break;
      }
      reasons += (reasons.empty() ? "" : "; ") + m->line + " " + why;
    }
    if (!matched) {
      problems.push_back("the call of " + call.name + " matches no declaration (" + reasons + ")");
    }
  }
  return problems;
}

}  // namespace helpdocs
