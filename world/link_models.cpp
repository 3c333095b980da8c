// The models the vehicles' lines end on: the anchor a boat drops (also the bollard a mooring
// line is tied to) and the truck that tows a vehicle along the ground, its front at +z.
#include "model_kit.h"
#include "world_steps.h"

namespace {

using model_kit::node;
using model_kit::paint;
using model_kit::vector3;

// A stocked anchor standing on its crown: the shank up to a ring, two flukes out along x.
bool write_anchor(const std::filesystem::path& path) {
  node anchor("anchor");
  model_kit::shape& s = anchor.mesh;
  const std::uint32_t iron = s.add_material(paint(0.22f, 0.22f, 0.24f, 1.0f, 0.4f));
  const std::uint32_t rust = s.add_material(paint(0.45f, 0.2f, 0.1f, 1.0f, 0.1f));
  s.tube({0.0f, 0.1f, 0.0f}, {0.0f, 1.6f, 0.0f}, 0.06f, 8, iron, model_kit::no_uv);
  s.tube({-0.55f, 1.35f, 0.0f}, {0.55f, 1.35f, 0.0f}, 0.04f, 8, iron, model_kit::no_uv);
  s.tube({-0.1f, 1.75f, 0.0f}, {0.1f, 1.75f, 0.0f}, 0.12f, 10, rust, model_kit::no_uv);
  for (const float side : {-1.0f, 1.0f}) {
    s.tube({0.0f, 0.1f, 0.0f}, {side * 0.5f, 0.45f, 0.0f}, 0.06f, 8, iron, model_kit::no_uv);
    s.box({side * 0.62f - 0.12f, 0.4f, -0.03f}, {side * 0.62f + 0.12f, 0.7f, 0.03f}, iron);
  }
  return model_kit::write_model(path, {anchor});
}

// A small recovery truck: cab at the front, a flat bed with the winch behind, four wheels.
bool write_tow_truck(const std::filesystem::path& path) {
  node truck("tow_truck");
  model_kit::shape& s = truck.mesh;
  const std::uint32_t body = s.add_material(paint(0.95f, 0.6f, 0.05f, 1.0f, 0.3f));
  const std::uint32_t glass = s.add_material(paint(0.2f, 0.3f, 0.4f, 1.0f, 0.8f));
  const std::uint32_t dark = s.add_material(paint(0.12f, 0.12f, 0.12f, 1.0f, 0.1f));
  const std::uint32_t hub = s.add_material(paint(0.7f, 0.7f, 0.7f, 1.0f, 0.5f));
  s.box({-1.1f, 0.6f, -2.8f}, {1.1f, 1.1f, 2.8f}, body);     // chassis and bed
  s.box({-1.05f, 1.1f, 0.9f}, {1.05f, 2.4f, 2.6f}, body);    // cab
  s.box({-0.95f, 1.6f, 2.6f}, {0.95f, 2.25f, 2.65f}, glass); // windscreen
  s.box({-0.3f, 1.1f, -2.4f}, {0.3f, 1.6f, -1.6f}, dark);    // winch
  s.tube({0.0f, 1.6f, -2.0f}, {0.0f, 2.6f, -2.8f}, 0.08f, 8, dark, model_kit::no_uv);  // boom
  for (const float x : {-1.0f, 1.0f}) {
    for (const float z : {-1.9f, 1.8f}) model_kit::wheel(s, 0.45f, 0.35f, dark, hub, {x, 0.45f, z});
  }
  return model_kit::write_model(path, {truck});
}

bool make_link_models(const std::filesystem::path& root) {
  return write_anchor(root / "common" / "anchor.x") &&
         write_tow_truck(root / "common" / "tow_truck.x");
}

const world_step step("link_models", &make_link_models);

}  // namespace
