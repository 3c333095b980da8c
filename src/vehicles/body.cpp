// The body frame and its box of contact points.
#include "vehicles/body.h"

#include <cstring>
#include <new>
#include <utility>

#include "scene_graph/mesh.h"
#include "vehicles/body_point.h"

// Joins a scene frame to a tree of force points. The constructor makes the root, load_box hangs
// the mesh under the frame and the corner points under the root, and the destructor frees the
// tree.
body::body() {
  kind = kind_body;
  root = body_point::add_point_unplaced(nullptr, element::body, nullptr);
}

body::~body() {
  if (root) {
    // The links are reached through the root, so they go before it.
    body_point::free_links(root);
    delete root;
  }
}

bool body::load_box(const char* mesh_name) {
  mesh* m = nullptr;
  if (create_mesh(this, &m) != platform::os::s_ok || !m->load(mesh_name)) return false;
  if (root) std::strncpy(root->name, mesh_name, body_point::name_size - 1);
  // The bounds have to be computed after the mesh is attached, or the corners would miss it.
  compute_bounds(true);
  const vector3 lo = box_min, hi = box_max;
  for (float y : {lo.y, hi.y}) {
    for (const auto& [x, z] : {std::pair{lo.x, lo.z}, {hi.x, lo.z}, {lo.x, hi.z}, {hi.x, hi.z}}) {
      body_point::add_point(root, x, y, z, element::point, "box_point");
    }
  }
  return true;
}

platform::os::hresult create_body(body** out) {
  return create_body(nullptr, out);
}

platform::os::hresult create_body(frame* parent, body** out) {
  *out = new (std::nothrow) body;
  if (!*out) return platform::os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return platform::os::s_ok;
}

platform::os::hresult release_body(body** p) {
  if (*p) {
    (*p)->detach();
    (*p)->clear();
    // Detaching first keeps the former parent from holding a deleted child.
    delete *p;
    *p = nullptr;
  }
  return platform::os::s_ok;
}
