#include "example_check.h"

#include <cctype>
#include <optional>
#include <set>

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


// The language's keywords: every release has them.
const char *const kKeywords[] = {
    "And",   "As",     "Assigns", "ByRef",  "ByVal",    "Call",     "Case",   "Catch",  "Const",
    "Continue", "Dim", "Do",      "Each",   "Else",     "ElseIf",   "End",    "EndIf",  "Exit",
    "Extends", "False", "Finally", "For",   "Function", "If",       "In",     "Is",     "IsA",
    "Loop",  "Me",     "Mod",     "New",    "Next",     "Nil",      "Not",    "Or",     "Raise",
    "Return", "Select", "Self",   "Static", "Step",     "Sub",      "Super",  "Then",   "To",
    "True",  "Try",    "Until",   "Wend",   "While",    "Xor"};

// Where the dated names are stated.
constexpr const char *kApi2 =
    "Xojo's API 2 guidelines, "
    "https://documentation.xojo.com/versions/2022r3/resources/api_2_guidelines.html";
constexpr const char *kPreemptive =
    "Xojo blog, \"Cooperative to Preemptive: Weaving New Threads into your Apps\", "
    "https://blog.xojo.com/2024/10/01/cooperative-to-preemptive-weaving-new-threads-into-your-apps";

bool IsKeyword(const std::string &word) {
  for (const char *k : kKeywords) {
    if (Same(word, k)) return true;
  }
  return false;
}

// A name declared by the example, with its type where one is written.
struct Declared {
  std::string name, type;
};

// The names the example declares: after Dim, Var, Const and Static (several
// separated by commas), and the counter of a For loop, each with the type
// after As.
std::vector<Declared> DeclaredNames(const std::vector<Token> &tokens) {
  std::vector<Declared> declared;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string &t = tokens[i].text;
    bool declares = Same(t, "Dim") || Same(t, "Var") || Same(t, "Const") || Same(t, "Static");
    bool loop = Same(t, "For") && i + 1 < tokens.size() && !Same(tokens[i + 1].text, "Each");
    bool each = Same(t, "Each");
    if (!declares && !loop && !each) continue;
    std::vector<std::string> names;
    size_t j = i + 1;
    for (; j < tokens.size() && tokens[j].kind == Token::kWord && !Same(tokens[j].text, "As"); j += 2) {
      names.push_back(tokens[j].text);
      if (j + 1 >= tokens.size() || tokens[j + 1].text != ",") {
        ++j;
        break;
      }
    }
    std::string type;
    if (j < tokens.size() && Same(tokens[j].text, "As")) {
      size_t at = j + 1;
      if (at < tokens.size() && Same(tokens[at].text, "New")) ++at;
      if (at < tokens.size()) type = tokens[at].text;
    }
    for (const auto &n : names) declared.push_back({n, type});
  }
  return declared;
}

}  // namespace

const std::vector<XojoBuiltin> &XojoBuiltins() {
  static const std::vector<XojoBuiltin> builtins = {
      // Types and classes.
      {"Boolean", "", nullptr}, {"Color", "", nullptr}, {"Double", "", nullptr},
      {"Int8", "", nullptr}, {"Int16", "", nullptr}, {"Int32", "", nullptr}, {"Int64", "", nullptr},
      {"Integer", "", nullptr}, {"Ptr", "", nullptr}, {"Single", "", nullptr},
      {"String", "", nullptr}, {"UInt8", "", nullptr}, {"UInt16", "", nullptr},
      {"UInt32", "", nullptr}, {"UInt64", "", nullptr}, {"Variant", "", nullptr},
      {"MemoryBlock", "", nullptr}, {"Point", "", nullptr}, {"Window", "", nullptr},
      {"Thread", "", nullptr}, {"CriticalSection", "", nullptr}, {"Semaphore", "", nullptr},
      {"DesktopWindow", "2021r3", kApi2},
      // Members of those.
      {"MemoryBlock.Byte", "", nullptr}, {"MemoryBlock.Size", "", nullptr},
      {"MemoryBlock.LittleEndian", "", nullptr}, {"MemoryBlock.UInt16Value", "", nullptr},
      {"Point.X", "", nullptr}, {"Point.Y", "", nullptr},
      {"String.DefineEncoding", "", nullptr}, {"String.Len", "", nullptr},
      {"Integer.ToString", "2019r2", kApi2}, {"Double.ToString", "2019r2", kApi2},
      {"Thread.Type", "2024r3", kPreemptive},
      // Modules and their members.
      {"Encodings", "", nullptr}, {"Encodings.ASCII", "", nullptr}, {"Encodings.UTF8", "", nullptr},
      {"System", "", nullptr}, {"System.DebugLog", "", nullptr},
      // Functions.
      {"Abs", "", nullptr}, {"Hex", "", nullptr}, {"Max", "", nullptr}, {"Min", "", nullptr},
      {"MsgBox", "", nullptr}, {"Print", "", nullptr}, {"Str", "", nullptr}, {"Val", "", nullptr},
      {"MessageBox", "2019r2", kApi2},
      // Compiler constants.
      {"TargetDesktop", "", nullptr}, {"TargetLinux", "", nullptr}, {"TargetMacOS", "", nullptr},
      {"TargetWindows", "", nullptr},
      // Keywords that came later than the others.
      {"Var", "2019r2", kApi2},
  };
  return builtins;
}

const XojoBuiltin *FindBuiltin(const std::string &name) {
  for (const auto &b : XojoBuiltins()) {
    if (Same(b.name, name)) return &b;
  }
  return nullptr;
}

namespace {

// The built-in members named `member` ("ToString" -> Integer.ToString and
// Double.ToString), of `type` alone when it is given.
std::vector<const XojoBuiltin *> BuiltinMembers(const std::string &member, const std::string &type) {
  std::vector<const XojoBuiltin *> found;
  for (const auto &b : XojoBuiltins()) {
    std::string name = b.name;
    size_t dot = name.find('.');
    if (dot == std::string::npos || !Same(name.substr(dot + 1), member)) continue;
    if (type.empty() || Same(name.substr(0, dot), type)) found.push_back(&b);
  }
  return found;
}

// Whether the built-in types list members of `type`, so that a member the
// list lacks is not one of its.
bool KnownType(const std::string &type) {
  for (const auto &b : XojoBuiltins()) {
    std::string name = b.name;
    size_t dot = name.find('.');
    if (dot != std::string::npos && Same(name.substr(0, dot), type)) return true;
  }
  return false;
}

// "Var, which came with Xojo 2019r2 (source), newer than ..."; empty when
// `b` is old enough.
std::string TooNew(const std::string &what, const XojoBuiltin &b, const std::string &oldest) {
  if (std::string(b.since) <= oldest) return "";
  return "uses " + what + ", which came with Xojo " + b.since + " (" + b.source + "); the package " +
         (oldest.empty() ? std::string("claims no release that has it")
                         : "needs only Xojo " + oldest);
}

// What is wrong with the names the example uses: each word that is not
// declared, a keyword, registered or a built-in old enough.
std::vector<std::string> NameProblems(const std::vector<Token> &tokens,
                                      const std::vector<xojohost::Owner> &owners,
                                      const std::string &oldest) {
  std::vector<std::string> problems;
  std::vector<Declared> declared = DeclaredNames(tokens);
  auto declaredAs = [&](const std::string &name) -> const Declared * {
    for (const auto &d : declared) {
      if (Same(d.name, name)) return &d;
    }
    return nullptr;
  };
  auto registered = [&](const std::string &name, bool extendsOnly) {
    for (const auto &o : owners) {
      if (!extendsOnly && Same(o.name, name)) return true;
      for (const auto &m : o.members) {
        if (!m.valid || !Same(m.declaration.name, name)) continue;
        bool extends = false;
        for (const auto &p : m.declaration.parameters) extends |= p.extends;
        if (!extendsOnly || extends) return true;
      }
    }
    return false;
  };
  std::set<std::string> reported;
  auto report = [&](const std::string &problem) {
    if (reported.insert(problem).second) problems.push_back(problem);
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Token::kWord) continue;
    const std::string &word = tokens[i].text;
    const bool afterDot = i > 0 && tokens[i - 1].text == ".";
    if (!afterDot) {
      if (IsKeyword(word) || declaredAs(word) || registered(word, false)) continue;
      if (const XojoBuiltin *b = FindBuiltin(word)) {
        std::string late = TooNew(word, *b, oldest);
        if (!late.empty()) report(late);
        continue;
      }
      report("uses " + word + ", which it does not declare and which is neither registered nor a "
             "Xojo built-in");
      continue;
    }
    // A member: of a registered module or class (the call check reads those),
    // of a built-in module, of a declared value of a known type, or of some
    // value.
    const std::string receiver = i > 1 && tokens[i - 2].kind == Token::kWord ? tokens[i - 2].text : "";
    bool ownerReceiver = false;
    for (const auto &o : owners) ownerReceiver |= !receiver.empty() && Same(o.name, receiver);
    if (ownerReceiver) continue;
    std::string type;
    if (const Declared *d = receiver.empty() ? nullptr : declaredAs(receiver)) {
      type = d->type;
    } else if (!receiver.empty() && FindBuiltin(receiver) && KnownType(receiver)) {
      type = receiver;  // System.DebugLog, Encodings.ASCII
    }
    if (!type.empty() && !KnownType(type)) type.clear();
    std::vector<const XojoBuiltin *> members = BuiltinMembers(word, type);
    if (members.empty() && registered(word, true)) continue;
    if (members.empty()) {
      report("uses ." + word + ", which is a member of " +
             (type.empty() ? std::string("no type the check knows") : "no " + type) +
             " and no registered extension method");
      continue;
    }
    // Where several types have it, the oldest of theirs counts.
    const XojoBuiltin *first = members.front();
    for (const auto *b : members) {
      if (std::string(b->since) < first->since) first = b;
    }
    std::string late = TooNew(first->name, *first, oldest);
    if (!late.empty()) report(late);
  }
  return problems;
}
}  // namespace

std::vector<std::string> CheckExample(const std::string &example,
                                      const std::vector<xojohost::Owner> &owners,
                                      const std::string &oldestXojo) {
  std::vector<Token> tokens = Tokenize(example);
  std::vector<std::string> problems = NameProblems(tokens, owners, oldestXojo);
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
    Call call = ReadCall(tokens, i, via, &end);
    std::string why, reasons;
    bool matched = false;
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
