// Reads the bytes as a weapon.cfg over the defaults; whatever the words, the weapon is of one
// kind, its numbers finite, its counts usable and its bump texture one file name.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "missions/weapon.h"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto w = std::make_unique<weapon>();
  w->read_cfg_text(std::string_view(reinterpret_cast<const char*>(data), size));
  require(w->is_gun + w->is_bomb + (w->is_laser ? 1 : 0) <= 1);
  require(w->max_rounds != 0 && w->reload_time != 0.0f);
  for (float v : {w->mass, w->damage, w->salvo_size, w->salvo_rate, w->launch_vel, w->scale,
                  w->kill_radius, w->beta_base_min, w->gama_base_max, w->launch_offset.z}) {
    require(std::isfinite(v));
  }
  require(std::memchr(w->bump_name, 0, sizeof w->bump_name) != nullptr);
  require(std::strchr(w->bump_name, '\\') == nullptr && std::strchr(w->bump_name, '/') == nullptr);
  return 0;
}
