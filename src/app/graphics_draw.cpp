// The device side of the 2D drawing record: the font atlases as textures, and the draws of the
// coloured scratch geometry, textured quads and glyph batches.
#include <cstring>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"

namespace gfx = platform::gfx;

namespace {

// Sends the 2D drawing record to the device, reading vertices straight from CPU memory with
// draw_primitive_up. An overlay_draw only names a range of the scratch array, so it has to be
// submitted before another builder writes over that range. Textured quads and glyphs arrive as
// spans of their own and pass through submit_textured. Glyph draws take their texture from
// font_textures, which upload_fonts fills and release_font_textures empties. Draws leave texture
// stage 0 unbound.
constexpr std::uint32_t coloured_fvf = gfx::fvf::xyz | gfx::fvf::diffuse;
constexpr std::uint32_t textured_fvf = gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1;

gfx::primitive device_primitive(primitive_kind k) {
  switch (k) {
    case primitive_kind::line_list:
      return gfx::primitive::line_list;
    case primitive_kind::line_strip:
      return gfx::primitive::line_strip;
    case primitive_kind::triangle_list:
      return gfx::primitive::triangle_list;
    case primitive_kind::triangle_strip:
      return gfx::primitive::triangle_strip;
  }
  // Reached only by a value outside the four enumerators, which is then drawn as a triangle list.
  return gfx::primitive::triangle_list;
}

void submit_coloured(gfx::device& d, gfx::primitive p, std::size_t per_primitive,
                     std::span<const coloured_vertex> vertices) {
  // Only whole primitives are drawn: 7 vertices at 2 per line give 3 lines, and the seventh vertex
  // is ignored.
  const std::size_t count = vertices.size() / per_primitive;
  if (count == 0) return;
  d.set_texture(0, nullptr);
  d.set_fvf(coloured_fvf);
  d.draw_primitive_up(p, static_cast<std::uint32_t>(count), vertices.data(),
                      sizeof(coloured_vertex));
}

}  // namespace

// Slots without a font or an atlas surface stay null. If a texture can't be created, those already
// made stay in font_textures until the next upload or release.
bool graphics::upload_fonts(gfx::device& d) {
  release_font_textures();
  for (int i = 0; i < font_count; ++i) {
    const d3d_font* font = fonts[static_cast<std::size_t>(i)];
    if (!font || font->atlas.surfaces.empty()) continue;
    const platform::image::surface& s = font->atlas.surfaces[0];
    gfx::texture* t = nullptr;
    if (d.create_texture(s.width, s.height, 1, 0, gfx::format::a4r4g4b4, gfx::pool::managed, &t) !=
        platform::os::s_ok)
      return false;
    gfx::locked_rect lr;
    if (t->lock_rect(0, lr, nullptr, 0) == platform::os::s_ok) {
      // An a4r4g4b4 texel takes 2 bytes, so 256 texels make a 512-byte row. The bytes are copied
      // unconverted, so the atlas must already hold this format.
      const std::size_t row = static_cast<std::size_t>(s.width) * 2;
      // Copied row by row because the locked texture and the atlas each have their own pitch,
      // which may be wider than the row.
      for (std::uint32_t y = 0; y < s.height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(lr.bits) + static_cast<std::size_t>(lr.pitch) * y,
                    s.bytes.data() + static_cast<std::size_t>(s.row_pitch) * y, row);
      t->unlock_rect(0);
    }
    font_textures[static_cast<std::size_t>(i)] = t;
  }
  return true;
}

void graphics::release_font_textures() {
  // The loop takes references, so each slot itself becomes null and a second call releases
  // nothing.
  for (gfx::texture*& t : font_textures) {
    if (t) t->release();
    t = nullptr;
  }
}

void graphics::submit(gfx::device& d, const overlay_draw& draw) const {
  // Empty records, such as a circle of no segments, stop here, as do ranges reaching outside
  // scratch.
  if (draw.primitive_count <= 0 || draw.first < 0 || draw.first + draw.vertex_count > scratch_size)
    return;
  d.set_texture(0, nullptr);
  d.set_fvf(coloured_fvf);
  d.draw_primitive_up(device_primitive(draw.kind), static_cast<std::uint32_t>(draw.primitive_count),
                      &scratch[static_cast<std::size_t>(draw.first)], sizeof(coloured_vertex));
}

// Both records may share one scratch fill, as in draw_box_3d, so both are drawn before anything
// else is built.
void graphics::submit(gfx::device& d, const overlay_draw_pair& draws) const {
  submit(d, draws.first);
  submit(d, draws.second);
}

void graphics::submit_triangles(gfx::device& d, std::span<const coloured_vertex> vertices) {
  submit_coloured(d, gfx::primitive::triangle_list, 3, vertices);
}

void graphics::submit_lines(gfx::device& d, std::span<const coloured_vertex> vertices) {
  submit_coloured(d, gfx::primitive::line_list, 2, vertices);
}

void graphics::submit_textured(gfx::device& d, std::span<const textured_vertex> triangles,
                               gfx::base_texture* texture) {
  if (triangles.size() < 3) return;
  d.set_texture(0, texture);
  d.set_fvf(textured_fvf);
  d.draw_primitive_up(gfx::primitive::triangle_list,
                      static_cast<std::uint32_t>(triangles.size() / 3), triangles.data(),
                      sizeof(textured_vertex));
  // Unbound again so that a later draw does not pick up this texture.
  d.set_texture(0, nullptr);
}

void graphics::submit_text(gfx::device& d, int font, std::span<const textured_vertex> triangles,
                           std::uint32_t layout_flags) const {
  if (font < 0 || font >= font_count) return;
  using gfx::sampler_state;
  namespace v = gfx::value;
  // Point sampling is the default; only the linear_filter flag smooths the glyphs.
  const std::uint32_t filter =
      layout_flags & text_flags::linear_filter ? v::filter_linear : v::filter_point;
  d.set_sampler_state(0, sampler_state::min_filter, filter);
  d.set_sampler_state(0, sampler_state::mag_filter, filter);
  d.set_sampler_state(0, sampler_state::mip_filter, v::filter_none);
  submit_textured(d, triangles, font_textures[static_cast<std::size_t>(font)]);
  // Later draws expect linear filtering, so it is put back. The mip filter stays at none unless
  // the application uses mipmaps.
  d.set_sampler_state(0, sampler_state::min_filter, v::filter_linear);
  d.set_sampler_state(0, sampler_state::mag_filter, v::filter_linear);
  if (app.use_mipmaps) d.set_sampler_state(0, sampler_state::mip_filter, v::filter_linear);
}

text_viewport graphics::device_viewport() {
  if (!app.device) return {};
  const gfx::viewport v = app.device->get_viewport();
  // A viewport with a zero side counts as no viewport, and the caller gets the default value as it
  // does without a device.
  if (v.width == 0 || v.height == 0) return {};
  return {static_cast<float>(v.width), static_cast<float>(v.height)};
}

void graphics::draw_button(gfx::device& d, float x1, float y1, float x2, float y2,
                           const char* label) {
  // Each record is submitted as soon as it is built, and the order puts the outline over the fill
  // and the label over both. The top byte of a colour is alpha: 0xC0 is about three quarters
  // opaque.
  submit(d, fill_rect(x1, y1, x2, y2, 0xC0FFFF80u));
  submit(d, draw_rect(x1, y1, x2, y2, 0xC0000000u));
  submit_text(
      d, 0,
      draw_text_rgba(x1, y1, x2, y2, label, 0.0f, 0.0f, 0.0f, 1.0f, false, text_flags::centre));
}
