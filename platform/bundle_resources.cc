/*
 * Loads image files and a resource folder's localized-string table. The folder's constructor reads
 * "en.lproj/Localizable.strings" once and hands it to a cursor-based parser that reads a quoted
 * key, "=", a quoted value and ";" in a loop, skipping whitespace and comments between tokens.
 * Later lookups use only the parsed map. A missing table file leaves the map empty, so every
 * lookup returns its key.
 */
#include "platform/bundle_resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {

std::optional<Image> loadImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Both checks must pass: the file must open and also be a regular file, so a folder path gives
  // nothing even when it opens.
  if (!in || !std::filesystem::is_regular_file(path)) return std::nullopt;
  return Image{path};
}

namespace {

class StringsParser {
 public:
  explicit StringsParser(std::string_view text) : s_(text) {}

  std::map<std::string, std::string> parse() {
    std::map<std::string, std::string> table;
    // Each pass reads one entry. Any malformed token ends the loop and keeps what was read so far.
    // A repeated key overwrites the earlier value.
    for (;;) {
      skipSpace();
      if (i_ >= s_.size()) break;
      std::string key, value;
      if (!quoted(key)) break;
      skipSpace();
      if (!expect('=')) break;
      skipSpace();
      if (!quoted(value)) break;
      skipSpace();
      if (!expect(';')) break;
      table[key] = value;
    }
    return table;
  }

 private:
  void skipSpace() {
    while (i_ < s_.size()) {
      if (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r') {
        ++i_;
      } else if (s_.substr(i_, 2) == "/*") {
        const size_t end = s_.find("*/", i_ + 2);
        i_ = end == std::string_view::npos ? s_.size() : end + 2;
      } else if (s_.substr(i_, 2) == "//") {
        const size_t end = s_.find('\n', i_);
        i_ = end == std::string_view::npos ? s_.size() : end + 1;
      } else {
        break;
      }
    }
  }
  bool expect(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool quoted(std::string& out) {
    if (!expect('"')) return false;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return true;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (i_ >= s_.size()) return false;
      const char e = s_[i_++];
      switch (e) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case '"': case '\\': case '\'': out.push_back(e); break;
        default: return false;
      }
    }
    return false;
  }

  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

std::map<std::string, std::string> parseStringsTable(std::string_view text) { return StringsParser(text).parse(); }

ResourceFolder::ResourceFolder(std::string folder) : folder_(std::move(folder)) {
  std::ifstream in(std::filesystem::path(folder_) / "en.lproj/Localizable.strings", std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    table_ = parseStringsTable(text.str());
  }
}

std::optional<std::string> ResourceFolder::pathForResource(std::string_view name, std::string_view type) const {
  std::string file(name);
  if (!type.empty()) {
    file += '.';
    file += type;
  }
  const std::filesystem::path path = std::filesystem::path(folder_) / file;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  return path.string();
}

std::string ResourceFolder::localizedString(std::string_view key) const {
  const auto it = table_.find(std::string(key));
  // An empty value counts as missing, so "k" = ""; yields "k".
  if (it == table_.end() || it->second.empty()) return std::string(key);
  return it->second;
}

}  // namespace platform
