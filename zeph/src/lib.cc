/*
 * Builds the engine's version text and maps language codes between the exported interface and the
 * language data. It also loads language data into the album, appends singles to the catalogue and
 * looks up user magnets. Each load parses into a local result first and moves it into the engine
 * only on success, so a failed load returns its error and leaves the engine as it was.
 */
#include "zeph/src/lib.h"

#include <iterator>
#include <utility>

#include "zeph/src/build_info.h"

namespace zeph {

std::string format_version(std::string_view build_stamp, std::string_view revision) {
  std::string text = "Built: ";
  text.append(build_stamp);
  text.append(", Git: (");
  text.append(revision);
  text.append(")");
  // The version is handed out as a C string; one with an inner NUL would be
  // cut short, so it becomes empty instead.
  if (text.find('\0') != std::string::npos) return {};
  return text;
}

// The version text is built once, here, and version() hands out a reference to it for the engine's
// lifetime.
Zeph::Zeph() : version_(format_version(build_info::kBuildStamp, build_info::kRevision)) {}

std::int32_t exported_language_code(std::uint8_t internal) {
  // Each table is the inverse of the other: internal 2 gives kExported[2] = 4, and kInternal[4]
  // gives 2 back. Exported 0 and 1 both give internal 0.
  static constexpr std::int32_t kExported[] = {1, 2, 4, 3, 5, 6};
  return internal < std::size(kExported) ? kExported[internal] : 0;
}

std::uint8_t internal_language_code(std::uint32_t exported) {
  static constexpr std::uint8_t kInternal[] = {0, 0, 1, 3, 2, 4, 5};
  return exported < std::size(kInternal) ? kInternal[exported] : 0;
}

wordloom::Status Zeph::load_catalogue(const std::string& path, std::uint8_t language,
                                      std::string_view title, std::string_view description) {
  wordloom::Result<wordloom::Single> single =
      wordloom::Single::from_textfile(path, language, title, description);
  // Returns before catalogue_ is touched, so a failed read appends nothing.
  if (!single.ok()) return wordloom::Error{single.error()};
  catalogue_.load(std::move(single).value());
  return wordloom::Ok{};
}

wordloom::Status Zeph::load_language(std::span<const std::uint8_t> bytes) {
  wordloom::Result<wordloom::Album> loaded = wordloom::Album::from_bytes(bytes);
  if (!loaded) return wordloom::Error{loaded.error()};
  album_ = std::move(loaded).value();
  return wordloom::Ok{};
}

std::int32_t Zeph::language() const {
  // An album without a date holds no language, so its language byte is not read.
  return language_loaded() ? exported_language_code(album_.language()) : 0;
}

const std::string* Zeph::usermagnet(std::string_view typed) const {
  // Looks up the string_view without building a std::string; this compiles only because TextHash
  // and TextEq accept it directly.
  const auto it = usermagnets_.find(typed);
  // The pointer stays valid until the magnet is reassigned or clear_usermagnets is called.
  return it == usermagnets_.end() ? nullptr : &it->second;
}

}  // namespace zeph
