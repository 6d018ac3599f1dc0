// Words as the user types them: a line of interactive mode split into a
// member's name and its arguments, and command-line arguments.
#include "words.h"

#include <cctype>

namespace xojohost {

bool SplitLine(const std::string &line, std::vector<Word> *words, std::string *why) {
  words->clear();
  if (size_t nul = line.find('\0'); nul != std::string::npos) {
    // No argument can carry one to a plugin: host strings from the command
    // line and C strings end there.
    size_t start = line.find_last_of(" \t", nul), end = line.find_first_of(" \t", nul);
    start = start == std::string::npos ? 0 : start + 1;
    *why = "a NUL byte in '" + Printable(line.substr(start, end - start)) +
           "'; words cannot hold NUL bytes";
    return false;
  }
  Word current;
  bool started = false;  // a word is being read (quotes make even "" a word)
  bool inQuote = false, inParens = false, parensSeen = false, sawComma = false;
  auto flush = [&](bool inList) -> bool {
    if (inList) {
      while (!current.quoted && !current.text.empty() && current.text.back() == ' ') {
        current.text.pop_back();
      }
      if (!started || (!current.quoted && current.text.empty())) {
        *why = "empty argument in the list";
        return false;
      }
    }
    if (started) words->push_back(current);
    current = Word();
    started = false;
    return true;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (inQuote) {
      if (c == '\\' && i + 1 < line.size()) {
        current.text += line[++i];
      } else if (c == '"') {
        inQuote = false;
      } else {
        current.text += c;
      }
    } else if (c == '"') {
      inQuote = true;
      current.quoted = true;
      started = true;
    } else if (c == '(' && !inParens && !parensSeen && words->empty() && started) {
      if (!flush(false)) return false;
      inParens = parensSeen = true;
      sawComma = false;
    } else if (c == ')' && inParens) {
      inParens = false;
      if ((started || sawComma) && !flush(true)) return false;
    } else if (c == ',' && inParens) {
      sawComma = true;
      if (!flush(true)) return false;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (inParens) {
        if (started && !current.quoted) current.text += ' ';
      } else if (!flush(false)) {
        return false;
      }
    } else {
      current.text += c;
      started = true;
    }
  }
  if (inQuote) {
    *why = "unclosed quote";
    return false;
  }
  if (inParens) {
    *why = "unclosed parenthesis";
    return false;
  }
  return flush(false);
}

Word ArgumentWord(const std::string &arg) {
  if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') {
    return Word{arg.substr(1, arg.size() - 2), true};
  }
  return Word{arg, false};
}

}  // namespace xojohost
