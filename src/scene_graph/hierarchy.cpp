// Loading a .x frame tree into child meshes, the search for named parts, and settling the
// parts on the ground.
#include "scene_graph/hierarchy.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "app/d3d_app.h"
#include "app/scrambled_model.h"
#include "platform/model/x_document.h"
#include "scene/scene_proxie.h"

namespace model = platform::model;

namespace {

// Null text becomes an empty string. The cast to unsigned char is needed because tolower is
// undefined for the negative values a plain char can give.
std::string lower(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

hierarchy::hierarchy() {
  kind = kind_hierarchy;
  set_name("hier");
}

// Only the children go here. The mesh destructor runs next and releases the geometry and textures
// of the hierarchy's own mesh.
hierarchy::~hierarchy() {
  frame::clear();
}

void hierarchy::clear() {
  frame::clear();
}

bool hierarchy::load(const char* path) {
  std::string file = lower(path);
  if (file.size() >= name_size) file.resize(name_size - 1);
  set_name(file.c_str());
  // The name is set before this call, so the name and texture folder follow the path asked for,
  // whatever becomes of `file`.
  const bool night = proxie.night_variant(file);
  const char* cut = std::strrchr(name, '\\');
  if (cut) {
    std::memcpy(texture_folder, name, static_cast<std::size_t>(cut - name));
    texture_folder[cut - name] = '\0';
  } else {
    std::strcpy(texture_folder, ".");
  }

  plain_model_file plain;
  if (!plain.open(file)) return false;
  std::vector<std::uint8_t> bytes;
  if (!read_model_bytes(plain.load_path(), bytes)) return false;
  model::x_document doc;
  std::string error;
  if (!model::parse_x(bytes, doc, error)) {
    app.log("Failed to load %s: %s", name, error.c_str());
    return false;
  }
  for (const model::x_object* object : doc.top()) {
    if (object->is(model::x_id::frame) || object->is(model::x_id::mesh)) build(*object, *this, 0);
  }
  update_world();
  compute_radius();
  compute_bounds(true);
  // Emission is set after the build because it walks down the finished children. It also turns
  // glow off throughout the tree.
  if (night) set_emission(true, false);
  return true;
}

// Recursive: a mesh or matrix object fills `target`, while a frame object adds a child mesh to
// `target` and builds its own children into that.
void hierarchy::build(const model::x_object& object, mesh& target, int depth) {
  if (object.is(model::x_id::mesh)) {
    // The enclosing frame has already named the part, so a named mesh object replaces that name
    // and an unnamed one keeps it.
    if (!object.name.empty()) target.set_name(lower(object.name.c_str()).c_str());
    target.load_xof(object, texture_folder);
  } else if (object.is(model::x_id::frame_transform_matrix)) {
    // The matrix is 16 reals, rows first, the translation in the fourth row.
    if (object.cells.size() == 16) {
      for (int i = 0; i < 16; ++i) target.local.m[i / 4][i % 4] = object.float_at(i);
    }
  } else if (object.is(model::x_id::frame)) {
    // Top-level frames have depth 0, so depths 0 to 63 are built. A deeper frame is dropped with
    // its whole subtree, which bounds the recursion.
    if (depth >= max_depth) {
      app.log("Frames nested too deeply in %s", name);
      return;
    }
    mesh* part = nullptr;
    if (create_mesh(&target, &part) != platform::os::s_ok) return;
    part->set_emission(night_lit, glow);
    part->owner = this;
    part->set_name(lower(object.name.c_str()).c_str());
    for (const model::x_child& child : object.children) {
      if (child.object) build(*child.object, *part, depth + 1);
    }
  }
}

// Names are stored in lower case by the build, so both texts are lowered to match. If a child's
// first match is not exactly kind_mesh, the search moves on to the next child.
mesh* hierarchy::find_mesh(const char* text, const char* excluded) {
  const std::string wanted = lower(text);
  const std::string left_out = lower(excluded);
  for (int i = 0; i < child_count; ++i) {
    if (!children[i]) continue;
    frame* f = children[i]->find_by_name(wanted.c_str(), excluded ? left_out.c_str() : nullptr);
    if (f && f->kind == kind_mesh) return static_cast<mesh*>(f);
  }
  return nullptr;
}

void hierarchy::settle_on_ground() {
  if (!settle) return;
  for (int i = 0; i < child_count; ++i) {
    frame* child = children[i];
    if (!child) continue;
    const vector3 p = child->world_position();
    float ground = 0.0f;
    proxie.get_ground_height(p.x, p.z, ground);
    // The world height difference is divided by the hierarchy's vertical scale: ground at 3, child
    // at 1 and a scale of 2 give a move of 1. The scale must not be zero.
    child->move_by(0.0f, (ground - p.y) / local.m[1][1], 0.0f);
  }
}

platform::os::hresult create_hierarchy(frame* parent, hierarchy** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) hierarchy;
  if (!*out) return platform::os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return platform::os::s_ok;
}

// A null pointer counts as success, and nulling *p lets a second call do nothing.
platform::os::hresult release_hierarchy(hierarchy** p) {
  if (p && *p) {
    (*p)->detach();
    (*p)->clear();
    delete *p;
    *p = nullptr;
  }
  return platform::os::s_ok;
}
