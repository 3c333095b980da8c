// The models the sceneries' object lists place: the airfield's windsock, hangar and tower; the
// town's houses of several shapes, its blocks of shops and flats and its church; the farms' barns;
// the harbour's lighthouse, buoy, robot boat and crane; the cargo crate and the light beam. Each
// is a few boxes, prisms and solids of revolution in painted materials, small enough to place by
// the hundred.
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model_kit.h"
#include "world_steps.h"

namespace {

namespace fs = std::filesystem;
using model_kit::node;
using model_kit::section;
using model_kit::shape;
using model_kit::vector3;

// The paints of the buildings, in this order in every model.
enum building_paint : std::uint32_t { wall, roof, window, door, trim, metal, dark_metal, wood };

void add_paints(shape& s, const vector3& wall_colour, const vector3& roof_colour) {
  s.add_material(model_kit::paint(wall_colour.x, wall_colour.y, wall_colour.z, 1.0f, 0.05f));
  s.add_material(model_kit::paint(roof_colour.x, roof_colour.y, roof_colour.z, 1.0f, 0.05f));
  s.add_material(model_kit::paint(0.2f, 0.26f, 0.32f, 1.0f, 0.7f));
  s.add_material(model_kit::paint(0.35f, 0.22f, 0.12f, 1.0f, 0.1f));
  s.add_material(model_kit::paint(0.92f, 0.92f, 0.88f, 1.0f, 0.1f));
  s.add_material(model_kit::paint(0.62f, 0.64f, 0.66f, 1.0f, 0.5f));
  s.add_material(model_kit::paint(0.3f, 0.32f, 0.34f, 1.0f, 0.3f));
  s.add_material(model_kit::paint(0.52f, 0.36f, 0.2f, 1.0f, 0.05f));
}

// A prism along z from `z0` to `z1` through the closed outline of (x, y) points.
void prism(shape& s, const std::vector<std::pair<float, float>>& outline, float z0, float z1,
           std::uint32_t material) {
  std::vector<section> ends;
  for (const float z : {z0, z1}) {
    section e;
    for (const auto& [x, y] : outline) e.points.push_back({x, y, z});
    e.creases.assign(outline.size(), true);
    ends.push_back(e);
  }
  s.loft(ends, material, model_kit::no_uv);
}

// Windows along a wall: `count` dark panes on the face at x = `face` (facing +x or -x) or, when
// `along_x`, at z = `face`, between `from` and `to`, their sills at `sill`.
void windows(shape& s, bool along_x, float face, float from, float to, int count, float sill,
             float w = 1.0f, float h = 1.2f) {
  for (int i = 0; i < count; ++i) {
    const float c = from + (to - from) * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    if (along_x) {
      s.box({c - 0.5f * w, sill, face - 0.05f}, {c + 0.5f * w, sill + h, face + 0.05f}, window);
    } else {
      s.box({face - 0.05f, sill, c - 0.5f * w}, {face + 0.05f, sill + h, c + 0.5f * w}, window);
    }
  }
}

// A house of `storeys` under a gabled roof: its ridge along z, eaves overhanging.
void gabled_house(shape& s, const vector3& at, float width, float depth, int storeys,
                  float pitch = 0.7f) {
  const float wall_h = 2.8f * static_cast<float>(storeys), hw = 0.5f * width, hd = 0.5f * depth;
  s.box(at + vector3{-hw, 0, -hd}, at + vector3{hw, wall_h, hd}, wall);
  const float ridge = wall_h + (hw + 0.4f) * std::tan(pitch) * 0.75f;
  prism(s,
        {{at.x - hw - 0.4f, wall_h - 0.15f},
         {at.x, at.y + ridge},
         {at.x + hw + 0.4f, wall_h - 0.15f}},
        at.z - hd - 0.3f, at.z + hd + 0.3f, roof);
  // The gables' walls under the roof, as prisms of the walls' paint.
  prism(s, {{at.x - hw, wall_h}, {at.x, at.y + ridge - 0.2f}, {at.x + hw, wall_h}}, at.z - hd,
        at.z + hd, wall);
  for (int f = 0; f < storeys; ++f) {
    const float sill = at.y + 0.9f + 2.8f * static_cast<float>(f);
    const int n = std::max(1, static_cast<int>(depth / 3.0f));
    windows(s, false, at.x + hw, at.z - hd, at.z + hd, n, sill);
    windows(s, false, at.x - hw, at.z - hd, at.z + hd, n, sill);
    windows(s, true, at.z + hd, at.x - hw, at.x + hw, std::max(1, static_cast<int>(width / 3.5f)),
            sill);
  }
  // The door dark as the windows and the chimney in the roof's paint: a house is drawn in
  // three materials, as the lists place hundreds.
  s.box(at + vector3{-0.5f, 0, -hd - 0.05f}, at + vector3{0.5f, 2.1f, -hd + 0.05f}, window);
  s.box(at + vector3{0.3f * hw, wall_h, 0.3f * hd},
        at + vector3{0.3f * hw + 0.6f, ridge + 0.6f, 0.3f * hd + 0.6f}, roof);
}

// A house under a hipped roof: its four sides slope to a short ridge.
void hipped_house(shape& s, const vector3& at, float width, float depth, int storeys) {
  const float wall_h = 2.8f * static_cast<float>(storeys), hw = 0.5f * width, hd = 0.5f * depth;
  s.box(at + vector3{-hw, 0, -hd}, at + vector3{hw, wall_h, hd}, wall);
  const float o = 0.45f, rise = 0.55f * std::min(hw, hd) + 0.6f;
  std::vector<section> roof_sections;
  const float ridge = std::max(0.0f, hd - hw);
  for (const auto& [y, x, z] : std::vector<std::tuple<float, float, float>>{
           {wall_h - 0.1f, hw + o, hd + o}, {wall_h + rise, 0.05f, ridge + 0.05f}}) {
    section r;
    r.points = {at + vector3{-x, y, -z}, at + vector3{x, y, -z}, at + vector3{x, y, z},
                at + vector3{-x, y, z}};
    r.creases = {true, true, true, true};
    r.sharp = true;
    roof_sections.push_back(r);
  }
  s.loft(roof_sections, roof, model_kit::no_uv);
  for (int f = 0; f < storeys; ++f) {
    const float sill = at.y + 0.9f + 2.8f * static_cast<float>(f);
    windows(s, true, at.z + hd, at.x - hw, at.x + hw, std::max(1, static_cast<int>(width / 3.0f)),
            sill);
    windows(s, true, at.z - hd, at.x - hw + 1.5f, at.x + hw,
            std::max(1, static_cast<int>(width / 3.0f) - 1), sill);
    windows(s, false, at.x + hw, at.z - hd, at.z + hd, std::max(1, static_cast<int>(depth / 3.0f)),
            sill);
  }
  s.box(at + vector3{-hw + 0.5f, 0, -hd - 0.05f}, at + vector3{-hw + 1.5f, 2.1f, -hd + 0.05f},
        window);
}

// A block of the town centre: shops under flats, a flat roof behind a parapet, window bands.
void block(shape& s, const vector3& at, float width, float depth, int storeys) {
  const float h = 3.0f * static_cast<float>(storeys) + 0.8f, hw = 0.5f * width, hd = 0.5f * depth;
  s.box(at + vector3{-hw, 0, -hd}, at + vector3{hw, h, hd}, wall);
  s.box(at + vector3{-hw - 0.1f, h, -hd - 0.1f}, at + vector3{hw + 0.1f, h + 0.5f, hd + 0.1f},
        roof);
  // The shop fronts: glass with an awning over it.
  s.box(at + vector3{-hw + 0.5f, 0.3f, -hd - 0.06f}, at + vector3{hw - 0.5f, 2.6f, -hd + 0.05f},
        window);
  s.box(at + vector3{-hw + 0.3f, 2.7f, -hd - 1.2f}, at + vector3{hw - 0.3f, 2.85f, -hd}, roof);
  for (int f = 1; f < storeys; ++f) {
    const float sill = at.y + 3.0f * static_cast<float>(f) + 0.9f;
    const int n = std::max(1, static_cast<int>(width / 2.5f));
    windows(s, true, at.z - hd, at.x - hw, at.x + hw, n, sill, 1.1f, 1.4f);
    windows(s, true, at.z + hd, at.x - hw, at.x + hw, n, sill, 1.1f, 1.4f);
  }
}

node building(const char* name, const vector3& wall_colour, const vector3& roof_colour) {
  node n(name);
  add_paints(n.mesh, wall_colour, roof_colour);
  return n;
}

const vector3 white{0.92f, 0.9f, 0.84f}, cream{0.9f, 0.82f, 0.64f}, ochre{0.82f, 0.62f, 0.38f};
const vector3 tile_red{0.62f, 0.2f, 0.12f}, slate{0.3f, 0.32f, 0.36f}, brown{0.45f, 0.28f, 0.18f};

// The town's and the farms' buildings, in metres at the lists' scale of one: a cottage, a
// two-storey house, a house under a hipped roof, a street's row of blocks and a barn.
std::vector<std::pair<std::string, node>> town_models() {
  std::vector<std::pair<std::string, node>> models;
  {
    node n = building("house", white, tile_red);
    gabled_house(n.mesh, {}, 8.0f, 9.0f, 1);
    models.push_back({"house.x", n});
  }
  {
    node n = building("house", cream, slate);
    gabled_house(n.mesh, {}, 7.5f, 11.0f, 2, 0.8f);
    models.push_back({"house_tall.x", n});
  }
  {
    node n = building("house", ochre, tile_red);
    hipped_house(n.mesh, {}, 10.0f, 8.0f, 2);
    models.push_back({"house_hipped.x", n});
  }
  {
    // A street's row: four blocks of three to five storeys, each its own width and paint.
    node n = building("row", white, brown);
    const float widths[] = {9.0f, 7.0f, 11.0f, 8.0f};
    const int storeys[] = {3, 5, 4, 3};
    float x = -17.5f;
    for (int i = 0; i < 4; ++i) {
      block(n.mesh, {x + 0.5f * widths[i], 0, 0}, widths[i], 12.0f, storeys[i]);
      x += widths[i];
    }
    models.push_back({"block_row.x", n});
  }
  {
    node n = building("barn", {0.55f, 0.18f, 0.12f}, slate);
    gabled_house(n.mesh, {}, 12.0f, 20.0f, 2, 0.6f);
    n.mesh.box({-2.5f, 0, -10.06f}, {2.5f, 4.5f, -9.94f}, wood);
    models.push_back({"barn.x", n});
  }
  return models;
}

// The church: a nave under a steep roof, its tower at the west end with a spire.
node church() {
  node n = building("church", white, slate);
  gabled_house(n.mesh, {}, 10.0f, 20.0f, 3, 0.95f);
  n.mesh.box({-2.5f, 0, 8.0f}, {2.5f, 18.0f, 13.0f}, wall);
  n.mesh.box({-2.7f, 18.0f, 7.8f}, {2.7f, 18.6f, 13.2f}, trim);
  n.mesh.revolve({0, 18.6f, 10.5f}, {0, 1, 0}, {{3.4f, 0.0f}, {0.0f, 11.0f}}, 4, roof,
                 model_kit::no_uv);
  for (const float y : {13.0f, 15.5f}) windows(n.mesh, true, 13.0f, -1.5f, 1.5f, 2, y, 0.7f, 1.6f);
  return n;
}

// The hangar: a barrel roof over its 40 x 30 m floor, its doors across the front.
node hangar() {
  node n = building("hangar", {0.62f, 0.64f, 0.66f}, {0.7f, 0.16f, 0.1f});
  n.mesh.box({-20, 0, -15}, {20, 5.0f, 15}, wall);
  std::vector<std::pair<float, float>> arch;
  for (int i = 0; i <= 10; ++i) {
    const float a = model_kit::pi * static_cast<float>(i) / 10.0f;
    arch.push_back({20.5f * std::cos(a), 5.0f + 6.5f * std::sin(a)});
  }
  prism(n.mesh, arch, -15.5f, 15.5f, roof);
  n.mesh.box({-18.0f, 0.0f, -15.08f}, {18.0f, 8.0f, -14.95f}, dark_metal);
  for (float x = -18.0f; x < 18.0f; x += 6.0f)
    n.mesh.box({x, 0.0f, -15.12f}, {x + 0.15f, 8.0f, -15.0f}, metal);
  return n;
}

// The control tower: a tapered shaft, the glazed cab, its roof and aerial.
node tower() {
  node n = building("tower", white, slate);
  n.mesh.box({-2, 0, -2}, {2, 17.5f, 2}, wall);
  n.mesh.box({-3.2f, 17.5f, -3.2f}, {3.2f, 18.0f, 3.2f}, trim);
  n.mesh.revolve({0, 18.0f, 0}, {0, 1, 0}, {{3.0f, 0.0f}, {3.3f, 2.8f}}, 8, window,
                 model_kit::no_uv);
  n.mesh.revolve({0, 20.8f, 0}, {0, 1, 0}, {{3.6f, 0.0f}, {3.6f, 0.3f}, {0.0f, 0.6f}}, 8, roof,
                 model_kit::no_uv);
  n.mesh.tube({0, 21.4f, 0}, {0, 24.0f, 0}, 0.06f, 4, metal);
  windows(n.mesh, true, 2.0f, -1.0f, 1.0f, 1, 2.0f, 1.2f, 2.1f);
  return n;
}

// The windsock: a mast and its sock in orange and white bands, streaming along +x.
node windsock() {
  node n = building("windsock", {1.0f, 0.5f, 0.05f}, white);
  n.mesh.tube({0, 0, 0}, {0, 6.0f, 0}, 0.08f, 6, metal);
  n.mesh.tube({0, 5.5f, 0}, {0.2f, 5.5f, 0}, 0.04f, 4, metal);
  for (int band = 0; band < 5; ++band) {
    const float x0 = 0.2f + 0.56f * static_cast<float>(band), x1 = x0 + 0.56f;
    const float r0 = 0.3f - 0.035f * static_cast<float>(band), r1 = r0 - 0.035f;
    n.mesh.revolve({x0, 5.5f, 0}, {1, 0, 0}, {{r0, 0.0f}, {r1, x1 - x0}}, 10,
                   band % 2 ? roof : wall, model_kit::no_uv, false);
  }
  return n;
}

// The lighthouse: a white tapering tower with a red band, its gallery and glazed lamp room.
node lighthouse() {
  node n = building("lighthouse", {0.95f, 0.95f, 0.92f}, {0.75f, 0.1f, 0.1f});
  n.mesh.revolve({}, {0, 1, 0}, {{2.4f, 0.0f}, {2.0f, 9.0f}}, 16, wall, model_kit::no_uv, false);
  n.mesh.revolve({0, 9.0f, 0}, {0, 1, 0}, {{2.0f, 0.0f}, {1.75f, 4.0f}}, 16, roof, model_kit::no_uv,
                 false);
  n.mesh.revolve({0, 13.0f, 0}, {0, 1, 0}, {{1.75f, 0.0f}, {1.5f, 7.0f}}, 16, wall,
                 model_kit::no_uv, false);
  n.mesh.revolve({0, 20.0f, 0}, {0, 1, 0}, {{2.6f, 0.0f}, {2.6f, 0.4f}}, 16, roof,
                 model_kit::no_uv);
  n.mesh.revolve({0, 20.4f, 0}, {0, 1, 0}, {{1.3f, 0.0f}, {1.3f, 2.1f}}, 12, window,
                 model_kit::no_uv);
  n.mesh.revolve({0, 22.5f, 0}, {0, 1, 0}, {{1.5f, 0.0f}, {0.0f, 1.0f}}, 12, roof,
                 model_kit::no_uv);
  return n;
}

// The buoy: a float half under its origin and a mast in red and white bands.
node buoy() {
  node n = building("buoy", {0.85f, 0.1f, 0.1f}, {0.95f, 0.95f, 0.95f});
  n.mesh.revolve({0, -0.5f, 0}, {0, 1, 0},
                 {{0.0f, 0.0f}, {0.45f, 0.2f}, {0.55f, 0.8f}, {0.0f, 1.0f}}, 12, wall,
                 model_kit::no_uv);
  for (int b = 0; b < 4; ++b) {
    const float y = 0.5f + 0.5f * static_cast<float>(b);
    n.mesh.tube({0, y, 0}, {0, y + 0.5f, 0}, 0.08f, 6, b % 2 ? roof : wall);
  }
  return n;
}

// The robot boat: a small workboat's hull, its wheelhouse and mast.
node robo_boat() {
  node n = building("workboat", {0.9f, 0.9f, 0.88f}, {0.7f, 0.15f, 0.1f});
  std::vector<section> hull;
  for (const auto& [z, b, keel] :
       std::vector<std::tuple<float, float, float>>{{-4.0f, 1.4f, -0.3f},
                                                    {-1.0f, 1.5f, -0.5f},
                                                    {2.0f, 1.3f, -0.45f},
                                                    {3.5f, 0.6f, -0.1f},
                                                    {4.0f, 0.05f, 0.6f}}) {
    section s;
    s.points = {{-b, 1.0f, z},
                {b, 1.0f, z},
                {0.8f * b, keel + 0.2f, z},
                {0, keel, z},
                {-0.8f * b, keel + 0.2f, z}};
    s.creases = {true, true, false, true, false};
    hull.push_back(s);
  }
  n.mesh.loft(hull, roof, model_kit::no_uv);
  n.mesh.box({-1.0f, 1.0f, -1.0f}, {1.0f, 2.4f, 1.2f}, wall);
  n.mesh.box({-1.02f, 1.8f, -0.8f}, {1.02f, 2.2f, 1.0f}, window);
  n.mesh.box({-1.1f, 2.4f, -1.1f}, {1.1f, 2.5f, 1.3f}, trim);
  n.mesh.tube({0, 2.5f, 0}, {0, 4.0f, 0}, 0.05f, 4, metal);
  return n;
}

// The harbour crane: a portal on its rails with the jib on top, which "swing" turns to and fro
// over 120 ticks.
node crane(std::vector<model_kit::animation_set>& sets) {
  node n = building("anim_robo_crane", {0.95f, 0.7f, 0.1f}, {0.3f, 0.32f, 0.34f});
  for (const float x : {-3.0f, 3.0f}) {
    for (const float z : {-3.0f, 3.0f})
      n.mesh.box({x - 0.3f, 0, z - 0.3f}, {x + 0.3f, 8.0f, z + 0.3f}, wall);
  }
  n.mesh.box({-3.5f, 8.0f, -3.5f}, {3.5f, 9.0f, 3.5f}, wall);
  node& jib = n.child("jib", {0, 9.0f, 0});
  add_paints(jib.mesh, {0.95f, 0.7f, 0.1f}, {0.3f, 0.32f, 0.34f});
  jib.mesh.box({-1.5f, 0, -1.5f}, {1.5f, 3.0f, 1.5f}, wall);
  jib.mesh.box({-1.3f, 1.5f, -1.6f}, {1.3f, 2.6f, -1.5f}, window);
  jib.mesh.box({-0.5f, 2.0f, 1.5f}, {0.5f, 2.8f, 18.0f}, wall);
  jib.mesh.box({-0.6f, 1.0f, -5.0f}, {0.6f, 2.4f, -1.5f}, roof);
  jib.mesh.tube({0, 2.0f, 16.0f}, {0, -6.0f, 16.0f}, 0.03f, 3, dark_metal);
  sets.push_back(
      {"swing", {model_kit::turn("jib", {0, 1, 0}, {0.0f, 0.6f, 0.0f, -0.6f, 0.0f}, 30)}});
  return n;
}

// The light beam: a translucent cone of light 40 m long opening to 4 m along +y.
node beam() {
  node n("beam");
  n.mesh.add_material(model_kit::paint(1.0f, 1.0f, 0.85f, 0.35f, 0.0f));
  n.mesh.revolve({}, {0, 1, 0}, {{0.0f, 0.0f}, {4.0f, 40.0f}}, 16, 0, model_kit::no_uv, false);
  return n;
}

node crate() {
  node n = building("crate", {0.55f, 0.38f, 0.2f}, {0.4f, 0.27f, 0.14f});
  n.mesh.box({-0.6f, 0, -0.6f}, {0.6f, 1.2f, 0.6f}, wall);
  for (const float y : {0.05f, 1.05f})
    n.mesh.box({-0.62f, y, -0.62f}, {0.62f, y + 0.1f, 0.62f}, roof);
  return n;
}

bool write_scenery_models(const fs::path& root) {
  const fs::path coast = root / "scenery" / "coast";
  std::vector<model_kit::animation_set> crane_sets;
  const node crane_model = crane(crane_sets);
  bool ok = model_kit::write_model(coast / "anim_robo_crane.x", {crane_model}, crane_sets, 30);
  for (const auto& [file, n] : town_models()) ok = ok && model_kit::write_model(coast / file, {n});
  const std::pair<fs::path, node> models[] = {
      {root / "graphics" / "beam.x", beam()}, {root / "common" / "crate.x", crate()},
      {coast / "windsock.x", windsock()},     {coast / "group_hangar.x", hangar()},
      {coast / "tower.x", tower()},           {coast / "group_church.x", church()},
      {coast / "robo_boat.x", robo_boat()},   {coast / "lighthouse.x", lighthouse()},
      {coast / "buoy_float.x", buoy()},
  };
  for (const auto& [path, n] : models) ok = ok && model_kit::write_model(path, {n});
  return ok;
}

const world_step step("scenery_models", &write_scenery_models);

}  // namespace
