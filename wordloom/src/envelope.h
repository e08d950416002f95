// The cipher envelope of language data: XChaCha20-Poly1305 (IETF) with a
// 32-byte key and empty associated data.
//
//   offset 0       24 bytes  nonce
//   offset 24      n - 40    ciphertext
//   offset n - 16  16 bytes  authentication tag
//
// The envelope carries no marker: bytes are an envelope exactly when they are
// at least 40 bytes long and the tag verifies under the key. Thread-safe.
#ifndef WORDLOOM_SRC_ENVELOPE_H_
#define WORDLOOM_SRC_ENVELOPE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace wordloom {

inline constexpr std::size_t kEnvelopeNonceSize = 24;
inline constexpr std::size_t kEnvelopeTagSize = 16;
inline constexpr std::size_t kEnvelopeKeySize = 32;

using EnvelopeKey = std::array<std::uint8_t, kEnvelopeKeySize>;

// The plaintext, or nullopt when the bytes are too short for a nonce and a
// tag or the tag does not verify. Why it failed is not told: a failure only
// means the bytes are to be read as plain data.
std::optional<std::vector<std::uint8_t>> open_envelope(std::span<const std::uint8_t> bytes,
                                                       const EnvelopeKey& key);

// Nonce, ciphertext and tag of `plain` under `key` (used to make test data;
// the library itself only opens envelopes).
std::vector<std::uint8_t> seal_envelope(std::span<const std::uint8_t> plain,
                                        const EnvelopeKey& key,
                                        const std::array<std::uint8_t, kEnvelopeNonceSize>& nonce);

// The build's `album_key`, assembled from its four compiled-in parts. Callers
// wipe it after use (wipe_key); it is never logged or put into a message.
EnvelopeKey album_key();
void wipe_key(EnvelopeKey& key);

}  // namespace wordloom

#endif  // WORDLOOM_SRC_ENVELOPE_H_
