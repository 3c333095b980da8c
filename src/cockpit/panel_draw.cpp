// What a panel draws itself, from the hook of its text visual: each digital read-out's text (or
// heading tape) just in front of its instrument, and each embedded window in its instrument's
// place, with the states it changed put back.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "cockpit/panel.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

namespace {

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace k = kind_code;
using gfx::rs;

constexpr float degrees_per_radian = 57.29578f;
constexpr float knots_per_metre_second = 1.945f;
constexpr float feet_per_metre = 3.28084f;

// Whole toward zero, held within the 32-bit range (0 for what is not a number).
int whole(double v) {
  // NaN is the one value that differs from itself. It has to be caught first, because both range
  // tests below are false for it and converting it to int is undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

// An angle in whole degrees, a negative one taken once round the circle.
int compass_degrees(float radians) {
  // Truncation comes before the turn is added, so -0.5 degrees prints as 0 and -90 as 270. Only
  // one turn is added, so the angle should lie above -360 degrees.
  const int d = whole(static_cast<double>(radians) * degrees_per_radian);
  return d < 0 ? d + 360 : d;
}

// Text coordinates are in the instrument's own space, so the caller must already have set the
// world transform to that instrument's. The tape kind is handled first because digital_text prints
// nothing for it.
void draw_read_out(gfx::device& d, graphics& g, const panel_instrument& in) {
  const int font = in.bold ? 1 : 0;
  if (in.kind == k::dgstrip) {
    const float heading = *static_cast<const float*>(in.owner->inputs.slots[link_heading]);
    const heading_tape tape =
        g.draw_heading_tape(in.text_x, in.text_y, in.text_colour, in.text_size, in.bold, heading);
    g.submit(d, tape.lines);
    for (int i = 0; i < tape.label_count; ++i) {
      const heading_tape::label& l = tape.labels[static_cast<std::size_t>(i)];
      char label[16];
      std::snprintf(label, sizeof label, "%d", l.degrees);
      g.submit_text(d, font,
                    g.draw_text_sized(l.x1, l.y1, l.x2, l.y2, label, tape.colour, tape.size,
                                      tape.bold, text_flags::centre));
    }
    return;
  }
  char text[64];
  if (!digital_text(in, text, sizeof text)) return;
  // The wind's two lines sit a little lower in their box.
  const float below = in.kind == k::dgwind ? 0.06f : 0.05f;
  // Both boxes are 0.1 high (0.06 + 0.04 and 0.05 + 0.05), so the wind's box is shifted by 0.01
  // and not resized.
  const float above = in.kind == k::dgwind ? 0.04f : 0.05f;
  g.submit_text(
      d, font,
      g.draw_text_sized(in.text_x - 0.1f, in.text_y - below, in.text_x + 0.1f, in.text_y + above,
                        text, in.text_colour, in.text_size, in.bold != 0, text_flags::centre));
}

}  // namespace

// When it returns false, `out` has not been written, so the caller must not use the buffer.
// Otherwise the text is cut to `size` and always terminated.
bool digital_text(const panel_instrument& in, char* out, std::size_t size) {
  if (!in.owner || !out || size == 0) return false;
  const instrument_inputs& inputs = in.owner->inputs;
  // Slots are untyped pointers, so this cast holds only for slots declared as float; link_input
  // makes that check where a value is attached. Each slot read here must point at something, which
  // is what the shared zeros of bind_default_inputs are for.
  const auto value = [&inputs](int slot) { return *static_cast<const float*>(inputs.slots[slot]); };
  const auto f = [](float v) { return static_cast<double>(v); };
  switch (in.kind) {
    case k::dgcomp:
      std::snprintf(out, size, "%03d ~", compass_degrees(value(link_heading)));
      break;
    case k::dgspeed:
      std::snprintf(out, size, "%3.1f", f(value(link_airspeed)) * knots_per_metre_second);
      break;
    case k::dgrpm1:
      std::snprintf(out, size, "%d", whole(value(link_right_engine_rpm)));
      break;
    case k::dgrpm2:
      std::snprintf(out, size, "%d", whole(value(link_left_engine_rpm)));
      break;
    case k::dgrpm:
      std::snprintf(out, size, "%d", whole(value(link_engine_rpm)));
      break;
    case k::dgfuel:
      std::snprintf(out, size, "%d", whole(f(value(link_fuel_fraction)) * 100.0));
      break;
    case k::dgdepth:
      std::snprintf(out, size, "%d", whole(value(link_height_above_surface)));
      break;
    // Each unit is truncated from what the larger one left over: 13.625 hours gives 13, then 0.625
    // x 60 = 37.5 gives 37, then 2250 - 2220 gives 30, printed as 13:37:30.
    case k::dgclock: {
      const double t = std::fabs(f(proxie.hour));
      const int hours = whole(t);
      const double part = t - hours;
      const int minutes = whole(part * 60.0);
      const int seconds = whole(part * 3600.0 - minutes * 60.0);
      std::snprintf(out, size, "%02d:%02d:%02d", hours, minutes, seconds);
      break;
    }
    case k::dgsink:
      std::snprintf(out, size, "%3.1f", f(value(link_vertical_speed)));
      break;
    case k::dghoriz:
      // The roll is shown without its side: 0.5 and -0.5 radians both print 28.
      std::snprintf(out, size, "%d ~", whole(std::fabs(f(value(link_roll)) * degrees_per_radian)));
      break;
    case k::dgwind:
      // The difference of two angles can leave the half-turn range, so it is wrapped before it
      // becomes degrees. An apparent wind angle of 0.2 with a heading of 0.5 gives -0.3 radians,
      // which is -17 degrees and prints as 343.
      std::snprintf(
          out, size, "%d kt\n%d~", whole(f(value(link_true_airspeed)) * knots_per_metre_second),
          compass_degrees(wrapped(value(link_apparent_wind_angle) - value(link_heading))));
      break;
    case k::dgballast:
      std::snprintf(out, size, "%3.1f%%", f(value(link_heat)) * 100.0);
      break;
    case k::dgflow:
      std::snprintf(out, size, "%3.1f", f(value(link_flow)));
      break;
    case k::dgalt:
      std::snprintf(out, size, "%d", whole(f(value(link_altitude)) * feet_per_metre));
      break;
    case k::dgazipod1:
    case k::dgazipod2:
      std::snprintf(
          out, size, "%03d ~",
          compass_degrees(value(in.kind == k::dgazipod1 ? link_azimuth_1 : link_azimuth_2)));
      break;
    default:
      return false;
  }
  return true;
}

void draw_panel_texts(void* context) {
  panel& p = *static_cast<panel*>(context);
  // Without a device it returns before changing any state, so there is nothing to put back.
  if (!app.device) return;
  gfx::device& d = *app.device;
  graphics& g = graphics_record;
  // The text scales live in the shared graphics record, so they are kept here and restored at the
  // end; other text would otherwise be drawn at this panel's size.
  const float held_scale_x = g.text_scale_x;
  const float held_scale_y = g.text_scale_y;
  // Glyphs scaled from the viewport, the same 640 both ways.
  const text_viewport viewport = graphics::device_viewport();
  const float scale_x = viewport.width / 640.0f;
  const float scale_y = viewport.height / 640.0f;
  g.text_scale_x = scale_x;
  g.text_scale_y = scale_y;
  d.set_render_state(rs::lighting, 0);
  // This transform is the base for every window below and is put back after the read-outs, each of
  // which replaces it.
  const math::matrix held = d.get_transform(gfx::transform::world);

  if (p.digital_count != 0) {
    // A small step toward the viewer, off the instrument's face.
    const math::vector3 toward = -0.01f * matrix_forward(held);
    for (int i = 0; i < p.instrument_count; ++i) {
      const panel_instrument* in = p.instruments[i];
      if (!in || !in->is_digital() || !in->root || !in->root->visible) continue;
      // A copy is moved, so the instrument's frame keeps its own world matrix and the step does
      // not build up from render to render.
      math::matrix m = in->root->world;
      matrix_add_translation(m, toward);
      d.set_transform(gfx::transform::world, m);
      draw_read_out(d, g, *in);
    }
    d.set_transform(gfx::transform::world, held);
  }

  if (p.window_count > 0) {
    d.set_render_state(rs::cull_mode, gfx::value::cull_none);
    // With depth writes off, nothing a window draws can hide what is drawn after it through the
    // depth buffer.
    d.set_render_state(rs::zwrite_enable, 0);
    for (int w = 0; w < p.window_count; ++w) {
      gui_window* window = p.windows[w];
      const int index = p.window_instruments[w];
      const panel_instrument* in =
          index >= 0 && index < p.instrument_count ? p.instruments[index] : nullptr;
      if (!window || !in || !in->root || !in->root->visible) continue;
      // The full-screen head-up display draws in place of the panel's own.
      if (in->kind == k::dghud && app.hud_shown) continue;
      const float s = in->scale;
      // The factors apply from left to right: size, turn, place on the panel, then the panel's own
      // transform. Scaling must come first, or the uneven 1 to 0.75 proportions would skew a
      // turned window. A scale of 0.4 gives 0.4 across and 0.3 up.
      const math::matrix m = math::matrix_multiply(
          math::matrix_multiply(math::matrix_multiply(math::matrix_scaling(s, 0.75f * s, 1.0f),
                                                      math::matrix_rotation_yaw_pitch_roll(
                                                          in->beta, in->alfa, in->gama)),
                                math::matrix_translation(in->x, in->y, in->z)),
          held);
      const math::vector3 centre = matrix_position(m);
      // The instrument's parent is the panel's root frame, and that one has no parent when the
      // panel is external. Only a panel mounted under another frame is therefore tested against
      // the view cone.
      const bool in_vehicle = in->root->parent && in->root->parent->parent;
      if (in_vehicle && !in_view_cone(centre.x, centre.y, centre.z)) {
        window->visible = false;
        continue;
      }
      window->local_transform = m;
      window->dirty = true;
      // Computed from the viewport scale each time, not from the previous window's, so sizes do
      // not multiply from window to window. At 1280 pixels wide, a window of scale 0.5 gets 2.0 x
      // 0.5 = 1.0.
      g.text_scale_x = scale_x * s;
      g.text_scale_y = scale_y * s;
      window->render();
      window->visible = true;
    }
    d.set_render_state(rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
    d.set_render_state(rs::zwrite_enable, 1);
  }
  d.set_render_state(rs::lighting, 1);
  g.text_scale_x = held_scale_x;
  g.text_scale_y = held_scale_y;
}
