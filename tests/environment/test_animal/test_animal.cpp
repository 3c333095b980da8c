// A behaviour plug-in for the host's tests. It reads and answers the record at the byte offsets
// of the published layout, not through the header's field names, so that a field the host
// writes or reads at another place shows. The test reaches its state through one more export.
// Built once whole and once without delete_animal.
#include <cstdint>
#include <cstring>

#include "plugins/plugin_abi.h"
#include "test_animal_state.h"

namespace {

test_animal_state state;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) test_animal_state* test_animal() {
  return &state;
}

__attribute__((visibility("default"))) void create_animal(animal_data* data) {
  ++state.created;
  state.record = data;
  std::memcpy(state.at_create, data, sizeof state.at_create);
}

__attribute__((visibility("default"))) void update_animal(animal_data* data) {
  ++state.updated;
  auto* raw = reinterpret_cast<std::uint8_t*>(data);
  std::memcpy(state.before_update, raw, sizeof state.before_update);
  std::memcpy(raw + 44, state.answer + 44, 80 - 44);
}

#ifndef TEST_ANIMAL_NO_DELETE
__attribute__((visibility("default"))) void delete_animal() {
  ++state.deleted;
  // The record must still be the host's live one here.
  std::memcpy(state.at_delete, state.record, sizeof state.at_delete);
  state.record = nullptr;
}
#endif
}
