// Named word lists ("singles"). Filled in with the singles reader; for now a
// new engine's empty catalogue.
#ifndef WORDLOOM_SRC_SINGLES_H_
#define WORDLOOM_SRC_SINGLES_H_

namespace wordloom {

class Catalogue {
 public:
  Catalogue() = default;
};

}  // namespace wordloom

#endif  // WORDLOOM_SRC_SINGLES_H_
