// Small edits of an input file's text for the tests that damage an example.
#pragma once

#include <string>
#include <vector>

#include "support/host.h"

namespace tarvo::test {

// Lines put together again, each ending in LF.
inline std::string joined_lines(const std::vector<std::string>& lines) {
  std::string result;
  for (const std::string& line : lines) result += line + "\n";
  return result;
}

// The text with line `number` (1-based) replaced, every line ending in LF.
inline std::string with_line(const std::string& text, int number, const std::string& line) {
  std::vector<std::string> lines = lines_of(text);
  lines.at(static_cast<std::size_t>(number - 1)) = line;
  return joined_lines(lines);
}

// A cladoceran record: the label in columns 1-17, the value right-aligned in 18-34.
inline std::string cerio_record(const std::string& label, const std::string& value) {
  std::string record = label;
  record.resize(17, ' ');
  return record + std::string(17 - value.size(), ' ') + value;
}

}  // namespace tarvo::test
