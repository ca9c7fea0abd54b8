// Recorded file names as any recorder or user could leave them: the year the
// renaming reads is what the C library reads from the same four characters,
// it never has more than four digits, and the names the recorder writes read
// their own year.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/file_renaming.h"
#include "fuzz/fuzz_util.h"

namespace {

bool ascii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The field as strtol sees it: a byte outside ASCII (or a NUL) ends a number
// as any other non-digit does.
long oracle(const std::string& field) {
  std::string text;
  for (char c : field) text += static_cast<unsigned char>(c) >= 0x80 || c == '\0' ? 'x' : c;
  return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::string name = data.ConsumeRandomLengthString(40);
  if (data.ConsumeBool()) name = "Movra_" + name;

  const std::string field = file_year_field(name);
  const long year = file_year(name);
  // Four characters of the name from its seventh on, fewer only at its end.
  FUZZ_CHECK(name.find(field) != std::string::npos && field.size() <= 16);
  if (ascii(name)) FUZZ_CHECK(field == (name.size() > 6 ? name.substr(6, 4) : std::string()));
  FUZZ_CHECK(year >= -999 && year <= 9999);
  FUZZ_CHECK(year == oracle(field));

  // A name as the recorder writes it reads its own year.
  const int written = data.ConsumeIntegralInRange(0, 9999);
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04d", written);
  const std::string recorded = "Movra_" + std::string(digits) + data.ConsumeRandomLengthString(20);
  FUZZ_CHECK(file_year(recorded) == written);
  return 0;
}
