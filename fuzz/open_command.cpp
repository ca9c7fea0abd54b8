// Setup's open command with any package path: however the registered command
// quotes and splits, and whatever bytes the path holds (blanks, quotes,
// backslashes, line breaks, text that is no UTF-8, the stand-in word itself),
// the path never changes how the command splits and reaches every place the
// command names it (or the end) unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "open_command.h"

namespace {

// Pieces an Exec line is made of, the path's place among them.
std::string command_text(FuzzedDataProvider& data) {
  static const char* const kPieces[] = {" ", "\t", "\"", "'", "\\", "wine", "msiexec", "/i", "a b", "%",
                                        "\"quoted word\"", "'single'", "x\\ y", "--flag=\"v\""};
  std::string text = data.ConsumeBool() ? "wine msiexec /i " : "";
  const int pieces = data.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < pieces; ++i) {
    switch (data.ConsumeIntegralInRange(0, 3)) {
      case 0:
        text += kPieces[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kPieces) - 1)];
        break;
      case 1:
        text += data.ConsumeRandomLengthString(6);
        break;
      case 2:
        text += kOpenCommandPathMarker;
        break;
      default:
        // As the toolkit writes it for a %f: a word of its own.
        text += std::string(" ") + kOpenCommandPathMarker + " ";
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const std::string text = command_text(data);
  const wxString command = wxString::FromUTF8(text);
  std::string path = data.ConsumeRandomLengthString(64);
  path = path.substr(0, path.find('\0'));  // no argument holds a NUL
  if (data.ConsumeBool()) path += kOpenCommandPathMarker;

  // The words with the stand-in left in them, the path put in afterwards.
  const CommandArguments words = SplitOpenCommand(command, kOpenCommandPathMarker);
  const CommandArguments arguments = SplitOpenCommand(command, path);
  FUZZ_CHECK(arguments.size() == words.size());
  if (words.empty()) return 0;

  const std::string marker = kOpenCommandPathMarker;
  bool named = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string expected;
    std::size_t from = 0;
    for (std::size_t at; (at = words[i].find(marker, from)) != std::string::npos; from = at + marker.size()) {
      expected += words[i].substr(from, at - from) + path;
      named = true;
    }
    expected += words[i].substr(from);
    FUZZ_CHECK(arguments[i] == expected);
  }
  // The path is somewhere: where the command has it, else as the last word.
  FUZZ_CHECK(named);
  return 0;
}
