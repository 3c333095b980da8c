// Loading, posing, updating, drawing and ray-testing of SHierarchy: the model's nodes are read
// from the .x data-object tree, animation nodes pose their targets, and the meshes draw with
// the glass and caustics rules of the scene's meshes.
#include "scene_graph/shierarchy.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "app/d3d_app.h"
#include "app/scrambled_model.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/model/x_document.h"
#include "platform/model/x_mesh.h"
#include "platform/os/paths.h"
#include "scene/scene_proxie.h"
#include "scene_graph/shadow_depth.h"
#include "scene_graph/walk_stack.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace model = platform::model;
namespace os = platform::os;
namespace v = platform::gfx::value;

namespace {

// Nesting of frames and animation sets read from one file; the reader bounds it too.
constexpr int max_node_depth = 64;
// Nodes and meshes of one model: references may place one frame many times over.
constexpr std::size_t max_model_parts = std::size_t{1} << 16;

// Both bounds are strict. An alpha of 0.05 or less counts as opaque, so a material whose alpha was
// raised from 0 to 0.01 by read_mesh still draws with the opaque ones.
bool is_translucent(const gfx::material& m) {
  return m.diffuse.a > 0.05f && m.diffuse.a < 0.75f;
}

// Its alpha of 0 lies outside is_translucent's range, so draw_mesh treats it as opaque when passes
// are split.
gfx::material default_material() {
  gfx::material m;
  m.diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
  m.ambient = m.diffuse;
  m.specular = m.diffuse;
  return m;
}

}  // namespace

// Null means either a used-up budget or a failed allocation, and the readers report both as
// e_outofmemory. load refills the budget for each file; the SModel and its root are not counted.
template <class T>
T* SHierarchy::new_part() {
  if (parts_left_ == 0) return nullptr;
  --parts_left_;
  return new (std::nothrow) T;
}

SHierarchy::SHierarchy() {
  kind = kind_shierarchy;
  set_name("anim");
}

SHierarchy::~SHierarchy() {
  frame::clear();
  while (models) {
    // The link is saved first because release_model frees the model that holds it.
    SModel* next = models->next;
    release_model(models);
    models = next;
  }
}

// The models stay loaded here; they go with the destructor or a replacing load.
void SHierarchy::clear() {
  frame::clear();
}

// The textures are given back while the meshes that hold their pointers still exist. The model is
// not unlinked from the list: that is the caller's part.
void SHierarchy::release_model(SModel* m) {
  for_each_sframe(m->root, [](SFrame* node) {
    for (SMesh* mesh = node->meshes; mesh; mesh = mesh->next) {
      for (gfx::texture*& t : mesh->textures) {
        if (t) app.release_texture(&t);
      }
    }
  });
  free_smodel(m);
}

os::hresult SHierarchy::load(const char* path) {
  std::string file(path ? path : "");
  // Cut to 127 characters so that the text and its terminator fit the 128 bytes of texture_folder.
  if (file.size() >= sizeof(texture_folder)) file.resize(sizeof(texture_folder) - 1);
  std::transform(file.begin(), file.end(), file.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  set_name(file.c_str());
  night_lit = proxie.night_variant(file);
  // The folder is what stands before the last backslash: a\b\flag.x gives a\b, and a bare flag.x
  // gives a single dot.
  const std::size_t cut = std::string_view(name).rfind('\\');
  const std::string folder = cut == std::string_view::npos ? "." : std::string(name, cut);
  std::snprintf(texture_folder, sizeof(texture_folder), "%s", folder.c_str());

  plain_model_file plain;
  std::vector<std::uint8_t> bytes;
  if (!plain.open(file) || !read_model_bytes(plain.load_path(), bytes)) {
    app.log("animated model %s not found", file.c_str());
    return os::e_fail;
  }
  model::x_document doc;
  std::string error;
  if (!model::parse_x(bytes, doc, error)) {
    app.log("animated model %s: %.160s", file.c_str(), error.c_str());
    return os::e_fail;
  }

  parts_left_ = max_model_parts;
  SModel* m = new (std::nothrow) SModel;
  SFrame* root = new (std::nothrow) SFrame;
  if (!m || !root) {
    delete m;
    delete root;
    return os::e_outofmemory;
  }
  m->root = root;
  // Every top-level object goes under the one root made above, so a file with several top frames
  // still gives a single tree.
  for (const model::x_object* object : doc.top()) {
    const os::hresult r = read_frame_object(*object, *m, *root, 0);
    if (r != os::s_ok) {
      app.log("animated model %s: frame failed to load", file.c_str());
      release_model(m);
      return r;
    }
  }

  // The old model is given up only after the new one has been read completely, so a failed read
  // leaves it in the list. The walk holds a pointer to the link itself, which lets the head and a
  // later entry be unlinked in the same way.
  if (current_model) {
    SModel** link = &models;
    while (*link && *link != current_model) link = &(*link)->next;
    if (*link) *link = current_model->next;
    release_model(current_model);
  }
  m->next = models;
  models = m;
  current_model = m;

  // The order matters: the bounds are taken through each node's combined matrix, which
  // update_world fills in.
  update_world();
  compute_model_bounds();
  return os::s_ok;
}

// Turns one data object into nodes or meshes below parent, calling itself for the children of a
// frame. A node is hung in the tree before its children are read, so whatever a failure leaves
// behind is freed with the model. Object types not tested for here are skipped with s_ok.
os::hresult SHierarchy::read_frame_object(const model::x_object& object, SModel& m, SFrame& parent,
                                          int depth) {
  if (depth > max_node_depth) return os::e_fail;
  if (object.is(model::x_id::mesh)) return read_mesh(object, parent);
  if (object.is(model::x_id::frame_transform_matrix)) {
    // A matrix without exactly 16 values is ignored and the node keeps its identity matrices.
    if (object.cells.size() == 16) {
      // The values stand row by row: number 6 goes to row 1, column 2.
      for (int i = 0; i < 16; ++i) parent.rotation.m[i / 4][i % 4] = object.float_at(i);
      parent.file_transform = parent.rotation;
    }
    return os::s_ok;
  }
  if (object.is(model::x_id::animation_set)) {
    SFrame* set = new_part<SFrame>();
    if (!set) return os::e_outofmemory;
    set->is_animation = true;
    set->name = object.name;
    parent.add_child(set);
    // Only animations are taken from a set, and their results are dropped: a bad one is logged or
    // left incomplete while the rest of the model still loads.
    for (const model::x_child& child : object.children) {
      if (child.object->is(model::x_id::animation)) {
        read_animation(*child.object, m, *set, depth + 1);
      }
    }
    return os::s_ok;
  }
  if (object.is(model::x_id::animation)) {
    read_animation(object, m, parent, depth + 1);
    return os::s_ok;
  }
  if (object.is(model::x_id::frame)) {
    SFrame* node = new_part<SFrame>();
    if (!node) return os::e_outofmemory;
    node->name = object.name;
    parent.add_child(node);
    // Referenced objects are read as if they stood here.
    for (const model::x_child& child : object.children) {
      const os::hresult r = read_frame_object(*child.object, m, *node, depth + 1);
      if (r != os::s_ok) return r;
    }
  }
  return os::s_ok;
}

// The node joins both the tree and the model's animation list before its children are read. One
// that fails halfway therefore stays in both, and set_time passes over it if it has no target or
// no keys.
os::hresult SHierarchy::read_animation(const model::x_object& object, SModel& m, SFrame& parent,
                                       int depth) {
  if (depth > max_node_depth) return os::e_fail;
  SFrame* node = new_part<SFrame>();
  if (!node) return os::e_outofmemory;
  node->is_animation = true;
  parent.add_child(node);
  node->next_animated = m.animations;
  m.animations = node;
  for (const model::x_child& child : object.children) {
    const model::x_object& c = *child.object;
    if (child.is_reference) {
      // The search covers only what has been read so far, so a frame must stand in the file before
      // the animation that refers to it. A second reference replaces the target of the first.
      SFrame* target = c.name.empty() ? nullptr : m.root->find(c.name);
      if (!target) {
        app.log("animation of %s: no frame named %.64s", name, c.name.c_str());
        return os::e_invalidarg;
      }
      node->target = target;
    } else if (c.is(model::x_id::frame)) {
      // A frame written inside the animation becomes a child of the animation node; it is refused
      // once a reference has set the target.
      if (node->target) return os::e_invalidarg;
      const os::hresult r = read_frame_object(c, m, *node, depth + 1);
      if (r != os::s_ok) return r;
    } else if (c.is(model::x_id::animation_key)) {
      std::string error;
      if (!model::read_animation_key(c, node->keys, error, model::key_reading::as_stored)) {
        app.log("animation of %s: %.160s", name, error.c_str());
        return os::e_invalidarg;
      }
      // Ends as the latest last key over the animations read: last keys at 40 and 100 give 100.
      // update uses it as the length of the loop.
      max_time = std::max(max_time, static_cast<float>(node->keys.last_time()));
    }
  }
  return os::s_ok;
}

// The mesh belongs to this function until add_mesh. The failing paths come before any texture is
// loaded, so a plain delete is enough for them.
os::hresult SHierarchy::read_mesh(const model::x_object& object, SFrame& parent) {
  model::x_mesh source;
  model::vertex_format format;
  std::string error;
  SMesh* mesh = new_part<SMesh>();
  if (!mesh) return os::e_outofmemory;
  // Each step needs the result of the one before: the source mesh decides the vertex format, and
  // both build the mesh. The chain stops at the first failure.
  if (!model::build_x_mesh(object, source, error) ||
      !model::vertex_format::from_fvf(model::x_mesh_fvf(source), format) ||
      !model::make_vertex_mesh(source, format, mesh->mesh, error)) {
    app.log("animated mesh of %s: %.160s", name, error.c_str());
    delete mesh;
    return os::e_fail;
  }
  mesh->name = object.name;
  // Done before the materials and bounds are taken, so those describe the mesh in the form that
  // draw_mesh walks by its attribute table.
  model::optimize_mesh(mesh->mesh, model::optimize::compact | model::optimize::attribute_sort |
                                       model::optimize::vertex_cache);
  for (const model::x_material& xm : mesh->mesh.materials) {
    gfx::material mat = xm.material;
    // The ambient colour is copied before the alpha is raised, so it keeps the alpha of the file.
    mat.ambient = mat.diffuse;
    mat.diffuse.a = std::max(mat.diffuse.a, 0.01f);
    gfx::texture* texture = nullptr;
    if (!xm.texture_filename.empty()) {
      if (!os::is_content_reference(xm.texture_filename) ||
          !app.load_texture_marked(texture_folder, xm.texture_filename.c_str(), &texture, true)) {
        app.log("texture %.64s of %s not loaded", xm.texture_filename.c_str(), name);
      }
    }
    // Pushed even when the texture failed to load, because draw_mesh uses one index for both lists
    // and they must stay equally long.
    mesh->materials.push_back(mat);
    mesh->textures.push_back(texture);
  }
  // At least one material has to exist: draw_mesh clamps its index to size() - 1, which would wrap
  // round to a huge number on an empty list.
  if (mesh->materials.empty()) {
    mesh->materials.push_back(default_material());
    mesh->textures.push_back(nullptr);
  }
  math::vector3 centre;
  // Box and radius are in the mesh's own space; compute_model_bounds takes the box through the
  // node's matrix. The sphere's centre is not kept.
  model::compute_bounding_box(mesh->mesh, mesh->box_min, mesh->box_max);
  model::compute_bounding_sphere(mesh->mesh, centre, mesh->radius);
  parent.add_mesh(mesh);
  return os::s_ok;
}

void SHierarchy::compute_model_bounds() {
  // The limits start inside out, so the first corner replaces both of them.
  math::vector3 lo{1e6f, 1e6f, 1e6f};
  math::vector3 hi{-1e6f, -1e6f, -1e6f};
  for (SModel* m = models; m; m = m->next) {
    for_each_sframe(m->root, [&](SFrame* node) {
      for (SMesh* mesh = node->meshes; mesh; mesh = mesh->next) {
        for (const math::vector3& corner : {mesh->box_min, mesh->box_max}) {
          const math::vector3 p = math::vec3_transform_coord(corner, node->combined);
          lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
          hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
      }
    });
  }
  // The combined matrices already contain this object's world matrix, so its position is taken off
  // again; hit_ray adds it back. A lowest x of 98 with the object at 100 is stored as -2.
  const vector3 position = world_position();
  box_min = own_box_min = lo - position;
  box_max = own_box_max = hi - position;
  // The radius is measured from the object's position to the farther of the two corners: (-1, -2,
  // -2) at 3 and (0, 4, 3) at 5 give 5.
  own_radius = radius = std::max(math::length(box_min), math::length(box_max));
}

// posed_time moves only when a pose is made, so small steps add up until they pass the threshold:
// after a pose at 5.0, a time of 5.005 is skipped and 5.02 is posed. With posed_time still 0 after
// loading, set_time(0) leaves the model as the file placed it.
void SHierarchy::set_time(float ticks) {
  if (std::fabs(ticks - posed_time) <= pose_threshold) return;
  for (SModel* m = models; m; m = m->next) {
    for (SFrame* node = m->animations; node; node = node->next_animated) node->set_time(ticks);
  }
  posed_time = ticks;
  // The keys change only the nodes' own transforms; this carries them into the combined matrices
  // that drawing uses.
  update_world();
}

SFrame* SHierarchy::find_node(const char* text) {
  if (!models || !text) return nullptr;
  SFrame* found = nullptr;
  // The walk cannot be stopped early, so once found is set the remaining visits return at once.
  for_each_sframe(models->root, [&](SFrame* node) {
    if (found || !node->meshes || node->name.find(text) == std::string::npos) return;
    const SMesh& first = *node->meshes;
    // The middle of the box stands for the mesh's centre: x from -1 to 1 passes, while 0 to 2 has
    // its middle at 1 and fails.
    const math::vector3 centre = (first.box_min + first.box_max) * 0.5f;
    if (math::length(centre) < 0.1f) found = node;
  });
  return found;
}

// Walks each tree parents first with an explicit stack. A child keeps a pointer to its parent's
// combined matrix, so that matrix has to be written before the child is popped. While the object
// is hidden the nodes are left as they are, and render catches up when it reappears.
void SHierarchy::update_world() {
  frame::update_world();
  if (!visible || !models) return;
  struct pending {
    SFrame* node;
    const matrix* parent;
  };
  walk_stack<pending> stack;
  for (SModel* m = models; m; m = m->next) {
    if (m->root) stack.push({m->root, &world});
    while (!stack.empty()) {
      const pending p = stack.pop();
      SFrame& n = *p.node;
      // The node's translation comes after the parent's matrix, so it shifts along world axes, not
      // along the parent's. Its children inherit the shift through combined.
      n.combined =
          math::matrix_multiply(math::matrix_multiply(n.rotation, *p.parent), n.translation);
      // A sibling hangs from the same parent, so it gets the parent's matrix and not this node's.
      if (n.sibling) stack.push({n.sibling, p.parent});
      if (n.first_child) stack.push({n.first_child, &n.combined});
    }
  }
}

void SHierarchy::update() {
  if (visible) {
    // Seconds become ticks here: a frame of 0.02 at the default rate of 30 moves the animation by
    // 0.6.
    const float step = proxie.frame_time * anim_rate;
    if (playing) {
      if (trigger_distance == 0.0f) {
        if (!proxie.design_mode) {
          // Loops by one length in either direction: with max_time 100, a step of 0.6 from 99.8
          // gives 100.4 and so 0.4. A negative rate runs backwards and wraps at 0.
          anim_time += step;
          if (anim_time < 0.0f) anim_time += max_time;
          if (anim_time > max_time) anim_time -= max_time;
        }
      } else if (trigger_distance > camera_distance || app.animation_on) {
        // With a trigger distance the animation runs forward while the camera is within it and
        // holds 0.1 tick before the end, at 99.9 of 100.
        anim_time = std::min(anim_time + step, max_time - 0.1f);
      } else {
        // Once the camera is out of range the same animation runs back and rests at 0.
        anim_time = std::max(anim_time - step, 0.0f);
      }
      set_time(anim_time);
    }
    if (proxie.design_mode) compute_model_bounds();
  }
  frame::update();
}

void SHierarchy::render() {
  // frame::render may switch visible on. The matrices were not updated while the object was
  // hidden, so they are rebuilt below before anything is drawn with them.
  const bool was_visible = visible;
  frame::render();
  if (!was_visible && visible) update_world();
  gfx::device* device = app.device.get();
  if (!device || !models || !visible || camera_distance <= min_draw_distance) return;
  // The shadow pass leaves before the lighting states are touched, as it needs none of them.
  if (proxie.render_pass == 1) {
    draw_shadow_depth();
    return;
  }
  // Node matrices may scale, which would change the length of the normals and with it the
  // lighting.
  device->set_render_state(gfx::rs::normalize_normals, 1);
  if (night_lit) device->set_render_state(gfx::rs::lighting, 0);
  for (SModel* m = models; m; m = m->next) {
    for_each_sframe(m->root, [&](SFrame* node) {
      if (!node->meshes) return;
      device->set_transform(gfx::transform::world, node->combined);
      for (const SMesh* mesh = node->meshes; mesh; mesh = mesh->next) draw_mesh(*mesh);
    });
  }
  // These are fixed values, not the ones found on entry: code that draws afterwards gets lighting
  // on and normalising off.
  device->set_render_state(gfx::rs::normalize_normals, 0);
  device->set_render_state(gfx::rs::lighting, 1);
}

void SHierarchy::draw_shadow_depth() {
  // The pass object has to outlive the whole walk, since its destructor takes the depth program
  // off the device. Materials are not looked at, so glass casts a shadow like everything else.
  const shadow_depth_pass pass(app.shader_pass);
  if (!pass.drawing()) return;
  for (SModel* m = models; m; m = m->next) {
    for_each_sframe(m->root, [&](SFrame* node) {
      if (!node->meshes) return;
      pass.set_world(node->combined);
      for (const SMesh* mesh = node->meshes; mesh; mesh = mesh->next) {
        for (const model::x_subset& subset : mesh->mesh.attribute_table) {
          draw_vertex_mesh_subset(*app.device, mesh->mesh, subset.attribute_id);
        }
      }
    });
  }
}

void SHierarchy::draw_mesh(const SMesh& mesh) {
  gfx::device& device = *app.device;
  for (const model::x_subset& subset : mesh.mesh.attribute_table) {
    // An attribute past the last material uses the last one: id 5 with 3 materials gives index 2.
    const std::size_t i = std::min<std::size_t>(subset.attribute_id, mesh.materials.size() - 1);
    const gfx::material& mat = mesh.materials[i];
    const bool translucent = is_translucent(mat);
    // Pass 1 keeps the opaque subsets and pass 2 the translucent ones; with another value both are
    // drawn.
    if ((proxie.transparent_pass == 1 && translucent) ||
        (proxie.transparent_pass == 2 && !translucent)) {
      continue;
    }
    gfx::texture* texture = mesh.textures[i];
    device.set_material(mat);
    if (app.caustics_on) {
      // Under caustics the subset is drawn twice: first with its own texture, then with a wave
      // texture added on top.
      device.set_texture(0, texture);
      draw_vertex_mesh_subset(device, mesh.mesh, subset.attribute_id);
      device.set_texture_stage_state(0, gfx::tss::texture_transform_flags, v::ttf_count2);
      // The wave texture is laid on by position in camera space, taken through caustics_matrix, so
      // the mesh's own texture coordinates play no part.
      device.set_texture_stage_state(0, gfx::tss::texcoord_index, v::tci_camera_space_position);
      device.set_transform(gfx::texture_transform(0), proxie.caustics_matrix);
      // The second draw adds the square of its colour to what is there: 0.5 over 0.3 gives 0.55.
      device.set_render_state(gfx::rs::src_blend, v::blend_src_color);
      device.set_render_state(gfx::rs::dest_blend, v::blend_one);
      // With black fog, distant pixels of the added layer fade to nothing; the normal colour would
      // add the fog a second time.
      device.set_render_state(gfx::rs::fog_color, 0);
      device.set_material(proxie.material_plain);
      device.set_texture(
          0, proxie.wave_textures[proxie.wave_frame % scene_proxie::wave_texture_count]);
      draw_vertex_mesh_subset(device, mesh.mesh, subset.attribute_id);
      // The stage, blending and fog go back to their usual values because the next subset sets
      // only what it needs.
      device.set_texture_stage_state(0, gfx::tss::texture_transform_flags, v::ttf_disable);
      device.set_texture_stage_state(0, gfx::tss::texcoord_index, 0);
      device.set_transform(gfx::texture_transform(0), proxie.identity_world);
      device.set_render_state(gfx::rs::src_blend, v::blend_src_alpha);
      device.set_render_state(gfx::rs::dest_blend, v::blend_inv_src_alpha);
      device.set_render_state(gfx::rs::fog_color, app.fog_color);
    } else if (!texture && mat.diffuse.a <= 0.9f && app.fog_on) {
      // Untextured glass under fog: the reflection map is looked up by a three-part reflection
      // vector made for each vertex.
      device.set_texture_stage_state(0, gfx::tss::texture_transform_flags, v::ttf_count3);
      device.set_texture_stage_state(0, gfx::tss::texcoord_index,
                                     v::tci_camera_space_reflection_vector);
      // The vectors come out in camera space; the camera's rotation is applied to them before the
      // lookup.
      if (proxie.current_camera.world_rotation) {
        device.set_transform(gfx::texture_transform(0), *proxie.current_camera.world_rotation);
      }
      // Only the alpha byte counts: 0x80 of 255 mixes the reflection and the lit material about
      // half and half.
      device.set_render_state(gfx::rs::texture_factor, 0x80000000u);
      device.set_texture_stage_state(0, gfx::tss::color_op, v::top_blend_factor_alpha);
      // In the cockpit pass thin glass swaps its own material for the shared one: alpha 0.5 does,
      // 0.6 does not.
      if (app.cockpit_pass && mat.diffuse.a <= 0.5f) device.set_material(proxie.material_glass);
      device.set_texture(0, proxie.reflection_map);
      draw_vertex_mesh_subset(device, mesh.mesh, subset.attribute_id);
      device.set_texture_stage_state(0, gfx::tss::texture_transform_flags, v::ttf_disable);
      device.set_transform(gfx::texture_transform(0), proxie.identity_world);
      device.set_texture_stage_state(0, gfx::tss::texcoord_index, 0);
      device.set_texture_stage_state(0, gfx::tss::color_op, v::top_modulate);
    } else {
      device.set_texture(0, texture);
      draw_vertex_mesh_subset(device, mesh.mesh, subset.attribute_id);
    }
  }
}

bool SHierarchy::hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
                         float& distance) {
  if (active && collidable) {
    const vector3 position = world_position();
    // For a direction of length 1 the cross product's length is the distance from the ray's line
    // to the object's position, so the direction must be normalised. A miss here ends the search
    // without asking frame::hit_ray.
    if (math::length(cross(direction, position - origin)) > radius) return false;
    const vector3 lo = box_min + position;
    const vector3 hi = box_max + position;
    const vector3 c = (lo + hi) * 0.5f;
    // Two vertical crossing rectangles through the box centre, each in both windings.
    const vector3 quads[2][4] = {
        {{lo.x, lo.y, c.z}, {lo.x, hi.y, c.z}, {hi.x, hi.y, c.z}, {hi.x, lo.y, c.z}},
        {{c.x, lo.y, lo.z}, {c.x, hi.y, lo.z}, {c.x, hi.y, hi.z}, {c.x, lo.y, hi.z}},
    };
    for (const auto& q : quads) {
      const vector3 tris[4][3] = {
          {q[0], q[1], q[2]}, {q[0], q[2], q[3]}, {q[0], q[2], q[1]}, {q[0], q[3], q[2]}};
      for (const auto& t : tris) {
        float value = 0.0f;
        // Only negative values count as a hit, and distance is handed back negative. The first
        // triangle that passes wins; the others are not compared for a nearer one.
        if (intersect_ray_triangle(origin, direction, t[0], t[1], t[2], value) && value < 0.0f) {
          distance = value;
          const vector3 a = rotate_vector(t[0] - position, world);
          const vector3 b = rotate_vector(t[1] - position, world);
          const vector3 n =
              math::vec3_normalize(cross(b - a, rotate_vector(t[2] - position, world) - a));
          // The normal goes into shared state, so the next hit overwrites it. Its sign follows the
          // winding of the triangle that was struck.
          proxie.last_hit_normal[0] = n.x;
          proxie.last_hit_normal[1] = n.y;
          proxie.last_hit_normal[2] = n.z;
          hit = this;
          return true;
        }
      }
    }
  }
  // Reached when this object cannot be hit itself or the ray passed both rectangles.
  return frame::hit_ray(direction, origin, hit, distance);
}

// Without a parent the object is created unattached. A null out and a failed allocation both give
// e_fail.
os::hresult create_SHierarchy(frame* parent, SHierarchy** out) {
  if (!out) return os::e_fail;
  *out = new (std::nothrow) SHierarchy;
  if (!*out) return os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return os::s_ok;
}

// Detaches the object before deleting it, so its parent keeps no pointer to it. The caller's
// pointer is cleared, which makes a second call do nothing.
os::hresult release_SHierarchy(SHierarchy** p) {
  if (p && *p) {
    (*p)->detach();
    delete *p;
    *p = nullptr;
  }
  return os::s_ok;
}
