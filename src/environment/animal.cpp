// An animal's life outside the frame: its configuration, loading its folder (meshes, sound and
// behaviour plug-in), placing it near the camera, its volume and its release.
#include "environment/animal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "app/d3d_app.h"
#include "app/sound_device.h"
#include "platform/model/vertex_mesh.h"
#include "platform/os/files.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/skinned_mesh.h"

namespace {

namespace model = platform::model;

// Brings an animal from its folder into the scene and takes it out again. Loading checks the name,
// reads the configuration, draws a random motion from it, creates the frame, hangs a mesh under
// it, places it around the camera, adds the sound and ends with the plug-in. Each step works on
// members that the earlier ones filled, so their order matters. Releasing goes through the same
// members and is also what the destructor runs.
constexpr std::size_t max_config_size = 64 * 1024;
constexpr int max_counted_sets = 12;

// A whole word read as a number ("0.5", "-8", "1e3", "nan"); false for anything else.
bool parse_number(std::string_view word, float& value) {
  // std::from_chars accepts a minus sign but no plus, so "+5" is cut to "5" first.
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  // The number must use up the word: "12m" stops at the m and is refused.
  if (stop != end || word.empty()) return false;
  // On a range error std::from_chars leaves the value untouched, so it is set here: "1e50" gives
  // infinity and "-1e50" minus infinity.
  if (error == std::errc::result_out_of_range) {
    value = word.front() == '-' ? -std::numeric_limits<float>::infinity()
                                : std::numeric_limits<float>::infinity();
    return true;
  }
  return error == std::errc();
}

// The next whitespace-separated word of the text from `at`, empty at its end.
std::string_view next_word(std::string_view text, std::size_t& at) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const std::size_t begin = text.find_first_not_of(space, at);
  if (begin == std::string_view::npos) {
    at = text.size();
    return {};
  }
  // A word that runs to the end of the text has no separator after it; the npos found then is cut
  // down to the text's size.
  const std::size_t end = std::min(text.find_first_of(space, begin), text.size());
  at = end;
  return text.substr(begin, end - begin);
}

// A name that can be the animal's folder and a line of a situation file.
bool is_animal_name(const char* text) {
  const std::string_view name = text ? text : "";
  // Strictly below 32 leaves room for the terminator, so the copy into the member is not cut
  // short.
  return name.size() < animal::name_size && platform::os::is_single_component(name) &&
         std::none_of(name.begin(), name.end(), [](char c) {
           // Without the cast, bytes from 0x80 up would be negative where char is signed and be
           // refused as control characters.
           return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
         });
}

// Joins the parts without checking them: the callers pass a name that is_animal_name has accepted.
std::string folder_path(const char* name, const char* file) {
  return std::string("animals\\") + name + "\\" + file;
}

// The model file or its scrambled ".xx" form exists.
bool model_exists(const std::string& path) {
  std::string probe = path;
  return app.file_exists(probe, ".xx");
}

// The mesh's geometry in the position-normal-texture layout the morph writes into.
bool to_plain_layout(mesh& m) {
  // The results of the three morph loads are not looked at; a load that left no geometry shows up
  // here and keeps morph false.
  if (!m.d3dx_mesh) return false;
  m.tangent_frames = 0;
  const model::vertex_format plain = model::plain_vertex_format();
  if (m.d3dx_mesh->format() == plain) return true;
  model::vertex_mesh converted;
  std::string error;
  // Converted into a separate mesh first, so that a failure leaves the old geometry whole.
  if (!model::clone_mesh(*m.d3dx_mesh, plain, converted, error)) return false;
  *m.d3dx_mesh = std::move(converted);
  return true;
}

}  // namespace

animal::animal() = default;

animal::~animal() {
  release();
}

// The value comes before its key: "0.5 [scale]" sets the scale to 0.5. Nothing is reset first, so
// a key that the text lacks keeps the member's present value.
void animal::read_config(std::string_view text) {
  struct key {
    const char* word;
    float animal::*member;
  };
  static constexpr key keys[] = {
      {"[fps]", &animal::fps},
      {"[min_vel]", &animal::min_vel},
      {"[max_vel]", &animal::max_vel},
      {"[homing_constant]", &animal::homing_constant},
      {"[min_angle_flap]", &animal::min_angle_flap},
      {"[min_alt]", &animal::min_alt},
      {"[max_alt]", &animal::max_alt},
      {"[rmax]", &animal::rmax},
      {"[rmin]", &animal::rmin},
      {"[scale]", &animal::scale},
      {"[change_time]", &animal::change_time},
      {"[loiter_prob]", &animal::loiter_prob},
  };
  std::size_t at = 0;
  for (;;) {
    const std::string_view value_word = next_word(text, at);
    if (value_word.empty() || value_word == "@") break;
    float value = 0.0f;
    if (!parse_number(value_word, value)) {
      app.log("animals\\%s\\animal.cfg: %.40s is not a number", name,
              std::string(value_word).c_str());
      break;
    }
    const std::string_view key_word = next_word(text, at);
    // A last number without a key is dropped.
    if (key_word.empty() || key_word == "@") break;
    // Handled apart from the table, whose rows point to float members, while this one is a bool.
    if (key_word == "[night]") {
      night = value != 0.0f;
      continue;
    }
    for (const key& k : keys) {
      if (key_word == k.word) this->*k.member = value;
    }
  }
  // A singular frame matrix and negative ranges would break the placing and the steering.
  if (!(scale > 0.0f) || !std::isfinite(scale)) scale = 1.0f;
  if (rmin < 0.0f) rmin = 0.0f;
  if (rmax < 0.0f) rmax = 1.0f;
}

void animal::choose_motion() {
  altitude = min_alt + platform::os::random_unit() * (max_alt - min_alt);
  speed = min_vel + platform::os::random_unit() * (max_vel - min_vel);
  // A random share of a tenth of the constant: 0.25 gives a gain of at most 0.025.
  homing_gain = 0.1f * homing_constant * platform::os::random_unit();
  // The animation runs in proportion to the speed: fps 2 at speed 5 of at most 10 gives 1. A top
  // speed of zero would divide by zero, so it takes fps as it is.
  anim_rate = max_vel != 0.0f ? fps * std::fabs(speed / max_vel) : fps;
}

bool animal::load(const char* animal_name) {
  if (!is_animal_name(animal_name)) {
    app.log("Failed to load %s", animal_name ? animal_name : "");
    return false;
  }
  std::snprintf(name, sizeof name, "%s", animal_name);
  std::string text;
  // A configuration that cannot be read is no failure: the defaults stand.
  if (platform::os::read_file(folder_path(name, "animal.cfg"), text, max_config_size)) {
    read_config(text);
  }

  // After the configuration, whose ranges it draws from, and before the placing, which uses the
  // altitude.
  choose_motion();
  underwater = std::max(min_alt, max_alt) < 0.0f;
  on_ground = max_alt == 0.0f && min_alt == 0.0f;
  // Random starts for the phase and the timer keep animals of one folder from moving and deciding
  // in step.
  phase = 100.0f * platform::os::random_unit();
  change_timer = platform::os::random_unit() * change_time;

  if (!create_frame(nullptr, &frame, name)) return false;
  proxie.attach_to_managed_frame(frame);
  load_meshes(name);
  frame->scale_by(scale, scale, scale);

  // Somewhere near the camera within what can be seen, at its height over the ground or sea.
  const platform::math::matrix* eye = proxie.current_camera.world;
  const float camera_x = eye ? eye->m[3][0] : 0.0f;
  const float camera_z = eye ? eye->m[3][2] : 0.0f;
  // Half of rmax keeps the start well inside the range beyond which the built-in behaviour makes
  // the animal jump. With rmax 100 and a fog distance of 30 the radius is 30.
  const float radius = std::min(0.5f * rmax, underwater ? proxie.fog_sea : proxie.fog_air);
  const float x = camera_x + (1.0f - 2.0f * platform::os::random_unit()) * radius;
  const float z = camera_z + (1.0f - 2.0f * platform::os::random_unit()) * radius;
  // Heights in the scene count from the shifted origin: a tide of 2 with an offset of 100 lies at
  // -98.
  const float sea = proxie.tide_alt - proxie.origin_offset[1];
  float ground = 0.0f;
  proxie.get_ground_height(x, z, ground);
  // A fish's altitude is negative, so adding it goes below the surface; the others stand over
  // whichever is higher, ground or sea.
  const float y = underwater ? sea + altitude : std::max(ground, sea) + altitude;
  frame->set_position(x, y, z);

  if (sound_card.initialised) {
    sound = sound_card.load_wave(folder_path(name, "animal.wav").c_str());
    sound_card.set_volume(sound.get(), sound_card.volume_sounds);
    if (sound) sound->set_min_distance(rmin);
  }
  // Last, because the plug-in's record takes over the position and has_sets.
  load_plugin(name);
  return morph || animated || has_sets;
}

// The first kind of file found decides, in the order skinned, hierarchy, morph. If that file then
// fails to load, the next kind is not tried.
void animal::load_meshes(const char* folder) {
  const std::string skinned = folder_path(folder, "animal_s.x");
  const std::string hierarchy = folder_path(folder, "animal_a.x");
  if (model_exists(skinned)) {
    if (create_CSkinnedMesh(frame, &skin_mesh) != platform::os::s_ok) return;
    // The animal poses it at its own phase.
    skin_mesh->auto_advance = false;
    if (skin_mesh->load(skinned.c_str()) == platform::os::s_ok && find_animation_sets()) {
      has_sets = true;
      select_state(walk);
    }
    return;
  }
  if (model_exists(hierarchy)) {
    if (create_SHierarchy(frame, &anim_mesh) != platform::os::s_ok) return;
    animated = anim_mesh->load(hierarchy.c_str()) == platform::os::s_ok;
    return;
  }
  if (create_mesh(nullptr, &key_mesh_a) != platform::os::s_ok ||
      create_mesh(nullptr, &key_mesh_b) != platform::os::s_ok ||
      create_mesh(frame, &morph_mesh) != platform::os::s_ok) {
    return;
  }
  const std::string first = folder_path(folder, "animal1.x");
  const std::string second = folder_path(folder, "animal2.x");
  // The first shape is loaded twice: the drawn mesh is overwritten by each blend, so an untouched
  // copy must remain to blend from.
  morph_mesh->load(first.c_str());
  key_mesh_a->load(first.c_str());
  key_mesh_b->load(second.c_str());
  // Blended in place every frame: the three in the one layout whose positions the blend writes.
  morph = to_plain_layout(*morph_mesh) && to_plain_layout(*key_mesh_a) &&
          to_plain_layout(*key_mesh_b);
}

bool animal::find_animation_sets() {
  if (!skin_mesh || !skin_mesh->controller) return false;
  const auto count = std::min<std::uint32_t>(max_counted_sets, skin_mesh->animation_count());
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* set = skin_mesh->animation_name(i);
    const auto period = static_cast<float>(skin_mesh->animation_period(i));
    if (!set) continue;
    if (std::strcmp(set, "walk") == 0) {
      // The index is kept as a float, exact for numbers this small, and select_state casts it
      // back. If a name occurs twice, the later set wins.
      walk_set = static_cast<float>(i);
      walk_period = period;
    } else if (std::strcmp(set, "pause") == 0) {
      pause_set = static_cast<float>(i);
      pause_period = period;
    } else if (std::strcmp(set, "loiter") == 0) {
      loiter_set = static_cast<float>(i);
      loiter_period = period;
    }
  }
  return true;
}

void animal::load_plugin(const char* folder) {
  const std::string file = folder_path(folder, "animal64.so");
  if (!platform::os::path_exists(file)) return;  // the usual case: the built-in behaviour
  std::string resolved;
  // Checked before opening, since opening a library can already run its code; it is then opened by
  // the resolved path.
  if (!platform::os::resolve_protected_file_in("animals", file, resolved)) {
    app.log("Refused animal plug-in %s: others can change it or it lies outside animals",
            file.c_str());
    return;
  }
  if (!plugin_module.open(resolved) || !plugin_module.bind("create_animal", create_fn) ||
      !plugin_module.bind("update_animal", update_fn) ||
      !plugin_module.bind("delete_animal", delete_fn)) {
    app.log("Animal plug-in %s does not load with its three exports", file.c_str());
    plugin_module.close();
    // Some exports may have been bound before one failed. The update takes a set pointer as the
    // sign of a working plug-in, so none may outlive the closed library.
    create_fn = nullptr;
    update_fn = nullptr;
    delete_fn = nullptr;
    return;
  }
  // On the heap, so that the address handed to the plug-in stays the same until the release.
  plugin_data = std::make_unique<animal_data>();
  animal_data& d = *plugin_data;
  const platform::math::vector3 at = frame->world_position();
  const platform::math::matrix* eye = proxie.current_camera.world;
  for (int a = 0; a < 3; ++a) {
    d.viewer[a] = eye ? eye->m[3][a] : 0.0f;
    d.position[a] = (&at.x)[a];
  }
  // These settings are passed once; the later steps refresh only position, viewer, flow, time and
  // heights.
  d.has_sets = has_sets;
  d.fps = fps;
  d.homing_constant = homing_constant;
  d.min_angle_flap = min_angle_flap;
  d.change_time = change_time;
  d.loiter_prob = loiter_prob;
  d.min_alt = min_alt;
  d.max_alt = max_alt;
  d.min_vel = min_vel;
  d.max_vel = max_vel;
  d.rmin = rmin;
  d.rmax = rmax;
  create_fn(&d);
}

void animal::apply_volume() {
  sound_card.set_volume(sound.get(), sound_card.volume_sounds);
}

void animal::stop_sound() {
  sound_card.stop(sound.get());
}

void animal::play_sound() {
  sound_card.play(sound.get());
}

void animal::release() {
  // Both were created under the frame, so they go before it.
  release_SHierarchy(&anim_mesh);
  release_CSkinnedMesh(&skin_mesh);
  if (frame) {
    release_frame(&frame);  // with the morph mesh under it
    // The frame has taken this mesh with it, so the pointer is only cleared; the key shapes have
    // no parent and need their own release.
    morph_mesh = nullptr;
    release_mesh(&key_mesh_a);
    release_mesh(&key_mesh_b);
  }
  sound.reset();
  if (plugin_module.is_open()) {
    // The record stays the plug-in's to read until delete_animal has returned.
    if (delete_fn) delete_fn();
    plugin_data.reset();
    plugin_module.close();
    create_fn = nullptr;
    update_fn = nullptr;
    delete_fn = nullptr;
  }
}
