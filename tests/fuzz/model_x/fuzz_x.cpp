// Fuzzes the .x reader over text, binary and compressed input: a file that reads is also
// walked, built into a mesh and into a frame hierarchy whose animation is played, and written
// back; the written file must read again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/model/animation.h"
#include "platform/model/x_document.h"
#include "platform/model/x_hierarchy.h"
#include "platform/model/x_mesh.h"
#include "platform/model/x_writer.h"

namespace {

using namespace platform::model;

// Visits every object through children and references, as the loaders do; the keys of every
// AnimationKey are read as the animated models take them, whatever their counts.
std::size_t walk(const x_object& o, std::uint32_t depth) {
  std::size_t n = 1;
  if (o.is(x_id::animation_key)) {
    animation_keys keys;
    std::string error;
    read_animation_key(o, keys, error, key_reading::as_stored);
  }
  for (const x_child& c : o.children) n += walk(*c.object, depth + 1);
  return n;
}

bool reuses_template_names(const x_document& doc) {
  const auto& own = doc.templates().own();
  for (std::size_t i = 0; i < own.size(); ++i) {
    if (standard_x_templates().find(own[i]->name)) return true;
    for (std::size_t j = 0; j < i; ++j) {
      if (own[j]->name == own[i]->name) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  x_limits limits;
  limits.max_objects = 1u << 14;
  limits.max_decompressed_bytes = 1u << 22;
  x_document doc;
  std::string error;
  if (!parse_x(x_bytes(data, size), doc, error, limits)) return 0;
  for (const x_object* o : doc.top()) walk(*o, 1);
  x_mesh mesh;
  build_x_mesh(doc, mesh, error);

  // The hierarchy loader and its animation, as the animated models load and play them.
  basic_allocate_hierarchy allocator;
  loaded_hierarchy loaded;
  if (load_hierarchy(doc, allocator, loaded, error)) {
    if (loaded.controller) {
      loaded.controller->set_track_enable(1, true);
      loaded.controller->set_track_animation_set(1, loaded.controller->animation_set_count() - 1);
      loaded.controller->advance_time(0.37);
      loaded.controller->advance_time(12.5);
    }
    destroy_hierarchy(loaded.root, allocator);
  }

  // Written back, the tree must read again, unless the file reuses template names (objects
  // then name a template that a later declaration shadows).
  std::vector<std::uint8_t> written;
  if (write_x(doc, {x_format::binary, false, false, false}, written, error)) {
    x_document back;
    if (!parse_x(written, back, error, limits) && !reuses_template_names(doc)) __builtin_trap();
  }
  return 0;
}
