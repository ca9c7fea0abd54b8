/*
 * Copies kModelTable into a map keyed by model id during static initialization, and answers id
 * lookups from that map, falling back to the default model's row for unknown ids.
 */
#include "device/model_table.h"

std::map<std::int32_t, ModelRecord> model_registry;

std::vector<std::string> model_names() {
  std::vector<std::string> names;
  for (const ModelRecord& row : kModelTable) names.emplace_back(row.name);
  return names;
}

void build_model_registry() {
  model_registry.clear();
  // A duplicate id would keep the later row.
  for (const ModelRecord& row : kModelTable) model_registry[row.id] = row;
}

namespace {

// Defined after the registry in this file, so it runs after the map exists.
const bool registry_built = (build_model_registry(), true);

constexpr const ModelRecord& default_row() {
  for (const ModelRecord& row : kModelTable) {
    if (row.id == kDefaultModelId) return row;
  }
  return kModelTable[0];
}
// Checked at compile time, so default_row never reaches its kModelTable[0] return for this table.
static_assert(default_row().id == kDefaultModelId, "the table holds the default model");

}  // namespace

const ModelRecord& lookup_model(std::int32_t id) {
  (void)registry_built;
  const auto found = model_registry.find(id);
  if (found != model_registry.end()) return found->second;
  const auto fallback = model_registry.find(kDefaultModelId);
  if (fallback != model_registry.end()) return fallback->second;
  return default_row();
}
