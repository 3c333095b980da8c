// Compiles the bytes as a mission script, then brings it to a statement taken from the input's
// last two bytes (a signed number, so negative and past the table too) on a vehicle with only
// its main frame; the record keeps its invariants whatever the bytes. A plain script file is a
// seed as it is.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "missions/script.h"
#include "scene_graph/frame.h"
#include "vehicles/vehicle.h"

namespace {

vehicle& fixture_vehicle() {
  static vehicle* v = [] {
    auto* made = new vehicle();
    create_frame(nullptr, &made->mass_frame, "mass_frame");
    made->mass_frame->set_position(1200.0f, 80.0f, -700.0f);
    return made;
  }();
  return *v;
}

void require(bool holds) {
  if (!holds) std::abort();
}

void check_invariants(const script& s) {
  require(s.statement_count >= 0 && s.statement_count <= script::max_statements);
  require(s.message_count >= 0 && s.message_count <= script::max_messages);
  require(s.current >= 0 && s.current <= s.statement_count);
  require(std::memchr(s.name, 0, sizeof s.name) != nullptr);
  for (int i = 0; i < script::max_statements; ++i) {
    const bool compiled = i < s.statement_count;
    require(compiled ? s.opcode[i] >= opcode_takeoff && s.opcode[i] <= opcode_fold
                     : s.opcode[i] == opcode_none);
    for (float p : s.param[i]) require(std::isfinite(p));
    if (s.opcode[i] == opcode_print) {
      const float m = s.param[i][0];
      require(m >= 0.0f && m < static_cast<float>(s.message_count) && m == std::floor(m));
    }
  }
  for (const char* m : s.message) require(std::memchr(m, 0, script::message_size) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto index = static_cast<std::int16_t>(data[size - 2] | data[size - 1] << 8);
  std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!in) return 0;
  vehicle& v = fixture_vehicle();
  script& s = v.script;
  s.reset();
  s.compile(in);
  std::fclose(in);
  check_invariants(s);
  s.fast_forward(v, index);
  check_invariants(s);
  require(s.current == (index <= 0 ? 0 : std::min<int>(index, s.statement_count)));
  return 0;
}
