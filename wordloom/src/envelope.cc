/*
 * Opens and seals the XChaCha20-Poly1305 envelope of language data with libsodium. open_envelope
 * takes the first 24 bytes as the nonce and authenticates and decrypts the rest. seal_envelope
 * writes the nonce and then the ciphertext with its tag. Both first call ensure_sodium, which runs
 * sodium_init once per process. album_key assembles the 32-byte key from four 64-bit parts, and
 * wipe_key zeroes it.
 */
#include "wordloom/src/envelope.h"

#include <sodium.h>

#include <algorithm>

#include "wordloom/album_key_parts.h"

namespace wordloom {
namespace {

// sodium_init is idempotent and thread-safe; it picks the fastest
// implementations. The AEAD functions used here work without it as well, so
// a failure (which would only come from a broken system) is not fatal.
void ensure_sodium() {
  // A function-local static runs sodium_init only once, even when several threads race to the
  // first call.
  static const int once = sodium_init();
  (void)once;
}

// These checks make the build fail if the header's sizes ever disagree with libsodium's.
static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == kEnvelopeNonceSize);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == kEnvelopeTagSize);
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == kEnvelopeKeySize);

}  // namespace

std::optional<std::vector<std::uint8_t>> open_envelope(std::span<const std::uint8_t> bytes,
                                                       const EnvelopeKey& key) {
  if (bytes.size() < kEnvelopeNonceSize) return std::nullopt;
  // The nonce is not copied; decryption reads it from the first 24 bytes through bytes.data().
  const std::span<const std::uint8_t> sealed = bytes.subspan(kEnvelopeNonceSize);
  if (sealed.size() < kEnvelopeTagSize) return std::nullopt;
  ensure_sodium();
  // A 40-byte input leaves an empty plaintext, which still needs a valid tag.
  std::vector<std::uint8_t> plain(sealed.size() - kEnvelopeTagSize);
  unsigned long long plain_len = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plain_len, nullptr,
                                                 sealed.data(), sealed.size(), nullptr, 0,
                                                 bytes.data(), key.data()) != 0) {
    return std::nullopt;
  }
  plain.resize(static_cast<std::size_t>(plain_len));
  return plain;
}

std::vector<std::uint8_t> seal_envelope(std::span<const std::uint8_t> plain,
                                        const EnvelopeKey& key,
                                        const std::array<std::uint8_t, kEnvelopeNonceSize>& nonce) {
  ensure_sodium();
  // A 100-byte plaintext yields 24 + 100 + 16 = 140 bytes.
  std::vector<std::uint8_t> out(kEnvelopeNonceSize + plain.size() + kEnvelopeTagSize);
  std::copy(nonce.begin(), nonce.end(), out.begin());
  unsigned long long sealed_len = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + kEnvelopeNonceSize, &sealed_len,
                                             plain.data(), plain.size(), nullptr, 0, nullptr,
                                             nonce.data(), key.data());
  out.resize(kEnvelopeNonceSize + static_cast<std::size_t>(sealed_len));
  return out;
}

EnvelopeKey album_key() {
  using namespace album_key_parts;
  const std::uint64_t parts[4] = {kAlbumKeyPart0, kAlbumKeyPart1, kAlbumKeyPart2,
                                  kAlbumKeyPart3};
  EnvelopeKey key{};
  for (std::size_t p = 0; p < 4; ++p) {
    for (std::size_t b = 0; b < 8; ++b) {
      // Each part is stored least significant byte first: the low byte of part 0 becomes key[0]
      // and the high byte of part 3 becomes key[31].
      key[p * 8 + b] = static_cast<std::uint8_t>(parts[p] >> (8 * b));
    }
  }
  return key;
}

// sodium_memzero is used so that the compiler cannot drop the zeroing as a dead store.
void wipe_key(EnvelopeKey& key) { sodium_memzero(key.data(), key.size()); }

}  // namespace wordloom
