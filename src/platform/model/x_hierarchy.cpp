// Loading frame hierarchies from the data-object tree through an allocator, with their meshes,
// skins and animation controller.
#include "platform/model/x_hierarchy.h"

#include <new>
#include <unordered_set>

#include "platform/model/x_mesh_local.h"

namespace platform::model {

// Turns the top-level Frames and Meshes of an x_document into a linked tree of frames and mesh
// containers, made and destroyed through the caller's allocator. load_hierarchy runs
// hierarchy_builder over the objects, then checks bone names against the finished tree, reads the
// animation sets and hands the frames' matrices to a controller. Each frame and container is
// linked as soon as it exists, so after a failure destroy_hierarchy can release them from the
// root. The caller's result is assigned last, when the load has succeeded.
bool basic_allocate_hierarchy::create_frame(std::string_view name, hierarchy_frame*& out) {
  out = new (std::nothrow) hierarchy_frame;
  if (!out) return false;
  out->name = name;
  return true;
}

bool basic_allocate_hierarchy::create_mesh_container(mesh_container_data& data,
                                                     mesh_container*& out) {
  out = new (std::nothrow) mesh_container;
  if (!out) return false;
  out->name = std::move(data.name);
  out->mesh = std::move(data.mesh);
  out->adjacency = std::move(data.adjacency);
  out->skin = std::move(data.skin);
  return true;
}

void basic_allocate_hierarchy::destroy_frame(hierarchy_frame* frame) {
  delete frame;
}

void basic_allocate_hierarchy::destroy_mesh_container(mesh_container* container) {
  delete container;
}

void destroy_hierarchy(hierarchy_frame* root, allocate_hierarchy& allocator) {
  while (root) {
    // Both links are read before the object that holds them is destroyed. Siblings are walked in a
    // loop and children by recursion, so the stack grows with nesting, not with the number of
    // siblings.
    hierarchy_frame* next = root->sibling;
    destroy_hierarchy(root->first_child, allocator);
    for (mesh_container* m = root->mesh; m;) {
      mesh_container* following = m->next;
      allocator.destroy_mesh_container(m);
      m = following;
    }
    allocator.destroy_frame(root);
    root = next;
  }
}

hierarchy_frame* find_frame(hierarchy_frame* root, std::string_view name) {
  for (hierarchy_frame* f = root; f; f = f->sibling) {
    if (f->name == name) return f;
    if (hierarchy_frame* found = find_frame(f->first_child, name)) return found;
  }
  return nullptr;
}

namespace {

class hierarchy_builder {
 public:
  hierarchy_builder(allocate_hierarchy& allocator, std::string& error)
      : allocator_(allocator), error_(error) {}

  // Adds the object's frame (a Frame, or an unnamed frame for a Mesh) after `last` in a chain
  // whose head is `*head`.
  bool add_frame(const x_object& o, hierarchy_frame** head, hierarchy_frame*& last,
                 std::uint32_t depth) {
    // Top-level frames have depth 1, so 64 nested levels load and the 65th fails. References are
    // followed like own children, so this also ends a chain that leads back to itself.
    if (depth > x_limits{}.max_depth) {
      return fail("frames nested deeper than " + std::to_string(x_limits{}.max_depth));
    }
    const bool is_mesh = is_standard(o, x_id::mesh);
    hierarchy_frame* frame = nullptr;
    if (!allocator_.create_frame(is_mesh ? std::string_view() : o.name, frame) || !frame) {
      return fail("cannot make frame " + o.name);
    }
    (last ? last->sibling : *head) = frame;
    // The frame is linked before its children and meshes are read, so that cleanup from the root
    // reaches it if one of them fails.
    last = frame;
    if (is_mesh) return add_mesh(o, *frame);
    hierarchy_frame* last_child = nullptr;
    for (const x_child& c : o.children) {
      const x_object& child = *c.object;
      // A matrix with fewer than 16 cells is passed over, leaving the frame's matrix as it was.
      // Cells fill row by row: cell 13 lands in m[3][1]. A second matrix would overwrite the
      // first.
      if (is_standard(child, x_id::frame_transform_matrix) && child.cells.size() >= 16) {
        for (int i = 0; i < 16; ++i) frame->transformation.m[i / 4][i % 4] = child.float_at(i);
      } else if (is_standard(child, x_id::mesh)) {
        if (!add_mesh(child, *frame)) return false;
      } else if (child.is(x_id::frame)) {
        if (!add_frame(child, &frame->first_child, last_child, depth + 1)) return false;
      }
    }
    return true;
  }

 private:
  bool fail(std::string what) {
    error_ = std::move(what);
    return false;
  }

  bool add_mesh(const x_object& o, hierarchy_frame& frame) {
    x_mesh built;
    // No frame transform goes into the vertices here; it stays in the frame's matrix.
    if (!build_x_mesh(o, built, error_)) return false;
    mesh_container_data data;
    data.name = o.name;
    vertex_format format;
    if (!vertex_format::from_fvf(x_mesh_fvf(built), format) ||
        !make_vertex_mesh(built, format, data.mesh, error_)) {
      return false;
    }
    data.adjacency = compute_adjacency(data.mesh);
    skin_info skin;
    if (!read_skin_info(o, built, skin, error_)) return false;
    if (!skin.bones.empty()) data.skin = std::move(skin);
    mesh_container* container = nullptr;
    if (!allocator_.create_mesh_container(data, container) || !container) {
      // Uses o.name, since the allocator may have moved data.name out.
      return fail("mesh " + o.name + " was refused");
    }
    // Points at the link to fill, so an empty list needs no special case and the meshes keep file
    // order.
    mesh_container** tail = &frame.mesh;
    while (*tail) tail = &(*tail)->next;
    *tail = container;
    return true;
  }

  allocate_hierarchy& allocator_;
  std::string& error_;
};

// The set holds views into the frames' names, so it is usable only while the frames live.
void collect_names(const hierarchy_frame* f, std::unordered_set<std::string_view>& names) {
  for (; f; f = f->sibling) {
    names.insert(f->name);
    collect_names(f->first_child, names);
  }
}

// Every bone of every skin has a frame of its name.
bool bones_have_frames(const hierarchy_frame* f, const std::unordered_set<std::string_view>& names,
                       std::string& error) {
  for (; f; f = f->sibling) {
    for (const mesh_container* m = f->mesh; m; m = m->next) {
      if (!m->skin) continue;
      for (const skin_bone& b : m->skin->bones) {
        if (!names.contains(b.name)) {
          error = "bone " + b.name + " of mesh " + m->name + " has no frame";
          return false;
        }
      }
    }
    if (!bones_have_frames(f->first_child, names, error)) return false;
  }
  return true;
}

// The controller is given the address of each matrix, so the frames must outlive its use of them.
void register_frames(hierarchy_frame* f, animation_controller& controller) {
  for (; f; f = f->sibling) {
    if (!f->name.empty()) controller.register_output(f->name, &f->transformation);
    register_frames(f->first_child, controller);
  }
}

}  // namespace

bool load_hierarchy(const x_document& doc, allocate_hierarchy& allocator, loaded_hierarchy& out,
                    std::string& error) {
  // Declared outside the try block so that the handler can still reach the frames made so far.
  loaded_hierarchy result;
  try {
    hierarchy_builder builder(allocator, error);
    hierarchy_frame* last = nullptr;
    bool ok = true;
    for (const x_object* o : doc.top()) {
      if (!o->is(x_id::frame) && !is_standard(*o, x_id::mesh)) continue;
      if (!(ok = builder.add_frame(*o, &result.root, last, 1))) break;
    }
    std::unordered_set<std::string_view> names;
    collect_names(result.root, names);
    std::vector<animation_set> sets;
    // The short circuit keeps the first error and skips the checks on a half-built tree.
    ok =
        ok && bones_have_frames(result.root, names, error) && read_animation_sets(doc, sets, error);
    if (ok && !result.root) {
      error = "no frame or mesh in the file";
      ok = false;
    }
    if (!ok) {
      destroy_hierarchy(result.root, allocator);
      return false;
    }
    if (!sets.empty()) {
      result.controller = std::make_unique<animation_controller>(std::move(sets));
      register_frames(result.root, *result.controller);
    }
  } catch (const std::exception& e) {
    destroy_hierarchy(result.root, allocator);
    error = std::string("cannot load the hierarchy: ") + e.what();
    return false;
  }
  // The move passes on the root pointer and the controller; the frames stay at their addresses, so
  // the matrices registered above remain valid.
  out = std::move(result);
  return true;
}

bool load_hierarchy(x_bytes file, allocate_hierarchy& allocator, loaded_hierarchy& out,
                    std::string& error, const x_limits& limits) {
  x_document doc;
  return parse_x(file, doc, error, limits) && load_hierarchy(doc, allocator, out, error);
}

}  // namespace platform::model
