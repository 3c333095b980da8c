// The object factory: the entries of the object table near the camera become scene objects
// under the land's roots, chosen by the keywords of their names, and those that left the range
// are released. Also the rule that clears automatic objects off runways and patches, and the
// robots that scripted models carry.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "environment/smoke.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/sound.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "scenery/blinker.h"
#include "scenery/decal.h"
#include "scenery/land.h"
#include "scenery/robot.h"
#include "scenery/thermal.h"

namespace {

using platform::os::failed;

// What an entry's name makes, in the order its keys are tested.
enum class object_key {
  fire,
  smoke,
  light,
  path,
  light_array,
  blink,
  beam,
  decal_light,
  thermal,
  weapon,
  // needs_file compares against this value, so the order is load-bearing: a kind placed from here
  // on goes through the data-file search, and one placed before it does not.
  definition,
  array_file,
  decal_file,
  patch,
  runway,
  road,
  track,
  group,
  anim,
  floating,
  wave,
  model,
};

// Row order settles names that hold several texts: "road_array.txt" is an array file because
// "array" stands before "road", and "runway_anim.x" is a runway.
struct key_row {
  const char* text;
  object_key key;
};
// The first row whose text the name holds decides (case-sensitive); the rest is a model.
constexpr key_row key_rows[] = {
    {"[Fire]", object_key::fire},         {"[Smoke]", object_key::smoke},
    {"[Light]", object_key::light},       {"[Path", object_key::path},
    {"[LightArray]", object_key::light_array}, {"[Blink]", object_key::blink},
    {"[Beam]", object_key::beam},         {"[Decal", object_key::decal_light},
    {"[Thermal]", object_key::thermal},   {".wpn", object_key::weapon},
    {".def", object_key::definition},     {"array", object_key::array_file},
    {"decal", object_key::decal_file},    {"patch", object_key::patch},
    {"runway", object_key::runway},       {"road", object_key::road},
    {"track", object_key::track},         {"group", object_key::group},
    {"anim", object_key::anim},           {"float", object_key::floating},
    {".wav", object_key::wave},
};

// A name that matches no row, even an empty one, comes out as a model.
object_key key_of(const char* name) {
  for (const key_row& r : key_rows) {
    if (std::strstr(name, r.text)) return r.key;
  }
  return object_key::model;
}

// The keys whose objects are files found through the data-file search.
bool needs_file(object_key k) {
  // Relies on the enumerators' order. A weapon lies below the limit, so its bare name goes to
  // create_ground_weapon instead of a found path.
  return k >= object_key::definition;
}

bool holds(const char* name, const char* part) {
  return std::strstr(name, part) != nullptr;
}

// The colour a light's name asks for ("...Red]" and the like), 0..255 with alpha; false when
// the name names none.
bool named_colour(const char* name, float (&rgba)[4]) {
  struct named {
    const char* text;
    float r, g, b;
  };
  constexpr named colours[] = {{"Red]", 255.0f, 0.0f, 0.0f},
                               {"Green]", 0.0f, 255.0f, 0.0f},
                               {"Blue]", 0.0f, 0.0f, 255.0f},
                               {"White]", 255.0f, 255.0f, 255.0f}};
  // The closing bracket is part of each text, so "Red" elsewhere in a name does not count. On a
  // miss rgba stays untouched, which the decal light case uses by filling it with the entry's own
  // colour beforehand.
  for (const named& c : colours) {
    if (!holds(name, c.text)) continue;
    rgba[0] = c.r;
    rgba[1] = c.g;
    rgba[2] = c.b;
    rgba[3] = 255.0f;
    return true;
  }
  return false;
}

constexpr const char* light_texture = "graphics\\light.dds";
constexpr const char* beam_model = "graphics\\beam.x";
constexpr const char* smoke_texture = "graphics\\smoke.dds";

// A light-mode array under `root`, not yet loaded: no sway, the quad w x h.
array* light_array(frame* root, float w, float h) {
  // Loading is left to the caller, which first sets what its kind needs, such as colour, count or
  // line mode.
  array* a = nullptr;
  if (failed(create_array(root, &a))) return nullptr;
  a->lights = 1;
  a->wind_sway = 0;
  a->quad_width = w;
  a->quad_height = h;
  return a;
}

// A light-mode decal under the transparent root: no sway, a square of side `size`.
decal* light_decal(frame* root, float size) {
  decal* d = nullptr;
  if (failed(create_decal(root, &d))) return nullptr;
  d->light = 1;
  d->wind_sway = 0;
  d->quad_width = d->quad_height = size;
  return d;
}

}  // namespace

// Walks the whole table, building what is in range and has no frame yet and releasing what has
// left it. visible_count counts the named entries in range whether or not their build succeeded.
// Without a table the count is 0, but the thermals and blink waypoints are still updated.
void land::create_objects() {
  visible_count = 0;
  if (objects) {
    const platform::math::matrix* eye = proxie.current_camera.world;
    // The camera's translation is relative to the floating origin, while entries hold absolute
    // positions, so the offset is added before comparing. With a camera x of 200, an offset of
    // 10000 and objects_max 5000, entries between 5200 and 15200 are in range.
    const float cx = (eye ? eye->m[3][0] : 0.0f) + proxie.origin_offset[0];
    const float cz = (eye ? eye->m[3][2] : 0.0f) + proxie.origin_offset[2];
    const float r = proxie.objects_max;
    const float west = cx - r, east = cx + r, south = cz - r, north = cz + r;
    for (std::int32_t i = 0; i < object_count; ++i) {
      object_entry& e = objects[i];
      // An emptied name marks a removed entry. It is skipped ahead of the range test, so this pass
      // neither builds nor releases anything for it.
      if (e.name[0] == '\0') continue;
      // Strictly inside; the border, and positions that are not numbers, lie outside.
      if (e.x > west && e.x < east && e.z > south && e.z < north) {
        ++visible_count;
        // A build that returned early left the frame null, so it is tried again on the next call
        // while the entry stays in range.
        if (!e.frame) build_object(e);
      } else if (e.frame) {
        // The companion row hangs under the transparent root and not under the frame, so it needs
        // its own release. Testing the frame is enough, because build_object makes a companion
        // only in cases that go on to set the frame.
        release_frame(&e.frame);
        release_frame(&e.companion);
      }
    }
  }
  update_auto_thermals();
  create_blink_waypoints();
}

// Turns one entry into a scene object according to its key. The four parameters change meaning
// with the key: for a plain model p1 is the heading and p2 to p4 the scale, while for a light they
// are the range and the colour. Each case leaves its object in `made`, and the common tail names
// it and stores it in the entry.
void land::build_object(object_entry& e) {
  if (!objects_frame || e.frame) return;
  const object_key key = key_of(e.name);
  // Read at build time only: an entry refused by day has no frame and is built by a later pass
  // once night is set, while one already built is not revisited here.
  const bool lit = proxie.night || proxie.design_mode;
  std::string path;
  if (needs_file(key)) {
    std::string name(e.name, strnlen(e.name, sizeof e.name));
    if (!proxie.find_file(path, name)) return;
  }
  // Back from absolute to origin-relative coordinates, the reverse of the shift in create_objects:
  // an entry at x 10300 with an offset of 10000 is placed at 300.
  const float lx = e.x - proxie.origin_offset[0], lz = e.z - proxie.origin_offset[2];
  float ground = 0.0f;
  height_at(lx, lz, ground);
  const float py = ground + e.y;
  // The tide level in the same origin-relative heights as the scene; floating objects are placed
  // against it.
  const float water = proxie.tide_alt - proxie.origin_offset[1];
  const float a = e.p1, b = e.p2, c = e.p3, d = e.p4;
  frame* made = nullptr;

  // Heading and scale go before the position, as the models are placed.
  const auto place = [&](frame* f, float y) {
    f->set_rotation(a, 0.0f, 0.0f);
    f->scale_by(b, c, d);
    f->set_position(lx, y, lz);
  };
  // The light row of a runway or a road: generated, not an entry's object of its own.
  const auto companion_row = [&](float w, const float (&rgba)[4]) -> array* {
    // If the new row cannot be made, a companion already held is left in place. The caller lays
    // out the lights afterwards, on the row returned.
    array* row = light_array(transps_frame, w, w);
    if (!row) return nullptr;
    row->generated = 1;
    row->set_color(rgba[0], rgba[1], rgba[2], rgba[3]);
    row->set_position(lx, py, lz);
    row->load(light_texture);
    release_frame(&e.companion);
    e.companion = row;
    return row;
  };

  switch (key) {
    case object_key::fire:
    case object_key::smoke: {
      smoke* column = nullptr;
      if (failed(create_smoke(transps_frame, &column))) return;
      // The one size parameter scales the whole column: p1 = 20 gives growth 10, rise 100 and
      // period 2. The fields are set before init.
      column->start_size = a;
      column->growth = a / 2.0f;
      column->rise = 5.0f * a;
      column->period = a / 10.0f;
      column->fire = key == object_key::fire;
      // Fire ignores p2 to p4 and keeps the colour create_smoke gave it.
      if (key == object_key::smoke) column->set_color(b, c, d);
      column->init(smoke_texture);
      column->set_position(lx, py, lz);
      made = column;
      break;
    }
    case object_key::weapon: {
      frame* w = nullptr;
      if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) {
        // Kept as an inactive frame, so the entry is refused once rather than every update.
        app.log("Failed to load %s", e.name);
        if (!create_frame(objects_frame, &w, e.name)) return;
        w->active = 0;
      } else {
        // A call that succeeds but delivers no object is treated as a failure, since place would
        // dereference it.
        if (failed(proxie.create_ground_weapon(objects_frame, &w, e.name)) || !w) return;
        place(w, py);
      }
      made = w;
      break;
    }
    case object_key::thermal: {
      if (proxie.night && !proxie.design_mode) return;
      // Negative or endless radii and an endless rise would lift a glider off to infinity.
      if (!(b >= 0.0f && c >= 0.0f && std::isfinite(b + c + d))) {
        // The log's formatter has no floating-point conversions.
        char values[96];
        // NaN ends up here too: the check is a negated pass condition, and NaN fails its
        // comparisons. A negative rise is accepted as long as the sum is finite.
        std::snprintf(values, sizeof values, "radii %g and %g, rise %g", b, c, d);
        app.log("Thermal %s refused: %s", e.name, values);
        return;
      }
      thermal* t = nullptr;
      if (failed(create_thermal(transps_frame, &t))) return;
      t->set_position(lx, py, lz);
      t->base_radius = b;
      t->top_radius = c;
      t->rise = d;
      t->init();
      made = t;
      break;
    }
    case object_key::light: {
      if (!lit) return;
      light* l = nullptr;
      if (failed(create_light(transps_frame, &l))) return;
      l->set_range(a);
      l->set_color(b, c, d);
      l->set_position(lx, py, lz);
      made = l;
      break;
    }
    case object_key::path: {
      if (!lit) return;
      array* row = light_array(transps_frame, d, d);
      if (!row) return;
      row->line = 1;
      float rgba[4];
      // With no colour in the name the array keeps its own default; p2 and p3 are not free to
      // carry one, because they shape the line, and p4 is the size of the light quads.
      if (named_colour(e.name, rgba)) row->set_color(rgba[0], rgba[1], rgba[2], rgba[3]);
      if (holds(e.name, "Strobe]")) row->strobe = 1;
      if (holds(e.name, "VASI]")) row->glide_slope = 1;
      row->set_position(lx, py, lz);
      row->load(light_texture);
      lay_line(*row, a, b, 0.0f, c, 0.0f);
      made = row;
      break;
    }
    case object_key::light_array: {
      if (!lit) return;
      array* field = light_array(transps_frame, 2.0f, 2.0f);
      if (!field) return;
      field->array_radius = e.y;
      // p1 is a float from the object list, so it is brought into the range of a valid instance
      // count before use.
      field->count = clamp_instance_count(a);
      field->set_color(b, c, d, 255.0f);
      field->set_position(lx, ground, lz);  // the height is the scatter radius here
      field->load(light_texture);
      made = field;
      break;
    }
    case object_key::blink:
    case object_key::decal_light: {
      // Unlike lights, paths and light arrays, these are built by day as well: `lit` is not
      // consulted.
      decal* glow = light_decal(transps_frame, a);
      if (!glow) return;
      float rgba[4] = {b, c, d, 255.0f};
      if (key == object_key::blink) {
        glow->blink = 1;
      } else {
        // The result is ignored on purpose: when the name gives no colour, p2 to p4 already in
        // rgba stand.
        named_colour(e.name, rgba);
      }
      glow->set_color(rgba[0], rgba[1], rgba[2], rgba[3]);
      glow->set_position(lx, py, lz);
      glow->load(light_texture);
      made = glow;
      break;
    }
    case object_key::beam: {
      mesh* m = nullptr;
      if (failed(create_mesh(transps_frame, &m))) return;
      m->load(beam_model);
      m->set_emission(true, true);
      m->scale_by(b, c, d);
      m->set_position(lx, py, lz);
      m->set_spin(0.0f, 1.0f, 0.0f, 1.0f);
      made = m;
      break;
    }
    case object_key::definition: {
      blinker* bl = nullptr;
      if (failed(create_blinker(transps_frame, &bl))) return;
      bl->load(path.c_str(), 1.0f, 1.0f, 1.0f);
      place(bl, py);
      // Replaces the height that place has just set, so the entry's own height is dropped. With
      // ground at -3 and water at 1 the object sits at 1; with ground at 5 it sits at 5, on land.
      if (bl->floating) bl->set_position(lx, std::max(ground, water), lz);
      made = bl;
      break;
    }
    case object_key::array_file: {
      array* field = nullptr;
      if (failed(create_array(objects_frame, &field))) return;
      if (holds(e.name, "fixed")) field->wind_sway = 0;
      if (holds(e.name, "water")) field->keep_dry = 0;
      field->set_position(lx, py, lz);
      // The same four parameters are read in two ways. In line mode p1 to p3 describe the line and
      // p4 is the side of a square quad; otherwise p1 is the count, p2 by p3 the quad and p4 the
      // scatter radius.
      if (holds(e.name, "line")) {
        field->line = 1;
        field->quad_width = field->quad_height = d;
        field->load(path.c_str());
        lay_line(*field, a, b, 0.0f, c, 0.0f);
      } else {
        field->count = clamp_instance_count(a);
        field->quad_width = b;
        field->quad_height = c;
        field->array_radius = d;
        field->load(path.c_str());
      }
      made = field;
      break;
    }
    case object_key::decal_file: {
      decal* sign = nullptr;
      if (failed(create_decal(objects_frame, &sign))) return;
      if (holds(e.name, "fixed")) sign->wind_sway = 0;
      sign->quad_width = b;
      sign->quad_height = c;
      sign->set_position(lx, py, lz);
      sign->load(path.c_str());
      made = sign;
      break;
    }
    case object_key::patch:
    case object_key::runway: {
      visual* v = nullptr;
      if (failed(create_visual(visuals_frame, &v))) return;
      v->set_position(lx, py, lz);
      v->scale_by(b, c, d);
      // The strip is laid at a fixed 100 by 100 and sized by the scale, so p2 and p4 are in
      // hundreds of units. Draping comes last, once position, scale and rotation are final, since
      // it fits the strip to the terrain beneath it.
      lay_strip(*v, path.c_str(), 0.0f, 100.0f, 100.0f, 0.0f);
      v->set_rotation(a, 0.0f, 0.0f);
      v->drape_on_terrain();
      made = v;
      if (key == object_key::runway && lit && !holds(e.name, "dark")) {
        const float edge[4] = {255.0f, 255.0f, 165.0f, 255.0f};
        if (array* row = companion_row(1.0f, edge)) {
          // The row is a separate, unscaled object, so the strip's scale has to be multiplied in:
          // p4 = 0.5 and p2 = 20 give 50 and 2000.
          lay_runway_lights(*row, -a, 100.0f * d, 0.0f, 100.0f * b, 0.0f);
        }
      }
      break;
    }
    case object_key::road: {
      visual* v = nullptr;
      if (failed(create_visual(visuals_frame, &v))) return;
      v->set_position(lx, py, lz);
      // A road is laid directly from its parameters, with no scale or rotation on the visual, so
      // its light row below can take the same values unchanged.
      lay_strip(*v, path.c_str(), a, b, c, d);
      made = v;
      if (lit && !holds(e.name, "dark")) {
        const float orange[4] = {255.0f, 127.0f, 0.0f, 255.0f};
        // b / 2 moves the line by half of the value the strip was given as b: 8 gives 4.
        if (array* row = companion_row(2.0f, orange)) lay_line(*row, a, b, b / 2.0f, c, d);
      }
      break;
    }
    case object_key::track: {
      visual* v = nullptr;
      if (failed(create_visual(visuals_frame, &v))) return;
      v->set_position(lx, py, lz);
      lay_track(*v, path.c_str(), a, b, c, d, e.y);
      made = v;
      break;
    }
    case object_key::group: {
      hierarchy* h = nullptr;
      if (failed(create_hierarchy(objects_frame, &h))) return;
      if (holds(e.name, "fixed")) h->settle = 0;
      h->load(path.c_str());
      place(h, py);
      // Settling depends on where the group stands, so it has to follow place.
      h->settle_on_ground();
      made = h;
      break;
    }
    case object_key::anim: {
      SHierarchy* s = nullptr;
      if (failed(create_SHierarchy(objects_frame, &s))) return;
      s->load(path.c_str());
      s->playing = true;
      // A random starting phase keeps copies of one animation from moving in step. It must follow
      // load, because max_time belongs to the loaded animation: a draw of half random_max with a
      // max_time of 8 starts at 4.
      s->anim_time = static_cast<float>(platform::os::random_int()) /
                     static_cast<float>(platform::os::random_max) * s->max_time;
      s->anim_rate = c;
      s->trigger_distance = d;
      s->set_rotation(a, 0.0f, 0.0f);
      s->scale_by(b, b, b);
      s->set_position(lx, py, lz);
      if (holds(e.name, "robo")) attach_robot(s);
      made = s;
      break;
    }
    case object_key::floating: {
      frame* body = nullptr;
      if (failed(proxie.create_floater(objects_frame, &body, c, true)) || !body) return;
      mesh* m = nullptr;
      // If the mesh fails, the floater body is still kept as the entry's frame. The scale goes on
      // the mesh, so the body itself stays unscaled.
      if (!failed(create_mesh(body, &m))) {
        m->load(path.c_str());
        m->pick_parent = 1;
        m->scale_by(b, c, d);
      }
      body->set_rotation(a, 0.0f, 0.0f);
      // The entry's height counts from the water and not from the ground: water at 2 and a height
      // of 0.5 give 2.5. The bounds are computed once the mesh is attached, and the radius after
      // them.
      body->set_position(lx, water + e.y, lz);
      body->compute_bounds(true);
      body->compute_radius();
      made = body;
      break;
    }
    case object_key::wave: {
      sound* s = nullptr;
      if (failed(create_sound(objects_frame, &s))) return;
      s->load(path.c_str());
      place(s, py);
      made = s;
      break;
    }
    case object_key::model: {
      mesh* m = nullptr;
      if (failed(create_mesh(objects_frame, &m))) return;
      m->load(path.c_str());
      place(m, py);
      // These words are tested independently, so one name can combine several effects, such as
      // "spin" with "night". Draping again has to wait until place has set the final position and
      // scale.
      if (holds(e.name, "windsock")) m->wind_sway = 1;
      if (holds(e.name, "windvane")) m->wind_vane = 1;
      if (holds(e.name, "surface")) m->drape_on_terrain();
      if (holds(e.name, "spin")) m->set_spin(0.0f, 0.0f, 1.0f, 1.0f);
      if (holds(e.name, "night")) m->set_emission(true, false);
      if (holds(e.name, "robo")) attach_robot(m);
      made = m;
      break;
    }
  }
  // The keyword objects, lights and floaters go by the entry's name; models keep their file's.
  switch (key) {
    case object_key::light:
    case object_key::path:
    case object_key::light_array:
    case object_key::blink:
    case object_key::decal_light:
    case object_key::floating:
    case object_key::fire:
    case object_key::smoke:
    case object_key::thermal:
      made->set_name(e.name);
      break;
    default:
      break;
  }
  // Thermals are left out here; the automatic ones are told apart by `generated`, which
  // update_auto_thermals sets.
  if (key != object_key::thermal) made->from_auto_list = e.automatic;
  e.frame = made;
}

// Works in two passes: the first gathers a square zone for each runway and patch that is not
// automatic, the second empties the automatic entries inside one. Automatic runways and patches
// therefore clear nothing and can be cleared themselves.
void land::clear_objects_near_runways() {
  if (!objects) return;
  struct zone {
    float x, z, r;
  };
  constexpr std::int32_t max_zones = 1024;
  zone zones[max_zones];
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < object_count && count < max_zones; ++i) {
    const object_entry& e = objects[i];
    if (e.automatic || e.name[0] == '\0') continue;
    float r = 0.0f;
    if (holds(e.name, "runway")) {
      r = 50.0f * e.p2;
    } else if (holds(e.name, "patch")) {
      r = 50.0f * std::max(e.p2, e.p4);
    } else {
      continue;
    }
    // A strip starts at its entry and runs 100 * p2 along its heading, so the zone is centred half
    // a length away. With p2 = 20 and p1 = 0, r is 1000 and the centre lies at x + 1000; with a
    // heading of a quarter turn it lies at z - 1000.
    zones[count++] = {e.x + std::cos(e.p1) * r, e.z - std::sin(e.p1) * r, r};
  }
  if (count == 0) return;
  for (std::int32_t i = 0; i < object_count; ++i) {
    object_entry& e = objects[i];
    if (!e.automatic || e.name[0] == '\0') continue;
    for (std::int32_t k = 0; k < count; ++k) {
      // The square is aligned with the axes whatever the heading, so it covers more than the strip
      // itself. The border is outside, and a zone of zero size clears nothing.
      if (std::fabs(e.x - zones[k].x) < zones[k].r && std::fabs(e.z - zones[k].z) < zones[k].r) {
        // Emptying the name instead of removing the entry keeps table indices stable, which the
        // cargo list depends on.
        e.name[0] = '\0';
        break;
      }
    }
  }
}

// The robot becomes a child of the model and takes its name before load_script runs, so the model
// has to be loaded first. The callers ignore a failure and keep the model without a robot.
bool land::attach_robot(frame* model) {
  if (!model) return false;
  robot* r = nullptr;
  if (failed(create_robot(model, &r))) return false;
  r->set_name(model->name);
  r->load_script();
  return true;
}

// Keeps the number of generated thermals at thermal_num inside a square around the camera: those
// left behind reappear on the opposite side, surplus ones are released and missing ones are drawn
// anew. Positions are origin-relative throughout, so no offset is added to the camera.
void land::update_auto_thermals() {
  if (!transps_frame) return;
  const platform::math::matrix* eye = proxie.current_camera.world;
  const float cx = eye ? eye->m[3][0] : 0.0f, cz = eye ? eye->m[3][2] : 0.0f;
  const float s = proxie.objects_max;
  const float sea = proxie.tide_alt - proxie.origin_offset[1];
  constexpr std::int32_t max_kept = 1024;
  frame* kept[max_kept];
  std::int32_t count = 0;
  // A released thermal leaves the child list, so the walk stays at its index.
  for (std::int32_t i = 0; i < transps_frame->child_count; ++i) {
    frame* t = transps_frame->children[i];
    if (t->kind != kind_thermal || !t->generated) continue;
    const platform::math::vector3 p = t->local_position();
    float x = p.x, z = p.z;
    // The square wraps around: with the camera at 0 and s = 5000, a thermal at -5200 moves to
    // 4800. One call shifts by at most one width, so a thermal left much farther behind needs
    // several.
    if (x < cx - s) x += 2.0f * s;
    if (x > cx + s) x -= 2.0f * s;
    if (z < cz - s) z += 2.0f * s;
    if (z > cz + s) z -= 2.0f * s;
    if (x != p.x || z != p.z) {
      float g = 0.0f;
      height_at(x, z, g);
      // Only a moved thermal gets a new ground height and the water check; the others keep their
      // place.
      t->set_position(x, g, z);
      if (g < sea) {
        release_frame(&t);
        --i;
        continue;
      }
    }
    if (count < max_kept) kept[count++] = t;
  }
  const std::int32_t wanted = std::clamp(proxie.thermal_num, 0, max_kept);
  // Frees the earliest in the child list: 12 kept and 10 wanted releases the first two. With too
  // few the bound is negative and nothing happens.
  for (std::int32_t i = 0; i < count - wanted; ++i) release_frame(&kept[i]);
  // The missing ones are drawn over a square of +-S around the world origin, which the floating
  // origin keeps at the camera; a draw over water makes none, so the next call tries again.
  const auto draw = [s] {
    // Maps the draw linearly: 0 gives +s, half of random_max gives 0 and random_max gives -s.
    return (1.0f - 2.0f * static_cast<float>(platform::os::random_int()) /
                       static_cast<float>(platform::os::random_max)) *
           s;
  };
  for (std::int32_t i = count; i < wanted; ++i) {
    const float x = draw(), z = draw();
    float g = 0.0f;
    height_at(x, z, g);
    if (!(g > sea)) continue;
    thermal* t = nullptr;
    if (failed(create_thermal(transps_frame, &t))) return;
    t->set_position(x, g, z);
    // The radii lie a quarter below and above the setting: 400 gives 300 at the base and 500 at
    // the top.
    t->base_radius = 0.75f * proxie.thermal_rd;
    t->top_radius = 1.25f * proxie.thermal_rd;
    t->rise = proxie.thermal_vy;
    // Without this mark the next call would not recognise the thermal as its own and would add a
    // full set again.
    t->generated = 1;
    t->init();
  }
}
