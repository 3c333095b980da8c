// Blinkers: reading a ".def" file, building the model (floating or not) and the glow, stepping
// the pattern while seen, colouring the glow by the camera's bearing, and the colour and model
// look-ups that the object lists and the designer make without building one.
#include "scenery/blinker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "app/d3d_app.h"
#include "platform/os/files.h"
#include "platform/os/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "scenery/decal.h"
#include "scenery/scenery_text.h"

namespace {

// Turns a text definition into a light that blinks in steps and takes its colour from where the
// camera stands. load parses the file, and apply copies the result into the blinker and builds the
// child frames. After that update moves the step on, and render sets the glow's colour and state
// before handing over to frame::render. The static look-ups read the same token order without
// building anything. read_light_color also keeps its results in one shared table, which it uses
// under a mutex.
constexpr float two_pi = 6.2831855f;
constexpr std::size_t max_definition_bytes = 64 * 1024;
constexpr const char* glow_texture = "graphics\\light.dds";
constexpr std::uint32_t missing_colour = 0x7FFFFF00u;

// Slots 0 to count - 1 are filled. Entries are not replaced, so once the table is full further
// names are parsed again on every call.
struct colour_cache {
  std::mutex lock;
  std::int32_t count = 0;
  char names[blinker::colour_cache_size][40] = {};
  std::uint32_t colours[blinker::colour_cache_size] = {};
};

colour_cache& cache() {
  static colour_cache c;
  return c;
}

// The caller must hold the cache's lock and have searched for the name first, as duplicates are
// not checked here. A name of 40 or more characters would not fit with its terminator and is not
// stored.
void remember(const char* name, std::uint32_t colour) {
  colour_cache& c = cache();
  if (c.count >= blinker::colour_cache_size || std::strlen(name) >= sizeof c.names[0]) return;
  std::strcpy(c.names[c.count], name);
  c.colours[c.count] = colour;
  ++c.count;
}

// Shifts by one turn at most, so the input has to lie within -2 pi to 4 pi for the result to be in
// range: -1.5708 becomes 4.7124.
float normal_bearing(float b) {
  if (b < 0.0f) b += two_pi;
  if (b > two_pi) b -= two_pi;
  return b;
}

// The model file of a definition's name: "%s.x" through the file search.
bool model_path_of(const std::string& model, std::string& path) {
  if (model.empty()) return false;
  std::string name = model + ".x";
  return proxie.find_file(path, name);
}

}  // namespace

void read_blink_definition(std::string_view text, blink_definition& out) {
  token_reader tokens(text);
  // Zero or a negative count passes through: the loop then reads no steps, the defaults stay in
  // the arrays, and update holds step 0.
  const std::int32_t n = std::min(leading_int(tokens.next()), blink_definition::max_steps);
  out.step_count = n;
  for (std::int32_t i = 0; i < n; ++i) {
    out.step_end[i] = leading_float(tokens.next());
    out.step_on[i] = leading_int(tokens.next());
  }
  const std::int32_t m = std::clamp(leading_int(tokens.next()), 0, blink_definition::max_sectors);
  out.sectors = m;
  // Slots start at 1 because apply fills 0 and m + 1 with wrap entries. With the largest m, 30,
  // the upper one is slot 31, the last in the arrays.
  for (std::int32_t i = 1; i <= m; ++i) {
    out.bearing[i] = normal_bearing(leading_float(tokens.next()));
    out.red[i] = leading_float(tokens.next());
    out.green[i] = leading_float(tokens.next());
    out.blue[i] = leading_float(tokens.next());
  }
  out.has_model = leading_int(tokens.next()) != 0;
  if (!out.has_model) return;
  const std::string_view name = tokens.next();
  out.model.clear();
  // A refused name leaves has_model set, so the numbers are still read and apply still makes the
  // mesh, but loads no file into it.
  if (name.size() <= blink_definition::max_model_name) {
    for (char ch : name) {
      out.model += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
  }
  for (float& f : out.numbers) f = leading_float(tokens.next());
}

blinker::blinker() {
  kind = kind_blinker;
  set_name("blink");
  // A random start within the first three seconds keeps blinkers with the same pattern from
  // flashing together.
  step_clock = static_cast<float>(platform::os::random_int()) /
               static_cast<float>(platform::os::random_max) * 3.0f;
}

decal* blinker::make_glow(frame* parent, float w, float h) {
  decal* g = nullptr;
  if (platform::os::failed(create_decal(parent, &g))) return nullptr;
  g->wind_sway = 0;
  g->light = 1;
  g->blinker_glow = 1;
  g->quad_width = w;
  g->quad_height = h;
  // The size has to be set before this call, because decal::load builds the quad and its bounds
  // from quad_width and quad_height.
  g->load(glow_texture);
  return g;
}

void blinker::load(const char* path, float sx, float sy, float sz) {
  if (!path) return;
  // The name is set before the read, so a blinker whose file does not open still carries its path.
  set_name(path);
  std::string text;
  if (!platform::os::read_file(path, text, max_definition_bytes)) return;
  blink_definition def;
  read_blink_definition(text, def);
  apply(def, sx, sy, sz);
}

void blinker::apply(const blink_definition& def, float sx, float sy, float sz) {
  step_count = def.step_count;
  std::copy(std::begin(def.step_end), std::end(def.step_end), step_end);
  std::copy(std::begin(def.step_on), std::end(def.step_on), step_on);
  const std::int32_t m = def.sectors;
  for (std::int32_t i = 1; i <= m; ++i) {
    sector_bearing[i] = def.bearing[i];
    sector_red[i] = def.red[i];
    sector_green[i] = def.green[i];
    sector_blue[i] = def.blue[i];
  }
  if (m > 0) {
    // The last sector is repeated one turn lower and one turn higher, so that render needs no
    // special case at north. With bearings 1.0 and 4.0, slot 0 gets -2.2832 and slot 3 gets
    // 10.2832, both in sector 2's colour, and a camera at 0.5 falls between slots 0 and 1. This
    // relies on the bearings rising through the file.
    for (std::int32_t slot : {0, m + 1}) {
      sector_bearing[slot] = def.bearing[m] + (slot == 0 ? -two_pi : two_pi);
      sector_red[slot] = def.red[m];
      sector_green[slot] = def.green[m];
      sector_blue[slot] = def.blue[m];
    }
    sector_count = m + 2;
  }

  if (!def.has_model) {
    glow = make_glow(this, 2.0f, 2.0f);
  } else {
    const float* v = def.numbers;
    const float mx = v[0] * sx, my = v[1] * sy, mz = v[2] * sz;
    const float ax = v[3] * sx, ay = v[4] * sy, az = v[5] * sz;
    const float gx = v[6] * sx, gy = v[7] * sy, gz = v[8] * sz;
    const float gw = v[9] * sx, gh = v[10] * sy;
    std::string model_path;
    const bool found = model_path_of(def.model, model_path);
    frame* holder = this;
    // The model's name alone decides this. It was lower-cased on reading, so "Float" in the file
    // matches too.
    floating = def.model.find("float") != std::string::npos;
    if (floating) {
      frame* f = nullptr;
      // When no floater can be made, holder stays the blinker itself and the model is built as a
      // fixed one.
      if (platform::os::failed(proxie.create_floater(this, &f, ay, false)) || !f) {
        floating = 0;
      } else {
        holder = f;
      }
    }
    mesh* model = nullptr;
    if (!platform::os::failed(create_mesh(holder, &model)) && model) {
      if (found) model->load(model_path.c_str());
      model->set_scale(ax, ay, az);
      model->set_position(mx, my, mz);
      model->pick_parent = 1;
    }
    glow = make_glow(holder, gw, gh);
    if (glow) glow->set_position(gx, gy, gz);
    if (floating) {
      holder->compute_bounds(true);
    } else if (glow) {
      move_child_to_back(glow);
    }
  }
  compute_radius();
  compute_bounds(true);
}

void blinker::update() {
  if (visible) {
    step_clock += proxie.frame_time;
    if (step_count <= 0) {
      step = 0;  // no period: the first step holds
    } else if (step_clock > step_end[step]) {
      ++step;
      if (step >= step_count) {
        step = 0;
        step_clock -= step_end[step_count - 1];
      }
    }
  }
  frame::update();
  if (child_count > 0) {
    frame* first = children[0];
    // The floater's height above the blinker is added to its radius, so that the blinker's own
    // radius follows it as it moves. This comes after frame::update to use the values of this
    // frame.
    if (floating) radius = first->radius + first->local.m[3][1];
    first->selected = selected;
  }
}

void blinker::render() {
  if (!glow) {
    frame::render();
    return;
  }
  if (sector_count > 0) {
    const platform::math::matrix* eye = proxie.current_camera.world;
    const vector3 c = eye ? matrix_position(*eye) : vector3{};
    const vector3 g = glow->world_position();
    // The bearing runs from the glow to the camera, 0 along +z and growing towards +x. A camera
    // straight out along -x gives -1.5708, which becomes 4.7124 and so matches the 0 to 2 pi range
    // of the sectors.
    camera_bearing = std::atan2(c.x - g.x, c.z - g.z);
    if (camera_bearing < 0.0f) camera_bearing += two_pi;
    for (std::int32_t i = 0; i + 1 < sector_count; ++i) {
      // The first match wins, so a bearing exactly on a boundary takes the colour of the lower
      // slot.
      if (sector_bearing[i] <= camera_bearing && camera_bearing <= sector_bearing[i + 1]) {
        glow->set_color(sector_red[i], sector_green[i], sector_blue[i], 255.0f);
        break;
      }
    }
  }
  glow->active = step_on[std::clamp(step, 0, 31)] > 0;
  frame::render();
  // The flag is cleared just for the draw. Left at 0 in a dark step, it would also make
  // decal::hit_ray refuse the glow.
  glow->active = 1;
}

// True means that the definition names a model, not that the file search found it.
bool blinker::read_mesh_name(const char* path, std::string& model_path) {
  std::string text;
  if (!path || !platform::os::read_file(path, text, max_definition_bytes)) return false;
  blink_definition def;
  read_blink_definition(text, def);
  if (!def.has_model) return false;
  model_path_of(def.model, model_path);
  return true;
}

bool blinker::read_light_color(const char* name, std::uint32_t& colour) {
  if (!name) return false;
  colour_cache& c = cache();
  // Held through the file read as well, so two threads asking for the same new name cannot both
  // enter it.
  const std::lock_guard<std::mutex> hold(c.lock);
  for (std::int32_t i = 0; i < c.count; ++i) {
    if (std::strcmp(c.names[i], name) == 0) {
      colour = c.colours[i];
      return true;
    }
  }
  std::string path, wanted = name, text;
  if (!proxie.find_file(path, wanted) ||
      !platform::os::read_file(path, text, max_definition_bytes)) {
    colour = missing_colour;
    remember(name, colour);
    return false;
  }
  token_reader tokens(text);
  const std::int32_t n = std::min(leading_int(tokens.next()), blink_definition::max_steps);
  // Each step is two tokens, its end and its on flag, so two steps skip four tokens to reach the
  // sector count.
  for (std::int32_t i = 0; i < 2 * n; ++i) tokens.next();
  const std::int32_t m = std::clamp(leading_int(tokens.next()), 0, blink_definition::max_sectors);
  std::int32_t r = 0, g = 0, b = 0;
  for (std::int32_t i = 0; i < m; ++i) {
    tokens.next();  // the bearing
    r = leading_int(tokens.next());
    g = leading_int(tokens.next());
    b = leading_int(tokens.next());
    // If no sector has a colour, or there are none, the three values are 0 here and the result is
    // 0x7F000000.
    if (r != 0 || g != 0 || b != 0) break;
  }
  // The masks keep each part inside its own byte: 255, 128, 0 gives 0x7FFF8000.
  colour = 0x7F000000u + (static_cast<std::uint32_t>(r & 255) << 16) +
           (static_cast<std::uint32_t>(g & 255) << 8) + static_cast<std::uint32_t>(b & 255);
  remember(name, colour);
  return true;
}

// On a failed allocation *out is null. Without a parent the blinker is attached to nothing, and
// the caller has to place it.
platform::os::hresult create_blinker(frame* parent, blinker** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) blinker;
  if (!*out) return platform::os::e_fail;
  (*out)->owned = 1;
  if (parent) parent->add_child(*out);
  return platform::os::s_ok;
}
