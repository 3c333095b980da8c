// The service object's forwarders to the land's top frames, terrain textures and terrain water
// passes, and the grid cell of a geographic position, for the subsystems that cannot know the
// scene.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_local.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace {

// The list this thread's attachments wait in, while a deferral lives on it.
thread_local std::vector<frame_attachment>* deferred = nullptr;

}  // namespace

// From here on, attachments made by this thread are only queued; other threads still attach
// directly. The list is borrowed and must outlive this object. Use one deferral per thread at a
// time, since the destructor resets the pointer to null, not to an earlier list.
attachment_deferral::attachment_deferral(std::vector<frame_attachment>& list) {
  deferred = &list;
}

// Attaches nothing itself. Whoever owns the list must carry out the entries; their flag is true
// for the effects frame and false for the managed frame.
attachment_deferral::~attachment_deferral() {
  deferred = nullptr;
}

void scene_proxie::attach_to_managed_frame(frame* f) {
  if (f && deferred) {
    deferred->push_back({f, false});
    return;
  }
  if (f && world.land.managed_frame) world.land.managed_frame->add_child(f);
}

// Keeps the model where it stands in the world, so f->world must be up to date before the call.
// The local matrix becomes the old world matrix times the inverse of the parent's: with the
// effects frame shifted to x = 100, a model at x = 130 gets a local x of 30.
void scene_proxie::attach_to_effects_frame(frame* f) {
  if (f && deferred) {
    deferred->push_back({f, true});
    return;
  }
  frame* effects = world.land.effects_frame;
  if (!f || !effects) return;
  const platform::math::matrix placed = f->world;
  effects->add_child(f);
  f->local = platform::math::matrix_multiply(placed, effects->get_inverse_world());
  f->update_world();
}

frame* scene_proxie::objects_root() const {
  return world.land.objects_frame;
}

void scene_proxie::load_land_textures() {
  graphics_record.show_loading_screen();
  loading_message("Loading Land Textures");
  world.land.create_volume_textures(false);
  loading_message("Loading Dense Textures");
  world.land.create_dense_textures(false);
  if (app.use_bump) {
    loading_message("Applying Bump");
    world.land.apply_bump();
  }
  graphics_record.hide_loading_screen();
}

void scene_proxie::render_far_water() {
  world.land.terrain.render_far_water(camera_above_water != 0);
}

void scene_proxie::render_water_cover() {
  world.land.terrain.render_water_cover(camera_above_water != 0);
}

// Columns count from the grid's middle longitude, with the distance shrunk by the cosine of the
// latitude; rows count up from the south edge. On a grid from 10 to 12 degrees with 1000 columns,
// longitude 12 at latitude 60 gives 0.5 * 1 / 2 + 0.5 = 0.75, so column 750. Positions off the
// grid give cells outside it.
void scene_proxie::geo_to_photo_pixel(double longitude, double latitude, std::int32_t& column,
                                      std::int32_t& row) const {
  constexpr double degrees = 57.29578;
  const land& l = world.land;
  const double west = l.grid_west, east = l.grid_east, south = l.grid_south, north = l.grid_north;
  const double x =
      (std::cos(latitude / degrees) * (longitude - (west + east) / 2.0) / (east - west) + 0.5) *
      l.cols;
  const double z = (latitude - south) * l.rows / (north - south);
  // Converting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and the
  // rest is clamped to the 32-bit range first.
  const auto cell = [](double v) {
    if (!(v == v)) return std::int32_t{0};
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
  };
  column = cell(x);
  row = cell(z);
}
