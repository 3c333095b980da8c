// What the test plug-in keeps of its calls, reached by the tests through its export
// "test_animal": the record's first 124 bytes as each call found them, and the answer it
// copies into bytes 44..79 (position, angles, state, phase, alarmed, remove) at every update.
#pragma once

#include <cstdint>

struct animal_data;

struct test_animal_state {
  int created = 0;
  int updated = 0;
  int deleted = 0;
  std::uint8_t at_create[124] = {};
  std::uint8_t before_update[124] = {};
  std::uint8_t at_delete[124] = {};
  std::uint8_t answer[124] = {};
  const animal_data* record = nullptr;
};

using test_animal_fn = test_animal_state* (*)();
