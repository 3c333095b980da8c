// One instrument mounted on a cockpit panel: its folder name decides its kind, and its kind how
// it loads, which of the panel's input slots it reads and how its needles move or what text it
// prints. Needle instruments are a dial with up to eight needles, each on a frame that turns or
// slides with one value; digital read-outs print a value on the panel; window kinds get a frame
// here and an embedded window from the panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class frame;
class panel;

// The kind codes, named after the folder-name keys that give them.
namespace kind_code {
// clang-format off
enum : std::int32_t {
  none = 0,
  rpm = 1, rpm1 = 2, rpm2 = 3, rpm_dual = 4, speed = 5, fuel = 6, alt = 7, vsi = 8,
  hcomp = 9, comp = 10, clock = 11, horiz = 12, turn = 13, accel = 14, ball = 15, rudder = 16,
  rotor = 17, torq = 18, gyro = 20, adf = 21, rmi = 22, vor = 23, ils = 24, nsd = 25, adi = 26,
  hsi = 27, flaps = 30, brakes = 31, trim = 32, gear = 33, yoke = 34, string = 35, car_gear = 36,
  car_brakes = 37, pthrot = 40, throt = 41, throt1 = 42, throt2 = 43, azipod1 = 44,
  azipod2 = 45, ppitch = 46, pitch = 47, pmixt = 48, mixt = 49, manpr = 50, depth = 51,
  flow = 52, dive = 53, ballast = 54, volume = 55, temp = 56, thrust1 = 60, thrust2 = 61,
  marine_ball = 62, hand = 63, horn = 64, joystl = 65, joystr = 66, sailb = 70, sails = 71,
  wind = 72, winchb = 73, winchs = 74, engine = 80, autop = 81, autos = 82, lights = 83,
  stall = 84, park = 85, reverse = 86, anchor = 87, dock = 88, cab_lights = 89, nav_lights = 90,
  anc_lights = 91, quad_mode1 = 92, quad_mode2 = 93,
  first_digital = 101,
  dgcomp = 101, dgspeed = 102, dgrpm1 = 103, dgrpm2 = 104, dgrpm = 105, dgfuel = 106,
  dgdepth = 107, dgclock = 108, dgstrip = 109, dgsink = 110, dghoriz = 111, dgwind = 112,
  dgballast = 113, dgflow = 114, dgalt = 115, dgazipod1 = 116, dgazipod2 = 117,
  last_digital = 199,
  first_window = 201,
  dgmap = 201, dggps = 202, dgradar = 203, dghud = 204, dgap = 205, dgnav = 206, dgecho = 207,
  dgdock = 208, dgweapon = 209, dglights = 210, dgcamera = 211, dgatti = 212,
  last_window = 212,
  dll = 250,
};
// clang-format on
}  // namespace kind_code

// One needle: its frame turns or slides by the angle its value maps to.
struct panel_needle {
  frame* root = nullptr;  // the needle's frame under the instrument's frame
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float scale = 1.0f;
  float value_min = 0.0f, value_max = 0.0f;
  float angle_min = 0.0f, angle_max = 0.0f;
  // Angle per unit of value; 1 when the two values are equal.
  float slope = 1.0f;
  float value = 0.0f;  // kept between updates: some kinds filter it over time
  float angle = 0.0f;
};

class panel_instrument {
 public:
  static constexpr int name_size = 64;
  static constexpr int max_needles = 8;

  panel_instrument() = default;
  ~panel_instrument();
  panel_instrument(const panel_instrument&) = delete;
  panel_instrument& operator=(const panel_instrument&) = delete;

  // Builds the instrument from "instruments\<name>" under the panel's root frame: its frame,
  // then (below the window kinds) instrument.cfg, the dial and the needles with their nesting,
  // the marine variants, the range defaults and the lamps.
  void load(frame* panel_root, panel* owner);
  // Reads instrument.cfg of the folder; false, logged, when it cannot be opened.
  bool load_cfg(const std::string& folder);
  // Moves the needles from the panel's input slots by the kind (panel_needles.cpp).
  void update_needles();
  // The tuned station's distance, elevation, bearing and course from the instrument, whether it
  // is received, and the received station published when this panel's radios are the ones
  // shown (panel_needles.cpp).
  bool track_navaid();
  // Frees the needles and the instrument's frame tree.
  void clear();

  bool is_digital() const {
    return kind >= kind_code::first_digital && kind <= kind_code::last_digital;
  }
  bool is_window() const {
    return (kind >= kind_code::first_window && kind <= kind_code::last_window) ||
           kind == kind_code::dll;
  }

  panel* owner = nullptr;
  frame* root = nullptr;  // the instrument's frame under the panel's root frame
  std::uint8_t marine = 0;
  char name[name_size] = {};  // its folder name
  std::int32_t kind = kind_code::none;
  std::uint8_t is_switch = 0;  // the name holds "switch" or "rotary"
  float display_scale = 1.0f;  // the length unit of sliding needles
  float scale = 1.0f;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float alfa = 0.0f, beta = 0.0f, gama = 0.0f;  // pitch, yaw, roll
  float text_x = 0.0f, text_y = 0.0f, text_depth = 0.0f, text_size = 0.0f;
  std::uint32_t text_colour = 0;  // ARGB
  std::uint8_t bold = 1;
  std::int32_t needle_count = 0;
  panel_needle needles[max_needles];
  std::int32_t tuned_navaid = -1;  // index into the navaid table, -1 none
  float offset = 0.0f;             // a radio card's knob offset or course, radians
  float dme_distance = 0.0f;       // metres, horizontal
  float elevation = 0.0f;          // radians
  float bearing = 0.0f;
  float course = 0.0f;
  std::uint8_t receiving = 0;
};

// Sets the kind code and the switch flag from the folder name: the first key of the kind table
// that the name contains, in the table's order, case counting.
void instrument_kind(panel_instrument& instrument);
// The text a digital read-out prints from its panel's inputs (panel_draw.cpp); false for a kind
// that prints none (the heading tape, the needle and window kinds).
bool digital_text(const panel_instrument& instrument, char* out, std::size_t size);
// Subtracts 2 pi once above pi, adds it once below -pi.
void wrap_angle(float& angle);
// The angle so wrapped.
float wrapped(float angle);
