// GUI drawing: the overlay states, the window tree with fading and auto-hide, and each control
// in its colour set with its fill, face texture, outline, bevel, marks, decoration and text.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/image/image.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;

namespace {

// Opaque ARGB values with the alpha in the top byte; here they serve as the two edge colours of
// the bevels.
constexpr std::uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
// The order in which gui_window::render opens and flushes the text batches, so where glyphs of two
// fonts overlap, the font listed later lies on top. Each index must stand here exactly once, or
// that font's queued text is not drawn.
constexpr int font_order[graphics::font_count] = {1, 2, 0, 3, 4, 5};
// Layout flags of the text: centred, centred vertically, wrapped.
constexpr std::uint32_t text_centre = 1, text_middle = 4, text_wrap = 8;

// Reads three components from rgb and takes the alpha separately. Clamping before the shifts keeps
// an out-of-range component from spilling into its neighbour: {300, -5, 16} with alpha 128 gives
// 0x80FF0010.
std::uint32_t argb(const std::int32_t* rgb, int alpha) {
  auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  return c(alpha) << 24 | c(rgb[0]) << 16 | c(rgb[1]) << 8 | c(rgb[2]);
}

gfx::device* device() {
  return app.device.get();
}

// Translates by name instead of casting, so the two enums need not share values. A format without
// a case becomes unknown, on which gui_resource_texture gives up before creating anything.
gfx::format device_format(platform::image::format f) {
  using img = platform::image::format;
  switch (f) {
    case img::a8r8g8b8:
      return gfx::format::a8r8g8b8;
    case img::x8r8g8b8:
      return gfx::format::x8r8g8b8;
    case img::r5g6b5:
      return gfx::format::r5g6b5;
    case img::a1r5g5b5:
      return gfx::format::a1r5g5b5;
    case img::a4r4g4b4:
      return gfx::format::a4r4g4b4;
    default:
      return gfx::format::unknown;
  }
}

}  // namespace

// Builds a managed texture with all the mip levels of the picture and hands it to the caller;
// nothing here keeps or releases it. Null comes back without a device, when the picture cannot be
// loaded, or when its format or the creation fails.
gfx::texture* gui_resource_texture(int id, bool keyed) {
  gfx::device* d = device();
  if (!d) return nullptr;
  platform::image::image picture;
  const auto side = static_cast<std::uint32_t>(d->get_caps().max_texture_width);
  if (!graphics::image_from_resource(id, keyed, side, picture)) return nullptr;
  const gfx::format f = device_format(picture.pixel_format);
  gfx::texture* t = nullptr;
  if (f == gfx::format::unknown ||
      d->create_texture(picture.width, picture.height, picture.level_count, 0, f,
                        gfx::pool::managed, &t) != platform::os::s_ok)
    return nullptr;
  for (std::uint32_t level = 0; level < picture.level_count; ++level) {
    const platform::image::surface& s = picture.at(0, level);
    gfx::locked_rect lr;
    // A level that cannot be locked is passed over, and the remaining levels are still filled.
    if (t->lock_rect(level, lr, nullptr, 0) != platform::os::s_ok) continue;
    // The picture and the locked surface may pad their rows differently. Copying the smaller pitch
    // stays inside both buffers, while each side advances by its own pitch: 256 against 320 copies
    // 256 bytes per row.
    const std::size_t row = std::min<std::size_t>(s.row_pitch, static_cast<std::size_t>(lr.pitch));
    for (std::uint32_t y = 0; y < s.height; ++y)
      std::memcpy(static_cast<std::uint8_t*>(lr.bits) + static_cast<std::size_t>(lr.pitch) * y,
                  s.bytes.data() + static_cast<std::size_t>(s.row_pitch) * y, row);
    t->unlock_rect(level);
  }
  return t;
}

// Paints back to front: background of the kind, fill, face, outline, bevel, marks, decoration,
// then text, so moving a step changes what covers what. The colours are settled first and shared
// by all the steps.
void gui_rect::draw(bool highlighted, bool hovered, float text_x, float text_y, bool batched) {
  if (!visible) return;
  gfx::device* d = device();
  if (!d) return;
  graphics& g = graphics_record;
  // A fading window caps the alpha of the fill, and through fill_c that of the face texture too. A
  // fill alpha of 200 stays 200 at window alpha 255 and drops to 64 at window alpha 64.
  const int fill_alpha = std::min(fill_colour[3], static_cast<int>(g.window_alpha));
  // Highlighting needs highlightable and comes from a press, a selection or a switched-on toggle.
  // It wins over hovering in the three choices below.
  const bool lit = highlightable && (highlighted || (state && toggleable));
  const std::int32_t* fill = lit ? highlight_fill : hovered ? hover_fill : fill_colour;
  const std::int32_t* line = lit ? highlight_line : hovered ? hover_line : line_colour;
  const std::int32_t* ink = lit ? highlight_text : hovered ? hover_text : text_colour;
  const std::uint32_t fill_c = argb(fill, fill_alpha);
  // The highlight and hover sets supply only red, green and blue here; the alpha stays that of the
  // normal colour.
  const std::uint32_t line_c = argb(line, line_colour[3]);
  const std::uint32_t text_c = argb(ink, text_colour[3]);
  gfx::texture* face = lit && pressed_texture ? pressed_texture : texture;

  // Everything below uses the shifted corners. Y grows upward, so ay2 is the top edge and ay1 the
  // bottom.
  const float ax1 = x1 + shift_x(), ax2 = x2 + shift_x();
  const float ay1 = y1 + shift_y(), ay2 = y2 + shift_y();
  const float h = ay2 - ay1;

  if (kind == rect_check) {
    // The box is 0.06 wide at the right end of the rect. It takes the alpha of the text, so the
    // window's cap on the fill does not apply to it.
    g.submit(*d, g.fill_rect(ax2 - 0.07f, ay1 + 0.02f, ax2 - 0.01f, ay2 - 0.02f,
                             argb(fill, text_colour[3])));
    g.submit(*d,
             g.draw_bevel(ax2 - 0.07f, ay1 + 0.02f, ax2 - 0.01f, ay2 - 0.02f, true, black, white));
  } else if (kind == rect_tab) {
    const std::uint32_t bottom = lit ? 0xFF00FF00u : hovered ? 0xFF00FFFFu : 0xFF6E97C7u;
    const std::uint32_t top = lit || hovered ? 0xFF000080u : 0xFF000040u;
    g.submit(*d, g.draw_tab(ax1, ay1, ax2, ay2, bottom, top, 0xFF7FFFFFu));
  } else if (kind == rect_gradient) {
    g.submit(*d, g.fill_gradient_rect(ax1, ay1, ax2, ay2, 0xFFFFFFFFu, 0x407FBFFFu));
  }
  if (filled) g.submit(*d, g.fill_rect(ax1, ay1, ax2, ay2, fill_c));
  if (face) {
    if (kind == rect_knob) {
      // The turn follows offset_x, which dragging keeps between 0 and 1: 0.25 gives minus a
      // quarter turn and 1 a full one.
      const auto quad =
          graphics::rotated_texture_quad((ax1 + ax2) * 0.5f, (ay1 + ay2) * 0.5f, (ax2 - ax1) * 0.5f,
                                         -2.0f * std::numbers::pi_v<float> * offset_x, fill_c);
      graphics::submit_textured(*d, quad, face);
    } else if (point_sampled) {
      // Point filtering holds for this one quad, and linear is set again afterwards because the
      // other faces count on it. The coordinates stop at 0.999 so that the last edge does not
      // sample past the final texel.
      d->set_sampler_state(0, gfx::sampler_state::min_filter, gfx::value::filter_point);
      d->set_sampler_state(0, gfx::sampler_state::mag_filter, gfx::value::filter_point);
      graphics::submit_textured(
          *d, graphics::textured_quad(ax1, ay1, ax2, ay2, 0.0f, 0.999f, 0.999f, 0.0f, fill_c),
          face);
      d->set_sampler_state(0, gfx::sampler_state::min_filter, gfx::value::filter_linear);
      d->set_sampler_state(0, gfx::sampler_state::mag_filter, gfx::value::filter_linear);
    } else {
      graphics::submit_textured(
          *d, graphics::textured_quad(ax1, ay1, ax2, ay2, 0.0f, 1.0f, 1.0f, 0.0f, fill_c), face);
      // The icon covers the right end, three quarters of the rect's height in width. It is drawn
      // only over an ordinary face, not over a knob or a point-sampled one.
      if (icon_texture)
        graphics::submit_textured(
            *d,
            graphics::textured_quad(ax2 - 0.75f * h, ay1, ax2, ay2, 0.0f, 1.0f, 1.0f, 0.0f, fill_c),
            icon_texture);
    }
  }
  if (outlined) g.submit(*d, g.draw_rect(ax1, ay1, ax2, ay2, line_c));
  if (bevelled) g.submit(*d, g.draw_bevel(ax1, ay1, ax2, ay2, lit, black, white));
  // The side marks keep the normal line colour even while the rect is hovered or lit, unlike the
  // outline.
  const std::uint32_t base_line = argb(line_colour, line_colour[3]);
  if (mark_right) g.submit(*d, g.fill_triangle_right(ax1, ay1, ax2, ay2, base_line, false));
  if (mark_left) g.submit(*d, g.fill_triangle_left(ax1, ay1, ax2, ay2, base_line, false));

  // A V inside the box: lines on the box's edges would vanish under its bevel.
  auto check_mark = [&] {
    // The corners repeat those of the box painted for rect_check, so change both together. Menu
    // and list items get their mark in the same place without a box.
    g.submit(*d, g.fill_chevron_down(ax2 - 0.07f, ay1 + 0.02f, ax2 - 0.01f, ay2 - 0.02f, line_c));
  };
  switch (kind) {
    case rect_close:
      g.submit(*d, g.fill_x_mark(ax1 + 0.01f, ay1 + 0.0125f, ax2 - 0.01f, ay2 - 0.0125f, line_c));
      break;
    case rect_maximize: {
      // The four numbers are insets from the left, bottom, right and top edges. The thin filled
      // strip along the top makes the frame look like a window with a title.
      auto symbol = [&](float l, float b, float r, float t) {
        g.submit(*d, g.draw_rect(ax1 + l, ay1 + b, ax2 - r, ay2 - t, line_c));
        g.submit(*d, g.fill_rect(ax1 + l, ay2 - t - 0.004166f, ax2 - r, ay2 - t, line_c));
      };
      // When the state is on, two overlapping frames are drawn, the first to the lower left and
      // the second to the upper right; otherwise a single one.
      if (state) {
        symbol(0.01f, 0.0125f, 0.02f, 0.025f);
        symbol(0.02f, 0.025f, 0.01f, 0.0125f);
      } else {
        symbol(0.01f, 0.0125f, 0.01f, 0.0125f);
      }
      break;
    }
    case rect_up:
      g.submit(*d, g.fill_triangle_up(ax1, ay1, ax2, ay2, text_c, true));
      break;
    case rect_down:
      g.submit(*d, g.fill_triangle_down(ax1, ay1, ax2, ay2, text_c, true));
      break;
    case rect_left:
      g.submit(*d, g.fill_triangle_left(ax1, ay1, ax2, ay2, text_c, true));
      break;
    case rect_right:
      g.submit(*d, g.fill_triangle_right(ax1, ay1, ax2, ay2, text_c, true));
      break;
    case rect_check:
    case rect_menu_item:
      if (state) check_mark();
      break;
    case rect_item:
      // This tests highlighted and not lit, so a chosen item shows its mark and frame even if it
      // is not highlightable.
      if (highlighted) {
        check_mark();
        g.submit(*d, g.draw_rect(ax1 + 0.003125f, ay1 + 0.004166f, ax2 - 0.003125f, ay2 - 0.004166f,
                                 line_c));
      }
      break;
    case rect_pad:
      // The offsets are distances from the lower left corner, as the press and drag code in
      // gui_window stores them.
      g.submit(*d, g.draw_crosshair(ax1, ay1, ax2, ay2, offset_x, offset_y, line_c));
      break;
    default:
      break;
  }

  if (!text) return;
  // Declared out here because shown may point into it until the text has been handed to the font.
  std::string caret_copy;
  const char* shown = text;
  float tx1 = ax1;
  std::uint32_t flags = 0;
  // Text set from the top: its first line lies `below` under the top edge, and the whole rect
  // clips it.
  bool from_top = true;
  float below = 0.08f;
  if (caret && highlighted) {
    // The timer runs from 1 down to 0 and starts over, with the underscore shown in the lower
    // half: half a second off, half a second on. It advances only when a highlighted caret rect is
    // drawn.
    caret_timer -= proxie.frame_time;
    if (caret_timer < 0.0f) caret_timer = 1.0f;
    caret_copy = text;
    if (caret_timer <= 0.5f) caret_copy += '_';
    shown = caret_copy.c_str();
    flags = text_wrap;
    tx1 += 0.04f;
  } else if (wrapped) {
    flags = text_wrap;
    tx1 += 0.02f;
  } else if (left_middle) {
    flags = text_middle;
    tx1 += 0.02f;
    from_top = false;
  } else if (centred) {
    flags = text_centre;
    from_top = false;
  } else {
    tx1 += 0.02f + offset_x;
    below -= offset_y;  // scrolled text moves up
  }
  // The layout starts its pen at the first corner, moved by the offset: the top left here.
  const float ty1 = from_top ? ay2 : ay1, ty2 = from_top ? ay1 : ay2;
  // Whole pixels of the window's units, so that the glyphs keep to the pixel grid.
  const float pixel = text_y / (240.0f * g.screen_scale_y);
  // Rounds the distance to whole pixels and makes it negative, since down is negative y. With a
  // pixel of 0.005, a distance of 0.083 is 16.6 pixels, becomes 17 and gives -0.085.
  const float dy = from_top ? -std::round(below / pixel) * pixel : 0.0f;
  // The window's glyph scale already undoes its own and the overlay's transforms, so the text
  // goes to its font at that scale rather than through the record's text scale once more.
  d3d_font* f = g.fonts[static_cast<std::size_t>(font())];
  if (!f) return;
  const text_viewport screen = graphics::device_viewport();
  // Queued text appears only when the window flushes its batches, so this path needs begin_text to
  // have run for the font. The other path submits the text at once.
  if (batched) {
    f->queue_text(screen, tx1, ty1, ax2, ty2, shown, flags, 0.0f, dy, text_x, text_y, text_c);
  } else {
    g.submit_text(
        *d, font(),
        f->draw_text(screen, tx1, ty1, ax2, ty2, shown, flags, 0.0f, dy, text_x, text_y, text_c),
        flags);
  }
}

// Draws one of the two layers, in array order. The stored indices count from 1 with 0 for none,
// hence i + 1.
void gui_window::draw_rects(bool top, bool batched) {
  for (int i = 0; i < rect_count; ++i) {
    gui_rect* r = rects[i];
    if (r->on_top != top) continue;
    const bool lit = i + 1 == clicked_rect || i + 1 == selected_item;
    r->draw(lit, i + 1 == hovered_rect, glyph_scale_x, glyph_scale_y, batched);
  }
}

// Paints the window's lower rects, then its children, then what its handler draws, and last the
// rects marked on_top. Sizes and alpha have to be settled before the first of these.
void gui_window::render() {
  gfx::device* d = device();
  if (dirty) update_transforms();
  graphics& g = graphics_record;
  if (!auto_hide) {
    // A full fade takes one second whatever the frame rate: a frame of 0.1 s adds 25.5.
    if (fade_in) alpha = std::min(255.0f, alpha + 255.0f * proxie.frame_time);
  } else {
    // Any hover or press resets the idle time and so brings back full alpha at once. Otherwise the
    // window stays opaque for a second and fades during the next: 1.25 s idle gives 191.25. Past
    // two seconds the return below also skips the children and the handler.
    idle_time = hovered_rect == 0 && clicked_rect == 0
                    ? std::min(5.0f, idle_time + proxie.frame_time)
                    : 0.0f;
    alpha = 255.0f * std::clamp(2.0f - idle_time, 0.0f, 1.0f);
    if (idle_time > 2.0f) return;
  }
  if (d) d->set_transform(gfx::transform::world, world_transform);
  g.fit_text_scale(world_transform);
  // The record's alpha is shared. A window that does not own one draws with whatever was set
  // before it, which is how children fade along with their parent.
  if (owns_alpha) {
    g.window_alpha = alpha;
    g.window_colour = static_cast<std::uint32_t>(alpha) << 24 | 0xFFFFFFu;
  }
  if (d) {
    d->set_material(proxie.material_overlay);
    d->set_texture(0, nullptr);
  }
  // A text box submits each text in turn, so rects drawn later can cover it. Other windows collect
  // their text and lay it over all their lower rects.
  if (kind == window_text_box) {
    draw_rects(false, false);
  } else {
    for (int f : font_order) g.begin_text(f);
    draw_rects(false, true);
    if (d)
      for (int f : font_order) g.submit_text(*d, f, g.end_text(f));
  }
  for (int i = 0; i < child_count; ++i)
    if (children[i]->visible) children[i]->render();
  if (handler && wants_draw) handler(this, gui_draw);
  // These rects submit their text directly, because the batches of this window are already closed.
  draw_rects(true, false);
}

void gui::render() {
  gfx::device* d = device();
  if (!visible || !d) return;
  d->begin_scene();
  // The overlay stays solid and without multisampling even if the scene is not; both settings are
  // put back after end_scene.
  if (app.wireframe) d->set_render_state(gfx::rs::fill_mode, gfx::value::fill_solid);
  if (app.use_anti_aliasing) d->set_render_state(gfx::rs::multisample_antialias, 0);
  d->set_render_state(gfx::rs::cull_mode, gfx::value::cull_none);
  // Without depth testing, the drawing order alone decides which window covers which.
  d->set_render_state(gfx::rs::zenable, 0);
  d->set_render_state(gfx::rs::lighting, 0);
  d->set_render_state(gfx::rs::fog_enable, 0);
  // Glyphs and faded windows are drawn over the scene by their alpha.
  d->set_render_state(gfx::rs::alpha_blend_enable, 1);
  d->set_render_state(gfx::rs::src_blend, gfx::value::blend_src_alpha);
  d->set_render_state(gfx::rs::dest_blend, gfx::value::blend_inv_src_alpha);
  // Texture times vertex colour: this is what lets fill_c tint a face and fade it by its alpha.
  d->set_texture_stage_state(0, gfx::tss::alpha_op, gfx::value::top_modulate);
  d->set_texture_stage_state(0, gfx::tss::alpha_arg1, gfx::value::ta_texture);
  d->set_texture_stage_state(0, gfx::tss::alpha_arg2, gfx::value::ta_diffuse);
  if (app.use_mipmaps)
    for (std::uint32_t s : {0u, 1u})
      d->set_sampler_state(s, gfx::sampler_state::mip_filter, gfx::value::filter_none);
  d->set_material(proxie.material_overlay);
  d->set_texture(0, nullptr);
  // The overlay's projection sits in the view slot with an identity projection behind it, so a
  // window only has to set its world transform.
  d->set_transform(gfx::transform::view, proxie.screen_projection);
  d->set_transform(gfx::transform::projection, proxie.identity_world);
  d->set_transform(gfx::transform::world, proxie.identity_world);
  graphics_record.fit_text_scale(proxie.identity_world);
  // While a scene runs the status line lies under every window. The g-load tint, the vehicle's
  // status texts and the controls overlay join it with the views that draw them.
  if (kind == window_menu_bar && hooks.draw_status_line) hooks.draw_status_line(*this);
  // The qualified name runs the window drawing of the base class on this root instead of calling
  // this method again.
  gui_window::render();
  // The scene gets these fixed values back; the earlier ones are not saved, so code running after
  // the overlay finds depth test, lighting and fog switched on.
  d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d->set_render_state(gfx::rs::zenable, 1);
  d->set_render_state(gfx::rs::lighting, 1);
  d->set_render_state(gfx::rs::fog_enable, 1);
  if (app.use_mipmaps)
    for (std::uint32_t s : {0u, 1u})
      d->set_sampler_state(s, gfx::sampler_state::mip_filter, gfx::value::filter_linear);
  d->end_scene();
  if (app.wireframe) d->set_render_state(gfx::rs::fill_mode, gfx::value::fill_wireframe);
  if (app.use_anti_aliasing) d->set_render_state(gfx::rs::multisample_antialias, 1);
}

void gui::release() {
  // The windows' face textures cannot outlive the device that made them: the four trees go
  // with it, to be built again by their handlers on the next device.
  horiz_root.clear();
  radar_root.clear();
  map_root.clear();
  // The root is itself a window tree, so its own children go as well.
  clear();
  graphics_record.release_font_textures();
  gfx::release(graphics_record.background);
}
