// The library exports exactly the C names of the models built into it:
// nothing missing, nothing extra (no C++ names, no helpers).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

void add_names_of_list(const std::string& list_name, std::set<std::string>& names) {
  std::ifstream list(std::string(TARVO_EXPORTS_DIR) + "/" + list_name + ".txt");
  EXPECT_TRUE(list.good()) << "no export list " << list_name;
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    names.insert(line);
  }
}

// The names of every folder built, and the library's own additions (all
// prefixed tarvo_), which are listed apart.
// An addition that belongs to one model says so in its name
// (tarvo_morva_seed) and is there only when that model is built.
std::set<std::string> expected_exports() {
  std::set<std::string> names;
  std::set<std::string> built;
  std::stringstream parts(TARVO_PARTS);
  std::string part;
  while (std::getline(parts, part, ',')) {
    add_names_of_list(part, names);
    built.insert(part);
  }
  std::set<std::string> extensions;
  add_names_of_list("extensions", extensions);
  const std::set<std::string> model_prefixes = {"semi", "forsucc", "river", "cerio", "morva"};
  const std::map<std::string, std::string> folder_of = {{"forsucc", "forest_succession"}};
  for (const std::string& name : extensions) {
    const std::string word = name.substr(6, name.find('_', 6) - 6);  // after "tarvo_"
    if (model_prefixes.count(word) != 0) {
      const auto folder = folder_of.find(word);
      if (built.count(folder == folder_of.end() ? word : folder->second) == 0) continue;
    }
    names.insert(name);
  }
  return names;
}

std::set<std::string> dynamic_symbols() {
  std::set<std::string> names;
  std::string command = std::string("nm -D --defined-only ") + TARVO_LIBRARY_PATH;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string address, kind, name;
    fields >> address >> kind >> name;
    if (name.empty()) continue;
    // Sanitizer builds add their own interceptors; they are not the library's names.
    if (name.rfind("__asan", 0) == 0 || name.rfind("__ubsan", 0) == 0 || name.rfind("__sanitizer", 0) == 0 ||
        name.rfind("__lsan", 0) == 0 || name.rfind("__odr_asan", 0) == 0)
      continue;
    names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST(Exports, DynamicSymbolTableIsExactlyTheSpecifiedNames) {
  std::set<std::string> expected = expected_exports();
  std::set<std::string> actual = dynamic_symbols();
  ASSERT_FALSE(actual.empty()) << "could not read the symbol table of " << TARVO_LIBRARY_PATH;
  for (const auto& name : expected) EXPECT_TRUE(actual.count(name)) << "missing export: " << name;
  for (const auto& name : actual) EXPECT_TRUE(expected.count(name)) << "unexpected export: " << name;
}

}  // namespace
