// One language's model. Filled in with the language-data reader; for now a
// new engine's empty album.
#ifndef WORDLOOM_SRC_ALBUM_H_
#define WORDLOOM_SRC_ALBUM_H_

namespace wordloom {

class Album {
 public:
  Album() = default;
};

}  // namespace wordloom

#endif  // WORDLOOM_SRC_ALBUM_H_
