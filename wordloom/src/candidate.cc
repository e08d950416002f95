#include "wordloom/src/candidate.h"

#include <algorithm>
#include <bit>
#include <string>

#include "wordloom/src/encoder.h"
#include "wordloom/src/stringx.h"

namespace wordloom {

// ---------------------------------------------------------------------------
// SipHash-1-3

namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return std::rotl(x, b); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
};

}  // namespace

SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL) {}

void SipHasher13::compress(std::uint64_t m) {
  SipState s{v0_, v1_, v2_, v3_};
  s.v3 ^= m;
  s.round();  // one compression round
  s.v0 ^= m;
  v0_ = s.v0; v1_ = s.v1; v2_ = s.v2; v3_ = s.v3;
}

void SipHasher13::write(std::span<const std::uint8_t> bytes) {
  length_ += bytes.size();
  for (const std::uint8_t b : bytes) {
    tail_ |= static_cast<std::uint64_t>(b) << (8 * tail_len_);
    if (++tail_len_ == 8) {
      compress(tail_);
      tail_ = 0;
      tail_len_ = 0;
    }
  }
}

std::uint64_t SipHasher13::finish() const {
  // The last block holds the remaining bytes and the length's low byte on top.
  const std::uint64_t m = tail_ | (length_ << 56);
  SipState s{v0_, v1_, v2_, v3_};
  s.v3 ^= m;
  s.round();
  s.v0 ^= m;
  s.v2 ^= 0xff;
  s.round();  // three finalisation rounds
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// ---------------------------------------------------------------------------
// Candidate

Result<Candidate> Candidate::with_wordlist(std::uint16_t k) const {
  if (k < 1 || k > 4) return Error{"Not a valid WordlistMarker ID"};
  Candidate c = *this;
  c.wordlist = static_cast<std::uint8_t>(k);
  return c;
}

std::uint64_t Candidate::hash() const {
  SipHasher13 h(0, 0);
  std::uint8_t len[8];
  std::uint64_t n = word.size();
  for (std::uint8_t& b : len) {
    b = static_cast<std::uint8_t>(n & 0xFF);
    n >>= 8;
  }
  h.write(std::span<const std::uint8_t>(len));
  h.write(word);
  return h.finish();
}

int Candidate::cmp(const Candidate& a, const Candidate& b) {
  // Each key as "a first" (-1) or "b first" (+1); the first difference wins.
  const bool a_phonetic = a.source == kSourcePhonetic;
  const bool b_phonetic = b.source == kSourcePhonetic;
  if (a_phonetic != b_phonetic) return a_phonetic ? 1 : -1;
  const bool a_user = a.wordlist == static_cast<std::uint8_t>(WordlistType::WpUser);
  const bool b_user = b.wordlist == static_cast<std::uint8_t>(WordlistType::WpUser);
  if (a_user != b_user) return a_user ? -1 : 1;
  if (a.order != b.order) return a.order > b.order ? -1 : 1;
  const bool a_multi = a.source == kSourceMultiWord;
  const bool b_multi = b.source == kSourceMultiWord;
  if (a_multi != b_multi) return a_multi ? -1 : 1;
  if (a.cost != b.cost) return a.cost < b.cost ? -1 : 1;
  if (a.score != b.score) return a.score > b.score ? -1 : 1;
  return 0;
}

std::ostream& operator<<(std::ostream& out, const Candidate& c) {
  return out << Encoder::decode(c.word);
}

Stringx Stringx::from(const Candidate& c) { return Stringx(std::string(c.word)); }

// ---------------------------------------------------------------------------
// CandidateSet

CandidateSet CandidateSet::from(const Options& options) {
  CandidateSet set;
  set.options_ = options;
  if (options.max > 0) {
    set.candidates_.reserve(options.max);
    const std::size_t slots = std::bit_ceil(static_cast<std::size_t>(options.max) * 2);
    set.hashes_.resize(slots);
    set.mask_ = slots - 1;
  }
  return set;
}

bool CandidateSet::contains_hash(std::uint64_t h) const {
  if (hashes_.empty()) return false;
  for (std::size_t i = home(h);; i = (i + 1) & mask_) {
    if (!hashes_[i].used) return false;
    if (hashes_[i].hash == h) return true;
  }
}

void CandidateSet::insert_hash(std::uint64_t h) {
  std::size_t i = home(h);
  while (hashes_[i].used) i = (i + 1) & mask_;
  hashes_[i] = Slot{h, true};
}

void CandidateSet::erase_hash(std::uint64_t h) {
  std::size_t i = home(h);
  while (hashes_[i].hash != h || !hashes_[i].used) {
    if (!hashes_[i].used) return;
    i = (i + 1) & mask_;
  }
  // Backward-shift deletion: pull later entries of the probe run into the
  // hole when their home lies at or before it, so no tombstones are needed.
  std::size_t hole = i;
  for (std::size_t j = (hole + 1) & mask_; hashes_[j].used; j = (j + 1) & mask_) {
    const std::size_t want = home(hashes_[j].hash);
    // Distance from the entry's home to j, and from the hole to j, on the ring.
    if (((j - want) & mask_) >= ((j - hole) & mask_)) {
      hashes_[hole] = hashes_[j];
      hole = j;
    }
  }
  hashes_[hole] = Slot{};
}

void CandidateSet::update(const Candidate& c) {
  if (c.word.size() < options_.min_len) return;
  // A full set rejects most offers on the order alone; the hash is computed
  // only for a candidate that could enter.
  if (full() && (options_.max == 0 || !Candidate::goes_before(c, candidates_.back()))) return;
  const std::uint64_t h = c.hash();
  if (full()) {
    if (contains_hash(h)) return;
    erase_hash(candidates_.back().hash());
    candidates_.pop_back();
  } else if (contains_hash(h)) {
    return;
  }
  // Right after the last candidate that c does not go strictly before: the
  // earlier of equivalent candidates stays in front. Room was reserved in
  // from(), so the insert never reallocates.
  const auto at = std::upper_bound(candidates_.begin(), candidates_.end(), c, Candidate::goes_before);
  candidates_.insert(at, c);
  insert_hash(h);
}

}  // namespace wordloom
