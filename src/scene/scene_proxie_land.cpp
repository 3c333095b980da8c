// The service object's forwarders to the land's top frames and terrain textures, for the
// subsystems that cannot know the scene.
#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/math/math.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

void scene_proxie::attach_to_managed_frame(frame* f) {
  if (f && world.land.managed_frame) world.land.managed_frame->add_child(f);
}

void scene_proxie::attach_to_effects_frame(frame* f) {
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
  world.land.create_volume_textures();
  loading_message("Loading Dense Textures");
  world.land.create_dense_textures();
  if (app.use_bump) {
    loading_message("Applying Bump");
    world.land.apply_bump();
  }
  graphics_record.hide_loading_screen();
}
