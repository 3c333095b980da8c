// The service object: the state that every subsystem shares (clock, camera surroundings,
// view flags, weather, status line, GUI edit buffer, message history, loading text) and the
// operations through which they reach the world. One global instance, `proxie`.
//
// Sections: clock; text state; camera surroundings; view and pass state; weather and sea;
// objects and terrain; GUI routing; designer state; hit-test state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gdi/font.h"
#include "platform/gdi/types.h"
#include "platform/gfx/types.h"
#include "platform/math/types.h"
#include "platform/os/result.h"
#include "scene/route.h"

namespace platform::gdi {
class context;
}
struct body_point;
class camera;
class frame;
class gui_window;
class vehicle;
class weapon;
struct surface_fixture;
class wake;
class mouse;
class camera;
struct hud_input;
class land;
class panel;
class sea;
class sky;
class session;
struct net_player;
struct vehicle_list_message;
struct new_vehicle_message;

namespace platform::gfx {
enum class format : std::uint32_t;
class texture;
class cube_texture;
class surface;
class render_to_surface;
class shader_program;
class vertex_shader;
class pixel_shader;
}  // namespace platform::gfx

// Pointers into the current camera, published by `camera::publish` and `pov_camera::publish`;
// the mouse publishes its two orbit angles into slots 4 and 5. Readers dereference them at use,
// so they always see the current camera's latest values.
struct camera_view_pointers {
  float* aspect = nullptr;                               // 0
  float* fov = nullptr;                                  // 1
  float* view_pitch = nullptr;                           // 2 smoothed view offsets
  float* view_yaw = nullptr;                             // 3
  float* mouse_pitch = nullptr;                          // 4 the mouse's orbit angles
  float* mouse_yaw = nullptr;                            // 5
  float* pitch = nullptr;                                // 6 angles of the world matrix
  float* yaw = nullptr;                                  // 7
  float* roll = nullptr;                                 // 8
  platform::math::matrix* view = nullptr;                // 9 the inverse world matrix
  platform::math::matrix* projection = nullptr;          // 10
  platform::math::matrix* projection_near = nullptr;     // 11
  platform::math::matrix* projection_offset = nullptr;   // 12
  platform::math::matrix* world = nullptr;               // 13 the eye's world matrix
  platform::math::matrix* world_rotation = nullptr;      // 14
  platform::math::matrix* pitch_rotation = nullptr;      // 15
  platform::math::matrix* yaw_rotation = nullptr;        // 16
  platform::math::matrix* billboard_rotation = nullptr;  // 17
};
static_assert(sizeof(camera_view_pointers) == 18 * sizeof(void*));

// One remembered answer of the object-height hit test.
struct object_height_entry {
  platform::math::vector3 position;  // true x, height, z
  platform::math::vector3 normal;
  std::uint8_t filled = 0;
  std::uint8_t valid = 0;
  std::uint32_t time = 0;  // clock_ms when last used
  frame* hit = nullptr;
};

// A calendar date and time of day, laid out as the system's date-and-time record.
struct sim_date {
  std::uint16_t year = 0;
  std::uint16_t month = 0;  // 1..12
  std::uint16_t day_of_week = 0;
  std::uint16_t day = 0;  // 1..31
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
};
static_assert(sizeof(sim_date) == 16);

// What the status line reads of the running scene: the driven vehicle's state, or without one
// the free camera's heading and speed.
struct status_source {
  bool has_vehicle = false;
  const char* vehicle_name = "";
  bool replay_playing = false;
  std::int32_t replay_index = 0;  // replay frames, 200 ms apart
  std::int32_t replay_count = 0;
  std::int32_t network_id = 0;     // non-zero while a network player drives the vehicle
  const char* remote_player = "";  // that player's name
  float heading = 0.0f;            // radians; shown in whole degrees 0..359
  float speed = 0.0f;              // metres a second
};

// A radio station of the current scenery, as its navaids.txt lists it.
struct navaid {
  enum kind_code : std::int32_t { other = 0, adf = 1, vor = 2, ils = 3 };
  std::int32_t kind = other;
  char name[24] = {};
  float longitude = 0.0f;  // degrees east
  float latitude = 0.0f;   // degrees north
  float elevation = 0.0f;  // metres above sea level of the ground at the station
  float heading = 0.0f;    // degrees: an ILS's localiser course
  float frequency = 0.0f;
  float range = 0.0f;  // metres
};
static_assert(sizeof(navaid) == 52);

// The multiplayer session as the vehicles and windows reach it through the service object.
// The session installs itself in `scene_proxie::session` while it is open; with none installed
// nothing is sent.
struct session_port {
  virtual ~session_port() = default;
  // A session is live, hosted or joined.
  virtual bool is_active() const = 0;
  // The vehicle state message to every player: the vehicle's index in the sender's table and
  // its 132-byte replay frame.
  virtual void send_vehicle_state(std::int32_t vehicle_index, const std::uint8_t* frame) = 0;
  // A message of the scene's to player `destination` or every player (99): kinds 11 to 15
  // filled from the scene, 16 naming the table place `vehicle`, the others as they stand.
  virtual void send_scene_message(int /*kind*/, int /*destination*/, int /*vehicle*/) {}
  // The player table: its entries in use, this machine's entry and a player's name ("" for
  // an index outside the table), and the players' picture (null when it has none).
  virtual int player_count() const { return 0; }
  virtual int own_index() const { return 0; }
  virtual const char* player_name(int /*index*/) const { return ""; }
  virtual platform::gfx::texture* player_icon() const { return nullptr; }
};

class scene_proxie {
 public:
  static constexpr int catalogue_capacity = 1024;
  static constexpr int navaid_capacity = 1024;
  static constexpr int history_lines = 25;
  static constexpr int history_line_size = 150;
  static constexpr int loading_text_size = 120;

  // The scene sounds by slot, as play_sound and stop_sound take them.
  enum sound_index {
    wind_sound,
    thunder_sound,
    rain_sound,
    wave_sound,
    click_sound,
    check_sound,
    change_sound,
    beep_sound,
    mark_sound,
    horn_sound,
    sound_count
  };

  scene_proxie();
  // Releases the device resources the object still holds (each once: a second release finds
  // them null).
  ~scene_proxie();
  scene_proxie(const scene_proxie&) = delete;
  scene_proxie& operator=(const scene_proxie&) = delete;

  // Clock of a running scene: frame time, simulation step, sub-steps, time of day.
  void step_clock();
  // Clock of the start screen: the frame time and sub-steps only.
  void step_clock_idle();
  // The two clocks at a given tick count (milliseconds); the routines above pass the system's.
  void step_clock_at(std::uint32_t tick);
  void step_clock_idle_at(std::uint32_t tick);

  // Formats a loading text into loading_text with the system formatter's rules (no
  // floating-point conversions). Safe from loader threads. Outside names go in as "%s".
  void loading_message(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Draws loading_text as it stands (the newest text a loader wrote), unless quiet.
  void redraw_loading_text();
  // Sets quiet under the loading text's lock, which loader threads read it under.
  void set_quiet(bool on);
  // A consistent copy of loading_text, for the thread that draws it.
  std::string loading_text_copy() const;
  // Formats a one-shot message into status_line (cut to fit), which the status line shows
  // and moves into the message history on the next frame. Outside names go in as "%s".
  void set_status(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The multiplayer session's side of the scene (scene_proxie_network.cpp). Sends a message of
  // the scene to player `destination` or every player (99) while a session is active.
  void send_scene_message(int kind, int destination, int vehicle = -1);
  // A received message of kinds 10 to 16 and 20 to 23, read from the session's buffer of its
  // kind: the chat spoken, the position, weather and route taken, vehicles loaded or removed,
  // the player table kept. Nothing while the window is minimised.
  void on_network_event(session& s, std::uint32_t header, int sender);
  // A received vehicle state for the vehicle at the index the session's buffer names, from
  // the player `from`.
  void receive_vehicle_state(session& s, const net_player& from);
  // The vehicles the player of network id `id` drove are local again.
  void clear_player_vehicles(std::int32_t id);
  // Fills the session's buffer of kind 11 to 15 from the scene; false when there is nothing
  // to send (15 without a vehicle).
  bool fill_scene_message(session& s, int kind);
  // The network loaders' work on their worker, each from its own copy of the message: the
  // listed vehicles in place of all, or one new vehicle, posted to the scene as they load.
  static void net_vehicle_list_loader_proc(const vehicle_list_message& list);
  static void net_vehicle_loader_proc(const new_vehicle_message& one);
  // Stops the network loader: its queued work is dropped and the load under way is awaited.
  void join_network_loader();
  // Whether the network loader has work waiting or under way.
  static bool network_loads_pending();

  // The running scene as the application windows see it (scene_proxie_scene.cpp).
  // Ends the scene: every vehicle and animal goes, the land resets, the music, speech and
  // sounds stop, and the start screen returns on the next frame.
  void close_scene();

  // Loaders (scene_proxie_loaders.cpp). The waiting pattern: the loading screen, the job on a
  // worker thread with a device context of its own, and every 500 ms until it ends the text (or,
  // for null, loading_text as the job last wrote it) drawn on the main thread, while the job's
  // own texts are only stored. Called off the main thread (a loader's nested wait), the job runs
  // on the calling thread and nothing is drawn.
  void run_waited(const std::function<void()>& job, const char* text);
  // The land's visible objects built again on a worker under the waiting pattern with `text`;
  // with `release` the land's object frames go first ("Releasing Land Objects").
  void run_visible_objects_loader(bool release, const char* text);
  // The same build after a move, through the progress wait.
  void run_visible_objects_loader_progress(bool progress);
  // The progress wait: the job on a worker inside the loading screen, and every 500 ms the
  // percentage display (`progress`) or "Loading Visible Objects"; quiet is left as it was.
  void run_waited_progress(const std::function<void()>& job, bool progress);
  // The scenery's object lists read again and its objects built, on a worker under the waiting
  // pattern, the visible objects through a nested wait.
  void run_object_loader();
  // "scenery\<name>\<photo>"-style texture loads for the terrain's photos: false when the file
  // does not load.
  bool load_texture_threaded(const char* path, platform::gfx::texture** out, const char* text);
  // Loads the scenery (one path component of at most 119 characters, else refused and logged).
  void run_scenery_loader(const char* name);
  // A new scene: the tables emptied, the weather, route and rate reset, the scenery loaded when
  // named, the camera at the place, the sea and terrain made, and the vehicle put at the place
  // (its heading in radians) with the camera inside; without the vehicle the camera looks along
  // the heading.
  void load_scenery(double longitude, double latitude, float altitude, float heading,
                    const char* vehicle_name, const char* scenery);
  // Whether the current vehicle drives on the ground or the water (a car, boat or
  // submarine); false without one.
  bool current_vehicle_is_surface() const;
  // The external cockpit panel's switch: the flag and whether its root frame takes part in the
  // scene.
  bool panel_shown() const;
  void show_panel(bool on);
  // The panel whose receivers publish the stations they receive: the current vehicle's panel
  // when it has a receiver, else the external panel while it is shown; null for none.
  const panel* radio_panel() const;
  // The panels' receivers 1 (ADF), 2 (NAV 1) and 3 (NAV 2) (scene_proxie_radios.cpp): the current
  // vehicle's panel first, then the external panel while it is shown. Tuning and reading stop at
  // the first panel that answers; the reset and the calibration act on both.
  bool tune_navaid(std::int32_t index, int receiver);
  bool get_tuned_navaid(std::int32_t& index, int receiver);
  bool get_dme_distance(float& metres, int receiver);
  void reset_panel_radios();
  void calibrate_panels();
  // The switch between the inside view and the views from outside (scene_proxie_cockpit.cpp).
  void toggle_view();
  // The current readings the status line shows.
  void read_status_source(status_source& out) const;

  // Heights at world x, z (metres of the current origin). The ground comes from the land:
  // outside its grid (or without a scenery) it is the outside height; without waves the water is
  // the sea level; without vehicles there is no deck.
  void get_ground_height(float x, float z, float& height);
  // The ground's height and smooth unit normal; (0, 1, 0) outside the grid.
  void get_ground_height_normal(float x, float z, float& height, platform::math::vector3& normal);
  // The unit normal of the ground's cell; (0, 1, 0) outside the grid.
  void get_ground_type(float x, float z, platform::math::vector3& normal);
  // The ground's height only where the cell's terrain texture index is in the mask (bits 0-15)
  // and the footprint map is clear, else -1e6.
  void get_ground_height_on_textures(float x, float z, std::uint32_t mask, float& height);
  void get_water_height(float x, float z, float& height);
  // Terrain below sea level within the radius (m) of the camera, or the grid's edge: without a
  // scenery all is sea.
  bool water_near_camera(float radius);
  // A cell whose terrain texture index is in the mask within the radius of the camera.
  bool texture_near_camera(std::uint32_t mask, float radius);
  // Raises the height to the top of the land objects under the point: the scan map near the
  // camera, else the cached hit test. True when an object surface was found.
  bool get_object_height(float x, float z, float& height);
  bool get_object_height_cached(float x, float z, float& height);
  // The force-point term of a point at depth below a moving sea surface: 0 while the wave sea
  // is off and outside one sea cell of depth.
  float get_wave_depth_term(float x, float y, float z);

  // Routes (scene_proxie_routes.cpp). Vehicle numbers: 0 the current vehicle, k >= 1 the k-th
  // entry of the scene's table; a number out of range changes nothing. Appends a waypoint at the
  // ground under the point (never below sea level) to the current vehicle and the shared route
  // (n = 0) or to vehicle n alone, unless the shared route holds 63 already.
  void add_waypoint(double longitude, double latitude, int n);
  // Drops the last waypoint of that vehicle's route; the shared route is left as it is.
  void remove_last_waypoint(int n);
  // The shared route and then every vehicle's take vehicle k's route and next waypoint.
  void copy_route_from_vehicle(int k);
  // Every vehicle the network player `id` drives takes the shared route; id 0 changes none.
  void apply_route(int id);
  // The shared route becomes the current vehicle's (empty without one), then apply_route(0).
  void sync_route_from_current_vehicle();
  // Reverses the shared route's waypoints and gives the result to the current vehicle.
  void reverse_route();
  // The next waypoint (clamped to the route) of vehicle n, 1-based, or of every vehicle for 0.
  void set_next_waypoint(int index, int n);
  // The vehicle of a vehicle number, or null; the table's used slots, 0..63.
  vehicle* vehicle_by_number(int n) const;
  int vehicles_in_table() const;
  // Every vehicle of the table takes the shared route (cut to 63), and the route's markers are
  // built again.
  void apply_route_to_all();

  // The cockpit's reach into the scene (scene_proxie_cockpit.cpp). Every vehicle's recorded
  // track and replay emptied.
  void clear_all_tracks();
  // The world heights of the animals whose frames lie strictly within 5 m of (x, z) on both
  // axes, at most `capacity` of them; their count.
  int animal_echo_heights(float x, float z, float* heights, int capacity) const;

  // Combat (scene_proxie_combat.cpp): the hits of the stepped weapon's shots, judged against
  // the scene's animals, objects and vehicles with their damage and messages. A ray along a
  // unit direction: the distance of the hit, and whether it destroyed what it hit.
  bool projectile_hit_test(const platform::math::vector3& direction,
                           const platform::math::vector3& origin, float damage, float& distance,
                           bool& destroyed);
  // An impact at a point on the land's objects.
  bool damage_object_at(const platform::math::vector3& point,
                        const platform::math::vector3& direction, float damage);
  // A batch of impacts at points within lo..hi, `hit_margin` wide, tests only the land's objects
  // that can reach that box: gathered once before the batch, forgotten after it.
  void gather_objects_near(const platform::math::vector3& lo, const platform::math::vector3& hi);
  void forget_gathered_objects() { gathered_count = -1; }
  // A shot at a point against the vehicles, within hit_margin of their radius.
  bool vehicle_hit_test(const platform::math::vector3& point,
                        const platform::math::vector3& direction, float damage);
  // Crashes every vehicle within the radius of a blast larger than 50 m.
  void apply_blast(float x, float y, float z, float radius);
  // Whether a hit between the two sides makes the target fight back: either is 0, or they
  // differ.
  static bool sides_differ(std::int32_t a, std::int32_t b) { return a == 0 || b == 0 || a != b; }

  // Hit tests, decks and collisions against the scene (scene_proxie_hits.cpp). Rays take a unit
  // direction and an origin in world metres; a hit gives its distance along the ray (negative
  // ahead of the origin for hulls and objects, a positive depth for the scan map), and sets
  // last_hit_normal and deck_velocity where the surface says so. stepping_vehicle is never hit.
  // Another vehicle's deck frame box nearer than 50 m; hit_body becomes its root body point.
  bool hit_test_vehicles(const platform::math::vector3& direction,
                         const platform::math::vector3& origin, float& distance);
  // The scanned object heights around the camera, while the camera is low and the map is valid.
  bool hit_test_scan_map(const platform::math::vector3& direction,
                         const platform::math::vector3& origin, float& distance, bool& mesh);
  // The land's objects within 500 m beyond their radius, in order; mesh for meshes and
  // hierarchies.
  bool hit_test_objects(const platform::math::vector3& direction,
                        const platform::math::vector3& origin, float& distance, bool& mesh);
  // The terrain arrays taller than array_split.
  bool hit_test_terrain_arrays(const platform::math::vector3& direction,
                               const platform::math::vector3& origin, float& distance);
  // Raises the height to the deck of the first vehicle in table order whose deck lies under the
  // point, and remembers that vehicle (deck_vehicle) and the deck's velocity there; with
  // `remember` the vehicle notes the contact for a second. True when a deck was found.
  bool get_deck_height(float x, float z, float& height, bool remember);
  // The velocity at x, z of the deck get_deck_height found last; 0 without one.
  void get_deck_velocity(platform::math::vector3& out, float x, float z);
  // Moves vehicle i (table index) back along the camera's view until it overlaps no other.
  void place_clear_of_vehicles(int i);
  // True when the stepped vehicle is on a collision course with another (the horn).
  bool check_vehicle_collision();

  // The air at a point (scene_proxie_wind.cpp). The wind from a speed (m/s) and a direction
  // (radians, brought into 0..2 pi).
  void set_wind(float speed, float direction);
  // Vertical air motion at a point: slope lift of the terrain, thermals and clouds.
  void get_lift_at(float x, float y, float z, float& lift);
  // Adds the lift of the thermals (under the land's transparent-objects root) at the point.
  void get_thermal_lift(float x, float y, float z, float& lift);
  // Every thermal there takes the thermal settings: radii from 0.75 to 1.25 times thermal_rd,
  // rise thermal_vy.
  void apply_thermal_settings();
  // The air velocity at a point: the wind and the lift, in the wind shadow of other vehicles
  // and with the turbulence field when those are on.
  void get_local_wind(platform::math::vector3& out, float x, float y, float z);

  // Where an effect started at a point goes: without a parent, onto the higher of the ground and
  // the water under the effects root; with one, at the point under that parent.
  void effect_spawn_site(float x, float y, float z, frame* parent,
                         platform::math::vector3& position, frame*& parent_out);
  // One-shot effects, started at once and kept by their parent (scene_proxie_effects.cpp): the
  // point sprays end when they have faded, the smokes when they have burnt out. "On the surface"
  // places the effect by effect_spawn_site. A fiery fountain whose power and speed grow with
  // `size` (particles 0.06 x size):
  void spawn_sized_spray_on_surface(float x, float y, float z, frame* parent, float size);
  // The same as a burst every way at (x, y, z) itself, under the parent or the effects root.
  void spawn_burst(float x, float y, float z, frame* parent, float size);
  // A splash of falling water drops.
  void spawn_spray_on_surface(float x, float y, float z, frame* parent);
  // A fiery jet from the frame's world position along its forward axis, under the effects root.
  void spawn_jet_from(frame* source, float power, float size);
  // A burning column, and a grey one, that burn out in about two minutes.
  void spawn_fire_smoke_on_surface(float x, float y, float z, frame* parent);
  void spawn_smoke_on_surface(float x, float y, float z, frame* parent);

  // Geographic conversions of world x, z (degrees) through the land: the scenery's grid while it
  // is georeferenced, else a flat earth about `geo_origin`.
  void world_to_geo(float x, float z, double& longitude, double& latitude);
  void geo_to_world(double longitude, double latitude, float& x, float& z);
  // Moves the world origin by d (whole cells): everything in world coordinates moves by -d.
  void shift_world_origin(float dx, float dy, float dz);
  // Puts the current vehicle, or the camera, at a geographic position and altitude; in the near
  // view the land switches to the scenery there, in the globe view it unloads.
  void set_position(double longitude, double latitude, float altitude);
  // The current vehicle's position, else the scene camera's, written into *out.
  platform::math::vector3* get_camera_target(platform::math::vector3* out);
  // The designer's rubber-band test of one frame; nothing until the designer exists.
  void select_in_window(frame* f);
  // A floating body under the parent, owned by it, for the scenery's objects and buoys: its
  // nominal immersion in metres, and whether it is a placed object (six sample points, depth
  // from its mass, moving while out of view). E_FAIL when memory runs out.
  platform::os::hresult create_floater(frame* parent, frame** out, float float_depth, bool placed);
  // A ground weapon under the parent, owned by it, loaded from the object entry's name; one
  // whose weapon cannot be loaded stays as an empty frame. E_FAIL when memory runs out.
  platform::os::hresult create_ground_weapon(frame* parent, frame** out, const char* entry_name);

  // The land's top frames (scene_proxie_land.cpp). Managed: frames that move with the world but
  // belong to their loader (animals, arrays, vehicle parts); effects: run-time effects, which
  // keep the world position they had.
  void attach_to_managed_frame(frame* f);
  void attach_to_effects_frame(frame* f);
  // The root of the solid scenery models; null before the land's start-up.
  frame* objects_root() const;
  // The terrain's volume textures made again from the current rules, on the loading screen, as
  // the hours move the sun; the files' faults are left to the land's load, which logged them.
  void load_land_textures();
  // The terrain's water parts, for the sea: its below-sea triangles flattened to the sea level
  // in the water colour, or covered with the sea's own shaders (bound by the caller).
  void render_far_water();
  void render_water_cover();
  // The elevation-grid cell (column, row) of a geographic position in degrees, over the grid's
  // bounds: the longitude scaled by the cosine of the position's own latitude.
  void geo_to_photo_pixel(double longitude, double latitude, std::int32_t& column,
                          std::int32_t& row) const;

  // Pointer dispatch, called by the mouse with the cursor in pixels: the GUI first, and the one
  // who takes a press keeps the moves until the release.
  void on_mouse_down(mouse& m, int x, int y);
  void on_mouse_move(mouse& m, int x, int y);
  void on_mouse_up(mouse& m);

  // The vehicle catalogue (scene_proxie_catalogue.cpp), built once at start-up: "boats" and
  // then "aircraft" merged into "vehicles", then every vehicle folder's type, size and features
  // from its vehicle.cfg, at most 1023.
  void index_vehicles();
  // Moves the folder tree's entries into the destination (made when missing) without replacing
  // any; the source goes when it is left empty.
  void move_folder(const char* source, const char* destination);

  // Fills the navaid list from "scenery\\<scenery_name>\\navaids.txt" (scene_proxie_navaids.cpp):
  // stations in their lines' order, at most 1024; a number that cannot be read ends the list
  // with that station counted. False, the list empty, when the file cannot be opened.
  bool read_navaids();
  // The beams of the tuned stations in the 3D view, drawn with the current vehicle
  // (scene_proxie_navaids.cpp): only with [see_navaids] on and stations listed; each station
  // whose index its receiver holds (ADF, VOR, ILS), from the current camera's place.
  void draw_navaid_markers();

  // Links between vehicles and the world (scene_proxie_links.cpp). Joins the vehicles whose
  // root body points are a and b (a touched b) by a tow cable, while no network session is
  // live and both are within 100 m of the camera.
  void attach_tow_cable(body_point* a, body_point* b);
  // The vehicle whose tree has this root point, or null.
  vehicle* vehicle_of_root(const body_point* root) const;
  // A link model ("common\\anchor.x") under the land's effects root at a world position; a
  // missing file is logged as "Failed to load %s" and the frame kept. Null without a land.
  frame* add_link_model(const char* file, const platform::math::vector3& at);
  // The land's draped surfaces (roads, quays, runways), which docking steers by.
  frame* visuals_root() const;
  // The camera leaves the current vehicle and follows the ejected pilot at 20 m.
  void follow_ejector(frame* pilot);
  // Before a vehicle is freed: its moorings and lines go, its cargo goes back to the land, and
  // no other vehicle's point keeps a link into its tree.
  void unlink_vehicle(vehicle& v);
  // The land's cargo list, items 1-based; the item's model (loaded when it has none), its name,
  // its manifest index (0 without one) and a manifest entry's mass in kilograms.
  int cargo_count() const;
  frame* cargo_model(int n) const;
  const char* cargo_name(int n) const;
  int cargo_manifest_index(int n) const;
  float manifest_mass(int m) const;
  int manifest_count() const;
  // Adds a cargo item of manifest entry m at the camera; its number, or 0.
  int add_manifest_cargo(int m);
  // The item's model taken aboard: its entry loses the frame and its name, so the scenery no
  // longer lists it; given back: the model under the objects root at a world position.
  void take_cargo_from_land(int n);
  void return_cargo_to_land(int n, frame* model, const platform::math::vector3& at, bool floating);

  // The scene's vehicle table as the windows reach it (scene_proxie_scene.cpp).
  bool add_vehicle(const char* name);
  void remove_vehicle(int index);
  void select_vehicle(int index, int view_mode);
  void leave_vehicle(bool keep);
  // A crashed vehicle: the camera riding in it steps out and stays with it.
  void leave_vehicle_if_current(const vehicle* v);
  bool load_panel(const char* selection);
  // A vehicle just added for the user: cars, boats and submarines, and any vehicle while the
  // camera is less than 10 m above the surface, settle on the surface under the camera; the
  // others start airborne at the current eye. Either heads where the camera looks; its
  // autopilot is off.
  void place_new_vehicle(vehicle& v);

  // Data files. Safe from loader threads: they read only scenery_name, load_folder and night.
  // Searches for a data file in the scenery, common and graphics folders, then for its scrambled
  // form (an x appended) in the same three, then in "sounds"; out is the path found, with the
  // file's name as the file system spells it. A name with a folder is first tried in the
  // scenery as given, then without its first folder, which it loses in the caller's buffer too.
  // Without a hit, out is the name and the result false. Names that could leave their folder
  // are never looked up, and folders are never taken for files.
  bool find_file(std::string& out, std::string& name) const;
  // The same search for a file matching a pattern of the program's own ("*.hdr"): the first
  // match, by name without regard to case, in the first folder holding one. Without a match out
  // is empty and the result false.
  bool find_file_matching(std::string& out, const char* pattern) const;
  // Makes the name "load_folder\name" when the folder that would hold it exists, so that the
  // copy of the object being loaded wins over the shared one.
  void object_path(std::string& name) const;
  // Lower-cases the name; at night, the "_n" form of the file (tree_n.jpg for tree.jpg) when it
  // exists. True when the name is a night form.
  bool night_variant(std::string& name) const;
  // The "_b" form of the file (the broken model of a destroyed object) when it exists.
  bool broken_variant(std::string& name) const;
  // File dialogs for the scenery's object lists, opening in the scenery's folder and showing
  // prefix*.txt. The path becomes the chosen file relative to the scenery folder; false when
  // cancelled or refused (a file outside the scenery, a space in the path: a message box says so).
  bool open_object_file_dialog(std::string& path, const char* title, const char* prefix) const;
  bool save_object_file_dialog(std::string& path, const char* title, const char* prefix) const;

  // The turbulence field of the local wind: three draws of the program's generator for each
  // entry, part of the start-up resources.
  void fill_buffet_field();
  // Visibility in metres along the path between the altitude and the camera at camera_height
  // (world heights), through the fog layer or, in the sea refraction pass, the water.
  float visibility_at(float altitude, float camera_height) const;
  // The same from the current camera's eye.
  float visibility_at(float altitude) const;
  // The back-buffer pixel (px, py) in view coordinates, -1..1 with y up; always true.
  bool screen_to_view(float& x, float& y, float px, float py) const;
  // The picking ray through the pixel from the current camera (perspective) or into the
  // external panel's overlay; always true.
  bool pick_ray(platform::math::vector3& direction, platform::math::vector3& origin, float px,
                float py, bool perspective) const;
  // The simulation date (day, hour) as a calendar date of years of 365 days since 2005.
  void get_sim_date(sim_date& date);
  // Sets the day and the time of day from the local clock, or from a given local time.
  void set_date_from_clock(bool set_day, bool set_time);
  void set_date_from(const sim_date& local, bool set_day, bool set_time);
  // The web (scene_proxie_internet.cpp), whose addresses are the user's settings under
  // internet_settings_key: "weather_url" and "weather_key" (32 hex digits) for the weather
  // service, "news_host" for the news page. Nothing is requested without them.
  // The weather service's current weather at a position (degrees) as the scene's wind, fog,
  // clouds, precipitation, thunder, turbulence, time of day and waves, each value reported in
  // the message history.
  void get_real_weather(float latitude, float longitude);
  // GETs a web address: at most `size` bytes read once into the zeroed buffer, `size` set to the
  // count. False when it could not be opened (a server's error page counts as opened).
  bool fetch_url(const char* url, char* buffer, std::size_t& size);
  // The value after the key in the text: it ends before the first ',' or the first '}' after
  // the key, whichever comes first; both must follow, and the value is under 40 characters.
  static bool find_json_value(const char* key, char (&value)[40], const char* text);
  // A short page as text for the news box: tags stripped, a one-letter tag a paragraph break, at
  // most limit + 2 breaks. False for a whole HTML document or when it cannot be fetched; the
  // buffer then holds nothing.
  bool fetch_page_text(const char* url, char* buffer, std::size_t size, int paragraph_limit);
  // The page's tags dropped in place: a tag of one character is a paragraph break (two line
  // feeds), a line feed anywhere a space; the walk ends with the break written when more than
  // `paragraph_limit` breaks came before it.
  static void strip_page_tags(char* text, int paragraph_limit);
  // The news page's address from the settings; empty without a news host.
  static std::string news_page_address();

  // Copies a text (Windows-1252) to the system clipboard; false when it cannot.
  bool copy_to_clipboard(const char* text) const;
  // The designer's outline of a selected object in the current world transform, drawn with
  // lighting off by the caller: the yellow box between the two corners and a line from its
  // centre down to y = -height. Callers pass their altitude (world y + origin_offset y), so
  // the line ends at true altitude 0.
  void draw_line_3d(const platform::math::vector3& corner_1,
                    const platform::math::vector3& corner_2, float height);
  // The designer's mark of a light or a sound: a cross of three axis-aligned segments of the
  // given half size through the origin of the current world transform, in an ARGB colour.
  void draw_marker(float size, std::uint32_t colour);
  // One overlay symbol of size c at (x, y) in the current transforms, in an ARGB colour: 0 a
  // cross, 1 an arrow pointing along the angle 0, 2 a circle, 3 an arrow at a quarter turn, 4
  // eight spokes from c to 2c, 5 a rectangle 4c x 2c. Other codes draw nothing.
  void draw_shape(float x, float y, float c, int code, std::uint32_t colour);
  // Off-screen views of a vehicle's body that the vehicle turns into textures
  // (scene_proxie_vehicle_renders.cpp), the frame fitted into the picture on each axis: its side
  // view into a 256 x 256 A8R8G8B8 render-target surface in *out, and its plan view below the
  // deck height (in units of its height above half height) into a new 256 x 256 texture in
  // *out. Nothing for a null frame or out, or without a device.
  void render_profile_texture(frame* f, platform::gfx::surface** out);
  void render_deck_texture(frame* f, platform::gfx::texture** out, float deck);
  // The fog, light and pass state every render pass starts from (scene_proxie_passes.cpp), above
  // or below the water. Pass kind 0 is the main view and the ordinary passes, 1 the sea
  // reflection, 2 the sea refraction.
  void set_fog_and_light_colors(bool above_water, int pass_kind);
  // Whether the scene camera's flood light is on.
  bool flood_light_on() const;
  // A boat's wake under the parent, owned by it: the bow wake (two arms) or the stern wake,
  // built, with its metres of travel between rows and its half width, placed at z along the
  // parent's forward axis; null when memory runs out.
  wake* create_wake(frame* parent, bool stern, float row_spacing, float half_width, float z);
  // Detaches and deletes the wake and nulls the pointer.
  void release_wake(wake** w);
  // The per-step settings of a wake: whether its head row follows the boat, and the half width
  // of new rows.
  void set_wake_emission(wake* w, bool emitting, float half_width);
  // Darkens the pixels the planar vehicle shadows marked in the stencil buffer with one
  // half-transparent black quad over the viewport.
  void draw_shadow_overlay();
  // The designer's yellow altitude grid at a height above sea level: 81 lines each way, 1 km
  // apart, over 80 km around the world origin, in the current camera's view.
  void draw_height_grid(float height);
  // Every animal's frame drawn in the current pass: with the land's objects and in the sea's
  // reflection and refraction.
  void render_animals();
  // The off-screen passes the land, the sea and the windows ask for (the scene draws them).
  void render_scan_map();
  void render_land_pass();
  void render_shadow_pass();
  void render_sea_pass_1();
  void render_sea_pass_2();
  void render_sea_pass_3();

  // Situation files (scene_proxie_situations.cpp). Writes the live scene to a program path
  // through the atomic writer; false, logged "Failed to save %s" with the old file whole, when
  // it cannot.
  bool save_situation(const char* path, const char* description);
  // Rebuilds the scene from a situation file; a file that cannot be opened only applies the
  // volumes again.
  void load_situation(const char* path);
  // What the situation windows read of the scene: the land with its scenery catalogue, and a
  // new width x height texture in the slot holding the view without the GUI (null when it
  // cannot be made).
  const ::land& current_land() const;
  void render_thumbnail(platform::gfx::texture** slot, std::uint32_t width, std::uint32_t height);
  // The scene's sky, sea and land, which the weather and options windows change in place
  // (scene_proxie_weather.cpp).
  ::sky& scene_sky();
  ::sea& scene_sea();
  ::land& scene_land();
  // The main camera, the view of every render path, which windows and displays aim, zoom and
  // level.
  ::camera& scene_camera();

  // What the settings windows change at once (scene_proxie_settings.cpp): the volumes of the
  // sound settings applied to the scene's sounds and the music; every sound of the scene
  // stopped; the land's arrays laid out again for the quality options.
  void apply_volumes();
  void stop_all_sounds();
  void rebuild_land_arrays();
  // The two reaches the quality presets set: [sea_res], the wave sea's reach in metres, and
  // [land_res], the terrain's level-of-detail factor.
  void set_sea_res(float metres);
  void set_land_res(float factor);

  // Sounds and music. Scene sounds go by their slot (sound_index); other slots do nothing.
  void play_sound(int index);
  void stop_sound(int index);
  void set_sound_volume(int index, int hundredths_db);
  // Plays a wave file once at the sounds volume, in place of the one played before.
  void play_sound_file(const char* path);
  // Starts a track of "music\*.mp3" other than the intro, chosen at random, when music is on.
  void play_next_music();
  // Where a 3D sound source is for the listener: the frame's position in the scene camera's
  // axes and its velocity relative to the camera, at most 250 m/s.
  void get_sound_space(frame* source, platform::math::vector3& position,
                       platform::math::vector3& velocity);

  // Head-up display painters, each into the 640 x 480 context of its overlay texture: the
  // full-screen overlay and the remote camera on white with black lines, the attitude
  // indicator over sky and ground with white lines.
  void draw_hud(platform::gdi::context& dc, const hud_input& in) const;
  void draw_remote_camera_hud(platform::gdi::context& dc, const hud_input& in) const;
  void draw_attitude_hud(platform::gdi::context& dc, const hud_input& in) const;
  // The painters' font, pens and brushes: made by load_textures, freed by release.
  void load_overlay_objects();
  void release_overlay_objects();

  // Device resources shared by the scene: the shared textures, the reflection cube map, the
  // overlay textures, the caustics frames, the render targets, the shader table, and the
  // turbulence field last. Each missing resource stays null; users draw without it.
  void load_textures();
  // Each non-null resource released once and nulled; the render targets and shaders too.
  void release();
  // The device resources of the world's parts (the sky's, the terrain's), for when the device
  // goes with its window; each part's release is safe to repeat.
  void release_world_resources();
  // The shader table: the GLSL programs of the resource numbers in shader_ids.
  void load_shaders();
  // The program of a shader resource number, or null.
  platform::gfx::shader_program* shader(int id) const;
  // The off-screen targets, sized from the back buffer; each is made only while null.
  void create_render_targets();
  void release_render_targets();
  // After a change of the night flag, the night or day reflection cube map replaces the other.
  void swap_reflection_map();
  // The scene's work around the device (scene_proxie_device.cpp): before a reset it lets go of
  // what a reset does not keep and makes it again afterwards; on a new device it makes again
  // everything the start-up made on the device.
  void on_lost_device();
  void on_reset_device();
  void on_new_device();

  // --- shared textures ---
  platform::gfx::texture* white_texture = nullptr;
  platform::gfx::texture* yellow_texture = nullptr;
  platform::gfx::texture* normal_map = nullptr;
  platform::gfx::texture* dense_texture = nullptr;
  platform::gfx::texture* bump_texture = nullptr;
  platform::gfx::texture* earth_map = nullptr;
  platform::gfx::cube_texture* reflection_map = nullptr;
  std::uint8_t reflection_night = 0;  // the night flag at the last swap of reflection_map
  platform::gfx::texture* hud_texture = nullptr;  // 640 x 480 overlays painted in 2D
  platform::gfx::texture* camera_hud_texture = nullptr;
  platform::gfx::texture* attitude_texture = nullptr;
  platform::gfx::texture* map_picture = nullptr;  // the scenery's map.jpg, set by the land
  // The echo sounders' shared trace, 128 x 128; made by the first column, freed by a close.
  platform::gfx::texture* echo_trace = nullptr;
  static constexpr int wave_texture_count = 32;
  platform::gfx::texture* wave_textures[wave_texture_count] = {};

  // --- shader table, in the order of release ---
  static constexpr int shader_count = 20;
  static constexpr int shader_ids[shader_count] = {206, 276, 188, 187, 189, 190, 193,
                                                   192, 217, 218, 219, 220, 268, 267,
                                                   270, 269, 274, 275, 265, 266};
  platform::gfx::shader_program* shaders[shader_count] = {};
  // The vegetation shaders (188 vertex, 187 pixel) are two stages of their own, so the device's
  // fog and alpha test run around them.
  platform::gfx::vertex_shader* vegetation_vertex = nullptr;
  platform::gfx::pixel_shader* vegetation_pixel = nullptr;

  // --- render targets, in the order of release ---
  platform::gfx::render_to_surface* half_render_surface = nullptr;  // W/2 x H/2, X8R8G8B8
  platform::gfx::render_to_surface* render_surface_1024 = nullptr;  // A8R8G8B8
  platform::gfx::render_to_surface* render_surface_512 = nullptr;   // A8R8G8B8
  platform::gfx::surface* footprint_surface = nullptr;              // 512, lockable
  platform::gfx::surface* scan_surface = nullptr;                   // 512, lockable
  platform::gfx::texture* reflection_texture = nullptr;             // W/2 x H/2
  platform::gfx::texture* refraction_texture = nullptr;             // W/2 x H/2
  platform::gfx::texture* land_shadow_texture = nullptr;            // 1024
  platform::gfx::texture* vehicle_shadow_texture = nullptr;         // 1024
  platform::gfx::texture* map_texture = nullptr;                    // 1024
  platform::gfx::texture* wake_texture = nullptr;                   // 512
  platform::gfx::texture* radar_texture = nullptr;                  // 1024
  platform::gfx::texture* second_view_texture = nullptr;            // W/2 x H/2
  platform::gfx::texture* remote_camera_texture = nullptr;          // W/2 x H/2

  // --- clock ---
  float frame_time = 0.1f;      // smoothed real frame time, s
  float sim_frame_time = 0.1f;  // frame_time x sim_rate
  float sim_rate = 1.0f;
  std::int32_t step_count = 1;
  float step_dt = 0.1f;
  std::int32_t fps = 25;
  std::int32_t status_detail = 1;
  std::uint32_t last_tick = 0;
  std::uint32_t clock_ms = 0;
  std::int32_t frame_counter = 0;
  float raw_frame_time = 0.0f;  // this frame's clamped tick delta, s, unsmoothed
  float day = 132.0f;           // 1/24 years since 1 January 2005
  float hour = 12.0f;
  std::uint8_t night = 0;

  // --- text state ---
  char status_line[128] = {};
  char scenery_name[128] = {};
  // The folder of the object being loaded, searched first: each loading thread has its own.
  static inline thread_local char load_folder[128] = {};
  char edit_buffer[1024 + 1] = {};  // up to 1024 characters being edited
  char message_history[history_lines][history_line_size] = {};
  std::uint8_t show_message_history = 0;  // the history is drawn on screen (F9)
  std::uint8_t quiet = 0;                 // loader thread running: loading texts are only stored
  char loading_text[loading_text_size] = {};

  // --- radios, panel, vehicle catalogue ---
  std::int32_t tuned_adf = -1;
  std::int32_t tuned_ils = -1;
  std::int32_t tuned_vor = -1;
  float vor_course = 0.0f;
  std::uint8_t surface_panel = 0;
  std::int32_t catalogue_count = 0;
  // The table slot of the vehicle whose stations are being stepped (the shooter); -1 outside.
  std::int32_t weapons_vehicle = -1;
  // The weapon whose shot is being tested, around each of its hit tests.
  weapon* stepped_weapon = nullptr;
  std::int32_t catalogue_types[catalogue_capacity] = {};
  char catalogue_names[catalogue_capacity][40] = {};
  float catalogue_sizes[catalogue_capacity] = {};
  std::uint32_t catalogue_features[catalogue_capacity] = {};
  std::int32_t navaid_count = 0;
  navaid navaids[navaid_capacity] = {};

  // --- camera surroundings ---
  std::uint8_t camera_on_deck = 0;
  float camera_ground = 0.0f;
  float camera_water = 0.0f;
  float camera_clearance = 0.0f;
  float camera_alt = 0.0f;
  float camera_object_clearance = 0.0f;
  float origin_offset[3] = {};
  float camera_east = 0.0f;  // degrees, as instruments read them
  float camera_north = 0.0f;
  double geo_origin[2] = {};  // longitude and latitude of the world origin
  std::uint8_t camera_above_water = 0;
  std::uint8_t origin_shifted = 0;  // the origin moved in this frame
  float origin_shift[3] = {};       // by how much
  camera_view_pointers current_camera;

  std::int32_t* mouse_state = nullptr;  // the mouse's button flags, read by the land update

  // --- view and pass state ---
  float sky_angles[2] = {-2.5f, -1.5f};  // the colatitude and the sky's turn, by the sky
  std::int32_t render_pass = 0;          // 0 ordinary, 1 shadow-map depth, 2 shadow receiving
  std::int32_t transparent_pass = 0;     // 0 all subsets, 1 opaque only, 2 translucent only
  float array_split = 5.0f;
  float shadow_distance = 1000.0f;
  float shadow_alt = 50.0f;
  float scan_map_level = 1088.0f;
  platform::math::matrix shadow_matrices[4];
  platform::math::matrix scan_matrices[2] = {};  // projection, view
  std::uint32_t remote_camera_drawn_ms = 0;  // clock_ms when the Remote Camera window last drew
  std::uint8_t near_view = 1;
  // Written by the sky: sun elevation and azimuth, the horizon's dip in radians and in hours.
  float sky_state[4] = {288.0f, 0.0f, 0.0f, 0.0f};
  float horizon_distance = 0.0f;  // metres to the horizon from the camera's height, by the sky
  float sky_radius = 20000.0f;    // sizes the sky dome and the sun light's range
  float sun_color[3] = {1.0f, 1.0f, 1.0f};
  std::int32_t sky_color_bytes[3] = {225, 255, 255};
  float sky_color_scale[3] = {1.0f, 1.0f, 1.0f};
  std::int32_t sky_color_dark[3] = {0, 64, 96};
  float sky_far = 35000.0f;
  float sky_far2 = 10000.0f;
  float globe_far = 200000.0f;
  float near_view_alt = 25000.0f;
  std::int32_t wave_frame = 0;
  float wave_scale = 0.25f;
  platform::math::matrix caustics_matrix;
  platform::math::matrix identity_world;
  platform::math::matrix screen_projection;
  platform::gfx::material material_plain;
  platform::gfx::material material_overlay;
  platform::gfx::material material_glass;
  // The light the shaders take the sun from; null until the sky names it.
  const platform::gfx::light* sun_light = nullptr;
  std::uint8_t scenery_loaded = 0;  // the land holds a grid: set by its load, cleared by its reset
  // Geographic conversions go through the grid (a scenery is loaded in the near view): set by
  // the land's load, cleared by its reset, kept current each frame by the sky.
  std::uint8_t scenery_grid_active = 0;
  std::uint8_t show_vehicle_points = 0;
  std::uint8_t show_path = 0;  // the vehicles' travelled paths are drawn
  // Editing windows open over the current vehicle: its cargo, dock or view points; the
  // designer's components and elements.
  std::uint8_t point_window_open = 0;
  std::uint8_t components_window_open = 0;
  std::uint8_t elements_window_open = 0;

  // --- weather and sea ---
  float sea_color[3] = {0.0f, 0.25f, 0.375f};
  float fog_air = 25000.0f;
  float fog_sea = 100.0f;
  float fog_max = 150000.0f;
  float fog_alt = 1000.0f;
  float cloud_base = 800.0f;
  float cloud_high = 3000.0f;
  float wind_dir = 3.14159265f;
  float wind_speed = 1.0f;
  float wind_x = 0.0f;             // sin(wind_dir) x wind_speed, set by the constructor
  float wind_z = 0.0f;             // cos(wind_dir) x wind_speed
  float tide_alt = 0.0f;           // sea level, metres
  float outside_height = -100.0f;  // the ground outside the grid: -3 spacings once one is read
  float current_x = 0.0f;          // the user's water current (m/s), set by situations
  float current_z = 0.0f;
  // The sea's surface current: its surge about the user's current, written by the sea.
  float surface_current_x = 0.0f;
  float surface_current_z = 0.0f;
  float current_drift[2] = {};  // drift accumulated from the current: the caustics' offset
  std::int32_t thermal_num = 0;
  float thermal_rd = 100.0f;
  float thermal_vy = 10.0f;
  float buffet_cell_size = 5.0f;
  float buffet_scale_x = 1.0f;
  float buffet_scale_y = 2.0f;
  float buffet_drift[2] = {};
  float buffet_field[100][100][3] = {};
  // The weather the drift moves toward (its time is when it is reached) and the snapshot it
  // starts from (its time is when it was taken), in the sky's weather order.
  float forecast_weather[14] = {};
  float published_weather[14] = {};
  float last_drift_hour = 0.0f;  // the time of day of the last drift step

  // --- objects and terrain ---
  float objects_max = 5000.0f;
  float objects_step = 1000.0f;
  float objects_complexity = 0.5f;
  float objects_density = 0.5f;
  // The land's grid spacing, its terrain tile size (32 spacings) and the width in metres one
  // terrain texture covers (from scenery.txt).
  float terrain_spacing[3] = {30.0f, 1000.0f, 5000.0f};
  float terrain_origin[3] = {};
  float scan_centre[2] = {};  // true x, z of the scan map's centre, set by the scan pass
  object_height_entry object_heights[256];
  std::uint32_t object_heights_cleared = 0;  // clock_ms of the last clearing

  // --- GUI routing ---
  std::uint8_t key_focus = 0;
  std::uint8_t edit_focus = 0;
  std::uint8_t network_list_shown = 0;
  std::uint8_t gui_pressed = 0;
  std::uint8_t panel_pressed = 0;
  std::uint8_t control_pressed = 0;
  std::uint8_t list_change_pending = 0;
  std::int32_t list_change_time = 0;
  std::int32_t wheel_until = 0;
  std::uint8_t press_is_double_click = 0;  // the press the GUI handles came soon after another
  gui_window* focus_window = nullptr;
  gui_window* edit_window = nullptr;

  // --- designer state ---
  std::uint8_t designer_on = 0;
  std::int32_t design_mode = 0;
  frame* design_object = nullptr;
  std::int32_t selection_count = 0;
  frame* selection[8192] = {};
  std::uint8_t altitude_grid = 0;
  float altitude_grid_height = 0.0f;
  std::uint8_t rubber_band_on = 0;
  float rubber_band[4] = {};
  platform::math::matrix rubber_band_transform;

  // --- head-up display drawing objects ---
  platform::gdi::font overlay_font;  // empty until loaded
  platform::gdi::solid_brush white_brush;
  platform::gdi::pen black_pen;
  platform::gdi::pen white_pen;
  platform::gdi::solid_brush brown_brush;  // ground
  platform::gdi::solid_brush blue_brush;   // sky

  // --- routes ---
  ::route route;  // the shared route: the map and GPS windows edit it, the network sends it

  // --- hit-test state ---
  // In nearest-hit mode a ray test records the nearest hit in nearest_hit and goes on; else the
  // first hit ends it.
  std::uint8_t nearest_hit_mode = 0;
  float nearest_hit = 1e6f;
  float hit_margin = 2.0f;
  // The objects a batch of impacts can strike, in the objects root's order; -1 while none are
  // gathered, when an impact tests every object.
  static constexpr std::int32_t gathered_capacity = 512;
  frame* gathered_objects[gathered_capacity] = {};
  std::int32_t gathered_count = -1;
  std::int32_t stepping_vehicle = 0;
  std::int32_t deck_vehicle = 0;
  float last_hit_normal[3] = {0.0f, 1.0f, 0.0f};
  frame* last_hit_frame = nullptr;
  float deck_velocity[3] = {};
  body_point* hit_body = nullptr;  // the root body point of the vehicle hit last
  // The main frame of the vehicle removed last, whose weapons drop it as a target. Freed with
  // its vehicle: only ever compared, never dereferenced.
  const frame* last_removed_vehicle = nullptr;
  // Answers the surface and hit queries first when installed (tests only; null in the program).
  const surface_fixture* surface = nullptr;
  // The multiplayer session while one exists (installed by the session; null without one).
  session_port* session = nullptr;

 private:
  float clock_smoothed_ms_ = 0.0f;
  float idle_smoothed_ms_ = 0.0f;
  // The calendar date of the last day converted.
  bool date_cached_ = false;
  float date_cached_day_ = 0.0f;
  std::uint16_t date_cached_ymd_[3] = {};
};

// The one service object.
extern scene_proxie proxie;

// Pushes a line into the on-screen message history (newest first, cut at 149 characters).
// Safe from the network loader threads.
void push_message(const char* text);
// A consistent copy of one history line (empty beyond the 25th), without allocating.
void copy_history_line(int index, char (&out)[scene_proxie::history_line_size]);
std::string history_line(int index);

// Why a file chosen in an object-list dialog is refused, if it is.
enum class object_file_refusal { none, outside_scenery, space_in_path };
// The chosen file (an absolute native path) as a path relative to the scenery's folder
// ("sub\\objects.txt", lower case). The file must lie inside that folder once both are resolved
// (links and ".." followed), and neither the scenery's name nor the rest of the path may hold a
// space.
object_file_refusal scenery_relative_path(const std::string& chosen, const char* scenery_name,
                                          std::string& relative);
