// Loading, animating, drawing and ray-testing of CSkinnedMesh, and the allocator that builds its
// frames and mesh containers: materials and textures, normals where the file has none, and the
// blended mesh of skinned containers with the groups the device cannot blend done on the CPU.
#include "scene_graph/skinned_mesh.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "app/d3d_app.h"
#include "app/scrambled_model.h"
#include "platform/gfx/device.h"
#include "platform/math/math.h"
#include "platform/os/paths.h"
#include "scene/scene_proxie.h"
#include "scene_graph/sframe.h"
#include "scene_graph/shadow_depth.h"
#include "scene_graph/walk_stack.h"

namespace gfx = platform::gfx;
namespace math = platform::math;
namespace model = platform::model;
namespace os = platform::os;

namespace {

// Splits the skin into groups of bones that share a draw. The extra copy of the mesh is made only
// if some group exceeds the limit; draw_container has the CPU write blended vertices into it while
// the blended mesh keeps its source data.
bool generate_skinned_mesh(SkinMeshContainer& c, std::uint32_t limit, std::string& error) {
  if (!model::convert_to_blended_mesh(*c.skin, c.mesh, c.blended, error)) return false;
  c.first_software_group = model::first_software_group(c.blended, limit);
  if (c.first_software_group < c.blended.groups.size()) c.software = c.blended.mesh;
  return true;
}

}  // namespace

// The frame starts with an identity combined matrix, which holds until update_matrices first runs.
bool CAllocateHierarchy::create_frame(std::string_view name, model::hierarchy_frame*& out) {
  SkinFrame* f = new (std::nothrow) SkinFrame;
  if (!f) return false;
  f->name = name;
  f->combined = math::matrix_identity();
  out = f;
  return true;
}

// Builds one container from the loader's data, moving out the parts it keeps. out is written only
// on success; on failure everything made here has been freed.
bool CAllocateHierarchy::create_mesh_container(model::mesh_container_data& data,
                                               model::mesh_container*& out) {
  if (data.mesh.format().fvf() == 0) return false;
  SkinMeshContainer* c = new (std::nothrow) SkinMeshContainer;
  if (!c) return false;
  c->name = std::move(data.name);
  if (data.mesh.format().find(model::vertex_usage::normal)) {
    c->mesh = std::move(data.mesh);
  } else {
    model::vertex_format with_normals;
    std::string error;
    // The layout is the file's own plus a normal. The vertices are copied into it first, then
    // compute_normals fills the new field from the faces.
    if (!model::vertex_format::from_fvf(data.mesh.format().fvf() | model::fvf::normal,
                                        with_normals) ||
        !model::clone_mesh(data.mesh, with_normals, c->mesh, error)) {
      app.log("skinned_mesh: %s has no room for normals", c->name.c_str());
      // No texture has been loaded yet, so a plain delete is enough; the later failure has to go
      // through destroy_mesh_container.
      delete c;
      return false;
    }
    model::compute_normals(c->mesh);
  }
  c->adjacency = std::move(data.adjacency);
  for (const model::x_material& xm : c->mesh.materials) {
    gfx::material m = xm.material;
    m.ambient = m.diffuse;
    gfx::texture* texture = nullptr;
    if (!xm.texture_filename.empty()) {
      const std::string path = texture_folder_ + "\\" + xm.texture_filename;
      if (!os::is_content_reference(xm.texture_filename) ||
          !app.load_texture_uncached(path.c_str(), &texture)) {
        app.log("skinned_mesh: texture %.64s not loaded", xm.texture_filename.c_str());
      }
    }
    // A missing texture is stored as null, which keeps both lists equally long for the shared
    // index used in drawing.
    c->materials.push_back(m);
    c->textures.push_back(texture);
  }
  // draw_container clamps to size() - 1 and so relies on at least one material.
  if (c->materials.empty()) {
    gfx::material m;
    m.diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
    m.specular = m.diffuse;
    c->materials.push_back(m);
    c->textures.push_back(nullptr);
  }
  // A skin without bones is dropped, and the container is then drawn as a rigid mesh placed by its
  // frame.
  if (data.skin && !data.skin->bones.empty()) {
    c->skin = std::move(data.skin);
    std::string error;
    // Without an owner the limit is 0, which leaves nothing for the device to blend.
    const std::uint32_t limit = owner_ ? owner_->blend_matrix_limit() : 0;
    if (!generate_skinned_mesh(*c, limit, error)) {
      app.log("skinned_mesh: %s: %.160s", c->name.c_str(), error.c_str());
      destroy_mesh_container(c);
      return false;
    }
  }
  out = c;
  return true;
}

void CAllocateHierarchy::destroy_frame(model::hierarchy_frame* f) {
  delete static_cast<SkinFrame*>(f);
}

// Gives the textures back before deleting the container that holds their pointers.
void CAllocateHierarchy::destroy_mesh_container(model::mesh_container* container) {
  SkinMeshContainer* c = static_cast<SkinMeshContainer*>(container);
  for (gfx::texture*& t : c->textures) {
    if (t) app.release_texture(&t);
  }
  delete c;
}

CSkinnedMesh::CSkinnedMesh() {
  kind = kind_skinned_mesh;
  set_name("cskin");
}

// clear frees the tree only when there is a controller; the second call covers a root without one
// and does nothing if the tree is already gone.
CSkinnedMesh::~CSkinnedMesh() {
  CSkinnedMesh::clear();
  destroy_root();
}

void CSkinnedMesh::destroy_root() {
  if (!root) return;
  // The allocator serves only to free frames and containers here, so its texture folder is not
  // used.
  CAllocateHierarchy allocator(this, "");
  model::destroy_hierarchy(root, allocator);
  root = nullptr;
}

void CSkinnedMesh::clear() {
  frame::clear();
  if (controller) {
    destroy_root();
    controller.reset();
  }
}

// A negative cap means the device's own limit; otherwise the smaller of the two counts. With a
// device limit of 4, a cap of 2 gives 2 and a cap of -1 gives 4. Without a device the limit is 0.
std::uint32_t CSkinnedMesh::blend_matrix_limit() const {
  const int device_limit = app.device ? app.device->get_caps().max_vertex_blend_matrices : 0;
  return static_cast<std::uint32_t>(
      blend_matrix_cap < 0 ? device_limit : std::min(blend_matrix_cap, device_limit));
}

os::hresult CSkinnedMesh::load(const char* path) {
  std::string file(path ? path : "");
  if (file.size() >= static_cast<std::size_t>(name_size)) file.resize(name_size - 1);
  std::transform(file.begin(), file.end(), file.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  set_name(file.c_str());
  const std::size_t cut = file.rfind('\\');
  const std::string folder = cut == std::string::npos ? "." : file.substr(0, cut);

  plain_model_file plain;
  std::vector<std::uint8_t> bytes;
  if (!plain.open(file) || !read_model_bytes(plain.load_path(), bytes)) {
    app.log("skinned_mesh: %s not found", file.c_str());
    return os::e_fail;
  }
  // The old model goes once the new file's bytes have been read. A missing file therefore leaves
  // it in place, while a file that cannot be parsed leaves the object empty.
  destroy_root();
  controller.reset();
  CAllocateHierarchy allocator(this, folder);
  model::loaded_hierarchy loaded;
  std::string error;
  if (!model::load_hierarchy(bytes, allocator, loaded, error)) {
    app.log("skinned_mesh: %s: %.160s", file.c_str(), error.c_str());
    return os::e_fail;
  }
  // The cast holds because CAllocateHierarchy::create_frame makes nothing but SkinFrame objects.
  root = static_cast<SkinFrame*>(loaded.root);
  controller = std::move(loaded.controller);
  if (!controller) {
    // Without animation the object is never drawn or advanced: keep nothing.
    destroy_root();
  } else if (const os::hresult r = setup_bone_matrices(); r != os::s_ok) {
    app.log("skinned_mesh: %s: a bone has no frame", file.c_str());
    destroy_root();
    controller.reset();
    return r;
  }
  // The bounds are a fixed unit box and radius, not measured from the meshes; hit_ray tests
  // against this radius.
  box_min = own_box_min = {-1.0f, -1.0f, -1.0f};
  box_max = own_box_max = {1.0f, 1.0f, 1.0f};
  own_radius = radius = 1.0f;
  // Gives the frames their place in the world at once, without waiting for the next update.
  update_matrices();
  return os::s_ok;
}

namespace {

// Visits every frame of the hierarchy (the root, its siblings, their subtrees) with the
// matrix its combined matrix follows.
template <class F>
void for_each_skin_frame(SkinFrame* root, const math::matrix& world, F&& visit) {
  struct pending {
    SkinFrame* frame;
    const math::matrix* parent;
  };
  walk_stack<pending> stack;
  if (root) stack.push({root, &world});
  while (!stack.empty()) {
    const pending p = stack.pop();
    // The visit comes before the children are pushed: update_matrices writes combined in it, and
    // the children read that matrix through the pointer.
    visit(*p.frame, *p.parent);
    if (p.frame->sibling) stack.push({static_cast<SkinFrame*>(p.frame->sibling), p.parent});
    if (p.frame->first_child) {
      stack.push({static_cast<SkinFrame*>(p.frame->first_child), &p.frame->combined});
    }
  }
}

}  // namespace

// Stores for each bone the address of its frame's combined matrix, so drawing follows the pose
// without another search by name. The pointers last only as long as the frame tree.
os::hresult CSkinnedMesh::setup_bone_matrices() {
  bool ok = true;
  for_each_skin_frame(root, world, [&](SkinFrame& f, const math::matrix&) {
    for (model::mesh_container* mc = f.mesh; mc; mc = mc->next) {
      SkinMeshContainer& c = *static_cast<SkinMeshContainer*>(mc);
      if (!c.skin) continue;
      c.bone_matrices.assign(c.skin->bones.size(), nullptr);
      for (std::size_t i = 0; i < c.skin->bones.size(); ++i) {
        auto* bone = static_cast<SkinFrame*>(model::find_frame(root, c.skin->bones[i].name));
        if (!bone) {
          // The return leaves only this visit; the walk goes on, and load then discards the whole
          // model.
          ok = false;
          return;
        }
        c.bone_matrices[i] = &bone->combined;
      }
    }
  });
  return ok ? os::s_ok : os::e_fail;
}

// Relies on the walk visiting parents first, so the parent's matrix already belongs to the new
// pose.
void CSkinnedMesh::update_matrices() {
  for_each_skin_frame(root, world, [](SkinFrame& f, const math::matrix& parent) {
    f.combined = math::matrix_multiply(f.transformation, parent);
  });
}

// Plays one set alone: track 0 at full weight, track 1 off. An index past the last set keeps the
// set that track 0 has but still resets both tracks.
void CSkinnedMesh::select_animation(std::uint32_t index) {
  if (!controller) return;
  if (index < controller->animation_set_count()) controller->set_track_animation_set(0, index);
  controller->set_track_enable(0, true);
  controller->set_track_weight(0, 1.0f);
  controller->set_track_speed(0, 1.0f);
  controller->set_track_enable(1, false);
  controller->set_track_weight(1, 0.0f);
  controller->set_track_speed(1, 1.0f);
}

// Puts set a on track 0 and set b on track 1, both running at normal speed. The weights are passed
// on as given, without being scaled to add up to 1, and an index out of range keeps the set its
// track already has.
void CSkinnedMesh::blend_animations(std::uint32_t a, std::uint32_t b, float weight_a,
                                    float weight_b) {
  if (!controller) return;
  if (a < controller->animation_set_count()) controller->set_track_animation_set(0, a);
  if (b < controller->animation_set_count()) controller->set_track_animation_set(1, b);
  const float weights[2] = {weight_a, weight_b};
  for (std::size_t t = 0; t < 2; ++t) {
    controller->set_track_enable(t, true);
    controller->set_track_speed(t, 1.0f);
    controller->set_track_weight(t, weights[t]);
  }
}

void CSkinnedMesh::set_track_weight(std::uint32_t track, float weight) {
  if (controller) controller->set_track_weight(track, weight);
}

void CSkinnedMesh::set_time(double t) {
  set_track_times(t, t);
}

void CSkinnedMesh::set_track_times(double t0, double t1) {
  if (!controller) return;
  controller->set_track_position(0, t0);
  controller->set_track_position(1, t1);
  // A step of zero applies the new positions to the frames without moving time on.
  advance_time(0.0);
}

// The controller changes the frames' own transforms; without the second step the meshes would
// still be drawn in the previous pose.
void CSkinnedMesh::advance_time(double dt) {
  if (!controller) return;
  controller->advance_time(dt);
  update_matrices();
}

// -1 stands for a missing controller or a null name.
int CSkinnedMesh::animation_index(const char* set_name) const {
  return controller && set_name ? controller->find_animation_set(set_name) : -1;
}

const char* CSkinnedMesh::animation_name(std::uint32_t index) const {
  if (!controller || index >= controller->animation_set_count()) return nullptr;
  return controller->animation_set_at(index).name.c_str();
}

double CSkinnedMesh::animation_period(std::uint32_t index) const {
  if (!controller || index >= controller->animation_set_count()) return 0.0;
  return controller->animation_set_at(index).period();
}

double CSkinnedMesh::controller_time() const {
  return controller ? controller->time() : 0.0;
}

// A track number out of range gives 0, the same as no controller.
double CSkinnedMesh::track_position(std::uint32_t track) const {
  if (!controller || track >= model::animation_controller::track_count) return 0.0;
  return controller->track_desc(track).position;
}

// Moves the track only; the frames take the new pose at the next advance_time.
void CSkinnedMesh::set_track_position(std::uint32_t track, double t) {
  if (controller) controller->set_track_position(track, t);
}

std::uint32_t CSkinnedMesh::animation_count() const {
  return controller ? static_cast<std::uint32_t>(controller->animation_set_count()) : 0;
}

void CSkinnedMesh::update() {
  frame::update();
  // time_scale stretches the frame time: 0.02 at a scale of 2 advances the animation by 0.04.
  if (controller && auto_advance) advance_time(proxie.frame_time * time_scale);
}

void CSkinnedMesh::update_world() {
  // The base goes first because the root frames are placed by the world matrix it updates.
  frame::update_world();
  if (controller) update_matrices();
}

void CSkinnedMesh::render() {
  frame::render();
  // Nothing here is sorted by transparency, so the whole mesh is left out of pass 2 and drawn in
  // the other one.
  if (!controller || !visible || proxie.transparent_pass == 2 || !app.device) return;
  if (proxie.render_pass == 1) {
    draw_shadow_depth();
    return;
  }
  gfx::device& device = *app.device;
  device.set_render_state(gfx::rs::normalize_normals, 1);
  device.set_render_state(gfx::rs::specular_enable, 1);
  for_each_skin_frame(root, world, [&](SkinFrame& f, const math::matrix&) {
    for (model::mesh_container* mc = f.mesh; mc; mc = mc->next) {
      SkinMeshContainer& c = *static_cast<SkinMeshContainer*>(mc);
      // A container without a skin moves rigidly with its frame, and each material index is also
      // the attribute of its faces.
      if (!c.skin) {
        device.set_transform(gfx::transform::world, f.combined);
        for (std::uint32_t i = 0; i < c.materials.size(); ++i) {
          device.set_material(c.materials[i]);
          device.set_texture(0, c.textures[i]);
          draw_vertex_mesh_subset(device, c.mesh, i);
        }
      } else {
        draw_container(c);
      }
    }
  });
  device.set_render_state(gfx::rs::normalize_normals, 0);
  device.set_render_state(gfx::rs::specular_enable, 0);
}

void CSkinnedMesh::draw_shadow_depth() {
  // Each mesh in its bind pose where its frame holds it: a shadow needs no skinning.
  const shadow_depth_pass pass(app.shader_pass);
  if (!pass.drawing()) return;
  gfx::device& device = *app.device;
  for_each_skin_frame(root, world, [&](SkinFrame& f, const math::matrix&) {
    for (model::mesh_container* mc = f.mesh; mc; mc = mc->next) {
      const SkinMeshContainer& c = *static_cast<SkinMeshContainer*>(mc);
      pass.set_world(f.combined);
      for (std::uint32_t i = 0; i < c.materials.size(); ++i) {
        draw_vertex_mesh_subset(device, c.mesh, i);
      }
    }
  });
}

// Draws in two rounds: first the groups within the device's limit, blended by the device, then the
// rest, blended on the CPU. Both use the bone pointers from setup_bone_matrices, so the matrices
// must be up to date.
void CSkinnedMesh::draw_container(SkinMeshContainer& c) {
  gfx::device& device = *app.device;
  const std::uint32_t limit = blend_matrix_limit();
  std::uint32_t last_attribute = model::no_bone;
  // Skips the device calls when neighbouring groups share an attribute. no_bone serves as the
  // starting value that makes the first call go through.
  auto use_material = [&](std::uint32_t attribute) {
    if (attribute == last_attribute) return;
    const std::size_t i = std::min<std::size_t>(attribute, c.materials.size() - 1);
    device.set_material(c.materials[i]);
    device.set_texture(0, c.textures[i]);
    last_attribute = attribute;
  };
  // The offset takes a vertex from the mesh into the bone's space, and the bone frame's combined
  // matrix takes it on into the world.
  auto bone_matrix = [&](std::uint32_t b) {
    return math::matrix_multiply(c.skin->bones[b].offset, *c.bone_matrices[b]);
  };
  const std::vector<model::bone_combination>& groups = c.blended.groups;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // n is the number of stored weights, one less than the matrices, since the last weight is what
    // remains up to 1: three matrices give n = 2 and slots 0 to 2.
    const std::uint32_t n = model::matrix_count(groups[g]) - 1;
    if (n + 1 > limit) continue;
    for (std::uint32_t j = 0; j <= n; ++j) {
      const std::uint32_t b = groups[g].bone_ids[j];
      // Unused slots are skipped and keep whatever matrix they had.
      if (b != model::no_bone) device.set_transform(gfx::world_matrix(j), bone_matrix(b));
    }
    device.set_render_state(gfx::rs::vertex_blend, n);
    use_material(groups[g].attribute_id);
    // In the blended mesh the faces are marked by group number, so g selects them; the group's
    // attribute_id only chooses the material.
    draw_vertex_mesh_subset(device, c.blended.mesh, static_cast<std::uint32_t>(g));
  }
  if (c.first_software_group < groups.size()) {
    // Groups the device cannot blend: blended here into world space and drawn unblended.
    std::vector<math::matrix> bones(c.skin->bones.size());
    // Worked out once for all bones, as several groups may use the same one.
    for (std::uint32_t b = 0; b < bones.size(); ++b) bones[b] = bone_matrix(b);
    device.set_render_state(gfx::rs::vertex_blend, 0);
    device.set_transform(gfx::transform::world, math::matrix_identity());
    last_attribute = model::no_bone;
    for (std::size_t g = c.first_software_group; g < groups.size(); ++g) {
      // Groups within the limit can follow the first one over it, and they were drawn above. With
      // a limit of 2 and counts 2, 3, 1, this round starts at the second group and passes over the
      // third.
      if (model::matrix_count(groups[g]) <= limit) continue;
      // A group whose blending fails is left out, and the others are still drawn.
      if (!model::software_blend(c.blended, g, bones, c.software)) continue;
      use_material(groups[g].attribute_id);
      draw_vertex_mesh_subset(device, c.software, static_cast<std::uint32_t>(g));
    }
  }
  // Blending must be off again, or later rigid meshes would be drawn with leftover bone matrices.
  device.set_render_state(gfx::rs::vertex_blend, 0);
}

// Tests only a sphere of the current radius round the object's position. distance becomes the
// positive length from the origin to that position, and it is written even on a miss. The
// direction must have length 1 for the comparison with radius to hold.
bool CSkinnedMesh::hit_ray(const vector3& direction, const vector3& origin, frame*& hit,
                           float& distance) {
  if (!active || !collidable) return frame::hit_ray(direction, origin, hit, distance);
  const vector3 position = world_position();
  distance = math::length(position - origin);
  if (math::length(math::cross(direction, position - origin)) > radius) return false;
  hit = this;
  return true;
}

// A null out or a failed allocation gives e_fail; without a parent the new object stays
// unattached.
os::hresult create_CSkinnedMesh(frame* parent, CSkinnedMesh** out) {
  if (!out) return os::e_fail;
  *out = new (std::nothrow) CSkinnedMesh;
  if (!*out) return os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return os::s_ok;
}

// Detaching comes first so that the parent does not keep a pointer to the deleted object. A null
// argument or an already cleared pointer is accepted and also gives s_ok.
os::hresult release_CSkinnedMesh(CSkinnedMesh** p) {
  if (p && *p) {
    (*p)->detach();
    delete *p;
    *p = nullptr;
  }
  return os::s_ok;
}
