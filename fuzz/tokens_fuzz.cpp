// Fuzzes the token reader with every kind of read in an order taken from the input.
#include <cstdint>
#include <string_view>

#include "core/tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  tarvo::TokenReader in(text);
  unsigned order = data[0];
  for (int k = 0; k < 10000 && !in.at_end(); ++k) {
    float real = 0;
    std::int32_t integer = 0;
    switch ((order >> (2 * (k % 4))) & 3) {
      case 0: (void)in.word(19); break;
      case 1: if (in.real(real) != tarvo::NumberRead::number) (void)in.word(39); break;
      case 2: if (in.integer(integer) != tarvo::NumberRead::number) (void)in.word(39); break;
      case 3: (void)in.rest_of_line(99); break;
    }
    (void)in.line();
  }
  return 0;
}
