// SHA-256 against the standard's examples, whole and given a piece at a
// time cut at every awkward place (within a block, at its end, at the
// length field's edge).
#include <gtest/gtest.h>

#include <string>

#include "app/engine/checksum.h"

namespace {

TEST(Checksum, Sha256GivesTheStandardDigestsWholeAndInPieces) {
  struct Case {
    std::string text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20) + " (" + std::to_string(c.text.size()) + " bytes)");
    EXPECT_EQ(tarvo::app::engine::sha256_hex(c.text), c.digest);
    for (std::size_t piece : {1u, 7u, 55u, 56u, 63u, 64u, 65u, 1000u}) {
      tarvo::app::engine::Sha256 sum;
      for (std::size_t at = 0; at < c.text.size(); at += piece) sum.add(std::string_view(c.text).substr(at, piece));
      EXPECT_EQ(sum.hex(), c.digest) << "pieces of " << piece;
    }
  }
}

}  // namespace
