// An instrument's kind from its folder name, its instrument.cfg, and its loading: the frame, the
// dial, the needles with their nesting, the marine variants, the range defaults and the lamps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "app/d3d_app.h"
#include "cockpit/panel.h"
#include "cockpit/panel_local.h"
#include "platform/os/files.h"
#include "platform/os/numbers.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"

namespace {

namespace os = platform::os;
namespace k = kind_code;

// The key may stand anywhere in the folder name, so a folder "my_rpm1_old" gets the kind rpm1. A
// new key must go before any shorter key it contains.
struct kind_key {
  const char* key;
  std::int32_t code;
};

// Tested in this order: the first key the name contains wins, so longer keys come before the
// keys they contain ("dgrpm1" before "dgrpm", "car_brakes" before "brakes").
constexpr kind_key kind_keys[] = {
    {"dll", k::dll},
    {"dgmap", k::dgmap},
    {"dggps", k::dggps},
    {"dgradar", k::dgradar},
    {"dghud", k::dghud},
    {"dgap", k::dgap},
    {"dgnav", k::dgnav},
    {"dgecho", k::dgecho},
    {"dgdock", k::dgdock},
    {"dgweapon", k::dgweapon},
    {"dglights", k::dglights},
    {"dgcamera", k::dgcamera},
    {"dgatti", k::dgatti},
    {"dgcomp", k::dgcomp},
    {"dgspeed", k::dgspeed},
    {"dgrpm1", k::dgrpm1},
    {"dgrpm2", k::dgrpm2},
    {"dgrpm", k::dgrpm},
    {"dgfuel", k::dgfuel},
    {"dgdepth", k::dgdepth},
    {"dgclock", k::dgclock},
    {"dgstrip", k::dgstrip},
    {"dgsink", k::dgsink},
    {"dghoriz", k::dghoriz},
    {"dgwind", k::dgwind},
    {"dgballast", k::dgballast},
    {"dgflow", k::dgflow},
    {"dgalt", k::dgalt},
    {"dgazipod1", k::dgazipod1},
    {"dgazipod2", k::dgazipod2},
    {"sailb", k::sailb},
    {"sails", k::sails},
    {"wind", k::wind},
    {"winchb", k::winchb},
    {"winchs", k::winchs},
    {"speed", k::speed},
    {"rpm_dual", k::rpm_dual},
    {"rpm1", k::rpm1},
    {"rpm2", k::rpm2},
    {"rpm", k::rpm},
    {"fuel", k::fuel},
    {"alt", k::alt},
    {"vsi", k::vsi},
    {"hcomp", k::hcomp},
    {"comp", k::comp},
    {"clock", k::clock},
    {"horiz", k::horiz},
    {"ballast", k::ballast},
    {"ball", k::ball},
    {"turn", k::turn},
    {"accel", k::accel},
    {"rudder", k::rudder},
    {"hand", k::hand},
    {"rotor", k::rotor},
    {"torq", k::torq},
    {"gyro", k::gyro},
    {"adf", k::adf},
    {"rmi", k::rmi},
    {"ils", k::ils},
    {"nsd", k::nsd},
    {"vor", k::vor},
    {"adi", k::adi},
    {"hsi", k::hsi},
    {"flaps", k::flaps},
    {"car_brakes", k::car_brakes},
    {"brakes", k::brakes},
    {"trim", k::trim},
    {"car_gear", k::car_gear},
    {"gear", k::gear},
    {"yoke", k::yoke},
    {"string", k::string},
    {"pthrot", k::pthrot},
    {"throt1", k::throt1},
    {"throt2", k::throt2},
    {"throt", k::throt},
    {"azipod1", k::azipod1},
    {"azipod2", k::azipod2},
    {"ppitch", k::ppitch},
    {"pitch", k::pitch},
    {"pmixt", k::pmixt},
    {"mixt", k::mixt},
    {"manpr", k::manpr},
    {"depth", k::depth},
    {"flow", k::flow},
    {"dive", k::dive},
    {"temp", k::temp},
    {"volume", k::volume},
    {"thrust1", k::thrust1},
    {"thrust2", k::thrust2},
    {"horn", k::horn},
    {"joystl", k::joystl},
    {"joystr", k::joystr},
    {"engine", k::engine},
    {"autop", k::autop},
    {"autos", k::autos},
    {"cab_lights", k::cab_lights},
    {"nav_lights", k::nav_lights},
    {"anc_lights", k::anc_lights},
    {"quad_mode1", k::quad_mode1},
    {"quad_mode2", k::quad_mode2},
    {"lights", k::lights},
    {"stall", k::stall},
    {"park", k::park},
    {"reverse", k::reverse},
    {"anchor", k::anchor},
    {"dock", k::dock},
    {"sink", k::vsi},
};

// The next value of an instrument file and the word that names it, which is passed over. False
// when there is no value or it is not a finite number: reading ends there.
bool read_value(panel_files::words& w, float& value) {
  // The result of the second read is ignored on purpose: a last value with no word after it still
  // counts.
  std::string_view word;
  if (!w.next(word) || !os::read_leading_float(word, value)) return false;
  w.next(word);
  return true;
}

bool read_value(panel_files::words& w, std::int32_t& value) {
  std::string_view word;
  if (!w.next(word) || !os::read_leading_int(word, value)) return false;
  w.next(word);
  return true;
}

// x, y, z, scale, the value range and the angle range, each followed by its word.
bool read_needle(panel_files::words& w, panel_needle& n) {
  // The order of this list is the order of the values in the file. A failure part way leaves the
  // needle half filled, which is harmless because load_cfg has not counted it yet.
  for (float* v :
       {&n.x, &n.y, &n.z, &n.scale, &n.value_min, &n.value_max, &n.angle_min, &n.angle_max}) {
    if (!read_value(w, *v)) return false;
  }
  // Values 0 to 200 over angles 0 to 3 give 0.015 radians per unit. Equal values would divide by
  // zero, hence the fixed 1.
  n.slope =
      n.value_max == n.value_min ? 1.0f : (n.angle_max - n.angle_min) / (n.value_max - n.value_min);
  return true;
}

// A mesh of the folder under the parent, scaled, that casts no shadow and takes no caustics.
mesh* load_part(frame* parent, float scale, const std::string& path) {
  // Null means the mesh could not be created. load ignores the result, so the instrument then
  // simply lacks that part.
  mesh* m = nullptr;
  if (create_mesh(parent, &m) != platform::os::s_ok) return nullptr;
  m->scale_by(scale, scale, scale);
  m->load(path.c_str());
  m->casts_shadow = 0;
  m->takes_caustics = 0;
  return m;
}

bool one_of(std::int32_t kind, std::initializer_list<std::int32_t> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Needle `child`'s frame moves under needle `parent`'s, keeping its place relative to it.
void nest(panel_instrument& i, int parent, int child) {
  // Only the child's index is checked, so callers must pass a parent with a lower index; it then
  // has a frame too.
  if (child < i.needle_count) i.needles[parent].root->add_child(i.needles[child].root);
}

}  // namespace

void instrument_kind(panel_instrument& instrument) {
  const char* name = instrument.name;
  // A name with no known key keeps this kind, which still loads as a needle instrument because its
  // code is below the digital ones.
  instrument.kind = k::none;
  for (const kind_key& key : kind_keys) {
    if (std::strstr(name, key.key)) {
      instrument.kind = key.code;
      break;
    }
  }
  instrument.is_switch = std::strstr(name, "switch") || std::strstr(name, "rotary") ? 1 : 0;
}

// One turn is enough for the difference of two wrapped angles, but not for any input: 4.0 becomes
// about -2.28, while 10.0 becomes about 3.72, still above pi.
void wrap_angle(float& angle) {
  constexpr float pi = 3.14159265f;
  if (angle > pi) {
    angle -= 2.0f * pi;
  } else if (angle < -pi) {
    angle += 2.0f * pi;
  }
}

float wrapped(float angle) {
  wrap_angle(angle);
  return angle;
}

panel_instrument::~panel_instrument() {
  clear();
}

void panel_instrument::clear() {
  // The needles' frames are only forgotten here, not released one by one: they hang under the
  // instrument's frame and go with its tree in the release below.
  for (panel_needle& n : needles) n = {};
  needle_count = 0;
  release_frame(&root);
}

// False means only that the file could not be read. A short or malformed file returns true with
// the values read up to that point.
bool panel_instrument::load_cfg(const std::string& folder) {
  const std::string path = folder + "\\instrument.cfg";
  std::string text;
  if (!os::read_file(path, text, panel_files::max_file_bytes)) {
    app.log("Failed to load %s", path.c_str());
    return false;
  }
  panel_files::words w(text);
  if (kind < k::first_digital) {
    std::int32_t listed = 0;
    needle_count = 0;
    if (!read_value(w, listed)) return true;
    // More than eight listed: eight are read and the rest of the file is not.
    const int count = std::clamp(listed, 0, max_needles);
    // A needle is counted only once it has been read whole, so a file listing three with a broken
    // second one leaves a count of 1. Place and size take the instrument's scale; the value and
    // angle ranges do not.
    for (int i = 0; i < count && read_needle(w, needles[i]); ++i) {
      panel_needle& n = needles[i];
      n.x *= scale;
      n.y *= scale;
      n.z *= scale;
      n.scale *= scale;
      needle_count = i + 1;
    }
    return true;
  }
  for (float* v : {&text_x, &text_y, &text_depth, &text_size}) {
    if (!read_value(w, *v)) return true;
    *v *= scale;
  }
  // Channels missing from the file stay 0, alpha included. The clamp keeps each one within its
  // byte, since a larger number would spill into its neighbour when packed.
  std::int32_t channels[4] = {};
  for (std::int32_t& c : channels) {
    if (!read_value(w, c)) break;
    c = std::clamp(c, 0, 255);
  }
  const auto [red, green, blue, alpha] = channels;
  // The file gives red, green, blue, alpha, and alpha is packed on top: 255 128 0 255 becomes
  // 0xFFFF8000.
  text_colour = static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(red) << 16 |
                static_cast<std::uint32_t>(green) << 8 | static_cast<std::uint32_t>(blue);
  std::int32_t flag = 1;
  if (read_value(w, flag)) bold = flag > 0 ? 1 : 0;
  return true;
}

// It can be called again on a loaded instrument because the old tree is released first. The name,
// kind, scale, place and angles must be set beforehand, and so must the scene's surface_panel
// flag, which is copied here.
void panel_instrument::load(frame* panel_root, panel* owner_panel) {
  clear();
  owner = owner_panel;
  marine = proxie.surface_panel;
  if (!panel_root) return;
  std::string folder = std::string("instruments\\") + name;
  proxie.object_path(folder);
  if (!create_frame(panel_root, &root, name)) return;
  // The frame gets no place or angles for these kinds; draw_panel_texts builds the window's
  // transform from the instrument's own fields instead.
  if (kind > 200) return;  // windows and plug-ins: the panel gives them their window

  // Without its file the instrument loses its kind and needles but still shows its dial.
  if (!load_cfg(folder)) {
    kind = k::none;
    needle_count = 0;
  }
  load_part(root, scale, folder + "\\dial.x");
  root->set_position(x, y, z);
  root->set_rotation(beta, alfa, gama);
  // If a frame cannot be created the count is cut to the needles before it, so every needle below
  // needle_count has a frame. The nesting and lamp steps below rely on that.
  for (int i = 0; i < needle_count; ++i) {
    panel_needle& n = needles[i];
    if (!create_frame(root, &n.root, "needle_frame")) {
      needle_count = i;
      break;
    }
    load_part(n.root, n.scale, folder + "\\needle" + std::to_string(i) + ".x");
    n.root->set_position(n.x, n.y, n.z);
  }

  // Nesting carries motion along: with 1 under 0 and 2 under 1, turning needle 0 turns all three.
  // With only two needles, nest skips the third. Marine throttles keep their needles independent.
  if (needle_count >= 2) {
    if (one_of(kind, {k::horiz, k::azipod1, k::azipod2}) ||
        (!marine && one_of(kind, {k::throt, k::throt1, k::throt2}))) {
      nest(*this, 0, 1);
    } else if (one_of(kind, {k::nsd, k::hsi, k::hand})) {
      nest(*this, 0, 1);
      nest(*this, 1, 2);
    }
  }
  if (marine && kind == k::comp) kind = k::hcomp;
  if (marine && kind == k::ball && needle_count >= 1) {
    // The card keeps the world's orientation: only its place follows the instrument.
    kind = k::marine_ball;
    needles[0].root->position_only = 1;
    needles[0].root->update_world();
  }
  // Small instruments get a larger unit: a scale of 0.2 gives 2.0, while 0.25 and above are used
  // as they are.
  display_scale = scale < 0.25f ? scale * 10.0f : scale;

  if (needle_count >= 1) {
    panel_needle& n = needles[0];
    // The slope was derived from the file's range, so it must be recomputed with the new one; the
    // end angles stay. A top of 100 raised to 500 over angles 0 to 5 changes it from 0.05 to 0.01.
    const auto set_range = [&n](float top) {
      n.value_min = 0.0f;
      n.value_max = top;
      n.slope = (n.angle_max - n.angle_min) / top;
    };
    if (one_of(kind, {k::rpm, k::rpm1, k::rpm2}) && n.value_max < 500.0f) set_range(500.0f);
    if (one_of(kind, {k::fuel, k::throt, k::throt1, k::throt2}) && n.value_max > 2.0f)
      set_range(1.0f);
  }
  // The last test takes in every code from park to quad_mode2, so a kind numbered between them
  // gets lamps as well.
  const bool lamps_after_first =
      one_of(kind, {k::rpm, k::rpm1, k::rpm2, k::flaps, k::trim, k::gear, k::car_gear, k::dive,
                    k::engine, k::autop, k::autos, k::lights}) ||
      (kind >= k::park && kind <= k::quad_mode2);
  // For stall the first needle is itself a lamp; for the other lamp kinds needle 0 is left out.
  for (int i = kind == k::stall ? 0 : 1; i < needle_count; ++i) {
    if (kind != k::stall && !lamps_after_first) break;
    frame* f = needles[i].root;
    // The needle's mesh was added before any nested frame, so it is the first child when it
    // exists. The kind must be checked before the cast, because a failed mesh leaves the frame
    // empty or with another frame in that place.
    if (f->child_count > 0 && f->children[0]->kind == kind_mesh)
      static_cast<mesh*>(f->children[0])->set_emission(true, false);
  }
}
