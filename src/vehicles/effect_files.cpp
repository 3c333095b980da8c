// The effect files of a vehicle folder (smokes.cfg, flames.cfg, lights.cfg, trails.cfg,
// effects.cfg, stores.cfg) and the settings of the wakes and the spray. Each file is a stream of
// values, each value followed by a label word; positions are in the vehicle's axes, multiplied
// by [scale_factor] when it is not 0.
#include <cmath>
#include <new>
#include <string>

#include "app/d3d_app.h"
#include "environment/flame.h"
#include "environment/smoke.h"
#include "environment/sprinkle.h"
#include "missions/weapon.h"
#include "platform/math/math.h"
#include "platform/os/files.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "vehicles/vehicle_local.h"

namespace {

// Turns the effect files of a vehicle's folder into entry lists and, where an effects frame
// exists, into live scene objects. The smoke, flame and trail readers build one entry at a time
// and hand it to an add method, which keeps the entry and its live object together. Lamps must be
// read before trails, because a missing trails.cfg is derived from the outermost lamps and then
// written out. Stores pass through their own entry list before load_stations makes weapons of
// them. The water set-up sizes wakes and spray from the hull and adds propeller bubbles to the
// same smoke list.
constexpr float pi = 3.14159265f;
// Packed with alpha in the top byte, fully opaque, so no real lamp colour is 0 and the table below
// can use 0 for "keep the colour".
constexpr std::uint32_t red = 0xFFFF0000u;
constexpr std::uint32_t green = 0xFF00FF00u;
constexpr std::uint32_t white = 0xFFFFFFFFu;
constexpr std::uint32_t amber = 0xFFFFC33Fu;
constexpr std::uint32_t blue = 0xFF003FFFu;
// A propeller wash's bubbles, as many as a surface vehicle's smokes have by default.
constexpr std::int32_t wash_particles = 32;

// Words of a lamp's name after its colour, tested in this order: a colour (0 keeps the one
// chosen), where it points, its spread and its kind bit.
enum class lamp_aim : std::uint8_t { ahead_or_behind, fore, back };
// One rule of the lamp-name table: when the word occurs anywhere in the name, its row applies on
// top of the rows before it.
struct lamp_word {
  std::string_view word;
  std::uint32_t color;
  lamp_aim aim;
  float spread;
  // Combined by OR into the lamp's kind, so a name with two kind words carries both bits; 0 adds
  // nothing.
  std::int32_t kind;
};
// The row order matters, because a later match replaces the aim and spread of an earlier one.
// "RedBeamFore" starts red at 0.95 rad, Beam sets spread 3.25 and its kind bit, then Fore sets
// direction 0 and spread 1.0; it ends as a red beam pointing ahead.
constexpr lamp_word lamp_words[] = {
    {"Strobe", 0, lamp_aim::ahead_or_behind, 3.25f, lamp_strobe},
    {"Beam", 0, lamp_aim::ahead_or_behind, 3.25f, lamp_beam},
    {"Brakes", red, lamp_aim::ahead_or_behind, 3.25f, lamp_brake},
    {"Blinker", amber, lamp_aim::ahead_or_behind, 3.25f, lamp_blinker},
    {"Reverse", white, lamp_aim::ahead_or_behind, 3.25f, lamp_reverse},
    {"Omni", 0, lamp_aim::ahead_or_behind, 3.25f, 0},
    {"Flat", 0, lamp_aim::ahead_or_behind, 1.5f, 0},
    {"Fore", 0, lamp_aim::fore, 1.0f, 0},
    {"Back", 0, lamp_aim::back, 1.0f, 0},
};

// A count at the head of a file, followed by its label, cut to 0..limit.
bool read_count(vehicle_files::word_reader& words, std::int32_t limit, std::int32_t& count) {
  // A missing or non-numeric count fails before the label is touched; the label's own absence is
  // ignored, and the callers' entry loops then stop at their first read.
  if (!words.next_int(count)) return false;
  words.skip();
  // A negative count becomes 0, so the callers' loops don't run, and the upper limit keeps them
  // within their fixed arrays.
  count = std::clamp(count, 0, limit);
  return true;
}

// Values each followed by a label; false when the text ends or a value is not a number. A
// number no float holds leaves its value as it was.
bool read_labelled(vehicle_files::word_reader& words, std::initializer_list<float*> values) {
  // Values are stored as they are read, so a failure halfway leaves the earlier ones changed;
  // callers drop the whole entry in that case.
  for (float* v : values) {
    float read = 0.0f;
    if (!words.next_value(read) || !words.skip()) return false;
    // An unusable number still counts as read, which keeps the following values matched to their
    // places.
    if (std::isfinite(read)) *v = read;
  }
  return true;
}

// One log line for a file whose numbers were out of range: the defaults stood for them.
void report_refused(const vehicle_files::word_reader& words, const std::string& path) {
  if (words.non_finite > 0) app.log("Numbers out of range refused in %s", path.c_str());
}

constexpr const char* smoke_texture = "graphics\\smoke.dds";

// A float of a file as a whole number in 0..limit (negative counts are 0); false when out of
// the 32-bit range.
bool to_count(float v, std::int32_t limit, std::int32_t& out) {
  // On failure the output is left alone, so the caller's default survives.
  std::int32_t n = 0;
  if (!vehicle_files::whole_number(v, n)) return false;
  out = std::clamp(n, 0, limit);
  return true;
}

}  // namespace

// Records a smoke and, with an effects frame, creates it. Without the frame only the entry is
// kept. If creation fails nothing is recorded, so an entry never stands for a smoke that could not
// be made.
bool vehicle::add_smoke(const smoke_entry& entry) {
  // Checking the entry count also bounds the live array, since each live smoke is added together
  // with an entry.
  if (smoke_entry_count >= max_effects) return false;
  if (smoke_frame) {
    smoke* s = nullptr;
    if (platform::os::failed(create_smoke(smoke_frame, &s))) return false;
    s->set_color(static_cast<float>(entry.color[0]), static_cast<float>(entry.color[1]),
                 static_cast<float>(entry.color[2]));
    // Both the current and the maximum count take the entry's number.
    s->count = s->max_count = entry.particles;
    s->start_size = entry.sizes[0];
    s->growth = entry.sizes[1];
    s->rise = entry.sizes[2];
    s->heat_plume = entry.plume;
    s->horn = entry.horn;
    s->idle = entry.idle;
    s->underwater_only = entry.underwater;
    s->init(smoke_texture);
    s->set_position(entry.position.x, entry.position.y, entry.position.z);
    smokes[smoke_count++] = s;
  }
  smoke_entries[smoke_entry_count++] = entry;
  return true;
}

// Works as add_smoke does, with the entry recorded last so that a failed creation leaves both
// lists unchanged.
bool vehicle::add_flame(const flame_entry& entry) {
  if (flame_entry_count >= max_effects) return false;
  if (smoke_frame) {
    flame* f = nullptr;
    if (platform::os::failed(create_flame(smoke_frame, &f))) return false;
    f->base_size = entry.base_size;
    // Zero in the entry means "not given" here and for the intensity, so the new flame keeps its
    // own values.
    if (entry.scroll_speed != 0.0f) f->scroll_speed = entry.scroll_speed;
    if (entry.intensity != 0.0f) f->intensity = entry.intensity;
    f->offset = entry.offset;
    f->has_trail = entry.has_trail;
    f->build();
    f->update_colors();
    // The world placement is derived from the local one, so the update has to follow the
    // assignment.
    f->local = entry.placement;
    f->update_world();
    flames[flame_count++] = f;
  }
  flame_entries[flame_entry_count++] = entry;
  return true;
}

// Same pairing of entry and live object as for smokes and flames; the entries are also what
// save_trails_cfg writes.
bool vehicle::add_trail(const trail_entry& entry) {
  if (trail_entry_count >= max_effects) return false;
  if (smoke_frame) {
    trail* t = nullptr;
    if (platform::os::failed(create_trail(smoke_frame, &t))) return false;
    t->width = entry.diameter;
    t->build();
    t->extend(0.0f);
    t->set_position(entry.position.x, entry.position.y, entry.position.z);
    t->set_color(0.75f, 0.75f, 0.75f);
    trails[trail_count++] = t;
  }
  trail_entries[trail_entry_count++] = entry;
  return true;
}

// Drops smokes and flames, and with `all` the trails and the spray too. Entry counts are reset
// along with the live ones, so the files must be read again to get the effects back.
void vehicle::release_effects(bool all) {
  for (int i = 0; i < smoke_count; ++i) release_smoke(&smokes[i]);
  for (int i = 0; i < flame_count; ++i) release_flame(&flames[i]);
  smoke_count = flame_count = 0;
  smoke_entry_count = flame_entry_count = 0;
  if (!all) return;
  for (int i = 0; i < trail_count; ++i) release_trail(&trails[i]);
  trail_count = trail_entry_count = 0;
  release_sprinkle(&spray);
}

// Reads by key rather than by position: keys of one entry may come in any order, but [smoke_s]
// must come last because it closes the entry and builds the smoke.
void vehicle::read_smokes_cfg() {
  std::string path, text;
  if (!folder_path(path, "smokes.cfg") || !vehicle_files::read_text(path, text)) return;
  const float factor = scale_factor != 0.0f ? scale_factor : 1.0f;
  const bool jet_engine =
      engine_type == engine_jet || engine_type == engine_jetab || engine_type == engine_rocket;
  // Starts at the array's size, so a file without [smokes_num] is still read; the key limits only
  // the entries that follow it.
  std::int32_t limit = max_effects;
  // One entry's values; each entry starts again from zero.
  struct {
    vector3 position;
    std::int32_t color[3] = {};
    std::int32_t particles = 0;
    float horn = 0.0f, plume = 0.0f, idle = 0.0f;
  } e;
  vehicle_files::word_reader words(text);
  float v = 0.0f;
  std::string_view key;
  // A value that is not a number, or a value without a key, ends the reading; smokes already added
  // stay.
  while (words.next_value(v) && words.next(key)) {
    // A number out of range stands for the default: 0 for an entry's values, all for the count.
    const bool refused = !std::isfinite(v);
    if (refused) v = 0.0f;
    if (key == "[smokes_num]") {
      if (!refused) to_count(v, max_effects, limit);
    } else if (key == "[smoke_n]") {
      to_count(v, 255, e.particles);
    } else if (key == "[is_horn]") {
      e.horn = v;
    } else if (key == "[is_plume]") {
      e.plume = v;
    } else if (key == "[is_idle]") {
      e.idle = v;
    } else if (key == "[smoke_x]") {
      e.position.x = v * factor;
    } else if (key == "[smoke_y]") {
      e.position.y = v * factor;
    } else if (key == "[smoke_z]") {
      e.position.z = v * factor;
    } else if (key == "[smoke_r]" || key == "[smoke_g]" || key == "[smoke_b]") {
      const int c = key == "[smoke_r]" ? 0 : key == "[smoke_g]" ? 1 : 2;
      vehicle_files::whole_number(v, e.color[c]);
    } else if (key == "[smoke_s]") {
      // Compared with the whole list, so smokes added before this file was read count against the
      // limit too.
      if (smoke_entry_count < limit) {
        smoke_entry s;
        s.position = e.position;
        s.particles = e.particles;
        for (int c = 0; c < 3; ++c) {
          // Colour components also carry flags: one above 255 marks a plume and a negative one a
          // horn, and the colour itself is the magnitude cut to 255. So 300 gives a plume with
          // 255, and -200 a horn with 200.
          if (e.color[c] > 255) s.plume = 1;
          if (e.color[c] < 0) s.horn = 1;
          s.color[c] = std::min(std::abs(e.color[c]), 255);
        }
        if (jet_engine || e.plume > 0.0f) s.plume = 1;
        if (e.horn != 0.0f) s.horn = 1;
        // Has to come before the per-type defaults below, or a horn on a surface vehicle would get
        // 32 particles instead of 128.
        if (s.horn && s.particles == 0) s.particles = 128;
        // The sign of the size is a flag as well: -0.5 makes an idle smoke of size 0.5.
        s.idle = v < 0.0f || e.idle > 0.0f ? 1 : 0;
        const float size = std::fabs(v);
        // Size 0.4 gives start 0.4, growth 0.4 and rise 2.0 on a surface vehicle, but start 0.4,
        // growth 0.8 and no rise on others.
        if (is_surface_type()) {
          s.sizes[0] = s.sizes[1] = size;
          s.sizes[2] = 5.0f * size;
          if (s.particles == 0) s.particles = 32;
        } else {
          s.sizes[0] = size;
          s.sizes[1] = 2.0f * size;
          s.sizes[2] = 0.0f;
          if (s.particles == 0) s.particles = 128;
        }
        add_smoke(s);
      }
      // Runs even when the limit refused the entry, so its values don't leak into the next one.
      e = {};
    }
  }
  report_refused(words, path);
}

// Reads by position: the labels are skipped without being compared, so the six values of each
// flame must keep their order.
void vehicle::read_flames_cfg() {
  std::string path, text;
  if (!folder_path(path, "flames.cfg") || !vehicle_files::read_text(path, text)) return;
  const float factor = scale_factor != 0.0f ? scale_factor : 1.0f;
  vehicle_files::word_reader words(text);
  std::int32_t count = 0;
  if (!read_count(words, max_effects, count)) return;
  // The second test accounts for flames already in the list, which the count from the file knows
  // nothing of.
  for (int i = 0; i < count && flame_entry_count < max_effects; ++i) {
    flame_entry f;
    float x = 0.0f, y = 0.0f, z = 0.0f, rate = 0.0f, trail = 0.0f;
    // A broken entry ends the reading but keeps the flames before it.
    if (!read_labelled(words, {&x, &y, &z, &f.base_size, &rate, &trail})) break;
    f.placement = platform::math::matrix_translation(x * factor, y * factor, z * factor);
    // The rate value sets the texture's scroll as 1449 / rate; 0 leaves the flame's own.
    const float scroll = rate != 0.0f ? 1449.0f / rate : 0.0f;
    // A tiny rate overflows the division to infinity; that becomes 0, which add_flame takes as
    // "keep the flame's own speed". A rate of 100 gives 14.49.
    f.scroll_speed = std::isfinite(scroll) ? scroll : 0.0f;
    f.has_trail = trail > 0.0f ? 1 : 0;
    add_flame(f);
  }
  report_refused(words, path);
}

// Builds each lamp from its name and four values; the name decides colour, direction, spread and
// kind.
void vehicle::read_lights_cfg() {
  std::string path, text;
  // Cleared before the file is opened, so a vehicle without lights.cfg ends with no lamps, and
  // read_trails_cfg then finds nothing to derive from.
  light_count = 0;
  if (!folder_path(path, "lights.cfg") || !vehicle_files::read_text(path, text)) return;
  const float factor = scale_factor != 0.0f ? scale_factor : 1.0f;
  vector3 lo, hi;
  if (body_mesh) {
    lo = body_mesh->box_min;
    hi = body_mesh->box_max;
  }
  vehicle_files::word_reader words(text);
  std::int32_t count = 0;
  if (!read_count(words, max_lamps, count)) return;
  for (int i = 0; i < count; ++i) {
    std::string_view lamp, second;
    if (!words.next(lamp) || !words.next(second)) break;
    // The second word tells the layouts apart: in the newer one it is the label after the lamp's
    // name.
    if (second != "[light_name]") {
      // The older layout: four more words, the fifth word of the entry naming the lamp.
      std::string_view w3, w4, w6;
      if (!words.next(w3) || !words.next(w4) || !words.next(lamp) || !words.next(w6)) break;
    }
    float size = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    if (!read_labelled(words, {&size, &x, &y, &z})) break;
    const vector3 at{x * factor, y * factor, z * factor};
    // A lamp faces ahead unless it sits both far back and low. With lo.z = -5 and hi.y = 2, one at
    // z = -0.5 is ahead (above -1), one at z = -4 and y = 1.5 is ahead by its height, and one at z
    // = -4 and y = 0.5 faces behind.
    const bool ahead = at.z > 0.2f * lo.z || at.y > 0.5f * hi.y;
    const float forward = ahead ? 0.0f : pi;
    // A case-sensitive substring test, so one name can match several words.
    const auto has = [lamp](std::string_view word) {
      return lamp.find(word) != std::string_view::npos;
    };
    // What a name with no known word gets: a white lamp with a narrow spread, facing ahead or
    // behind by its place.
    std::uint32_t color = white;
    float direction = forward, spread = 0.5f;
    std::int32_t kind = 0;
    // These three tests are not exclusive: in a name with more than one of the words the last one
    // tested wins, White over Green over Red.
    if (has("Red")) {
      color = red;
      direction = 0.95f;
      spread = 1.05f;
    }
    if (has("Green")) {
      color = green;
      direction = -0.95f;
      spread = 1.05f;
    }
    if (has("White")) {
      color = white;
      direction = forward;
      spread = ahead ? 1.9635f : 1.178f;
    }
    // Yellow and Blue change the colour only when none of the three main colours is named, and
    // they leave direction and spread alone.
    if (!has("Red") && !has("Green") && !has("White")) {
      if (has("Yellow")) color = amber;
      if (has("Blue")) color = blue;
    }
    // Later words override the direction and spread of earlier ones.
    for (const lamp_word& w : lamp_words) {
      if (!has(w.word)) continue;
      // Brakes, Blinker and Reverse force their own colour, even over one named earlier.
      if (w.color) color = w.color;
      direction = w.aim == lamp_aim::fore ? 0.0f : w.aim == lamp_aim::back ? pi : forward;
      spread = w.spread;
      kind |= w.kind;
    }
    // Stays within the arrays because light_count began at 0 and the loop runs at most max_lamps
    // times.
    const int n = light_count++;
    light_position[n] = at;
    light_color[n] = color;
    light_kind[n] = kind;
    // The floor also keeps derived trails visible in width: they take twice the lamp's size, so at
    // least 0.2.
    light_size[n] = std::fmax(size, 0.1f);
    light_direction[n] = direction;
    light_angle[n] = spread;
  }
}

// Replaces the trails from trails.cfg or, when that cannot be read, from the lamps. A readable
// file settles the matter even if its count is bad or 0; the lamps are then not consulted.
void vehicle::read_trails_cfg() {
  std::string path, text;
  for (int i = 0; i < trail_count; ++i) release_trail(&trails[i]);
  trail_count = trail_entry_count = 0;
  if (!folder_path(path, "trails.cfg")) return;
  const float factor = scale_factor != 0.0f ? scale_factor : 1.0f;
  if (vehicle_files::read_text(path, text)) {
    vehicle_files::word_reader words(text);
    std::int32_t count = 0;
    if (!read_count(words, max_effects, count)) return;
    for (int i = 0; i < count; ++i) {
      float x = 0.0f, y = 0.0f, z = 0.0f, diameter = 0.0f;
      if (!read_labelled(words, {&x, &y, &z, &diameter})) break;
      add_trail({{x * factor, y * factor, z * factor}, diameter});
    }
    report_refused(words, path);
    return;
  }
  // Depends on the order of the type values: from type_autogyro on, no trails are derived.
  if (type >= type_autogyro) return;
  // Gliders and fixed wings trail from their outermost lamps, and keep that in the file.
  int left = -1, right = -1;
  // Starting from 0 with strict comparisons means a lamp on the centre line never counts as left
  // or right, and of equally distant lamps the first is kept.
  float least = 0.0f, most = 0.0f;
  for (int i = 0; i < light_count; ++i) {
    if (light_position[i].x < least) least = light_position[left = i].x;
    if (light_position[i].x > most) most = light_position[right = i].x;
  }
  // Trails come in pairs; lamps on one side only give none.
  if (left < 0 || right < 0) return;
  for (int i : {left, right}) add_trail({light_position[i], 2.0f * light_size[i]});
  // The next load finds this file and takes the first path instead of deriving again.
  save_trails_cfg();
}

// Writes the trail entries in the layout read_trails_cfg expects: the count first, then four
// labelled values each in x, y, z, diameter order.
bool vehicle::save_trails_cfg() {
  std::string path;
  if (!folder_path(path, "trails.cfg")) return false;
  // Positions are divided by the factor that reading multiplies by, so they survive a round trip:
  // at 0.5, a stored 3.0 is written as 6 and read back as 3.0. The diameter is scaled in neither
  // direction.
  const float factor = scale_factor != 0.0f ? scale_factor : 1.0f;
  std::string text = std::to_string(trail_entry_count) + "\t[trails_num]\n";
  const auto line = [&text](float v, const char* key) {
    vehicle_files::append_number(text, v);
    text.append("\t").append(key).append("\n");
  };
  for (int i = 0; i < trail_entry_count; ++i) {
    const trail_entry& t = trail_entries[i];
    text.push_back('\n');
    line(t.position.x / factor, "[trail_x]");
    line(t.position.y / factor, "[trail_y]");
    line(t.position.z / factor, "[trail_z]");
    line(t.diameter, "[diameter]");
  }
  return vehicle_files::save_text(path, text);
}

// Applies bump maps to the body. This file has no labels: after the bare count, each entry is a
// part name, two numbers and a texture file name.
void vehicle::read_effects_cfg() {
  std::string path, text;
  if (!body_frame || !folder_path(path, "effects.cfg") || !vehicle_files::read_text(path, text)) {
    return;
  }
  vehicle_files::word_reader words(text);
  std::int32_t count = 0;
  if (!words.next_int(count)) return;
  for (int i = 0; i < count; ++i) {
    std::string_view part, file;
    float strength = 0.0f, parameter = 0.0f;
    if (!words.next(part) || !words.next_float(strength) || !words.next_float(parameter) ||
        !words.next(file)) {
      break;
    }
    std::string texture;
    // The entry's words are already consumed, so skipping a refused name leaves the reader at the
    // next entry.
    if (!vehicle_files::usable_name(file) || !folder_path(texture, file)) continue;
    // The part is a view into the file's text and not zero-terminated, hence the temporary string
    // for the call.
    body_frame->set_bump_map_by_name(strength, parameter, texture.c_str(),
                                     std::string(part).c_str());
  }
}

// Fills the store list from the file, then has load_stations turn it into weapons.
void vehicle::read_stores_cfg() {
  std::string path, text;
  store_entry_count = 0;
  if (!folder_path(path, "stores.cfg") || !vehicle_files::read_text(path, text)) return;
  const float factor = scale_factor != 0.0f ? scale_factor : 1.0f;
  vehicle_files::word_reader words(text);
  std::int32_t count = 0;
  if (!read_count(words, max_stations, count)) return;
  for (int i = 0; i < count; ++i) {
    std::string_view weapon_name;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!words.next(weapon_name) || !words.skip() || !read_labelled(words, {&x, &y, &z})) break;
    // A weapon named with a folder before it is the weapon of that last name.
    const std::size_t slash = weapon_name.find_last_of("\\/");
    if (slash != std::string_view::npos) weapon_name.remove_prefix(slash + 1);
    // Tested after the folder prefix is cut off, so only the last component has to be usable.
    if (!vehicle_files::usable_name(weapon_name)) continue;
    store_entry& s = store_entries[store_entry_count++];
    vehicle_files::copy_text(s.weapon, weapon_name);
    s.position = {x * factor, y * factor, z * factor};
  }
  load_stations();
}

// Makes a weapon for each store entry, and needs the effects frame to load them into.
void vehicle::load_stations() {
  const float factor = scale_factor != 0.0f ? scale_factor : 1.0f;
  station_count = 0;
  for (int i = 0; i < store_entry_count && smoke_frame; ++i) {
    auto* w = new (std::nothrow) weapon;
    if (!w) break;
    vehicle_files::copy_text(w->name, store_entries[i].weapon);
    w->base_position = store_entries[i].position;
    w->owner_scale = factor;
    // A weapon that fails to load is deleted and takes no slot, so stations stay packed and a
    // station's index may differ from its store entry's.
    if (!w->load(smoke_frame)) {
      delete w;
      continue;
    }
    stations[station_count++] = w;
  }
}

// Derives wake and spray settings from type, size and hull box, then rebuilds the objects from
// them.
void vehicle::setup_water_effects() {
  vector3 lo, hi;
  if (body_mesh) {
    lo = body_mesh->box_min;
    hi = body_mesh->box_max;
  }
  const float width = hi.x - lo.x;
  // The floor at 0 keeps a negative size from giving NaN. A size of 16 gives a root of 4 and a
  // wake size of about 12.57.
  const float root_size = std::sqrt(std::fmax(0.0f, size));
  const float wake_size = root_size * pi;
  // Cleared first, so a type that sets no wakes below keeps none from an earlier set-up.
  wake_setups[0] = wake_setups[1] = spray_setup = {};
  if (type == type_boat || type == type_sub) {
    wake_setups[0] = {1, wake_size, has_catamaran ? width * 0.35f : 0.0f, 0.0f};
    wake_setups[1] = {1, wake_size, width * 0.25f, lo.z * 0.5f};
    spray_setup = {1, root_size * wave_scale * 0.25f, has_catamaran ? width * 0.85f : 0.0f, 0.0f};
  } else if (type == type_auto) {
    wake_setups[0] = {1, wake_size, width * wave_scale * 0.25f, hi.z};
    wake_setups[1] = {1, wake_size, width * 0.25f, lo.z * 0.5f};
    spray_setup = {1, root_size * 0.25f, width, hi.z * 0.75f};
  } else {
    // Other types get no wakes, only a spray spread over twice the main gear's x.
    spray_setup = {1, root_size * wave_scale * 0.25f, 2.0f * main_gear_x, hi.z};
  }
  // The bow wake (0) and the stern wake (1) under the effects frame, made again each setup.
  for (int i = 0; i < 2; ++i) {
    proxie.release_wake(&wakes[i]);
    const water_effect_setup& w = wake_setups[i];
    if (w.present && smoke_frame) {
      wakes[i] = proxie.create_wake(smoke_frame, i == 1, w.size, w.side_offset, w.z);
    }
  }
  // The folder's own splash texture is used if the file exists; an empty path falls through to the
  // shared one.
  std::string own;
  folder_path(own, "bsplash.dds");
  const std::string texture =
      !own.empty() && platform::os::path_exists(own) ? own : "graphics\\bsplash.dds";
  vehicle_files::copy_text(spray_texture, texture);
  // The bow spray, made again each setup: thrown up while the hull moves through the water.
  release_sprinkle(&spray);
  if (spray_setup.present && smoke_frame &&
      create_sprinkle(smoke_frame, &spray) == platform::os::s_ok) {
    spray->size = spray_setup.size;
    spray->spread = spray_setup.side_offset;
    spray->set_position(0.0f, 0.0f, spray_setup.z);
    spray->init(spray_texture, sprinkle::bow_spray);
  }

  // Screw propellers of surface vehicles churn the water behind them.
  if (!is_surface_type() || attach_props) return;
  for (int slot : {24, 25, 26, 27}) {  // spropl, spropr, sproptl, sproptr
    const mesh* part = named_parts[slot];
    if (!part) continue;
    if (smoke_entry_count >= max_effects) break;
    // Half the propeller's width in the vehicle's scale: a part 1.0 wide at factor 2 gives 1.0, so
    // bubbles start at 1.0 with growth -0.5.
    const float s =
        (part->box_max.x - part->box_min.x) * 0.5f * (scale_factor != 0.0f ? scale_factor : 1.0f);
    // White bubbles that shrink where they are born, seen only under the water.
    smoke_entry e;
    e.position = part->local_position();
    e.color[0] = e.color[1] = e.color[2] = 255;
    e.particles = wash_particles;
    e.sizes[0] = s;
    e.sizes[1] = -0.5f * s;
    e.underwater = 1;
    add_smoke(e);
  }
}
