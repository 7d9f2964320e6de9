// Fuzzes the fixed-column reader: the first line is a descriptor list, the
// first byte chooses the targets, the rest of the input is the records.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/fixed_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t line_end = input.find('\n');
  if (line_end == std::string::npos) return 0;
  std::string format = input.substr(0, line_end);
  std::string records = input.substr(line_end + 1);

  int choice = data[0];
  std::int32_t integers[24] = {};
  float reals[24] = {};
  char text[3][40];
  std::vector<tarvo::Target> targets;
  targets.push_back(tarvo::Target::text(text[0], 1 + choice % 40));
  targets.push_back(std::span<std::int32_t>(integers, 1 + choice % 24));
  targets.push_back(tarvo::Target::strided(reals, 1 + (choice / 7) % 8, 3));
  targets.push_back(tarvo::Target::text(text[1], 17));
  targets.push_back(reals[23]);

  tarvo::RecordFile file("fuzz.txt", records);
  for (int statement = 0; statement < 4; ++statement) {
    try {
      file.read(format, targets);
    } catch (const tarvo::InputError& error) {
      (void)error.message();
      return 0;
    } catch (const std::logic_error&) {
      return 0;  // a malformed descriptor list is refused, not walked
    }
  }
  return 0;
}
