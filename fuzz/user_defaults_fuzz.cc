// The user-defaults reader on a damaged suite file: the input is the file as
// another program (or a crash half-way through a foreign write) left it.
// Opening reads it, a write merges into it, and the file written back must
// be one JSON object that holds the written key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "fuzz/fuzz_folder.h"
#include "platform/user_defaults.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("XDG_CONFIG_HOME", fuzzing::fuzz_folder().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = fuzzing::fuzz_folder() + "/user-defaults";
  static const std::string name = "group.com.tolvane.Quillora";
  static const std::string file = folder + "/" + name + ".json";
  std::filesystem::create_directories(folder);
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) std::abort();
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) std::abort();
  }

  (void)platform::UserDefaults::persistentDomain(name);
  std::unique_ptr<platform::UserDefaults> suite = platform::UserDefaults::open(name, folder);
  if (!suite) std::abort();
  (void)suite->string("ExtensionMessage");
  (void)suite->object("ExtensionMessage");
  (void)suite->dictionaryRepresentation().size();
  suite->set("ExtensionMessage", "written");
  if (!suite->synchronize()) std::abort();
  if (suite->string("ExtensionMessage") != "written") std::abort();

  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const nlohmann::json back = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!back.is_object() || back.value("ExtensionMessage", "") != "written") std::abort();
  return 0;
}
