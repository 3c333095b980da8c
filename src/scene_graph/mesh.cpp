// The mesh's record, loading with the post-load rules for materials, textures, bounds and vertex
// layout, the emission and bump setters, offsetting and saving. Drawing is in mesh_draw.cpp,
// the hit tests and draping in mesh_hit.cpp.
#include "scene_graph/mesh.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/d3d_app.h"
#include "app/scrambled_model.h"
#include "platform/math/math.h"
#include "platform/model/vertex_mesh.h"
#include "platform/model/x_writer.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "scene/scene_proxie.h"

namespace gfx = platform::gfx;
namespace model = platform::model;

namespace {

// Changes the string in place. The unsigned char cast keeps tolower defined for bytes above 127.
void lower_case(std::string& s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The folder part of a model's name: up to its last backslash, "." without one.
std::string folder_of(const std::string& name) {
  // "data\yard\shed.x" gives "data\yard", without the final backslash.
  const std::size_t cut = name.rfind('\\');
  return cut == std::string::npos ? std::string(".") : name.substr(0, cut);
}

}  // namespace

mesh::mesh() {
  // The recursive setters test this kind before they cast a child to mesh. A hierarchy overwrites
  // it in its own constructor, so they pass over a hierarchy hanging below a mesh.
  kind = kind_mesh;
  set_name("mesh");
}

mesh::~mesh() {
  // A virtual call in a destructor reaches only this class's clear, so a derived class must tidy
  // its own additions in its own destructor.
  clear();
}

// Textures go back through the application that loaded them. The count drops to zero together with
// the arrays it indexes. Emission and bump flags, boxes and radii are not reset here.
void mesh::clear() {
  frame::clear();
  for (gfx::texture*& t : textures) app.release_texture(&t);
  textures.clear();
  if (bump_texture) app.release_texture(&bump_texture);
  materials.clear();
  material_count = 0;
  adjacency.clear();
  release_buffers();
  d3dx_mesh.reset();
}

bool mesh::load(const char* path) {
  // This local hides the member `name`. It is cut to fit the member's buffer, and the texture
  // folder is taken from it rather than from `file`, which goes to night_variant.
  std::string name = path ? path : "";
  if (name.size() >= name_size) name.resize(name_size - 1);
  lower_case(name);
  set_name(name.c_str());
  std::string file = name;
  night_lit = proxie.night_variant(file);
  self_lit = glow || night_lit || draped;
  const std::string folder = folder_of(name);

  plain_model_file plain;
  if (!plain.open(file)) return false;
  std::vector<std::uint8_t> bytes;
  if (!read_model_bytes(plain.load_path(), bytes)) return false;
  model::x_mesh source;
  std::string error;
  if (!model::load_x_mesh(bytes, source, error)) {
    app.log("Failed to load %s: %s", name.c_str(), error.c_str());
    return false;
  }
  // The geometry is built aside and handed over only when complete, so a failed load keeps any
  // earlier geometry, although the name and night flag have already changed.
  auto geometry = std::make_unique<model::vertex_mesh>();
  if (!model::make_vertex_mesh(source, model::plain_vertex_format(), *geometry, error) ||
      geometry->materials.empty()) {
    app.log("Failed to load %s: %s", name.c_str(), error.empty() ? "no materials" : error.c_str());
    return false;
  }
  // Normals from the file are kept; they are computed only when it has none, and before set_up,
  // which may derive tangents.
  if (!source.has_normals) model::compute_normals(*geometry);
  d3dx_mesh = std::move(geometry);
  set_up(folder.c_str());
  return true;
}

// Unlike load, this leaves the name and emission flags alone, because hierarchy::build sets them
// on the part beforehand. An empty error text here means the mesh was read but had no materials.
bool mesh::load_xof(const model::x_object& data, const char* folder) {
  model::x_mesh source;
  std::string error;
  auto geometry = std::make_unique<model::vertex_mesh>();
  if (!model::build_x_mesh(data, source, error) ||
      !model::make_vertex_mesh(source, model::plain_vertex_format(), *geometry, error) ||
      geometry->materials.empty()) {
    app.log("Failed to load mesh %s: %s", data.name.c_str(),
            error.empty() ? "no materials" : error.c_str());
    return false;
  }
  if (!source.has_normals) model::compute_normals(*geometry);
  d3dx_mesh = std::move(geometry);
  set_up(folder);
  return true;
}

// Needs d3dx_mesh to be set. `geometry` refers to the held mesh itself, so the later steps change
// it in place. The order matters: the vertex layout is settled first, then optimisation reorders
// the data, and adjacency is computed last so that it describes the final order.
void mesh::set_up(const char* folder) {
  takes_caustics = 1;
  model::vertex_mesh& geometry = *d3dx_mesh;
  material_count = static_cast<std::uint32_t>(geometry.materials.size());
  // The two arrays run in parallel, one entry for each material, and a null texture marks a
  // material drawn without one.
  materials.assign(material_count, {});
  textures.assign(material_count, nullptr);
  for (std::uint32_t i = 0; i < material_count; ++i) {
    const model::x_material& entry = geometry.materials[i];
    gfx::material m = entry.material;
    // Ambient copies diffuse before the alpha floor is applied, so an alpha of 0 becomes 0.01 in
    // diffuse but stays 0 in ambient. `m` is a copy, so these adjustments do not reach the
    // geometry's own material list, which save writes from.
    m.ambient = m.diffuse;
    m.diffuse.a = std::max(m.diffuse.a, 0.01f);
    m.specular.r = std::min(m.specular.r, app.specular_limit);
    m.specular.g = std::min(m.specular.g, app.specular_limit);
    m.specular.b = std::min(m.specular.b, app.specular_limit);
    // Stored before the texture checks, so a material with no texture name or a refused one still
    // takes effect.
    materials[i] = m;
    if (entry.texture_filename.empty()) continue;
    // A model names its textures; a name that would leave the model's folder is refused.
    if (!platform::os::is_content_reference(entry.texture_filename)) {
      app.log("Refused texture name %s in %s", entry.texture_filename.c_str(), name);
      continue;
    }
    app.load_texture_marked(folder, entry.texture_filename.c_str(), &textures[i], true);
  }

  if (model::compute_bounding_box(geometry, own_box_min, own_box_max)) {
    box_min = own_box_min;
    box_max = own_box_max;
    // The radius is measured from the mesh's origin, not the box centre: corners (-1, 0, -1) and
    // (3, 4, 0) have lengths of about 1.41 and 5, giving 5.
    own_radius = std::max(platform::math::length(own_box_min), platform::math::length(own_box_max));
  }
  radius = own_radius;

  tangent_frames = app.tangent_meshes;
  if (tangent_frames) {
    // Tangents are built in a separate mesh, so a failure leaves the plain geometry intact and the
    // flag back at 0 to match its layout.
    model::vertex_mesh tangent;
    std::string error;
    if (!model::clone_mesh(geometry, model::tangent_vertex_format(), tangent, error) ||
        !model::compute_tangents(tangent)) {
      tangent_frames = 0;
      return;
    }
    geometry = std::move(tangent);
  }
  model::optimize_mesh(geometry, model::optimize::compact | model::optimize::attribute_sort |
                                     model::optimize::vertex_cache);
  adjacency = model::compute_adjacency(geometry);
}

// Glow or draping removes the shadow, while night lighting alone keeps it. The shadow flag is only
// cleared here, so a later call with `glowing` false does not bring the shadow back.
void mesh::set_emission(bool night, bool glowing) {
  night_lit = night;
  glow = glowing;
  self_lit = glow || night_lit || draped;
  if (glow || draped) casts_shadow = 0;
  for (int i = 0; i < child_count; ++i) {
    if (children[i] && children[i]->kind == kind_mesh) {
      static_cast<mesh*>(children[i])->set_emission(night, glowing);
    }
  }
}

// Works on the loaded materials, so it must follow a load. An untextured alpha of 0.9 drops the
// shadow and 0.95 keeps it; a textured material is passed over whatever its alpha.
void mesh::clear_shadow_if_translucent() {
  for (std::uint32_t i = 0; i < material_count; ++i) {
    if (!textures[i] && materials[i].diffuse.a <= 0.9f) casts_shadow = 0;
  }
}

// The sign of `strength` picks the kind of file: positive loads a normal map, negative an ordinary
// texture, and zero loads nothing although the mesh is still marked as bump mapped. Only the size
// is stored, so -0.4 loads a texture and keeps 0.4.
void mesh::set_bump_map(float strength, float parameter, const char* file) {
  bump_mapped = 1;
  bump_strength = std::fabs(strength);
  bump_param = parameter;
  if (file && strength > 0.0f) {
    app.load_normal_map(file, &bump_texture, true);
  } else if (file && strength < 0.0f) {
    app.load_texture(file, &bump_texture, 0, true);
  }
  for (int i = 0; i < child_count; ++i) {
    if (children[i] && children[i]->kind == kind_mesh) {
      // The signed strength is passed on, not the stored absolute value, so that each child picks
      // the same loader. Each mesh holds its own texture pointer and releases it in its own clear.
      children[i]->set_bump_map(strength, parameter, file);
    }
  }
}

// The frame's transform stays as it is, so the model shifts relative to its own origin and the
// radius must be measured again. A box from -1 to 1 on each axis moved by 10 in x has its far
// corner at (11, 1, 1), so the radius becomes about 11.09.
void mesh::offset_vertices(float dx, float dy, float dz) {
  const vector3 d{dx, dy, dz};
  if (d3dx_mesh) model::offset_vertices(*d3dx_mesh, d);
  for (vector3* v : {&own_box_min, &own_box_max, &box_min, &box_max}) {
    v->x += dx;
    v->y += dy;
    v->z += dz;
  }
  own_radius = std::max(platform::math::length(own_box_min), platform::math::length(own_box_max));
  radius = own_radius;
}

bool mesh::save(const char* path) const {
  if (!d3dx_mesh || !path) return false;
  const model::vertex_mesh& geometry = *d3dx_mesh;
  model::x_mesh out;
  const std::uint32_t stride = geometry.format().stride();
  const std::span<const std::uint8_t> bytes = geometry.vertex_data();
  out.vertices.resize(geometry.vertex_count());
  for (std::size_t i = 0; i < out.vertices.size(); ++i) {
    // Both layouts begin with position, normal and one texture pair.
    float v[8] = {};
    // Eight floats are 32 bytes, the whole plain vertex and the first part of the 56-byte tangent
    // one. Stepping by the real stride reads both layouts, and the tangent data is not saved.
    std::memcpy(v, bytes.data() + i * stride, sizeof v);
    out.vertices[i].position = {v[0], v[1], v[2]};
    out.vertices[i].normal = {v[3], v[4], v[5]};
    out.vertices[i].texcoord = {v[6], v[7]};
  }
  const std::span<const std::uint16_t> indices = geometry.index_data();
  out.indices.assign(indices.begin(), indices.end());
  out.attributes = geometry.attributes;
  out.materials = geometry.materials;
  // Marking the normals as present makes a later load use them instead of computing new ones.
  out.has_normals = out.has_texcoords = true;
  std::vector<std::uint8_t> file;
  std::string error;
  model::x_write_options options;
  options.format = model::x_format::binary;
  // The whole file is composed in memory first, so a failure here leaves an existing file at
  // `path` untouched. Opening it with "wb" below empties it.
  if (!model::write_x_mesh(out, options, file, error)) {
    app.log("Failed to save %s: %s", path, error.c_str());
    return false;
  }
  std::FILE* f = platform::os::open_file(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too, since buffered data may fail to reach the disk only at that point.
  return std::fclose(f) == 0 && ok;
}

// The nothrow form gives null instead of an exception when there is no memory for the object, and
// *out is then left null. Without a parent the mesh stays unattached.
platform::os::hresult create_mesh(frame* parent, mesh** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) mesh;
  if (!*out) return platform::os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return platform::os::s_ok;
}

// The mesh is detached while it still exists, then cleared and deleted. A null p or *p is accepted
// and still returns s_ok.
platform::os::hresult release_mesh(mesh** p) {
  if (p && *p) {
    (*p)->detach();
    (*p)->clear();
    delete *p;
    *p = nullptr;
  }
  return platform::os::s_ok;
}
