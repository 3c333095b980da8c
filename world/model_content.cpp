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
#include "world_steps.h"

namespace {

namespace model = platform::model;
namespace math = platform::math;
using math::vector3;

bool write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool write_document(const std::filesystem::path& path, const model::x_document& doc) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!model::write_x(doc, {}, bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return write_bytes(path, bytes);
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

const model::x_template& standard(const model::x_guid& id) {
  return *model::standard_x_templates().find(id);
}

model::x_object& add_frame(model::x_document& doc, const std::string& name,
                           const math::matrix& local, model::x_object* parent) {
  model::x_object& f = doc.add_object(standard(model::x_id::frame), name, parent);
  model::x_object& t = doc.add_object(standard(model::x_id::frame_transform_matrix), {}, &f);
  for (int i = 0; i < 16; ++i) t.add_float(local.m[i / 4][i % 4]);
  return f;
}

void add_ticks_per_second(model::x_document& doc, std::uint32_t ticks) {
  doc.add_object(standard(model::x_id::anim_ticks_per_second), {}).add_uint(ticks);
}

// The rotation keys of a turn about `axis` by each angle, stored w, x, y, z as conjugates (a
// reader takes the conjugate of each stored rotation), one key every `step` ticks.
void add_turn_keys(model::x_document& doc, model::x_object& animation, const vector3& axis,
                   const std::vector<float>& angles, std::uint32_t step) {
  model::x_object& k = doc.add_object(standard(model::x_id::animation_key), {}, &animation);
  k.add_uint(0);
  k.add_uint(static_cast<std::uint32_t>(angles.size()));
  for (std::size_t i = 0; i < angles.size(); ++i) {
    k.add_uint(static_cast<std::uint32_t>(i) * step);
    k.add_uint(4);
    const float s = std::sin(-angles[i] / 2.0f), c = std::cos(-angles[i] / 2.0f);
    for (float v : {c, axis.x * s, axis.y * s, axis.z * s}) k.add_float(v);
  }
}

// One position key: the frame keeps its place whether a reader takes missing parts from the
// frame or not.
void add_place_key(model::x_document& doc, model::x_object& animation, const vector3& p) {
  model::x_object& k = doc.add_object(standard(model::x_id::animation_key), {}, &animation);
  for (std::uint32_t v : {2u, 1u, 0u, 3u}) k.add_uint(v);
  for (float v : {p.x, p.y, p.z}) k.add_float(v);
}

model::x_object& add_animation(model::x_document& doc, model::x_object& set,
                               model::x_object& frame) {
  model::x_object& a = doc.add_object(standard(model::x_id::animation), {}, &set);
  doc.add_reference(a, frame);
  return a;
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

// One bone's turn in an animation set: bone 0 the hips, 1 the spine, 2 the arm.
struct figure_motion {
  int bone = 0;
  vector3 axis;
  std::vector<float> angles;
  std::uint32_t step = 10;
};

struct figure_set {
  const char* name = "";
  std::vector<figure_motion> motions;
};

// A bone of a skinned model: its frame's name, its parent (an earlier bone, -1 for the root)
// and its place in the parent's frame.
struct skin_bone {
  const char* name;
  int parent;
  vector3 at;
};

// The bones and weights a vertex at a place takes: (bone, weight) pairs.
using bone_weights = std::vector<std::pair<int, float>>;

// A skinned model: the mesh under a root frame of the bones, each vertex weighted by `weigh`,
// with the animation sets (motions name bones by index).
template <class weigh_fn>
bool write_skinned(const std::filesystem::path& path, const char* root_name,
                   const model::x_mesh& m, const std::vector<skin_bone>& bones, weigh_fn weigh,
                   const std::vector<figure_set>& sets) {
  model::x_document doc;
  add_ticks_per_second(doc, 30);
  model::x_object& root = add_frame(doc, root_name, math::matrix_identity(), nullptr);
  std::vector<model::x_object*> frames;
  std::vector<vector3> world_at;
  for (const skin_bone& b : bones) {
    model::x_object* parent = b.parent < 0 ? &root : frames[static_cast<std::size_t>(b.parent)];
    frames.push_back(&add_frame(doc, b.name, math::matrix_translation(b.at.x, b.at.y, b.at.z),
                                parent));
    world_at.push_back(b.parent < 0 ? b.at : world_at[static_cast<std::size_t>(b.parent)] + b.at);
  }
  model::x_object& mesh = model::add_x_mesh(doc, m, &root);

  std::vector<std::vector<std::uint32_t>> vertices(bones.size());
  std::vector<std::vector<float>> weights(bones.size());
  for (std::uint32_t i = 0; i < m.vertices.size(); ++i) {
    for (const auto& [bone, w] : weigh(m.vertices[i].position)) {
      vertices[static_cast<std::size_t>(bone)].push_back(i);
      weights[static_cast<std::size_t>(bone)].push_back(w);
    }
  }
  model::x_object& header = doc.add_object(standard(model::x_id::skin_mesh_header), {}, &mesh);
  const auto bone_count = static_cast<std::uint32_t>(bones.size());
  for (std::uint32_t v : {2u, 2u * bone_count, bone_count}) header.add_uint(v);
  for (std::size_t b = 0; b < bones.size(); ++b) {
    model::x_object& w = doc.add_object(standard(model::x_id::skin_weights), {}, &mesh);
    w.add_string(bones[b].name);
    w.add_uint(static_cast<std::uint32_t>(vertices[b].size()));
    for (std::uint32_t v : vertices[b]) w.add_uint(v);
    for (float f : weights[b]) w.add_float(f);
    const vector3 p = world_at[b];
    const math::matrix offset = math::matrix_translation(-p.x, -p.y, -p.z);
    for (int i = 0; i < 16; ++i) w.add_float(offset.m[i / 4][i % 4]);
  }

  for (const figure_set& set : sets) {
    model::x_object& x = doc.add_object(standard(model::x_id::animation_set), set.name);
    for (const figure_motion& motion : set.motions) {
      const auto b = static_cast<std::size_t>(motion.bone);
      model::x_object& a = add_animation(doc, x, *frames[b]);
      add_turn_keys(doc, a, motion.axis, motion.angles, motion.step);
      add_place_key(doc, a, bones[b].at);
    }
  }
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

// A paraglider's wing: a canopy 8 m wide and 2 m deep on the bone "canopy" with its tips on
// "left" and "right" (2 m out, blended there), its origin at the pilot's harness, where the
// wing frame is. The canopy flies where the glider's lift acts: a span (11 m) above the harness
// and a tenth of a span behind it. "pull" brakes both tips down, "left" the left tip, "close"
// folds the tips under.
bool write_wing(const std::filesystem::path& path) {
  model::x_mesh m;
  constexpr float y = 11.0f, z = -1.1f, half_thick = 0.1f;
  for (int segment = 0; segment < 8; ++segment) {
    const float x0 = -4.0f + static_cast<float>(segment);
    add_box(m, {x0, y - half_thick, z - 1.0f}, {x0 + 1.0f, y + half_thick, z + 1.0f}, 0);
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
      path, "wing", m, {{"canopy", -1, {0, y, z}}, {"left", 0, {-2, 0, 0}}, {"right", 0, {2, 0, 0}}},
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
// the hang glider's pilot "hang_pilot" and the para glider's wing.
bool make_vehicle_figures(const std::filesystem::path& root) {
  const std::filesystem::path pilot = root / "pilots" / "pilot_a";
  const std::filesystem::path hang = root / "pilots" / "hang_pilot";
  const std::filesystem::path glider = root / "vehicles" / "para_glider";
  std::error_code error;
  for (const auto& folder : {pilot, hang, glider}) std::filesystem::create_directories(folder, error);
  const vector3 x{1, 0, 0}, z{0, 0, 1};
  const figure_motion run_hips{0, {0, 1, 0}, {-0.3f, 0.3f, -0.3f}, 10};
  const figure_motion run_arm{2, z, {-0.5f, 0.5f, -0.5f}, 10};
  // The hang glider's pilot lies prone, head forward, once "prone" has turned him from his feet,
  // and flies so: its flying sets, the bar pulled in ("pull") and the lean ("left"), keep the
  // turn.
  const figure_motion lying{0, x, {1.4f, 1.4f}, 15};
  return write_figure(pilot / "pilot.x",
                      {{"stop", {{1, x, {0.0f, 0.4f, 0.0f}, 15}}},
                       {"run", {run_hips, run_arm}},
                       {"prone", {{0, x, {0.0f, 1.4f}, 20}}},
                       {"pull", {{2, z, {0.0f, 1.2f}, 15}}},
                       {"left", {{1, z, {0.0f, 0.3f}, 15}}},
                       {"stand", {{2, z, {1.4f, 1.4f}, 15}}},
                       {"push", {{2, z, {0.0f, -0.4f}, 15}}},
                       {"right", {{1, z, {0.0f, -0.3f}, 15}}}}) &&
         write_figure(hang / "pilot.x",
                      {{"stop", {{1, x, {0.0f, 0.4f, 0.0f}, 15}}},
                       {"run", {run_hips, run_arm}},
                       {"prone", {{0, x, {0.0f, 1.4f}, 20}}},
                       {"pull", {lying, {2, z, {0.0f, 1.2f}, 15}}},
                       {"left", {lying, {1, {0, 1, 0}, {-0.3f, 0.3f}, 15}}},
                       {"stand", {{2, z, {1.4f, 1.4f}, 15}}},
                       {"push", {{2, z, {0.0f, -0.4f}, 15}}},
                       {"right", {{1, z, {0.0f, -0.3f}, 15}}}}) &&
         write_wing(glider / "wing.x");
}

const world_step step("common_models", &make_models);
const world_step pilots_step("pilots", &make_pilots);
const world_step vehicle_figures_step("vehicle_figures", &make_vehicle_figures);

}  // namespace
