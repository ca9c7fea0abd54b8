// The configuration file as anyone could have written it: reading never
// fails hard, what is read has the types the program asks for, a value
// written reads back the same, and no descriptor stays open.
#include <fuzzer/FuzzedDataProvider.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "fuzz/fuzz_util.h"
#include "platform/config_store.h"

namespace {

const std::string& file_path() {
  static const std::string path = fuzz::temp_folder("config") + "/widget.conf";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const int fds = fuzz::open_descriptors();
  const std::string text = data.ConsumeRandomLengthString(size);
  const std::string path = file_path();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;

  {
    platform::ConfigStore store;
    if (store.open(platform::ConfigAccess::kQuery, path)) {
      if (auto language = store.query_text(platform::kConfigCurrentLanguage))
        FUZZ_CHECK(language->find('\0') == std::string::npos);
      store.query_number(platform::kConfigCurrentSettingsMode);
    }
  }
  {
    platform::ConfigStore store;
    if (store.open(platform::ConfigAccess::kSetValue, path)) {
      std::string value = data.ConsumeRandomLengthString(64);
      value = value.substr(0, value.find('\0'));
      const std::uint32_t number = data.ConsumeIntegral<std::uint32_t>();
      const bool text_set = store.set_text(platform::kConfigCurrentLanguage, value);
      const bool number_set = store.set_number(platform::kConfigCurrentSettingsMode, number);
      platform::ConfigStore again;
      FUZZ_CHECK(again.open(platform::ConfigAccess::kQuery, path));
      if (text_set && !value.empty())
        FUZZ_CHECK(again.query_text(platform::kConfigCurrentLanguage) == std::optional<std::string>(value));
      if (number_set)
        FUZZ_CHECK(again.query_number(platform::kConfigCurrentSettingsMode) ==
                   std::optional<std::uint32_t>(number));
    }
  }
  // Escaping is undone exactly.
  const std::string any = data.ConsumeRandomLengthString(64);
  FUZZ_CHECK(platform::unescape_config_text(platform::escape_config_text(any)) == any);
  FUZZ_CHECK(fuzz::open_descriptors() == fds);
  return 0;
}
