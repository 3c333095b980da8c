// The service object's device resources: the shared textures loaded at start-up, the day and
// night reflection cube maps, the shader table built from the program's GLSL resources, and
// their release at shutdown.
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/os/resources.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

namespace {

namespace gfx = platform::gfx;

constexpr const char* day_reflection_map = "graphics\\refmap.dds";
constexpr const char* night_reflection_map = "graphics\\refnight.dds";

// The shaders as programs: a vertex stage of one resource number with the fragment stage of
// another. A pixel shader drawn over the fixed-function transform has its own stand-in
// vertex stage under its number. A program is held by the slot of each of its numbers.
struct shader_pair {
  int vertex;
  int pixel;
};
constexpr shader_pair shader_pairs[] = {{206, 206}, {276, 276}, {270, 269}, {189, 190},
                                        {193, 192}, {217, 218}, {219, 220}, {268, 267},
                                        {274, 275}, {265, 266}};

int shader_slot(int id) {
  for (int i = 0; i < scene_proxie::shader_count; ++i) {
    if (scene_proxie::shader_ids[i] == id) return i;
  }
  return -1;
}

const char* shader_text(int id, const char* extension) {
  const std::string name = std::to_string(id) + extension;
  const platform::os::resource_entry* e = platform::os::find_resource("shaders", name);
  return e ? reinterpret_cast<const char*>(e->data) : nullptr;
}

// The vegetation stages, each on its own.
void load_vegetation_stages(gfx::vertex_shader** vertex, gfx::pixel_shader** pixel) {
  std::string log;
  const char* v = shader_text(188, ".vert");
  if (!*vertex && v && platform::os::failed(app.device->create_vertex_shader(v, vertex, &log))) {
    app.log("Failed to load shader %d: %s", 188, log.c_str());
  }
  const char* p = shader_text(187, ".frag");
  if (!*pixel && p && platform::os::failed(app.device->create_pixel_shader(p, pixel, &log))) {
    app.log("Failed to load shader %d: %s", 187, log.c_str());
  }
}

// A 640 x 480 overlay that the 2D painters draw into.
void create_overlay(gfx::texture** out) {
  if (!app.device) return;
  KS_CHECK(
      app.device->create_texture(640, 480, 1, 0, gfx::format::r5g6b5, gfx::pool::managed, out));
}

// The texture loaders stay silent; a shared texture that is missing is named in the log.
void log_unless(bool loaded, const char* name) {
  if (!loaded) app.log("Failed to load %s", name);
}

}  // namespace

void scene_proxie::load_textures() {
  app.create_filled_texture(&white_texture, 32, 32, true, 0xFFFFFFFFu);
  app.create_filled_texture(&yellow_texture, 32, 32, true, 0xFFFFFF00u);
  log_unless(app.load_normal_map("graphics\\bump.jpg", &normal_map, true), "graphics\\bump.jpg");
  log_unless(app.load_texture_uncached("graphics\\dense.jpg", &dense_texture),
             "graphics\\dense.jpg");
  app.load_texture_uncached("graphics\\bump.jpg", &bump_texture);  // named above when missing
  log_unless(app.load_texture_uncached("graphics\\earth_map.jpg", &earth_map),
             "graphics\\earth_map.jpg");
  log_unless(app.load_cube_texture(day_reflection_map, &reflection_map), day_reflection_map);
  create_overlay(&hud_texture);
  create_overlay(&camera_hud_texture);
  create_overlay(&attitude_texture);
  for (int i = 0; i < wave_texture_count; ++i) {
    char name[32] = {};
    std::snprintf(name, sizeof name, "graphics\\waves%03d.jpg", i);
    log_unless(app.load_texture(name, &wave_textures[i], 0, true), name);
  }
  create_render_targets();
  load_shaders();
  fill_buffet_field();
  load_overlay_objects();
}

void scene_proxie::swap_reflection_map() {
  if (night == reflection_night) return;
  reflection_night = night;
  if (!app.device) return;
  gfx::release(reflection_map);
  const char* name = night ? night_reflection_map : day_reflection_map;
  log_unless(app.load_cube_texture(name, &reflection_map), name);
}

void scene_proxie::load_shaders() {
  if (!app.device) return;
  for (const shader_pair& pair : shader_pairs) {
    const int vertex_slot = shader_slot(pair.vertex), pixel_slot = shader_slot(pair.pixel);
    if (shaders[vertex_slot] || shaders[pixel_slot]) continue;
    const char* vertex = shader_text(pair.vertex, ".vert");
    const char* fragment = shader_text(pair.pixel, ".frag");
    if (!vertex || !fragment) continue;  // not supplied: its users draw without it
    gfx::shader_program* program = nullptr;
    std::string log;
    if (platform::os::failed(app.device->create_shader_program(vertex, fragment, &program, &log))) {
      app.log("Failed to load shader %d: %s", pair.pixel, log.c_str());
      continue;
    }
    shaders[vertex_slot] = program;
    if (pixel_slot != vertex_slot) {
      program->add_ref();
      shaders[pixel_slot] = program;
    }
  }
  load_vegetation_stages(&vegetation_vertex, &vegetation_pixel);
}

gfx::shader_program* scene_proxie::shader(int id) const {
  const int slot = shader_slot(id);
  return slot < 0 ? nullptr : shaders[slot];
}

void scene_proxie::release_world_resources() {
  world.sky.release();
  world.land.terrain.release();
  world.land.terrain.release_shaders();
  world.sea.release();
}

void scene_proxie::release() {
  for (gfx::texture** t : {&white_texture, &yellow_texture}) gfx::release(*t);
  gfx::release(reflection_map);
  // The normal map came through the cache, which may share it.
  app.release_texture(&normal_map);
  for (gfx::texture** t : {&dense_texture, &bump_texture, &earth_map, &map_picture, &hud_texture,
                           &camera_hud_texture, &attitude_texture, &echo_trace}) {
    gfx::release(*t);
  }
  for (gfx::texture*& t : wave_textures) app.release_texture(&t);
  release_render_targets();
  for (gfx::shader_program*& s : shaders) gfx::release(s);
  gfx::release(vegetation_vertex);
  gfx::release(vegetation_pixel);
  release_overlay_objects();
}
