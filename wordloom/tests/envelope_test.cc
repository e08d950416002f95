/*
 * Tests the album envelope: album_key yields a printable key that wipe_key zeroes, and
 * open_envelope returns the plaintext of a sealed buffer, adding 40 bytes, or fails on damage,
 * truncation or another key.
 */
#include "wordloom/src/envelope.h"

#include <gtest/gtest.h>

#include <vector>

#include "testsupport/langdata.h"

namespace wordloom {
namespace {

TEST(Envelope, AlbumKeyIsThirtyTwoPrintableCharacters) {
  EnvelopeKey key = album_key();
  for (const std::uint8_t b : key) {
    EXPECT_GT(b, 0x20);
    EXPECT_LT(b, 0x7F);
  }
  wipe_key(key);
  EXPECT_EQ(key, EnvelopeKey{});
}

TEST(Envelope, RoundTripAndFailures) {
  const std::vector<std::uint8_t> plain = {8, 0, 0, 1, 2, 3};
  const std::vector<std::uint8_t> sealed = testsupport::seal(plain);
  ASSERT_EQ(sealed.size(), plain.size() + 40);
  EnvelopeKey key = album_key();
  EXPECT_EQ(open_envelope(sealed, key), plain);

  // The smallest envelope holds the empty plaintext.
  const auto empty = open_envelope(testsupport::seal({}), key);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  std::vector<std::uint8_t> flipped = sealed;
  flipped.back() ^= 1;
  EXPECT_FALSE(open_envelope(flipped, key));
  flipped = sealed;
  flipped[30] ^= 1;
  EXPECT_FALSE(open_envelope(flipped, key));
  // Thirty-nine bytes is one short of even the empty plaintext's envelope.
  EXPECT_FALSE(open_envelope(std::span(sealed).first(39), key));
  EXPECT_FALSE(open_envelope(std::span(sealed).first(10), key));

  EnvelopeKey other = key;
  other[0] ^= 1;
  EXPECT_FALSE(open_envelope(sealed, other));
  // The key is wiped once it is no longer needed, as album_key's result is in the first test.
  wipe_key(key);
}

}  // namespace
}  // namespace wordloom
