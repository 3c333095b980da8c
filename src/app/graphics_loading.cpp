// The loading screen on the device: the loading picture, a translucent panel with the loading
// text and a bar sweeping once every 10 s of loading with its percentage; and the loaders of
// resource and file textures that the windows and the loading screen use.
#include <atomic>
#include <cstdio>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/os/time.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;

namespace {

// Shows loading progress either on the device or, before Direct3D exists, through the splash
// window. On the device, start_progress arms the state, each draw call then renders and presents a
// whole frame of its own, and end_progress disarms it. The bar follows elapsed time and not work
// done: count_progress adds the time since previous_tick to progress_ms, which wraps at sweep_ms.
// The texture loaders replace a texture through the caller's pointer and release the old one
// first.
constexpr std::uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
constexpr std::uint32_t bar_bottom = 0xFF00FFFFu, bar_top = 0xFF0000C0u;
constexpr std::uint32_t text_centred = 1;
constexpr std::int32_t sweep_ms = 10000;

// One more loading frame drawn; a loader thread may read the count while the main thread draws.
void count_loading_screen(std::uint32_t& count) {
  std::atomic_ref<std::uint32_t>(count).fetch_add(1);
}

std::uint32_t masked_tick() {
  // Clearing the top bit keeps the tick within the non-negative range of a signed 32-bit number.
  return platform::os::tick_count() & 0x7FFFFFFFu;
}

void begin_overlay(graphics& g, gfx::device& d) {
  d.begin_scene();
  // The screen projection sits in the view slot, with world and projection at identity, so the
  // product of the three is still the screen projection.
  d.set_transform(gfx::transform::view, proxie.screen_projection);
  d.set_transform(gfx::transform::world, proxie.identity_world);
  d.set_transform(gfx::transform::projection, proxie.identity_world);
  g.fit_text_scale(proxie.identity_world);
  d.set_render_state(gfx::rs::fill_mode, gfx::value::fill_solid);
  d.set_render_state(gfx::rs::cull_mode, gfx::value::cull_none);
  // Without the depth test, the order of the draws alone decides what covers what.
  d.set_render_state(gfx::rs::zenable, 0);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_render_state(gfx::rs::fog_enable, 0);
  for (std::uint32_t s : {0u, 1u})
    d.set_sampler_state(s, gfx::sampler_state::mip_filter, gfx::value::filter_none);
  d.set_material(proxie.material_plain);
  d.set_texture(0, nullptr);
}

void draw_centred_text(graphics& g, gfx::device& d, float y1, float y2, const char* text) {
  constexpr int bold_font = 1;
  g.submit_text(
      d, bold_font,
      g.draw_text_rgba(-0.6f, y1, 0.6f, y2, text, 0.0f, 0.0f, 0.0f, 1.0f, true, text_centred));
}

// The bar's gradient, filled to the progress, from -0.5 to 0.5 across.
void draw_bar(graphics& g, gfx::device& d) {
  // At 2500 ms the right end is 0.25 - 0.5 = -0.25, a quarter of the way across.
  const float end = static_cast<float>(g.progress_ms) / static_cast<float>(sweep_ms) - 0.5f;
  g.submit(d, g.fill_gradient_rect(-0.5f, -0.05f, end, 0.05f, bar_bottom, bar_top));
}

void end_overlay(gfx::device& d) {
  d.end_scene();
  d.present(nullptr, nullptr, nullptr);
}

}  // namespace

void graphics::show_loading_screen() {
  if (app.direct3d)
    start_progress();
  else
    show_splash();
}

void graphics::hide_loading_screen() {
  // Decided by splash_on and not by app.direct3d, because the device may have come up since the
  // splash was shown.
  if (splash_on)
    hide_splash();
  else
    end_progress();
}

// The picture of the loading screen on the device.
constexpr int loading_picture = 173;

void graphics::start_progress() {
  // A second start leaves a running bar where it is.
  if (progress_on) return;
  // The loading picture is made when the first loading screen on the device needs it.
  if (!background) texture_from_resource(loading_picture, &background, false);
  progress_ms = 0;
  previous_tick = masked_tick();
  progress_on = true;
  app.set_render_defaults(true);
}

// The background texture is kept, so the next start_progress finds it already made.
void graphics::end_progress() {
  progress_ms = 0;
  progress_on = false;
  previous_tick = masked_tick();
  app.set_render_defaults(true);
}

void graphics::count_progress(std::uint32_t tick) {
  const std::uint32_t now = tick & 0x7FFFFFFFu;
  progress_tick = now;
  // With previous_tick 1000, now 3500 and 8000 ms so far, p is 10500 and the bar wraps to 500. The
  // sum is 64-bit because a long gap plus the old progress could pass the 32-bit limit.
  std::int64_t p = static_cast<std::int64_t>(now) - previous_tick + progress_ms;
  // When the masked tick wraps to 0 the difference turns strongly negative, and the bar starts
  // again from 0.
  if (p < 0) p = 0;
  previous_tick = now;
  progress_ms = static_cast<std::int32_t>(p % sweep_ms);
}

// Draws nothing unless start_progress has run and a device exists.
void graphics::draw_loading_progress(const char* text) {
  gfx::device* d = app.device.get();
  if (!progress_on || !d) return;
  count_loading_screen(loading_screens_drawn);
  begin_overlay(*this, *d);
  d->clear(0, nullptr, gfx::clear_target | gfx::clear_zbuffer, black, 1.0f, 0);

  // The picture is drawn with point sampling, and linear filtering is put back straight after it.
  d->set_sampler_state(0, gfx::sampler_state::min_filter, gfx::value::filter_point);
  d->set_sampler_state(0, gfx::sampler_state::mag_filter, gfx::value::filter_point);
  // The v coordinate falls from 0.999 to 0 as y rises, because texture rows count downwards.
  const auto picture = textured_quad(-screen_scale_x, -screen_scale_y, screen_scale_x,
                                     screen_scale_y, 0.0f, 0.999f, 0.999f, 0.0f, white);
  submit_textured(*d, picture, background);
  d->set_sampler_state(0, gfx::sampler_state::min_filter, gfx::value::filter_linear);
  d->set_sampler_state(0, gfx::sampler_state::mag_filter, gfx::value::filter_linear);

  submit(*d, fill_gradient_rect(-0.6f, -0.2f, 0.6f, 0.4f, 0x40FFFFFFu, 0xC0FFFFFFu));
  submit(*d, draw_bevel(-0.6f, -0.2f, 0.6f, 0.4f, false, black, white));
  // The text takes the panel above y = 0, which leaves the lower part to the bar.
  draw_centred_text(*this, *d, 0.0f, 0.4f, text ? text : "");

  // Counted once before the bar and the percentage, so that both show the same moment.
  count_progress(platform::os::tick_count());
  draw_bar(*this, *d);
  submit(*d, draw_bevel(-0.5f, -0.05f, 0.5f, 0.05f, true, black, white));
  char percent[16] = {};
  std::snprintf(percent, sizeof percent, "%2d%%", progress_percent());
  draw_centred_text(*this, *d, -0.05f, 0.05f, percent);
  end_overlay(*d);
}

// Unlike draw_loading_progress this does not clear the target, so the bar goes over whatever the
// back buffer holds.
void graphics::draw_visible_objects_progress() {
  gfx::device* d = app.device.get();
  if (!progress_on || !d) return;
  count_loading_screen(loading_screens_drawn);
  begin_overlay(*this, *d);
  count_progress(platform::os::tick_count());
  submit(*d, fill_rect(-0.5f, -0.05f, 0.5f, 0.05f, white));
  draw_bar(*this, *d);
  submit(*d, draw_rect(-0.5f, -0.05f, 0.5f, 0.05f, black));
  char line[40] = {};
  std::snprintf(line, sizeof line, "Loading Visible Objects %2d%%", progress_percent());
  draw_centred_text(*this, *d, -0.05f, 0.05f, line);
  end_overlay(*d);
}

bool graphics::texture_from_resource(int id, gfx::texture** texture, bool keyed) {
  if (!texture) return false;
  // The pointer must be null or hold a reference the caller gives up. The old texture is gone even
  // if the new one can't be made, and the pointer is then null.
  if (*texture) (*texture)->release();
  *texture = gui_resource_texture(id, keyed);
  return *texture != nullptr;
}

bool graphics::reload_texture(const char* path, gfx::texture** texture) {
  if (!texture) return false;
  // Set to null after the release so that a null path does not leave the caller with a released
  // texture.
  if (*texture) (*texture)->release();
  *texture = nullptr;
  return path && app.load_texture_uncached(path, texture);
}
