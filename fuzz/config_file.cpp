// The configuration file as anyone could have written it, read and rewritten
// in memory (the store's file handling adds only the read and the replacing
// write): reading never fails hard, what is read has the types the program
// asks for, the warnings name real lines once each, a byte-order mark changes
// nothing read, a value set reads back the same, and every other line is kept
// byte for byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "platform/config_store.h"

namespace {

std::vector<std::string> lines_of(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    lines.push_back(content.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A name the fuzzer picks: mostly the program's own, in any case.
std::string value_name(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0: return platform::kConfigCurrentLanguage;
    case 1: return platform::kConfigCurrentSettingsMode;
    case 2: return "currentLANGUAGE";
    default: return data.ConsumeRandomLengthString(16);
  }
}

std::string lower(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const std::string content = data.ConsumeRandomLengthString(size);
  const platform::ConfigText text(content);
  const std::vector<std::string> lines = lines_of(content);
  FUZZ_CHECK(text.line_count() == lines.size());
  // An unchanged file is written back as it stands (a final line feed added).
  FUZZ_CHECK(text.content() == (content.empty() || content.back() == '\n' ? content : content + "\n"));

  if (auto language = text.query_text(platform::kConfigCurrentLanguage)) {
    FUZZ_CHECK(language->find('\0') == std::string::npos);
    FUZZ_CHECK(language->size() < 4 * platform::kConfigTextCapacity);
  }
  const auto mode = text.query_number(platform::kConfigCurrentSettingsMode);

  // At most one warning a line, in order, each on a line that exists; the
  // mode's line is reported whenever its number is not a mode.
  std::size_t last = 0;
  bool mode_reported = false;
  for (const platform::ConfigWarning& warning : text.warnings()) {
    FUZZ_CHECK(warning.line > last && warning.line <= lines.size());
    FUZZ_CHECK(!warning.message.empty() && warning.message.find('\n') == std::string::npos);
    if (warning.message.find("CurrentSettingsMode from") != std::string::npos) mode_reported = true;
    last = warning.line;
  }
  if (mode && *mode > platform::kConfigLastSettingsMode) FUZZ_CHECK(mode_reported);

  // A byte-order mark before the first line changes nothing that is read.
  const std::string mark = "\xEF\xBB\xBF";
  if (content.compare(0, mark.size(), mark) != 0) {
    const platform::ConfigText marked(mark + content);
    FUZZ_CHECK(marked.query_text(platform::kConfigCurrentLanguage) == text.query_text(platform::kConfigCurrentLanguage));
    FUZZ_CHECK(marked.query_number(platform::kConfigCurrentSettingsMode) == mode);
    const std::vector<platform::ConfigWarning> plain = text.warnings(), with_mark = marked.warnings();
    FUZZ_CHECK(plain.size() == with_mark.size());
    for (std::size_t i = 0; i < plain.size() && i < with_mark.size(); ++i)
      FUZZ_CHECK(plain[i].line == with_mark[i].line && plain[i].message == with_mark[i].message);
  }

  // Set values read back, through the text written; no other line changes.
  platform::ConfigText changed = text;
  std::map<std::string, std::pair<bool, std::string>> set;  // lower-case name: text?, value
  const int changes = data.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < changes; ++i) {
    const std::string name = value_name(data);
    const bool as_text = data.ConsumeBool();
    std::string value = data.ConsumeRandomLengthString(64);
    if (!as_text) value = std::to_string(data.ConsumeIntegral<std::uint32_t>());
    if (changed.set(name, as_text ? platform::ConfigType::kText : platform::ConfigType::kNumber, value))
      set[lower(name)] = {as_text, value};
  }
  const platform::ConfigText again(changed.content());
  for (const auto& [name, stored] : set) {
    if (stored.first) {
      FUZZ_CHECK(again.query_text(name) == std::optional<std::string>(stored.second.substr(0, stored.second.find('\0'))));
    } else {
      FUZZ_CHECK(again.query_text(name) == std::optional<std::string>(stored.second));
      FUZZ_CHECK(again.query_number(name) ==
                 std::optional<std::uint32_t>(static_cast<std::uint32_t>(std::stoul(stored.second))));
    }
  }
  const std::vector<std::string> after = lines_of(changed.content());
  FUZZ_CHECK(after.size() >= lines.size() && after.size() <= lines.size() + 3);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) kept += after[i] == lines[i];
  FUZZ_CHECK(lines.size() - kept <= static_cast<std::size_t>(changes));

  // Escaping is undone exactly.
  const std::string any = data.ConsumeRandomLengthString(64);
  FUZZ_CHECK(platform::unescape_config_text(platform::escape_config_text(any)) == any);
  return 0;
}
