// The common models of the default world, written as text .x files: a box, a textured box with
// its own small bitmap, a multi-material hut, a floating buoy, an animated flag and a skinned
// figure with two animation sets; the skinned pilots and the para glider's wing. The scene's mesh,
// hierarchy and skinned-mesh classes and their tests load them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/image/image.h"
#include "platform/math/math.h"
#include "platform/model/vertex_mesh.h"
#include "platform/model/x_document.h"
#include "platform/model/x_mesh.h"
#include "platform/model/x_writer.h"
#include "model_writers.h"
#include "world_steps.h"

namespace {

namespace model = platform::model;
namespace math = platform::math;
using math::vector3;
using namespace world_models;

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

// A lighthouse: a white tower 20 m high, a red gallery and a glazed lamp room on top.
model::x_mesh lighthouse() {
  model::x_mesh m;
  add_box(m, {-2.0f, 0.0f, -2.0f}, {2.0f, 20.0f, 2.0f}, 0);
  add_box(m, {-2.6f, 20.0f, -2.6f}, {2.6f, 20.4f, 2.6f}, 1);
  add_box(m, {-1.4f, 20.4f, -1.4f}, {1.4f, 22.5f, 1.4f}, 2);
  m.materials = {material(0.95f, 0.95f, 0.92f, 1.0f), material(0.75f, 0.1f, 0.1f, 1.0f),
                 material(0.8f, 0.9f, 0.95f, 0.6f)};
  finish(m, "lighthouse");
  return m;
}

// A pole with a flag that swings about the pole over 120 ticks at 30 a second.
bool write_flag(const std::filesystem::path& path) {
  model::x_document doc;
  add_ticks_per_second(doc, 30);
  model::x_object& root = add_frame(doc, "anim_flag", math::matrix_identity(), nullptr);
  model::x_object& pole = add_frame(doc, "pole", math::matrix_identity(), &root);
  model::x_mesh pole_mesh;
  add_box(pole_mesh, {-0.05f, 0.0f, -0.05f}, {0.05f, 3.0f, 0.05f}, 0);
  pole_mesh.materials.push_back(material(0.6f, 0.6f, 0.6f, 1.0f));
  finish(pole_mesh, "pole_mesh");
  model::add_x_mesh(doc, pole_mesh, &pole);
  const vector3 hinge{0.0f, 2.3f, 0.0f};
  model::x_object& flag =
      add_frame(doc, "flag", math::matrix_translation(hinge.x, hinge.y, hinge.z), &root);
  model::x_mesh cloth;
  add_box(cloth, {0.05f, 0.0f, -0.02f}, {1.25f, 0.7f, 0.02f}, 0);
  cloth.materials.push_back(material(0.9f, 0.1f, 0.1f, 1.0f));
  finish(cloth, "flag_mesh");
  model::add_x_mesh(doc, cloth, &flag);
  model::x_object& set = doc.add_object(standard(model::x_id::animation_set), "flap");
  model::x_object& a = add_animation(doc, set, flag);
  add_turn_keys(doc, a, {0, 1, 0}, {0.0f, 0.5f, 0.0f, -0.5f, 0.0f}, 30);
  add_place_key(doc, a, hinge);
  return write_document(path, doc);
}

// A column from y = 0 to 2 on bones "hips" and "spine", and an arm along x at shoulder height
// on bone "arm", with the given animation sets.
bool write_figure(const std::filesystem::path& path, const std::vector<figure_set>& sets) {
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
  const auto weigh = [&](const vector3& p) -> bone_weights {
    if (p.x > half + 0.01f) return {{2, 1.0f}};
    if (p.x > half - 0.01f && std::abs(p.y - arm_y) <= arm_half + 0.01f &&
        std::abs(p.z) <= arm_half + 0.01f) {
      return {{1, 0.5f}, {2, 0.5f}};
    }
    if (p.y < 0.75f) return {{0, 1.0f}};
    if (p.y < 1.25f) return {{0, 0.5f}, {1, 0.5f}};
    return {{1, 1.0f}};
  };
  return write_skinned(path, "figure", m,
                       {{"hips", -1, {0, 0, 0}},
                        {"spine", 0, {0.0f, 1.0f, 0.0f}},
                        {"arm", 1, {half, arm_y - 1.0f, 0.0f}}},
                       weigh, sets);
}

// A paraglider's wing: a canopy 8 m wide and 2 m deep, 6 m above the pilot, on the bone
// "canopy" with its tips on "left" and "right" (2 m out, blended there). "pull" brakes both
// tips down, "left" the left tip, "close" folds the tips under.
bool write_wing(const std::filesystem::path& path) {
  model::x_mesh m;
  constexpr float y = 6.0f, half_thick = 0.1f;
  for (int segment = 0; segment < 8; ++segment) {
    const float x0 = -4.0f + static_cast<float>(segment);
    add_box(m, {x0, y - half_thick, -1.0f}, {x0 + 1.0f, y + half_thick, 1.0f}, 0);
  }
  m.materials.push_back(material(0.9f, 0.4f, 0.1f, 1.0f));
  finish(m, "canopy_mesh");
  const auto weigh = [](const vector3& p) -> bone_weights {
    if (std::abs(std::abs(p.x) - 2.0f) < 0.01f) return {{0, 0.5f}, {p.x < 0 ? 1 : 2, 0.5f}};
    if (p.x < -2.0f) return {{1, 1.0f}};
    if (p.x > 2.0f) return {{2, 1.0f}};
    return {{0, 1.0f}};
  };
  const vector3 along{0, 0, 1};
  return write_skinned(
      path, "wing", m, {{"canopy", -1, {0, y, 0}}, {"left", 0, {-2, 0, 0}}, {"right", 0, {2, 0, 0}}},
      weigh,
      {{"pull", {{1, along, {0.0f, 0.5f}, 15}, {2, along, {0.0f, -0.5f}, 15}}},
       {"left", {{1, along, {0.0f, 0.8f}, 15}}},
       {"close", {{1, along, {0.0f, 1.5f}, 15}, {2, along, {0.0f, -1.5f}, 15}}}});
}

// The coast's blinker models beside their definitions.
bool write_coast_models(const std::filesystem::path& root) {
  const std::filesystem::path coast = root / "scenery" / "coast";
  std::error_code error;
  std::filesystem::create_directories(coast, error);
  std::vector<std::uint8_t> bytes;
  std::string text;
  for (const auto& [file, m] : {std::pair<const char*, model::x_mesh>{"lighthouse.x", lighthouse()},
                                {"buoy_float.x", buoy()}}) {
    if (error || !model::write_x_mesh(m, {}, bytes, text) || !write_bytes(coast / file, bytes)) {
      std::fprintf(stderr, "%s: %s\n", file, text.c_str());
      return false;
    }
  }
  return true;
}

// A cone of light `length` long opening to `radius` along +y from its apex, for the beams.
model::x_mesh cone(float length, float radius) {
  model::x_mesh m;
  constexpr int sides = 16;
  for (int i = 0; i < sides; ++i) {
    const float a0 = 6.2831853f * static_cast<float>(i) / sides;
    const float a1 = 6.2831853f * static_cast<float>(i + 1) / sides;
    const vector3 p0{radius * std::cos(a0), length, radius * std::sin(a0)};
    const vector3 p1{radius * std::cos(a1), length, radius * std::sin(a1)};
    const vector3 n = math::vec3_normalize(math::cross(p1, p0));
    const auto base = static_cast<std::uint16_t>(m.vertices.size());
    for (const auto& [p, u, v] : {std::tuple{vector3{}, 0.5f, 0.0f}, {p1, 1.0f, 1.0f},
                                  {p0, 0.0f, 1.0f}}) {
      model::x_vertex x;
      x.position = p;
      x.normal = n;
      x.texcoord = {u, v};
      m.vertices.push_back(x);
    }
    m.indices.insert(m.indices.end(), {base, static_cast<std::uint16_t>(base + 1),
                                       static_cast<std::uint16_t>(base + 2)});
    m.attributes.push_back(0);
  }
  m.materials = {material(1.0f, 1.0f, 0.85f, 0.35f)};
  finish(m, "beam");
  return m;
}

// Boxes of one material each, for the scenery's simple buildings and craft.
model::x_mesh boxes(std::string name, std::vector<std::pair<vector3, vector3>> parts,
                    std::vector<model::x_material> materials) {
  model::x_mesh m;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    add_box(m, parts[i].first, parts[i].second,
            static_cast<std::uint32_t>(std::min(i, materials.size() - 1)));
  }
  m.materials = std::move(materials);
  finish(m, std::move(name));
  return m;
}

// The models the coast's object lists place: the airfield's windsock, hangar and tower, the
// town's houses and church, the harbour's robot boat, the cargo crate and the light beam.
bool write_object_models(const std::filesystem::path& root) {
  const std::filesystem::path coast = root / "scenery" / "coast";
  std::error_code error;
  for (const char* folder : {"graphics", "common"}) {
    std::filesystem::create_directories(root / folder, error);
  }
  const model::x_material white = material(0.92f, 0.92f, 0.9f, 1.0f);
  const model::x_material grey = material(0.55f, 0.57f, 0.6f, 1.0f);
  const model::x_material red = material(0.7f, 0.15f, 0.1f, 1.0f);
  const model::x_material orange = material(1.0f, 0.5f, 0.05f, 1.0f);
  const model::x_material wood = material(0.55f, 0.38f, 0.2f, 1.0f);
  const std::pair<std::filesystem::path, model::x_mesh> models[] = {
      {root / "graphics" / "beam.x", cone(40.0f, 4.0f)},
      {root / "common" / "crate.x", boxes("crate", {{{-0.6f, 0, -0.6f}, {0.6f, 1.2f, 0.6f}}}, {wood})},
      {coast / "windsock.x",
       boxes("windsock", {{{-0.1f, 0, -0.1f}, {0.1f, 6, 0.1f}}, {{0.1f, 5.2f, -0.3f}, {3, 5.8f, 0.3f}}},
             {grey, orange})},
      {coast / "group_hangar.x",
       boxes("hangar", {{{-20, 0, -15}, {20, 10, 15}}, {{-21, 10, -16}, {21, 11, 16}}}, {grey, red})},
      {coast / "tower.x",
       boxes("tower", {{{-2, 0, -2}, {2, 18, 2}}, {{-3, 18, -3}, {3, 21, 3}}}, {white, grey})},
      {coast / "house.x", hut()},
      {coast / "group_church.x",
       boxes("church", {{{-5, 0, -10}, {5, 8, 10}}, {{-2, 0, 8}, {2, 22, 12}}}, {white, red})},
      {coast / "robo_boat.x",
       boxes("boat", {{{-4, -0.5f, -1.5f}, {4, 1, 1.5f}}, {{-1, 1, -1}, {1.5f, 2.5f, 1}}},
             {white, red})},
  };
  std::vector<std::uint8_t> bytes;
  std::string text;
  for (const auto& [path, m] : models) {
    if (error || !model::write_x_mesh(m, {}, bytes, text) || !write_bytes(path, bytes)) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), text.c_str());
      return false;
    }
  }
  // The harbour crane: an animated model its robot drives along the quay.
  return write_flag(coast / "anim_robo_crane.x");
}

bool make_models(const std::filesystem::path& root) {
  const std::filesystem::path common = root / "common";
  model::x_document doc;
  // Blue and white squares of 8 pixels, one corner marked red so that orientation shows.
  const auto checker = [](int x, int y) -> std::uint32_t {
    if (x < 8 && y < 8) return 0xD02020;
    return ((x / 8 + y / 8) % 2) ? 0xF0F0F0 : 0x2050C0;
  };
  std::vector<std::uint8_t> bytes;
  std::string error;
  const auto write_mesh = [&](const char* file, const model::x_mesh& m) {
    if (!model::write_x_mesh(m, {}, bytes, error)) {
      std::fprintf(stderr, "%s: %s\n", file, error.c_str());
      return false;
    }
    return write_bytes(common / file, bytes);
  };
  return write_bmp(common / "box_texture.bmp", 64, 64, checker) && write_mesh("box.x", box({})) &&
         write_mesh("textured_box.x", box("box_texture.bmp")) &&
         write_mesh("multi_material.x", hut()) && write_mesh("buoy.x", buoy()) &&
         write_flag(common / "anim_flag.x") &&
         write_figure(common / "skinned_figure.x",
                      {{"walk",
                        {{0, {0, 1, 0}, {-0.3f, 0.3f, -0.3f}, 15},
                         {1, {1, 0, 0}, {0.15f, -0.15f, 0.15f}, 15}}},
                       {"wave", {{2, {0, 0, 1}, {0.0f, 1.2f, 0.6f, 1.2f, 0.0f}, 10}}}}) &&
         write_coast_models(root) && write_object_models(root);
}

// The default ejected pilot: "stand" hangs in the harness as the canopy opens, "left" leans
// into a turn, "stop" bends at the landing.
bool make_pilots(const std::filesystem::path& root) {
  const std::filesystem::path folder = root / "pilots" / "eject_pilot";
  std::filesystem::create_directories(folder);
  return write_figure(
      folder / "pilot.x",
      {{"stand", {{2, {0, 0, 1}, {0.0f, 1.4f, 1.5f}, 15}}},
       {"left", {{1, {0, 0, 1}, {0.0f, 0.3f, 0.0f}, 15}}},
       {"stop", {{1, {1, 0, 0}, {0.0f, 0.5f, 0.0f}, 15}, {2, {0, 0, 1}, {1.5f, 0.3f, 0.3f}, 15}}}});
}

// The figures the vehicles load: the pilot "pilot_a" with the eight sets a crew figure plays,
// and the para glider's wing.
bool make_vehicle_figures(const std::filesystem::path& root) {
  const std::filesystem::path pilot = root / "pilots" / "pilot_a";
  const std::filesystem::path glider = root / "vehicles" / "para_glider";
  std::error_code error;
  std::filesystem::create_directories(pilot, error);
  std::filesystem::create_directories(glider, error);
  const vector3 x{1, 0, 0}, z{0, 0, 1};
  return write_figure(pilot / "pilot.x",
                      {{"stop", {{1, x, {0.0f, 0.4f, 0.0f}, 15}}},
                       {"run", {{0, {0, 1, 0}, {-0.3f, 0.3f, -0.3f}, 10},
                                {2, z, {-0.5f, 0.5f, -0.5f}, 10}}},
                       {"prone", {{0, x, {0.0f, 1.4f}, 20}}},
                       {"pull", {{2, z, {0.0f, 1.2f}, 15}}},
                       {"left", {{1, z, {0.0f, 0.3f}, 15}}},
                       {"stand", {{2, z, {1.4f, 1.4f}, 15}}},
                       {"push", {{2, z, {0.0f, -0.4f}, 15}}},
                       {"right", {{1, z, {0.0f, -0.3f}, 15}}}}) &&
         write_wing(glider / "wing.x");
}

const world_step step("common_models", &make_models);
const world_step pilots_step("pilots", &make_pilots);
const world_step vehicle_figures_step("vehicle_figures", &make_vehicle_figures);

}  // namespace
