// Words as the user types them: how a line of interactive mode and the
// command line's arguments become a member's name and its arguments.
#pragma once

#include <string>
#include <vector>

#include "values.h"

namespace xojohost {

// Splits a line typed in interactive mode into words: blanks separate words,
// double quotes keep text (blanks included) together, and "Name(a, b)" gives
// the words Name, a, b, with commas separating the arguments. False with the
// reason in *why (an unclosed quote or parenthesis).
bool SplitLine(const std::string &line, std::vector<Word> *words, std::string *why);

// A command-line argument as a word: one wrapped in double quotes is quoted.
Word ArgumentWord(const std::string &arg);

}  // namespace xojohost
