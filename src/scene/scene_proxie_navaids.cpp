// The navaid list of the current scenery: the radio stations of its "navaids.txt", each with
// the ground's elevation under it, and the beams that show the tuned ones in the 3D view.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/files.h"
#include "scene/scene_proxie.h"

namespace {

constexpr std::size_t max_navaids_bytes = 4u << 20;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A stream over the file's bytes with the reads the list needs: a look at the next byte, the
// rest of a line, a word, a number.
class station_reader {
 public:
  explicit station_reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  // The next byte as an unsigned code: bytes from 0x80 up start a station like letters.
  unsigned char peek() const { return static_cast<unsigned char>(text_[pos_]); }
  void skip_line() {
    const std::size_t end = text_.find('\n', pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
  }
  std::string_view word() {
    skip_space();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // A number at the next word's start, as a stream reads it; false (nothing read) for none or
  // for a value that is not finite.
  bool number(float& out) {
    skip_space();
    std::size_t start = pos_;
    if (start < text_.size() && text_[start] == '+') ++start;
    float value = 0.0f;
    const char* first = text_.data() + start;
    const auto [end, error] = std::from_chars(first, text_.data() + text_.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return false;
    pos_ = static_cast<std::size_t>(end - text_.data());
    out = value;
    return true;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
};

int navaid_kind(std::string_view word) {
  if (word == "ADF") return navaid::adf;
  if (word == "VOR") return navaid::vor;
  if (word == "ILS") return navaid::ils;
  return navaid::other;
}

namespace beam {

namespace math = platform::math;
using math::vector3;

struct vertex {
  float x, y, z;
  std::uint32_t colour;
};

constexpr std::uint32_t opaque = 0xFFE1FF00u;  // the beams' yellow green, fading to alpha 0
constexpr std::uint32_t clear = 0x00E1FF00u;
constexpr float adf_height = 10000.0f;
constexpr float adf_half_width = 200.0f;
constexpr float vor_reach = 5000.0f;  // beyond the camera's distance from the station
constexpr float vor_low = 100.0f, vor_high = 50.0f;  // below the camera
constexpr float ils_slope = 0.07f;                    // radians
constexpr float ils_near = 5.0f, ils_far = 50.0f;    // thickness at the station, at the far end
constexpr float pi = 3.14159265f;

vector3 along(float heading) { return {std::sin(heading), 0.0f, std::cos(heading)}; }

// Two triangles between a near edge (opaque) and a far edge (transparent), each edge given by
// its lower and upper end.
vertex* band(vertex* out, const vector3& near_lo, const vector3& near_hi, const vector3& far_lo,
             const vector3& far_hi) {
  const vertex quad[6] = {{near_lo.x, near_lo.y, near_lo.z, opaque},
                          {near_hi.x, near_hi.y, near_hi.z, opaque},
                          {far_lo.x, far_lo.y, far_lo.z, clear},
                          {far_lo.x, far_lo.y, far_lo.z, clear},
                          {near_hi.x, near_hi.y, near_hi.z, opaque},
                          {far_hi.x, far_hi.y, far_hi.z, clear}};
  return std::copy(std::begin(quad), std::end(quad), out);
}

}  // namespace beam

}  // namespace

void scene_proxie::draw_navaid_markers() {
  using beam::vector3;
  if (!app.see_navaids || navaid_count <= 0 || !app.device || !current_camera.world) return;
  const platform::math::matrix& eye = *current_camera.world;
  const vector3 camera{eye.m[3][0], eye.m[3][1], eye.m[3][2]};
  const vector3 right{eye.m[0][0], eye.m[0][1], eye.m[0][2]};
  const struct {
    std::int32_t index;
    std::int32_t kind;
  } receivers[] = {{tuned_adf, navaid::adf}, {tuned_vor, navaid::vor}, {tuned_ils, navaid::ils}};

  beam::vertex vertices[3 * 6];
  beam::vertex* end = vertices;
  for (const auto& r : receivers) {
    if (r.index < 0 || r.index >= navaid_count || navaids[r.index].kind != r.kind) continue;
    const navaid& station = navaids[r.index];
    vector3 foot;
    geo_to_world(station.longitude, station.latitude, foot.x, foot.z);
    foot.y = station.elevation - origin_offset[1];
    const float distance = std::hypot(camera.x - foot.x, camera.z - foot.z);
    switch (r.kind) {
      case navaid::adf: {
        // One triangle standing on the station, its top turned across the view.
        const vector3 top = foot + vector3{0.0f, beam::adf_height, 0.0f};
        const vector3 side = beam::adf_half_width * right;
        const vector3 left = top - side, far_right = top + side;
        *end++ = {foot.x, foot.y, foot.z, beam::opaque};
        *end++ = {left.x, left.y, left.z, beam::clear};
        *end++ = {far_right.x, far_right.y, far_right.z, beam::clear};
        break;
      }
      case navaid::vor: {
        // A wall along the selected radial on the camera's side, below the camera.
        vector3 course = beam::along(vor_course);
        if ((camera.x - foot.x) * course.x + (camera.z - foot.z) * course.z < 0.0f) course = -course;
        const vector3 far = foot + (distance + beam::vor_reach) * course;
        const float lo = camera.y - beam::vor_low, hi = camera.y - beam::vor_high;
        end = beam::band(end, {foot.x, lo, foot.z}, {foot.x, hi, foot.z}, {far.x, lo, far.z},
                         {far.x, hi, far.z});
        break;
      }
      case navaid::ils: {
        // The glide path out along the approach, up to the camera's distance.
        const vector3 approach = beam::along(station.heading * beam::pi / 180.0f + beam::pi);
        vector3 far = foot + distance * approach;
        far.y += distance * std::sin(beam::ils_slope);
        const vector3 near_half{0.0f, 0.5f * beam::ils_near, 0.0f};
        const vector3 far_half{0.0f, 0.5f * beam::ils_far, 0.0f};
        end = beam::band(end, foot - near_half, foot + near_half, far - far_half, far + far_half);
        break;
      }
      default: break;
    }
  }
  if (end == vertices) return;

  namespace gfx = platform::gfx;
  gfx::device& d = *app.device;
  d.set_transform(gfx::transform::world, identity_world);
  d.set_material(material_overlay);
  d.set_texture(0, nullptr);
  d.set_render_state(gfx::rs::cull_mode, gfx::value::cull_none);
  d.set_render_state(gfx::rs::lighting, 0);
  d.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse);
  d.draw_primitive_up(gfx::primitive::triangle_list,
                      static_cast<std::uint32_t>((end - vertices) / 3), vertices,
                      sizeof vertices[0]);
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(app.cull_mode));
  d.set_render_state(gfx::rs::lighting, 1);
  d.set_render_state(gfx::rs::fog_enable, 1);
}

bool scene_proxie::read_navaids() {
  navaid_count = 0;
  for (navaid& n : navaids) n = navaid{};
  std::string text;
  if (!platform::os::read_file(std::string("scenery\\") + scenery_name + "\\navaids.txt", text,
                               max_navaids_bytes)) {
    return false;
  }
  station_reader in(text);
  while (navaid_count < navaid_capacity && !in.at_end() && in.peek() >= 1) {
    if (in.peek() < 'A') {
      in.skip_line();
      continue;
    }
    navaid& n = navaids[navaid_count];
    n.kind = navaid_kind(in.word());
    const std::string_view name = in.word();
    std::memcpy(n.name, name.data(), std::min(name.size(), sizeof n.name - 1));
    // A number that cannot be read ends the list; the station stays with what was read.
    const bool whole = in.number(n.frequency) && in.number(n.longitude) &&
                       in.number(n.latitude) && in.number(n.heading) && in.number(n.range);
    float x = 0.0f, z = 0.0f, ground = 0.0f;
    geo_to_world(n.longitude, n.latitude, x, z);
    get_ground_height(x, z, ground);
    n.elevation = ground + origin_offset[1];
    ++navaid_count;
    if (!whole) break;
  }
  return true;
}
