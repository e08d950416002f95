// A bundle's resources: files found by name and type in a resource folder,
// and the default localized-string table ("Localizable.strings") in the
// usual format of lines `"key" = "value";` with /* */ and // comments and the
// escapes \" \\ \n \t.
#ifndef PLATFORM_BUNDLE_RESOURCES_H_
#define PLATFORM_BUNDLE_RESOURCES_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An image loaded from a file; on Linux the pane only needs where it came
// from and that it could be read.
struct Image {
  std::string path;
  bool operator==(const Image&) const = default;
};

// Reads the file at `path`; nothing when it cannot be read.
std::optional<Image> loadImage(const std::string& path);

// Parses a localized-string table; stops at the first malformed entry and
// keeps what came before it.
std::map<std::string, std::string> parseStringsTable(std::string_view text);

// Immutable after construction; safe on any thread.
class Bundle {
 public:
  virtual ~Bundle() = default;
  // The path of "<name>.<type>" when that file exists.
  virtual std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const = 0;
  // The table's value for `key`; the key itself when there is none (the
  // empty default).
  virtual std::string localizedString(std::string_view key) const = 0;
};

// A resource folder: resources at its top, the table in
// "en.lproj/Localizable.strings". Also the test double: point it at a
// temporary folder.
class ResourceFolder final : public Bundle {
 public:
  explicit ResourceFolder(std::string folder);
  std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const override;
  std::string localizedString(std::string_view key) const override;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::map<std::string, std::string> table_;
};

}  // namespace platform

#endif  // PLATFORM_BUNDLE_RESOURCES_H_
