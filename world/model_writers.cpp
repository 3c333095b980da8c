// The shared model writers of the world's content steps.
#include "model_writers.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/math/math.h"
#include "platform/model/x_writer.h"

namespace world_models {

namespace math = platform::math;

// Builds meshes, frame trees and animations in memory and turns them into .x files. Geometry
// gathers in one mesh through quads and boxes, then is finished and written either alone or inside
// a document, where frames, keys and skin data hang under the parent object passed in. Both
// writers fill a byte buffer first and open the target only once that has succeeded, so a model
// that cannot be serialised leaves an existing file as it was. The skinned writer combines the
// helpers, making the frames before the animations that refer to them.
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

bool write_mesh(const std::filesystem::path& path, const model::x_mesh& m) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!model::write_x_mesh(m, {}, bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return write_bytes(path, bytes);
}

model::x_material material(float r, float g, float b, float a, std::string texture) {
  model::x_material m;
  m.material.diffuse = {r, g, b, a};
  m.material.specular = {0.2f, 0.2f, 0.2f, 1.0f};
  m.material.power = 10.0f;
  m.texture_filename = std::move(texture);
  return m;
}

void add_quad(model::x_mesh& m, const vector3& centre, const vector3& n, const vector3& s,
              const vector3& t, std::uint32_t attribute) {
  // Taken before the four corners are appended, so the indices point at this quad's own vertices:
  // the second quad in a mesh has base 4 and indices 4, 5, 6, 4, 6, 7. Indices are 16 bits wide,
  // so one mesh can address at most 65536 vertices.
  const auto base = static_cast<std::uint16_t>(m.vertices.size());
  // Bottom left, top left, top right, bottom right as seen from outside; this order gives the
  // clockwise winding and must match the order of `uv`.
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
  // One attribute for each triangle, so the quad's two triangles need two entries.
  m.attributes.insert(m.attributes.end(), {attribute, attribute});
}

// Each component of `lo` must be below that of `hi`; a swapped pair gives a negative half size and
// turns faces inwards. For lo (0, 0, 0) and hi (2, 4, 6) the centre and half size are both (1, 2,
// 3), and the +x face is centred at (2, 2, 3).
void add_box(model::x_mesh& m, const vector3& lo, const vector3& hi, std::uint32_t attribute) {
  const vector3 c = (lo + hi) * 0.5f;
  const vector3 h = (hi - lo) * 0.5f;
  const vector3 up{0.0f, 1.0f, 0.0f}, north{0.0f, 0.0f, 1.0f};
  const vector3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}};
  for (const vector3& n : normals) {
    // The top and bottom faces need another up direction, since `up` is parallel to their normals
    // and the cross product would be zero.
    const vector3 t = n.y != 0.0f ? north : up;
    const vector3 s = math::cross(n, t);
    const auto scaled = [&](const vector3& v) { return vector3{v.x * h.x, v.y * h.y, v.z * h.z}; };
    add_quad(m, c + scaled(n), n, scaled(s), scaled(t), attribute);
  }
}

void finish(model::x_mesh& m, std::string name) {
  m.name = std::move(name);
  m.has_normals = m.has_texcoords = true;
  // Materials the caller has added are kept; otherwise the grey one becomes material 0.
  if (m.materials.empty()) m.materials.push_back(material(0.7f, 0.7f, 0.7f, 1.0f));
}

// The id must be one of the standard templates, because the lookup's result is dereferenced
// directly.
const model::x_template& standard(const model::x_guid& id) {
  return *model::standard_x_templates().find(id);
}

model::x_object& add_frame(model::x_document& doc, const std::string& name,
                           const math::matrix& local, model::x_object* parent) {
  model::x_object& f = doc.add_object(standard(model::x_id::frame), name, parent);
  model::x_object& t = doc.add_object(standard(model::x_id::frame_transform_matrix), {}, &f);
  // Row by row: i = 6 writes m[1][2].
  for (int i = 0; i < 16; ++i) t.add_float(local.m[i / 4][i % 4]);
  return f;
}

void add_ticks_per_second(model::x_document& doc, std::uint32_t ticks) {
  doc.add_object(standard(model::x_id::anim_ticks_per_second), {}).add_uint(ticks);
}

// Stored w, x, y, z as conjugates: a reader takes the conjugate of each stored rotation.
void add_turn_keys(model::x_document& doc, model::x_object& animation, const vector3& axis,
                   const std::vector<float>& angles, std::uint32_t step) {
  model::x_object& k = doc.add_object(standard(model::x_id::animation_key), {}, &animation);
  k.add_uint(0);
  k.add_uint(static_cast<std::uint32_t>(angles.size()));
  for (std::size_t i = 0; i < angles.size(); ++i) {
    k.add_uint(static_cast<std::uint32_t>(i) * step);
    k.add_uint(4);
    // `axis` must have unit length for the quaternion to have it too. A quarter turn (1.5708)
    // about z gives c = 0.7071 and s = -0.7071, stored as 0.7071, 0, 0, -0.7071.
    const float s = std::sin(-angles[i] / 2.0f), c = std::cos(-angles[i] / 2.0f);
    for (float v : {c, axis.x * s, axis.y * s, axis.z * s}) k.add_float(v);
  }
}

void add_place_key(model::x_document& doc, model::x_object& animation, const vector3& p) {
  model::x_object& k = doc.add_object(standard(model::x_id::animation_key), {}, &animation);
  // In order: the position key type, one key, at tick 0, with three values.
  for (std::uint32_t v : {2u, 1u, 0u, 3u}) k.add_uint(v);
  for (float v : {p.x, p.y, p.z}) k.add_float(v);
}

model::x_object& add_animation(model::x_document& doc, model::x_object& set,
                               model::x_object& frame) {
  model::x_object& a = doc.add_object(standard(model::x_id::animation), {}, &set);
  doc.add_reference(a, frame);
  return a;
}

bool write_skinned(const std::filesystem::path& path, const char* root_name,
                   const model::x_mesh& m, const std::vector<skin_bone>& bones,
                   const weigh_fn& weigh, const std::vector<figure_set>& sets) {
  model::x_document doc;
  add_ticks_per_second(doc, 30);
  model::x_object& root = add_frame(doc, root_name, math::matrix_identity(), nullptr);
  std::vector<model::x_object*> frames;
  std::vector<vector3> world_at;
  for (const skin_bone& b : bones) {
    // Bones must come parents first, as both the parent's frame and its summed place are looked up
    // in lists still being filled. The frame pointers are used again for the animations, so the
    // document's objects must stay where they are while more are added.
    model::x_object* parent = b.parent < 0 ? &root : frames[static_cast<std::size_t>(b.parent)];
    frames.push_back(&add_frame(doc, b.name, math::matrix_translation(b.at.x, b.at.y, b.at.z),
                                parent));
    // Bones have no rotation at rest, so places simply add up: a bone at (0, 0.5, 0) under one at
    // (0, 1, 0) rests at (0, 1.5, 0).
    world_at.push_back(b.parent < 0 ? b.at : world_at[static_cast<std::size_t>(b.parent)] + b.at);
  }
  model::x_object& mesh = model::add_x_mesh(doc, m, &root);

  // The callback answers by vertex but the file stores weights by bone, so the pairs are regrouped
  // here. Each bone's two lists grow together and must stay parallel; bone numbers must lie within
  // `bones`.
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
  // Declares at most two weights a vertex, so `weigh` should return no more than two pairs. Three
  // bones give 2, 6, 3.
  for (std::uint32_t v : {2u, 2u * bone_count, bone_count}) header.add_uint(v);
  for (std::size_t b = 0; b < bones.size(); ++b) {
    model::x_object& w = doc.add_object(standard(model::x_id::skin_weights), {}, &mesh);
    w.add_string(bones[b].name);
    w.add_uint(static_cast<std::uint32_t>(vertices[b].size()));
    for (std::uint32_t v : vertices[b]) w.add_uint(v);
    for (float f : weights[b]) w.add_float(f);
    const vector3 p = world_at[b];
    // The inverse of the bone's rest place, taking a vertex from the mesh's space into the bone's.
    // It works because the mesh hangs under the identity root, where `world_at` is measured.
    const math::matrix offset = math::matrix_translation(-p.x, -p.y, -p.z);
    for (int i = 0; i < 16; ++i) w.add_float(offset.m[i / 4][i % 4]);
  }

  for (const figure_set& set : sets) {
    model::x_object& x = doc.add_object(standard(model::x_id::animation_set), set.name);
    for (const figure_motion& motion : set.motions) {
      const auto b = static_cast<std::size_t>(motion.bone);
      model::x_object& a = add_animation(doc, x, *frames[b]);
      add_turn_keys(doc, a, motion.axis, motion.angles, motion.step);
      // The place relative to the parent, as in the bone's frame matrix, not the summed
      // `world_at`.
      add_place_key(doc, a, bones[b].at);
    }
  }
  return write_document(path, doc);
}


}  // namespace world_models
