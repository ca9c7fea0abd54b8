// BRELVO_SIMULATOR as anyone could set it: a recorder is simulated exactly
// when the value names a model of the table (in any letter case) or is "1",
// and then with the table's spelling; unset, empty and "0" choose the real
// drives without a word; anything else is refused with a message naming the
// value and the models there are.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "device/model_table.h"
#include "fuzz/fuzz_util.h"
#include "platform/recorder_selection.h"

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// The environment holds no NUL.
std::string variable(FuzzedDataProvider& data, std::size_t size) {
  std::string value = data.ConsumeRandomLengthString(size);
  return value.substr(0, value.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::string value = variable(data, 24);
  // Often a model's name with its letters' case changed here and there.
  if (data.ConsumeBool()) {
    const auto& row = kModelTable[data.ConsumeIntegralInRange<std::size_t>(0, kModelTable.size() - 1)];
    value = row.name;
    for (char& c : value)
      if (data.ConsumeBool() && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (data.ConsumeBool()) value += variable(data, 2);
  }
  const std::string root = variable(data, 32);
  const platform::SimulatorChoice choice = platform::simulator_choice(model_names(), value, root);

  const std::string wanted = value == "1" ? std::string(platform::kSimulatorDefaultModel) : value;
  int matches = 0;
  std::string spelled;
  for (const ModelRecord& row : kModelTable) {
    if (same_ignoring_case(wanted, row.name)) {
      ++matches;
      spelled = row.name;
    }
  }
  FUZZ_CHECK(matches <= 1);  // the table's names differ in more than case
  if (value.empty() || value == "0") {
    FUZZ_CHECK(!choice.simulated && choice.error.empty() && choice.model.empty() && choice.root.empty());
  } else if (matches == 1) {
    FUZZ_CHECK(choice.simulated && choice.error.empty());
    FUZZ_CHECK(choice.model == spelled && choice.model.size() <= platform::kSimulatorMaxModelLength);
    FUZZ_CHECK(choice.root == root);
  } else {
    FUZZ_CHECK(!choice.simulated && choice.model.empty() && choice.root.empty());
    FUZZ_CHECK(choice.error.find(std::string(platform::kSimulatorVariable) + "=" + value + ":") == 0);
    for (const ModelRecord& row : kModelTable) FUZZ_CHECK(choice.error.find(row.name) != std::string::npos);
  }
  return 0;
}
