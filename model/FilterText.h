#pragma once

#include <string>
#include <vector>

// The filter language's tokens: "(" and ")", the upper-case operator words "AND", "OR" and
// "NOT", and condition lines between them.
std::vector<std::string> TokenizeFilterText(const std::string& text);
// One part without parentheses to its pieces: operator words and trimmed lines. Runs without
// recursion, so a pasted text of any length cannot exhaust the stack.
std::vector<std::string> SplitFilterWords(const std::string& text);
