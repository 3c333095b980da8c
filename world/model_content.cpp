// The common models of the default world, written as text .x files: a box, a textured box with
// its own small bitmap, a multi-material hut, a floating buoy, an animated flag and a skinned
// figure with two animation sets. The scene's mesh, hierarchy and skinned-mesh classes and their
// tests load them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/image/image.h"
#include "platform/math/math.h"
#include "platform/model/vertex_mesh.h"
#include "platform/model/x_mesh.h"
#include "platform/model/x_writer.h"
#include "model_kit.h"
#include "world_steps.h"

namespace {

namespace model = platform::model;
namespace math = platform::math;
using math::vector3;

// Written whole, then renamed over the file, as every model of the world is.
bool write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  return model_kit::write_file(path, bytes);
}

// A 24-bit BMP of width x height pixels from a colour function (0xRRGGBB).
template <class colour_fn>
bool write_bmp(const std::filesystem::path& path, int width, int height, colour_fn colour) {
  namespace img = platform::image;
  img::image picture;
  std::string error;
  if (!img::create_image(picture, img::format::x8r8g8b8, img::image_type::texture,
                         static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1,
                         1, error)) {
    return false;
  }
  std::vector<std::uint32_t> argb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) argb.push_back(0xFF000000u | colour(x, y));
  }
  img::encode_pixels(img::format::x8r8g8b8, argb.data(), picture.surfaces[0].bytes.data(),
                     argb.size());
  std::vector<std::uint8_t> bytes;
  return img::write_bmp(picture, bytes, error) && write_bytes(path, bytes);
}

model::x_material material(float r, float g, float b, float a, std::string texture = {}) {
  model::x_material m;
  m.material.diffuse = {r, g, b, a};
  m.material.specular = {0.2f, 0.2f, 0.2f, 1.0f};
  m.material.power = 10.0f;
  m.texture_filename = std::move(texture);
  return m;
}

// A quad facing `n` (front faces wind clockwise seen from outside): `s` points right and `t`
// up as seen from outside, each half the side; texture (0, 0) at the top left.
void add_quad(model::x_mesh& m, const vector3& centre, const vector3& n, const vector3& s,
              const vector3& t, std::uint32_t attribute) {
  const auto base = static_cast<std::uint16_t>(m.vertices.size());
  const vector3 corners[] = {centre - s - t, centre - s + t, centre + s + t, centre + s - t};
  const math::vector2 uv[] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
  for (int i = 0; i < 4; ++i) {
    model::x_vertex v;
    v.position = corners[i];
    v.normal = n;
    v.texcoord = uv[i];
    m.vertices.push_back(v);
  }
  for (int k : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<std::uint16_t>(base + k));
  m.attributes.insert(m.attributes.end(), {attribute, attribute});
}

// A box from `lo` to `hi`, each side a quad of its own.
void add_box(model::x_mesh& m, const vector3& lo, const vector3& hi, std::uint32_t attribute) {
  const vector3 c = (lo + hi) * 0.5f;
  const vector3 h = (hi - lo) * 0.5f;
  const vector3 up{0.0f, 1.0f, 0.0f}, north{0.0f, 0.0f, 1.0f};
  const vector3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}};
  for (const vector3& n : normals) {
    const vector3 t = n.y != 0.0f ? north : up;
    const vector3 s = math::cross(n, t);
    const auto scaled = [&](const vector3& v) { return vector3{v.x * h.x, v.y * h.y, v.z * h.z}; };
    add_quad(m, c + scaled(n), n, scaled(s), scaled(t), attribute);
  }
}

void finish(model::x_mesh& m, std::string name) {
  m.name = std::move(name);
  m.has_normals = m.has_texcoords = true;
  if (m.materials.empty()) m.materials.push_back(material(0.7f, 0.7f, 0.7f, 1.0f));
}

model::x_mesh box(std::string texture) {
  model::x_mesh m;
  add_box(m, {-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, 0);
  m.materials.push_back(material(1.0f, 1.0f, 1.0f, 1.0f, std::move(texture)));
  finish(m, "box");
  return m;
}

// Walls, a pyramid roof and a glass window: three materials, the glass translucent.
model::x_mesh hut() {
  model::x_mesh m;
  add_box(m, {-1.0f, 0.0f, -1.0f}, {1.0f, 1.5f, 1.0f}, 0);
  const vector3 top{0.0f, 2.5f, 0.0f};
  const vector3 eaves[] = {
      {-1.1f, 1.5f, -1.1f}, {-1.1f, 1.5f, 1.1f}, {1.1f, 1.5f, 1.1f}, {1.1f, 1.5f, -1.1f}};
  for (int i = 0; i < 4; ++i) {
    const vector3 a = eaves[i], b = eaves[(i + 1) % 4];
    const vector3 n = math::vec3_normalize(math::cross(b - a, top - a));
    const auto base = static_cast<std::uint16_t>(m.vertices.size());
    for (const auto& [p, u, v] : {std::tuple{a, 0.0f, 1.0f}, {b, 1.0f, 1.0f}, {top, 0.5f, 0.0f}}) {
      model::x_vertex x;
      x.position = p;
      x.normal = n;
      x.texcoord = {u, v};
      m.vertices.push_back(x);
    }
    m.indices.insert(m.indices.end(), {base, static_cast<std::uint16_t>(base + 1),
                                       static_cast<std::uint16_t>(base + 2)});
    m.attributes.push_back(1);
  }
  add_quad(m, {0.0f, 0.8f, -1.01f}, {0, 0, -1}, {0.4f, 0, 0}, {0, 0.35f, 0}, 2);
  m.materials = {material(0.8f, 0.7f, 0.5f, 1.0f), material(0.6f, 0.1f, 0.1f, 1.0f),
                 material(0.6f, 0.8f, 0.9f, 0.5f)};
  finish(m, "hut");
  return m;
}

// A buoy: a 1 x 1 m float, half of it below its origin, and a 2 m mast in red and white bands.
model::x_mesh buoy() {
  model::x_mesh m;
  add_box(m, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0);
  constexpr int bands = 4;
  constexpr float band = 2.0f / bands, half_width = 0.08f;
  for (int b = 0; b < bands; ++b) {
    const float y = 0.5f + band * static_cast<float>(b);
    add_box(m, {-half_width, y, -half_width}, {half_width, y + band, half_width},
            static_cast<std::uint32_t>(b % 2));
  }
  m.materials = {material(0.85f, 0.1f, 0.1f, 1.0f), material(0.95f, 0.95f, 0.95f, 1.0f)};
  finish(m, "buoy");
  return m;
}

// A pole with a flag that swings about the pole over 120 ticks at 30 a second.
bool write_flag(const std::filesystem::path& path) {
  model_kit::node root("anim_flag");
  model_kit::node& pole = root.child("pole");
  pole.mesh.add_material(material(0.6f, 0.6f, 0.6f, 1.0f));
  pole.mesh.box({-0.05f, 0.0f, -0.05f}, {0.05f, 3.0f, 0.05f}, 0);
  model_kit::node& flag = root.child("flag", {0.0f, 2.3f, 0.0f});
  flag.mesh.add_material(material(0.9f, 0.1f, 0.1f, 1.0f));
  flag.mesh.box({0.05f, 0.0f, -0.02f}, {1.25f, 0.7f, 0.02f}, 0);
  return model_kit::write_model(
      path, {root}, {{"flap", {model_kit::turn("flag", {0, 1, 0}, {0.0f, 0.5f, 0.0f, -0.5f, 0.0f}, 30)}}},
      30);
}

// A column from y = 0 to 2 on bones "hips" and "spine", and an arm along x at shoulder height
// on bone "arm", with the given animation sets.
bool write_figure(const std::filesystem::path& path, const std::vector<model_kit::animation_set>& sets) {
  model::x_mesh m;
  constexpr float half = 0.2f;
  for (int ring = 0; ring < 4; ++ring) {
    const float y0 = 0.5f * static_cast<float>(ring), y1 = y0 + 0.5f;
    const vector3 c{0.0f, (y0 + y1) * 0.5f, 0.0f};
    const vector3 t{0.0f, 0.25f, 0.0f};
    for (const vector3 n : {vector3{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}}) {
      add_quad(m, c + n * half, n, math::cross(n, t * 4.0f) * half, t, 0);
    }
  }
  add_quad(m, {0, 2, 0}, {0, 1, 0}, {half, 0, 0}, {0, 0, half}, 0);
  constexpr float arm_y = 1.7f, arm_half = 0.08f;
  for (int segment = 0; segment < 2; ++segment) {
    const float x0 = half + 0.5f * static_cast<float>(segment);
    const vector3 c{x0 + 0.25f, arm_y, 0.0f};
    const vector3 t{0.25f, 0.0f, 0.0f};
    for (const vector3 n : {vector3{0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}) {
      add_quad(m, c + n * arm_half, n, math::cross(n, t * 4.0f) * arm_half, t, 0);
    }
  }
  m.materials.push_back(material(0.3f, 0.5f, 0.8f, 1.0f));
  finish(m, "body");

  // Weights by place: the column blends hips into spine around y = 1, the arm blends from the
  // spine at the shoulder.
  const auto weigh = [&](std::size_t, const vector3& p) -> model_kit::bone_weights {
    if (p.x > half + 0.01f) return {{2, 1.0f}};
    if (p.x > half - 0.01f && std::abs(p.y - arm_y) <= arm_half + 0.01f &&
        std::abs(p.z) <= arm_half + 0.01f) {
      return {{1, 0.5f}, {2, 0.5f}};
    }
    if (p.y < 0.75f) return {{0, 1.0f}};
    if (p.y < 1.25f) return {{0, 0.5f}, {1, 0.5f}};
    return {{1, 1.0f}};
  };
  return model_kit::write_skinned(path, "figure", m,
                                  {{"hips", -1, {0, 0, 0}},
                                   {"spine", 0, {0.0f, 1.0f, 0.0f}},
                                   {"arm", 1, {half, arm_y - 1.0f, 0.0f}}},
                                  weigh, sets);
}

// The figure's "walk" (the hips turning, the spine nodding) and "wave" (the arm raised and
// waved).
std::vector<model_kit::animation_set> figure_sets() {
  std::vector<model_kit::animation_set> sets(2);
  sets[0].name = "walk";
  sets[0].tracks.push_back(model_kit::turn("hips", {0, 1, 0}, {-0.3f, 0.3f, -0.3f}, 15));
  sets[0].tracks.push_back(model_kit::turn("spine", {1, 0, 0}, {0.15f, -0.15f, 0.15f}, 15));
  sets[1].name = "wave";
  sets[1].tracks.push_back(model_kit::turn("arm", {0, 0, 1}, {0.0f, 1.2f, 0.6f, 1.2f, 0.0f}, 10));
  return sets;
}

bool make_models(const std::filesystem::path& root) {
  const std::filesystem::path common = root / "common";
  // Blue and white squares of 8 pixels, one corner marked red so that orientation shows.
  const auto checker = [](int x, int y) -> std::uint32_t {
    if (x < 8 && y < 8) return 0xD02020;
    return ((x / 8 + y / 8) % 2) ? 0xF0F0F0 : 0x2050C0;
  };
  const auto write_mesh = [&](const char* file, const model::x_mesh& m) {
    return model_kit::write_mesh(common / file, m);
  };
  return write_bmp(common / "box_texture.bmp", 64, 64, checker) && write_mesh("box.x", box({})) &&
         write_mesh("textured_box.x", box("box_texture.bmp")) &&
         write_mesh("multi_material.x", hut()) && write_mesh("buoy.x", buoy()) &&
         write_flag(common / "anim_flag.x") &&
         write_figure(common / "skinned_figure.x", figure_sets());
}

const world_step step("common_models", &make_models);

}  // namespace
