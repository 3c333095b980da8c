// The boat wake: the foam trail a boat leaves on the water. A strip of rows of vertices in world
// space, a new row laid at the boat every few metres of travel; the rows drift sideways with
// their own speed and the water current, fade, and are shifted back as new rows come. A bow
// wake has two arms (four vertices a row), a stern wake one strip (two a row). With the wave
// sea in effect the sea's foam pass draws the wakes into its foam mask; otherwise they draw
// themselves as transparent strips.
#pragma once

#include <cstdint>

#include "platform/os/result.h"
#include "scene_graph/frame.h"

namespace platform::gfx {
class texture;
class vertex_buffer;
class index_buffer;
}  // namespace platform::gfx

// One vertex of a wake: world position, colour, texture coordinate.
struct wake_vertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  std::uint32_t color = 0xFFFFFFFFu;
  float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(wake_vertex) == 24);

class wake : public frame {
 public:
  static constexpr int max_rows = 25;
  static constexpr int bow_row_vertices = 4;
  static constexpr int stern_row_vertices = 2;

  wake() = default;
  ~wake() override;

  // The frame's clear, then the buffers and the texture go.
  void clear() override;
  // The frame's own render, then the strip over the rows in use; not in the reflection pass,
  // the opaque-only pass, the shadow pass or while the wave sea is in effect.
  void render() override;
  // grow, then the frame's own update.
  void update() override;
  // The vertices in use move by the origin shift; the children do not.
  void shift_origin() override;

  // (Re)creates the buffers and texture of one layout: false when one cannot be made.
  bool build(bool stern);
  // The step of one frame: the rows drift and fade, the head row follows the boat, and every
  // row_spacing metres of travel a new row is laid.
  void grow();

  // Vertices a row of this layout.
  int row_vertices() const { return stern_layout ? stern_row_vertices : bow_row_vertices; }

  platform::math::vector3 emit_point;  // where the head row is laid
  platform::math::vector3 tail_point;  // the last vertex of the oldest row
  std::uint8_t stern_layout = 0;
  std::uint8_t emitting = 1;  // the head row follows the boat
  float speed = 0.0f;         // m/s
  float direction = 0.0f;     // yaw of the frame's forward axis
  float rise = 0.0f;          // height of the raised vertices above the water
  std::int32_t vertex_total = 0;
  std::int32_t row_count = 1;  // rows in use, 1..25 while shown
  float spread = 0.5f;         // speed of the bow wake's inner vertices relative to its outer
  float half_width = 0.0f;     // of a new row, m (set by the owner)
  float side_speed = 1.0f;     // factor of the stern wake's sideways speed
  float row_spacing = 0.0f;    // metres of travel between two rows (set by the owner)
  float emit_offset = 0.0f;    // of emit_point ahead of the frame's position
  float v_offset = 0.0f;       // texture v of the head row
  float to_next_row = 1.0f;    // metres of travel left before the next row
  float row_velocity[max_rows][3] = {};  // sideways x, z (m/s) and alpha; row 0 the newest
  platform::gfx::texture* texture = nullptr;
  platform::gfx::vertex_buffer* vertex_buffer = nullptr;
  platform::gfx::index_buffer* index_buffer = nullptr;

 private:
  void release_resources();
};

// Creates a wake under `parent` (when given), owned by it; E_FAIL when memory runs out.
platform::os::hresult create_wake(frame* parent, wake** out);
// Detaches, clears and deletes *p and nulls it; false when *p is null.
bool release_wake(wake** p);
