// Loading a vehicle folder into the record: vehicle.cfg, the structure builder with the meshes
// and side files it loads, the pilot and crew figures, the deck and hull profile textures, the
// viewpoint camera and the sounds; and the rebuilds the designer and the windows ask for.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "environment/flame.h"
#include "platform/gfx/resources.h"
#include "platform/os/delete_file.h"
#include "platform/os/files.h"
#include "scene/scene_proxie.h"
#include "scene_graph/camera.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicles/body_point.h"
#include "vehicles/crew_figure.h"
#include "vehicles/vehicle_local.h"

namespace {

namespace gfx = platform::gfx;

constexpr float pi = 3.1415927f;
constexpr float max_size = 1000.0f;  // metres; a larger vehicle is refused
constexpr int wing_close_set = 2;    // pull, left, close
constexpr std::uint32_t profile_pixels = vehicle::profile_size;

// The scene's object folder and the mesh loaders' shader flag, set for one load and cleared on
// every way out of it.
struct load_scope {
  // Needs the checked name, so it is built after the name is copied. Copying is barred because a
  // copy's destructor would clear the folder while the load still runs.
  explicit load_scope(const char* name) {
    std::snprintf(proxie.load_folder, sizeof proxie.load_folder, "vehicles\\%s", name);
  }
  ~load_scope() {
    proxie.load_folder[0] = '\0';
    app.tangent_meshes = 0;
  }
  load_scope(const load_scope&) = delete;
  load_scope& operator=(const load_scope&) = delete;
};

// A factor of 0 counts as not set and leaves the frame alone instead of collapsing it to a point.
void scale(frame* f, float factor) {
  if (f && factor != 0.0f) f->scale_by(factor, factor, factor);
}

// An animated mesh of the vehicle folder under the body frame, scaled; null when missing.
SHierarchy* load_animated(vehicle& v, const char* file) {
  std::string path;
  if (!v.folder_path(path, file) || !app.file_exists(path, ".xx")) return nullptr;
  SHierarchy* m = nullptr;
  if (create_SHierarchy(v.body_frame, &m) != platform::os::s_ok) return nullptr;
  if (m->load(path.c_str()) != platform::os::s_ok) {
    // The mesh already hangs under the body frame here, so a failed load has to release it, not
    // just drop the pointer.
    release_SHierarchy(&m);
    return nullptr;
  }
  scale(m, v.scale_factor);
  return m;
}

// A frame-tree mesh of the vehicle folder under `parent`; null when missing.
hierarchy* load_tree(vehicle& v, const char* file, frame* parent) {
  std::string path;
  if (!v.folder_path(path, file) || !app.file_exists(path, ".xx")) return nullptr;
  hierarchy* m = nullptr;
  if (create_hierarchy(parent, &m) != platform::os::s_ok) return nullptr;
  // The load result is not looked at, so a non-null return means the node was created. Unlike
  // load_animated, scaling is left to the caller.
  m->load(path.c_str());
  return m;
}

// The hull profile from a 256 x 256 A8R8G8B8 picture: per row, the right-most lit pixel gives
// the hull's length at that height; row 0 is the top. Rows without a lit pixel are left.
void read_profile(vehicle& v, const std::uint8_t* bits, int pitch) {
  // The body's bounds must be computed before this, because the columns are spread over the box:
  // column 0 is min_z and 255 is max_z. With a box from -10 to 10, column 204 gives -10 + 204 * 20
  // / 255 = 6.
  const float min_z = v.body_frame->box_min.z;
  const float max_z = v.body_frame->box_max.z;
  for (std::uint32_t row = 0; row < profile_pixels; ++row) {
    // Rows are stepped by the pitch in bytes, which may be larger than 256 * 4.
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(bits + row * pitch);
    for (int c = static_cast<int>(profile_pixels) - 1; c >= 0; --c) {
      // All four channels are tested together, so the background must be zero in alpha too; an
      // opaque black pixel counts as hull.
      if (pixels[c] == 0) continue;
      // The picture runs from the top down and the profile from the bottom up, so row 0 lands in
      // entry 255.
      v.hull_profile[profile_pixels - 1 - row] =
          min_z + static_cast<float>(c) * (max_z - min_z) / 255.0f;
      break;
    }
  }
}

// read_profile walks 256 rows of 256 four-byte pixels without checks of its own, so a stored
// picture of another size or format must be turned away first.
bool is_profile_picture(const gfx::surface_desc& d) {
  return d.width == profile_pixels && d.height == profile_pixels &&
         d.fmt == gfx::format::a8r8g8b8;
}

}  // namespace

// Reads the settings, loads the textures, builds the structure, then adds the camera and sounds.
// Returns false for an unusable name, unreadable settings or an oversized vehicle.
bool vehicle::load(const char* folder, int table_index) {
  index = table_index;
  const std::string_view requested(folder ? folder : "");
  // The name becomes part of folder paths, so it is checked before it is copied or used.
  if (!vehicle_files::usable_name(requested)) return false;
  vehicle_files::copy_text(name, requested);
  const load_scope scope(name);
  if (!read_vehicle_cfg()) return false;

  std::string path;
  // The presence of effects.cfg lets the vehicle use the shader setting; without it the flag is 0.
  // It is set before the build so that the mesh loaders see it, and load_scope clears it
  // afterwards.
  app.tangent_meshes = folder_path(path, "effects.cfg") && platform::os::path_exists(path)
                           ? app.use_vhc_shaders
                           : 0;
  // A file in the vehicle's folder wins over the shared one. Rope and chain fall back to the same
  // shared picture.
  const auto own_or_shared = [this](const char* file, const char* shared) {
    std::string own;
    return folder_path(own, file) && platform::os::path_exists(own) ? own : std::string(shared);
  };
  app.load_texture(own_or_shared("rope.bmp", "graphics\\rope.dds").c_str(), &rope_texture, 0,
                   true);
  app.load_texture(own_or_shared("chain_a.bmp", "graphics\\rope.dds").c_str(), &chain_texture,
                   0, true);
  app.load_texture("graphics\\light.dds", &light_texture, 0, true);

  build_structure();
  // The size comes from the loaded meshes, so this test can only follow the build, and release()
  // has to run before reporting failure.
  if (size > max_size) {
    app.log("Failed to load %s", name);
    proxie.set_status("Failed to load %s", name);
    release();
    return false;
  }

  // If the allocation fails the vehicle still loads, only without this camera.
  pov_camera = new (std::nothrow)::pov_camera;
  if (pov_camera) {
    pov_camera->owned = 1;
    // A quad rotor carries the camera on its view frame; other types carry it on the body, and
    // only there is it placed by place_pov_camera.
    if (type == type_quad_rotor && view_frame) {
      view_frame->add_child(pov_camera);
      pov_camera->level_parent = camera_upright != 0;
      if (pilot_frame) {
        // The quad's pilot stays where he stands while it flies.
        pilot_frame->reset();
        proxie.attach_to_effects_frame(pilot_frame);
      }
    } else if (body_frame) {
      body_frame->add_child(pov_camera);
      place_pov_camera();
    }
  }
  load_sounds();
  return true;
}

// The order matters: scaling comes before the bounds, and the bounds before the size, the hull
// profile and the deck picture, which all read the boxes.
void vehicle::load_meshes() {
  read_smokes_cfg();
  read_flames_cfg();
  read_components_cfg();
  // A vehicle described by components skips the whole-body files. Otherwise the first of the four
  // names found is used and the rest are ignored: with both plane.x and boat.x present, plane.x is
  // taken.
  if (component_count == 0 && body_frame) {
    std::string path;
    for (const char* file : {"vehicle.x", "plane.x", "boat.x", "body.x"}) {
      if (folder_path(path, file) && app.file_exists(path, ".xx")) {
        if (std::strcmp(file, "boat.x") == 0 && app.use_simple_mesh) {
          // Cleared before the load, so this simple mesh is read without the shader flag.
          app.tangent_meshes = 0;
          if (create_mesh(body_frame, &body_mesh) == platform::os::s_ok) {
            body_mesh->load(path.c_str());
          }
        } else {
          hierarchy* main = nullptr;
          if (create_hierarchy(body_frame, &main) == platform::os::s_ok) {
            main->load(path.c_str());
            body_mesh = main;
          }
        }
        break;
      }
    }
    for (mesh** m : {&simple_mesh, &broken_mesh}) {
      *m = load_tree(*this, m == &simple_mesh ? "simple.x" : "broken.x", body_frame);
      if (!*m) continue;
      scale(*m, scale_factor);
      (*m)->active = 0;
    }
    if (body_mesh && folder_path(path, "lights.x") && app.file_exists(path, ".xx")) {
      mesh* lights = nullptr;
      // Hung under body_mesh, so the scaling of the body further down reaches the lamps too and
      // they get none of their own.
      if (create_mesh(body_mesh, &lights) == platform::os::s_ok) {
        lights->load(path.c_str());
        lights->set_emission(false, true);
        if (!named_parts[151]) named_parts[151] = lights;  // lightsm
      }
    }
  }
  scale(body_mesh, scale_factor);
  if (body_frame) {
    body_frame->compute_bounds(true);
    body_frame->compute_radius();
  }
  if (type == type_auto) read_car_parts();
  if (type == type_boat || type == type_sub) read_boat_parts();
  find_named_parts();
  finish_parts();
  if (type == type_boat || type == type_sub) load_profile_texture();
  load_deck_texture();

  if (body_mesh) {
    const vector3 extent = body_mesh->box_max - body_mesh->box_min;
    // The longer horizontal side, height left out, and never below 1: a body 12 wide, 3 high and
    // 30 long has size 30.
    size = std::fmax(1.0f, std::fmax(extent.x, extent.z));
  } else {
    size = 1.0f;
  }
  // Half the size, but at least 5, so a vehicle of size 6 still gets a radius of 5 and not 3.
  if (mass_frame) mass_frame->radius = std::fmax(5.0f, size * 0.5f);

  gear_mesh = load_animated(*this, "gear.x");
  has_gear = gear_mesh != nullptr;
  if (gear_mesh) {
    for (int i = 0; i < 8; ++i) {
      // File names count from 1 and the array from 0, so wheel_nodes[0] is the node "wheel1".
      wheel_nodes[i] = gear_mesh->find_node(("wheel" + std::to_string(i + 1)).c_str());
    }
  }
  anim_mesh = load_animated(*this, "anim.x");
  engine_mesh = load_animated(*this, "engine.x");
  wheels_mesh = load_animated(*this, "wheels.x");
  std::string path;
  if (wing_frame && folder_path(path, "wing.x") && app.file_exists(path, ".xx") &&
      create_CSkinnedMesh(wing_frame, &wing_mesh) == platform::os::s_ok) {
    if (wing_mesh->load(path.c_str()) != platform::os::s_ok) {
      release_CSkinnedMesh(&wing_mesh);
    } else {
      scale(wing_mesh, scale_factor);
      if (find_wing_animations()) {
        wing_mesh->select_animation(static_cast<std::uint32_t>(wing_anims[wing_close_set].index));
        wing_anim_state = 8;
      }
    }
  }
  setup_water_effects();
  load_pilot_mesh(0.0f, 0.0f, 0.0f);
  load_crew();
  load_panel(0.0f, 0.0f, 0.0f);
  read_lights_cfg();
  read_stores_cfg();
  // Comes after the stores file is read, as the points are made for those stores.
  add_store_mass_points();
  read_views_cfg();
  read_trails_cfg();
  read_cables_cfg();
  // The heat glow around the vehicle: shown and sized by the vehicle's step.
  if (smoke_frame && create_flame(smoke_frame, &exhaust_flame) == platform::os::s_ok) {
    exhaust_flame->active = 1;
    exhaust_flame->has_trail = 0;
    exhaust_flame->build();
  }
  if (is_hot_air && view_frame && create_light(view_frame, &burner_light) == platform::os::s_ok) {
    burner_light->set_range(100.0f);
  }
  read_cargo_cfg();
}

void vehicle::load_pilot_mesh(float x, float y, float z) {
  // pilot_name acts as a request: it is cleared at the end, so a later call without a new name
  // returns here and keeps the present figure.
  if (pilot_name[0] == '\0' || !pilot_frame) return;
  // The old figure goes before the new one is tried, so a bad name or failed load leaves the frame
  // without a mesh, though it is still scaled and placed below.
  release_CSkinnedMesh(&pilot_mesh);
  if (vehicle_files::usable_name(pilot_name)) {
    std::string path = std::string("pilots\\") + pilot_name + "\\pilot.x";
    proxie.object_path(path);
    if (app.file_exists(path, ".xx") &&
        create_CSkinnedMesh(pilot_frame, &pilot_mesh) == platform::os::s_ok) {
      if (pilot_mesh->load(path.c_str()) != platform::os::s_ok) {
        release_CSkinnedMesh(&pilot_mesh);
      } else if (find_pilot_animations()) {
        pilot_mesh->select_animation(static_cast<std::uint32_t>(pilot_anims[0].index));
        pilot_anim_state = 0;
      }
    }
  }
  scale(pilot_frame, pilot_scale);
  pilot_frame->set_position(pilot_x + x, pilot_y + y, pilot_z + z);
  pilot_frame->component = component_count;
  pilot_name[0] = '\0';
}

// Clears the old figures first and can therefore be called again. Without a body frame the crew
// simply ends up empty.
void vehicle::load_crew() {
  for (int i = 0; i < max_crew; ++i) {
    delete crew[i];
    crew[i] = nullptr;
  }
  crew_count = 0;
  if (!body_frame) return;
  for (int i = 0; i < max_crew; ++i) {
    std::string cfg;
    // Numbering must have no gaps: with pilot0, pilot1 and pilot3 present, the loop stops at 2 and
    // pilot3 is not read.
    if (!folder_path(cfg, "pilot" + std::to_string(i) + ".cfg") ||
        !platform::os::path_exists(cfg)) {
      break;
    }
    auto* figure = new (std::nothrow) crew_figure;
    if (!figure) break;
    figure->scale = scale_factor != 0.0f ? scale_factor : 1.0f;
    std::string mesh_path;
    if (figure->read_cfg(cfg.c_str())) {
      const std::string file = std::string(figure->mesh_name) + ".x";
      std::string own, own_pilots;
      folder_path(own, file);
      folder_path(own_pilots, "pilots\\" + file);
      // Tried in order: the vehicle's folder, its own pilots folder, then the shared pilots
      // folder.
      for (std::string candidate : {own, own_pilots, "pilots\\" + file}) {
        if (!candidate.empty() && app.file_exists(candidate, ".xx")) {
          mesh_path = candidate;
          break;
        }
      }
    }
    // An unreadable settings file also ends here, since mesh_path stays empty. The figure is
    // dropped but the loop goes on to the next number.
    if (mesh_path.empty() || !figure->load(mesh_path.c_str(), body_frame)) {
      delete figure;
      continue;
    }
    // These are addresses of the vehicle's own fields, so a figure sees their current values
    // without being told, but must not outlive the vehicle. The order is the one by which the
    // figure indexes its inputs.
    const float* inputs[crew_figure::input_count] = {&roll_input, &throttle[0], &main_sail,
                                                     &jib_sail,   &main_reef,   &jib_reef};
    std::copy(std::begin(inputs), std::end(inputs), figure->inputs);
    figure->vehicle_type = type;
    // Figures are packed: if pilot1 fails, pilot2 takes crew[1], so an index here need not equal
    // the file's number.
    crew[crew_count++] = figure;
  }
}

void vehicle::load_deck_texture() {
  if (!hide_water || !body_frame) return;
  std::string path;
  if (!folder_path(path, "deck.dds")) return;
  // A stored picture that fails to load is not fatal; control falls through and the deck is
  // rendered afresh.
  if (platform::os::path_exists(path) && app.load_texture_uncached(path.c_str(), &deck_texture)) {
    return;
  }
  // The floor of 1 guards the division below. With a height of 6, deck_alt 2 and boat_alt 1, the
  // renderer is given 3 / 6 = 0.5 of the height.
  const float height = std::fmax(1.0f, body_frame->box_max.y - body_frame->box_min.y);
  gfx::texture* rendered = nullptr;
  proxie.render_deck_texture(body_frame, &rendered, (deck_alt + boat_alt) / height);
  if (!rendered) return;
  // A deck that cannot be saved is used from memory.
  if (app.save_texture(rendered, path.c_str(), image_file::dds) &&
      app.load_texture_uncached(path.c_str(), &deck_texture)) {
    // The copy read back from the file is now in use, so the rendered one is released here;
    // otherwise its ownership passes to deck_texture below.
    rendered->release();
    return;
  }
  deck_texture = rendered;
}

// Removes the picture from memory and from disk. With the file gone, the next load_deck_texture
// has to render a new one, which is needed after the deck changes.
void vehicle::delete_deck_texture() {
  app.release_texture(&deck_texture);
  std::string path;
  if (folder_path(path, "deck.dds")) platform::os::delete_file(path);
}

void vehicle::load_profile_texture() {
  if (!body_frame) return;
  std::string path;
  if (!folder_path(path, "profile.dds")) return;
  gfx::texture* stored = nullptr;
  if (platform::os::path_exists(path)) {
    app.load_texture_uncached(path.c_str(), &stored);
    gfx::surface_desc desc;
    // A bad stored picture is logged and leaves the profile as it was; unlike the deck, it is not
    // rendered again.
    if (!stored || stored->get_level_desc(0, desc) != platform::os::s_ok ||
        !is_profile_picture(desc)) {
      app.log("Failed to load %s", path.c_str());
      if (stored) stored->release();
      return;
    }
    gfx::locked_rect bits;
    if (stored->lock_rect(0, bits, nullptr, 0) == platform::os::s_ok) {
      read_profile(*this, static_cast<const std::uint8_t*>(bits.bits), bits.pitch);
      stored->unlock_rect(0);
    }
    stored->release();
  } else {
    gfx::surface* rendered = nullptr;
    proxie.render_profile_texture(body_frame, &rendered);
    if (!rendered) return;
    // Saved for the next load; read from the rendered picture whether or not that worked.
    app.save_surface(rendered, path.c_str(), image_file::dds);
    gfx::locked_rect bits;
    if (rendered->lock_rect(bits, nullptr, 0) == platform::os::s_ok) {
      read_profile(*this, static_cast<const std::uint8_t*>(bits.bits), bits.pitch);
      rendered->unlock_rect();
    }
    rendered->release();
  }
  if (body_mesh) {
    const vector3 extent = body_mesh->box_max - body_mesh->box_min;
    // Beam against length, each at least 1: a sailing hull 5 wide and 10 long gives 0.5 and counts
    // as a catamaran, one 3 wide gives 0.3 and does not.
    if (std::fmax(1.0f, extent.x) / std::fmax(1.0f, extent.z) > 0.4f && has_sails) {
      has_catamaran = 1;
    }
  }
}

// The copying runs from the vehicle to its points: the root point takes the vehicle's velocity and
// the mass frame's matrix, then the transforms are passed down the tree. Needed after a rebuild,
// so that the new points begin where the vehicle is.
void vehicle::sync_body_to_mesh() {
  if (!root_point || !mass_frame) return;
  root_point->velocity = velocity;
  root_point->local = mass_frame->local;
  body_point::update_transforms(root_point);
}

// The parameters are clamped in any case, but a vehicle that still has elements is not rebuilt;
// reload_elements clears them before coming here.
void vehicle::rebuild_structure() {
  clamp_parameters();
  if (element_count > 0) return;
  clear_elements();
  build_structure();
  if (main_rotor_point) {
    // The new points know nothing of the running state, so rotor speed, engine revolutions and
    // fuel are handed over from the vehicle; without this an edit in flight would lose them.
    main_rotor_point->rotor_speed = rotor_speed;
    main_rotor_point->fuel = fuel;
  }
  if (motor_points[0]) {
    motor_points[0]->rpm = engine_rpm;
    motor_points[0]->fuel = fuel;
  }
  add_store_mass_points();
  // Last, so that the store points just added are in the tree when the transforms are updated.
  sync_body_to_mesh();
}

// Reads the element file afresh, dropping changes held only in memory. If it cannot be read, the
// structure is built from the parameters instead; both ways end in sync_body_to_mesh.
void vehicle::reload_elements() {
  clear_elements();
  if (!read_elements_cfg()) {
    rebuild_structure();
    return;
  }
  sync_body_to_mesh();
}
