// The vehicle record: everything about one drivable vehicle in one fixed-size record (about
// 1 MB, allocated once by the scene and never moved or copied): route, mission script, crew,
// named parts, effects, weapon stations, point lists, the force-point tree, components, panel,
// identity, the vehicle.cfg configuration, the live controls and flight state, tracks, replay
// and network buffers. Every list is a fixed array with a count, so the record allocates
// nothing for them. Other subsystems read and write its fields directly.
//
// Sections, in record order: 1 route; 2 the embedded mission script; 3 crew; 4 named parts;
// 5 effects and lamps; 6 textures; 7 weapon stations; 8 mooring lines; 9 animated meshes;
// 10 cargo points; 11 physics (the point tree and its special points); 12 components; 13 panel;
// 14 identity; 15 configuration (vehicle.cfg); 16 live state; 17 view points; 18 tracks;
// 19 replay; 20 network; 21 pose.
//
// Words other code uses for some fields: the vehicle's main frame is `mass_frame`; the per-input
// lock flags are `automatic_controls`; "in-cockpit" is `inside_view`; the current (user's)
// vehicle flag is `is_current`; [body_alt] and [boat_alt] are one field, `boat_alt`, as are
// [body_cgy] and [boat_cgy] (`boat_cgy`) and [parachute_*] and [hook_*] (`hook_*`); the wing
// area and stall angle the element scan totals are `wing_sur` and `wing_alm`, its spoiler flag
// is `has_brakes` and its rotor direction `ccw_rotor`.
//
// Operations live in files by topic: vehicle.cpp (construction, release, small queries),
// vehicle_cfg.cpp (vehicle.cfg), crew_figure.cpp (pilot%d.cfg, animation sets),
// elements_cfg.cpp (elements.cfg and the element list), side_files.cpp (cargo, views, cables,
// components), effect_files.cpp (smokes, flames, lights, trails, effects, stores, water
// effects), instrument_links.cpp (the instrument link table), vehicle_crash.cpp (crash,
// repair, placing, refuelling), vehicle_replay.cpp (tracks and replay files),
// vehicle_network.cpp (frames received from other players).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "missions/script.h"
#include "platform/math/types.h"
#include "scene/route.h"
#include "vehicles/replay_frame.h"

class frame;
class mesh;
class hierarchy;
class SHierarchy;
struct SFrame;
class CSkinnedMesh;
class light;
class pov_camera;
class smoke;
class flame;
class trail;
class sprinkle;
class wake;
class weapon;
class panel;
class ejector;
struct body_point;
struct crew_figure;
struct instrument_inputs;
namespace platform::gfx {
class texture;
}
namespace platform::audio {
class sound_buffer;
}

// Vehicle type codes ([type]); 9, 10 and 11 are the surface types.
enum vehicle_type : std::int32_t {
  type_hang_glider = 0,
  type_para_glider = 1,
  type_ultralight = 2,
  type_glider = 3,
  type_airplane = 4,
  type_trike = 5,
  type_paraplane = 6,
  type_autogyro = 7,
  type_helicopter = 8,
  type_auto = 9,
  type_boat = 10,
  type_sub = 11,
  type_balloon = 12,
  type_quad_rotor = 13,
  type_none = 14,
};

// Engine type codes ([engine_type]); the motor element codes of body_point.h are the same.
enum engine_type_code : std::int32_t {
  engine_prop = 0,
  engine_vpitch = 1,
  engine_jet = 2,
  engine_jetab = 3,
  engine_rocket = 4,
  engine_car = 5,
  engine_boat = 6,
  engine_amphib = 7,
  engine_waterjet = 8,
};

// Slots of `vehicle::automatic_controls`: the inputs a control law or the cockpit mouse drives,
// which the controller's axes then leave alone.
enum automatic_slot : int {
  auto_roll = 0,
  auto_pitch = 1,
  auto_yaw = 2,
  auto_throttle = 3,
  auto_throttle2 = 4,
  auto_throttle3 = 5,
  auto_prop_pitch = 6,
  auto_mixture = 7,
  auto_flow = 8,
  auto_thrusters = 9,
  auto_sails = 10,
  auto_brake = 11,
  auto_spoilers = 12,
  auto_flaps = 13,
  automatic_slot_count = 14,
};

// Lamp kind bits of the lamp table.
enum lamp_kind : std::int32_t {
  lamp_strobe = 1,
  lamp_beam = 2,
  lamp_brake = 4,
  lamp_blinker = 8,
  lamp_reverse = 16,
};

// A one-step turn back into -pi..pi: one turn off when above pi, one on when then below -pi.
float wrap_angle(float a);
// The same turn on `angle`, with the turn taken off it added to `turns` (the follower of an
// angle keeps tracking it across the wrap).
void wrap_angle_with_turns(float* angle, float* turns);

// What a crash of a given severity plays and leaves behind: a sound slot of the vehicle (-1 for
// none), restarted for the explosion, and the effect spawned at the vehicle.
struct crash_effect {
  enum spawn_kind : std::int32_t { none, burst_and_fire, spray, grey_smoke };
  std::int32_t sound_slot = -1;
  bool restart = false;
  spawn_kind spawn = none;
};
crash_effect choose_crash_effect(float severity, bool on_ground, bool in_water);

// An animation set found by name in an animated mesh: its index and period (s).
struct animation_set_ref {
  std::int32_t index = 0;
  float period = 0.0f;
};

// Looks each name up among the mesh's animation sets by exact name; a name the mesh lacks gives
// {0, 0}. False (nothing written) when the mesh or its animation controller is missing.
bool find_animation_sets(const CSkinnedMesh* mesh, const char* const* names, int count,
                         animation_set_ref* out);

// A recorded track: one sample every 100 ms (the eye point) or every 1000 ms (longitude,
// latitude, 0).
struct vehicle_track {
  static constexpr int capacity = 6400;
  std::int32_t next_time = 0;
  std::int32_t count = 0;
  platform::math::vector3 points[capacity];

  // Appends a point; above 6200 points the oldest 200 are dropped first.
  void append(const platform::math::vector3& point);
};

// What a smoke source of smokes.cfg (or a propeller wash) is set up with.
struct smoke_entry {
  platform::math::vector3 position;  // vehicle axes, scaled
  std::int32_t color[3] = {};        // 0..255
  std::int32_t particles = 0;
  float sizes[3] = {};  // the smoke's three size parameters
  std::uint8_t plume = 0;
  std::uint8_t horn = 0;
  std::uint8_t idle = 0;
  std::uint8_t underwater = 0;
  // Set each step by the emitter update for the smoke object: its active puffs and the age (s)
  // new puffs start at; the interval between puffs comes from the smoke object.
  float emission_interval = 0.0f;
  std::int32_t active_puffs = 0;
  float puff_start_age = 0.0f;
};

// An exhaust flame of flames.cfg or of an element file, as its flame object is made: the base
// size the step scales it by (flames.cfg: the intensity scale; elements: the diameter), the
// texture's scroll speed and the colour parameter (0 keeps the flame's own for either), the
// offset of its dome along the axis, and whether it leaves a trail.
struct flame_entry {
  platform::math::matrix placement;  // local placement in the vehicle's axes
  float base_size = 1.0f;
  float scroll_speed = 0.0f;
  float intensity = 0.0f;
  float offset = 1.0f;
  std::uint8_t has_trail = 0;
  std::int32_t component = 0;
};

// A ribbon trail of trails.cfg (or one made at the outermost lamps).
struct trail_entry {
  platform::math::vector3 position;  // vehicle axes, scaled
  float diameter = 0.0f;
};

// A weapon station of stores.cfg.
struct store_entry {
  char weapon[40] = {};
  platform::math::vector3 position;  // vehicle axes, scaled
};

// The settings a wake or the spray is made with.
struct water_effect_setup {
  std::uint8_t present = 0;
  float size = 0.0f;
  float side_offset = 0.0f;
  float z = 0.0f;
  // Set each step by the emitter update: emitting, and (the spray) shown at all.
  std::uint8_t emitting = 0;
  std::uint8_t shown = 0;
};

class vehicle {
 public:
  using vector3 = platform::math::vector3;
  using matrix = platform::math::matrix;

  static constexpr int max_vehicles = 63;
  static constexpr int name_size = 40;
  static constexpr int replay_file_size = 80;
  static constexpr int max_crew = 24;
  static constexpr int named_part_count = 171;
  static constexpr int sound_count = 32;
  static constexpr int max_effects = 24;  // smokes, flames, trails each
  static constexpr int max_lamps = 64;
  static constexpr int max_stations = 24;
  static constexpr int point_capacity = 64;  // cargo and view points
  static constexpr int max_appended_points = 63;
  static constexpr int max_elements = 256;
  static constexpr int max_components = 64;
  static constexpr int max_quad_arms = 8;
  static constexpr int replay_capacity = 6400;
  static constexpr int net_slots = 6;
  static constexpr int profile_size = 256;

  // Value-initialises the record and sets the defaults of the record and of vehicle.cfg.
  vehicle();
  // Releases what the vehicle owns.
  ~vehicle();
  vehicle(const vehicle&) = delete;
  vehicle& operator=(const vehicle&) = delete;

  // ---- vehicle.cpp ----
  // Frees everything a loaded vehicle owns; nothing when `mass_frame` is null (a vehicle whose
  // loading never built its frames). Used by the destructor, a failed load and the designer.
  void release();
  // Before and after a device reset. Nothing to do: the vehicle's textures and buffers are
  // managed, and the device keeps its render textures (a deck kept in memory) through a reset.
  void on_lost_device() {}
  void on_reset_device() {}
  // Bits 1, 2, 4, 8 for the mooring lines 1..4 that exist.
  int get_dock_state() const;
  bool is_surface_type() const {
    return type == type_auto || type == type_boat || type == type_sub;
  }
  // "vehicles\<name>\<file>"; false (path empty) when the name could not be a folder.
  bool folder_path(std::string& path, std::string_view file) const;

  // ---- vehicle_cfg.cpp ----
  // Reads vehicles\<name>\vehicle.cfg, then scales the positions and clamps the parameters.
  // False, with nothing logged, when the file cannot be opened.
  bool read_vehicle_cfg();
  // One line of vehicle.cfg; true when its key was recognised.
  bool parse_cfg_line(std::string_view line);
  // Multiplies the gear, pilot, camera and panel positions and the panel scale by
  // [scale_factor] when it is not 0.
  void scale_positions();
  // The limits every reading and every structure rebuild applies.
  void clamp_parameters();

  // ---- crew_figure.cpp ----
  bool find_pilot_animations();
  bool find_wing_animations();

  // ---- elements_cfg.cpp ----
  // Reads vehicles\<name>\elements.cfg, or the given program path (a component's file). False
  // when the file cannot be opened or no root exists at the end.
  bool read_elements_cfg(const char* path = nullptr);
  // Writes vehicles\<name>\elements.cfg from the tree, replacing the old file whole. False with
  // no root, or when the file cannot be written ("Failed to save %s" in the log).
  bool save_elements_cfg();
  // Appends one point's block, then its children's and its following siblings'.
  void write_element(body_point* point, std::string& out);
  // Derives the special element pointers, capability flags and totals from the element list.
  void scan_elements();
  void remove_selected_element();
  // Frees the tree and empties every element pointer and the list.
  void clear_elements();
  // The root's mass and box inertia from the main mesh's box.
  void compute_body_inertia();
  // The root moves at `speed` along the vehicle's heading.
  void set_speed(float speed);

  // ---- side_files.cpp ----
  void read_cargo_cfg();
  bool save_cargo_cfg();
  void read_views_cfg();
  bool save_views_cfg();
  // Appends the present eye point; only for the current vehicle and while fewer than 63.
  void add_cargo_point();
  void add_view_point();
  // The four mooring points; without the file they are derived from the main mesh and written.
  void read_cables_cfg();
  bool save_cables_cfg();
  // The component list, or elements.cfg when the vehicle has none; the result of what was read.
  bool read_components_cfg();
  bool save_components_cfg();
  void load_component(const char* name, float x, float y, float z);
  void remove_selected_component();
  void clear_components();
  void move_selected_component(float dx, float dy, float dz);
  // The viewpoint camera at the last view point (or the cockpit eye point), looking backwards
  // when it sits behind the centre.
  void place_pov_camera();

  // ---- effect_files.cpp ----
  // The smokes, flames and trails of the lists read so far, made under the smoke frame; each
  // entry is kept beside its object (without a smoke frame only the entry). False, nothing
  // kept, when the object cannot be made.
  bool add_smoke(const smoke_entry& entry);
  bool add_flame(const flame_entry& entry);
  bool add_trail(const trail_entry& entry);
  // Releases the listed smokes and flames (and, with trails, the trails and the spray) and
  // empties their lists.
  void release_effects(bool trails);
  void read_smokes_cfg();
  void read_flames_cfg();
  void read_lights_cfg();
  void read_trails_cfg();
  bool save_trails_cfg();
  void read_effects_cfg();
  void read_stores_cfg();
  void setup_water_effects();

  // ---- vehicle_links.cpp ----
  // Releases any link, then ties the tow point to an anchor on the ground below it.
  void drop_anchor();
  // Hooks the vehicle whose deck the last deck test found under this one, by its tow point.
  void attach_hook();
  // Lets go the first of: an anchor, the tow point's line, the hook point's line and (with
  // include_towed) a line by which another vehicle holds this one. False, silently, for none.
  bool release_cable(bool include_towed);
  // Frees this vehicle from the first other vehicle whose tow or hook line holds it.
  bool release_towed();
  // Undocks, else releases a line, else lowers or raises the hook.
  void toggle_hook();
  // Makes the mooring lines of the mask's bits (1, 2, 4, 8: fore left, fore right, aft left,
  // aft right) and takes away the others; `docked` becomes the mask.
  void set_dock_lines(int mask);
  void refresh_dock_lines() { set_dock_lines(docked ? 15 : 0); }
  // Steers towards the best point of the laid tracks (roads, quays) near the vehicle; false
  // when no point scored.
  bool find_dock();
  // The pilot leaves the vehicle under a canopy; called again once landed, it ends the ejection.
  void eject();

  // ---- vehicle_cargo.cpp ----
  // Reserves the first free cargo slot for cargo item n (1-based): where the item stands and
  // where its slot lies, in world metres. False when every slot is taken or n is unknown.
  bool find_free_cargo_slot(int n, vector3& cargo_position, vector3& slot_position);
  // Takes item n aboard into the slot reserved for it.
  void load_cargo(int n);
  // Puts item n overboard 50 m off the deck's side, or ashore at the first dry point 25 to
  // 250 m off either side; false, nothing changed, when it is not aboard or no shore is near.
  bool drop_cargo_in_water(int n, vector3& cargo_position, vector3& target);
  bool unload_cargo_ashore(int n, vector3& cargo_position, vector3& target);
  // Puts item c of the scenery's cargo list into slot k, as a situation restores it.
  void put_cargo_in_slot(int k, int c);
  // Every item aboard back to the land where it stands now (the vehicle is going away).
  void return_all_cargo();
  // The names the cargo windows use.
  void stow_cargo(int n) { load_cargo(n); }
  bool unload_overboard(int n, vector3& cargo_position, vector3& target) {
    return drop_cargo_in_water(n, cargo_position, target);
  }
  bool unload_to_shore(int n, vector3& cargo_position, vector3& target) {
    return unload_cargo_ashore(n, cargo_position, target);
  }

  // ---- vehicle_crash.cpp ----
  // Breaks the vehicle with an effect by severity (above 2 an explosion); nothing within
  // 1000 ms of the last crash.
  void crash(float severity);
  // The sound and the effect of a crash alone.
  void play_crash_effect(float severity);
  // A target this vehicle destroyed: its kills and its mission script's.
  void count_kill();
  // Whole and upright again at the same place, spin stopped, the linear velocity kept.
  void repair();
  // A new attitude (radians) at the mass frame's position, which the caller sets first: in
  // flight at a sensible speed, or resting on the surface below.
  void place(float yaw, float pitch, float roll, bool airborne);
  // Full tanks on the vehicle and its engine elements.
  void refuel();
  // Forgets the control grabbed with the mouse without moving it.
  void clear_grabbed_control();

  // ---- parts_file.cpp ----
  // A part mesh vehicles\<name>\<file> into an empty slot under `parent`, placed, oriented and
  // with its rest matrix; nothing when the slot is taken or the file is missing.
  void load_part_mesh(int slot, const char* file, const vector3& at, const vector3& direction,
                      const vector3& up, frame* parent);
  // parts.cfg of a car (steering wheel, wheels and the gear values they give) or of a boat or
  // submarine (helms, rudders, elevators, propellers, radars, sails); no file changes nothing.
  void read_car_parts();
  void read_boat_parts();

  // ---- named_parts.cpp ----
  // The slot's name, or null for the two unnamed slots and out of range.
  static const char* part_name(int slot);
  // Fills every still empty slot from the mesh's frame tree by name.
  void bind_named_parts(mesh* m);
  // The main mesh's parts, or the parts of the components merged by slot group.
  void find_named_parts();
  void rebind_parts();
  void restore_part_matrices();
  // Ties the wheel parts (slots 108-115) to the nearest wheel point within 1 m horizontally.
  void bind_wheel_parts(body_point* const* points, int count);
  void set_part_active(int slot, bool on);
  // Rest matrices, the flame parts, the flags derived from the parts, then effects.cfg.
  void finish_parts();
  // The first free slow-propeller slot (24-27) in the order of the position or side; 0 none.
  int choose_prop_slot_by_x(float x) const;
  int choose_prop_slot_by_side(bool left) const;

  // ---- structure.cpp, structure_surface.cpp, structure_rotor.cpp ----
  // The frames, meshes and (without an element file) the point tree of the vehicle's type.
  void build_structure();
  void build_hang_glider();
  void build_para_glider();
  void build_aircraft();
  void build_trike();
  void build_paraplane();
  void build_autogyro();
  void build_helicopter();
  void build_auto();
  void build_boat();
  void build_submarine();
  void build_balloon();
  void build_quad_rotor();
  void add_bumpers(float dx, float dy, float dz);

  // ---- vehicle_load.cpp ----
  // Loads vehicles\<name>\ into this record; false (the record released) when it cannot.
  bool load(const char* folder, int table_index);
  void load_meshes();
  // The pilot figure of [pilot_name], once per reading of vehicle.cfg.
  void load_pilot_mesh(float x, float y, float z);
  void load_crew();
  // ---- vehicle_panel.cpp ----
  // The cockpit panel of [panel_name] under the body frame at its place plus (x, y, z), in place
  // of the old one, its inputs linked to this vehicle; once per reading of vehicle.cfg.
  void load_panel(float x, float y, float z);
  void load_deck_texture();
  void delete_deck_texture();
  // The hull profile from profile.dds (rendered and saved when missing).
  void load_profile_texture();
  void sync_body_to_mesh();
  void rebuild_structure();
  void reload_elements();

  // ---- vehicle_replay.cpp ----
  // Empties both tracks and the replay, stops replay mode and syncs the body to the mesh.
  void clear_track();
  // Appends a frame to the replay; above 6200 frames the oldest 200 are dropped first.
  void append_replay_frame(const replay_frame& frame);
  // Writes the replay and both tracks to "replays\<name>.rep", replacing the file only when
  // every byte is written. False, logged as "Failed to save <path>", otherwise.
  bool save_replay(std::string_view path);
  // Clears the tracks, then reads a replay file recorded for this vehicle and plays it in a
  // loop. False (the tracks left cleared) for a path that is not "replays\<name>.rep" or is
  // 80 characters or more, a file that cannot be read, is short, belongs to another vehicle,
  // has a count outside 0..6400 or a frame that fails the frame checks.
  bool load_replay(std::string_view path);
  // What a frame from a file or a peer may name on this vehicle: its light bits, its route (its
  // own, else the shared one) and its stations.
  replay_codec::frame_limits frame_limits() const;

  // ---- vehicle_network.cpp ----
  // Takes a frame that player `player` (non-zero) sent for this vehicle into the six-slot
  // buffer, with the sender's name cut to 31 bytes. False, nothing changed, for the current
  // vehicle, a vehicle another player drives, or a frame that fails the frame checks.
  bool apply_network_state(const replay_frame& received, std::int32_t player,
                           std::string_view name);
  // Sends replay frame i (0..replay_count - 1) to the other players while a session is
  // active; nothing for a vehicle another player drives.
  void send_state(std::int32_t i) const;

  // ---- vehicle_step.cpp ----
  // One frame of the vehicle: a network-driven vehicle follows its received frames, a replaying
  // one its recorded frames, every other runs its controls and physics. `inside`: it is the
  // current vehicle and the camera rides inside it.
  void step(bool inside);
  void follow_waypoints();
  // After the world origin moved: the point trees and the effect frames follow the mass frame.
  void shift_origin();
  // What every path runs after its own motion: while the mass frame shows, the shadow map of
  // the current vehicle, `animate` and the sound update of the path (the remote one for
  // vehicles moved by received or recorded states); within the view distance only the sound
  // update; beyond it every sound stops.
  void visibility_tail(bool moved_by_states);

  // ---- flight_state.cpp ----
  // Surroundings, atmosphere, attitude, filtered rates, smoothed inputs, engine power, relaxed
  // inputs and the collision horn, before the control law.
  void update_flight_state();
  // Impacts, loads and attitude against the limits, then the centring of the stick.
  void check_crash();

  // ---- control_laws.cpp ----
  // The autopilot and control law of the vehicle's type; nothing for type 14.
  void run_control_law();
  void aircraft_autopilot();
  void paraglider_autopilot();
  void autogyro_autopilot();
  void helicopter_autopilot();
  void auto_autopilot();
  void boat_autopilot();
  void submersible_autopilot();
  void balloon_autopilot();
  void quad_rotor_autopilot();
  bool steer_to_waypoint();
  // Predicts the terrain `factor` and 2 x `factor` seconds ahead; true while avoiding.
  bool check_terrain_ahead(float factor);
  bool seek_lift();
  bool plan_tack();

  // ---- control_apply.cpp ----
  // The controls into the built-in structure of the type, one physics step, the read-back.
  void apply_type_controls();
  // The hang glider, para glider, trike and paraplane.
  void apply_light_wing_controls();
  void apply_aircraft_controls();
  void apply_autogyro_controls();
  void apply_helicopter_controls();
  void apply_auto_controls();
  void apply_boat_controls();
  void apply_submersible_controls();
  void apply_balloon_controls();
  void apply_quad_rotor_controls();
  void mix_quad_rotor();

  // ---- element_controls.cpp ----
  // The controls into the element list by control code; nothing with fewer than 2 elements.
  void apply_element_controls();
  void filter_g_load();
  // The heat glow, the engine flames by their throttles and the wing-tip trails in haze or
  // while the wings sweep, each flame's and trail's feed of this step.
  void update_flames_and_trails();
  void trim_sails(bool automatic);
  // The mass frame from the light into the vehicle shadow texture.
  void render_shadow_map();
  void set_rotor_speed(float speed);
  void set_engine_rpm(float rpm);
  void set_throttles(float t);

  // ---- vehicle_keys.cpp ----
  // The current vehicle's keys (WM_KEYDOWN) and the wheel zoom (WM_MOUSEWHEEL).
  void handle_key(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
  // The vehicle's share of a controller action.
  void do_action(int action);

  // ---- vehicle_playback.cpp ----
  // The frame of this moment (time in ms) as the recorder and the network take it.
  replay_frame make_replay_frame(std::int32_t time) const;
  // The tracks every 100 and 1000 ms and a replay frame every 200 ms, at the end of a step.
  void record_state();
  // The replay path: the pose and the values between the two frames the replay clock lies in.
  void play_replay_step();
  // The network path: the received frames followed through the jitter buffer. False once five
  // seconds passed without a frame: the vehicle is local again from this step on.
  bool step_network();

  // ---- vehicle_draw.cpp ----
  // The frame tree in the meshes-only pass, with the vehicle shaders unless the pass or the
  // night lights say otherwise.
  void draw_mesh();
  // The frame tree in the transparent pass (only the smoke while the vehicle is hidden), then
  // the editing overlays of the current vehicle seen from outside.
  void draw_transparent();
  void draw_overlays();
  // The sea reflections' whole vehicle; the views' effects and path.
  void draw();
  void draw_effects();
  // The cockpit over everything else: the near projection and a fresh depth buffer.
  void draw_pass();
  // The mesh, then a depth-only quad at the deck height that keeps the sea out of the hull.
  void draw_with_water_mask();
  // The mass frame flattened along the sun onto the surface below, marking the stencil.
  void draw_planar_shadow();
  // The 100 ms track while the path display is on; the 1000 ms track for the map.
  void draw_path();
  void draw_map_track();

  // ---- vehicle_sounds.cpp ----
  bool load_sound(const char* file, int slot, float min_distance);
  void load_sounds();
  void apply_volumes();
  void stop_sounds();
  // Plays a slot once (nothing while it plays, for an empty slot or with sound off).
  void play_slot(int slot);
  // The per-step sounds of a locally simulated vehicle, and of one moved by received or
  // recorded states (which also keeps a boat's water line, sound on or not). Nothing while the
  // sound device is not ready or sound is off.
  void update_sounds();
  void update_sounds_remote();
  // The spray, wake and smoke emission from the hull's water contact, the engine and the horn.
  void update_emitters();

  // ---- vehicle_animate.cpp ----
  // Mesh level, part poses, emitters and figures; the step calls it while the vehicle shows.
  void animate();
  // Poses every bound part; at most once per 30 ms.
  void animate_parts();
  // The reefs and the sail parts shown; the spinnaker part, its sound and the jib it replaces.
  void update_sails();
  void update_spinnaker();
  // The sails' sides of the apparent wind.
  bool main_sail_on_right() const;
  bool jib_on_right() const;

  // ---- vehicle_lights.cpp ----
  // Whether lamp i shows now: on, and its strobe, brake, blinker and reverse rules let it
  // (which also moves its switching time on).
  bool lamp_shows(int i);
  // The lamps as additive billboards and, while the cockpit light is on, beam cones.
  void draw_lights();
  // The tow or hook rope and, while docked, the mooring lines.
  void draw_ropes();
  // The eleven points of a rope from a to b, sagging by sqrt(rope length^2 - current length^2)
  // at its middle.
  static void rope_points(const vector3& a, const vector3& b, float rope_length,
                          float current_length, vector3 (&out)[11]);
  // The designer's marks of every force point in the list, by kind, and its number: yellow,
  // red for the selected point (and, while the components window is open, for the points of
  // the selected component).
  void draw_element_markers();

  // ---- vehicle_cockpit.cpp ----
  // A left press in the cockpit: grabs the part under the cursor, tried in a fixed order, else
  // passes the press to the cockpit panel; true when a control is grabbed or the panel took it.
  bool pick_cockpit_control(int x, int y, std::int32_t flags);
  // A move with the left button down: v and h are the drag totals since the press (up and
  // right positive); the panel's picked instrument or window moves first.
  void drag_grabbed_control(int x, int y, std::int32_t flags, float v, float h);
  // Lets go (nothing while Shift is held), the panel too; with recentre the control returns to
  // rest first.
  void release_grabbed_control(bool recentre);
  // Grabs the control a panel instrument's pick id names; ids outside 16..93 change nothing.
  void set_control_by_pick_id(std::int32_t pick_id);

  // ---- vehicle_stations.cpp ----
  void select_next_station();
  // A station between 1 and the station count is selected.
  bool has_station_selected() const;
  // The weapon of the selected station, or none.
  weapon* selected_weapon() const;
  // Fires the selected station, or every station of its weapon group.
  void fire_selected_store();
  // Under limited ammunition, one shot's mass off the selected station's mass point.
  void deduct_store_mass();
  // Under limited ammunition, a mass point for each station but the guns, with all its rounds.
  void add_store_mass_points();
  // A weapon for each entry of stores.cfg under the smoke frame; those that fail are dropped.
  void load_stations();
  // Once a second, a guided selected weapon locks on the vehicle nearest its barrel's axis.
  void update_weapon_lock();
  // Against the vehicle it fights: picks a station that can engage it and fires bursts.
  void update_auto_weapons();
  // The per-step store update: the lock, the aim, every weapon's step, automatic fire, and
  // the smoke frame's own update.
  void update_stores();
  // The cockpit eye to a view, cargo or mooring-line point, or to the default eye position.
  void select_view_point(int i);
  void select_cargo_point(int i);
  void select_dock_point(int i);
  void remove_view_point(int i);
  void remove_cargo_point(int i);
  void set_fuel(float seconds);
  // Opens or closes the parachute as `parachute_open` says; its scale.
  void deploy_parachute();
  float parachute_size() const;
  // Applies the light switches: with all, every lamp and switch follows the cockpit light.
  void set_lights(bool all);

  // ---- vehicle_figures.cpp ----
  void animate_figures();
  void animate_hang_pilot();
  void animate_para_wing();
  void animate_seated_pilot();

  // ---- instrument_links.cpp ----
  // Points slots 0..69 of the table at this vehicle's live values; nothing for a null table.
  void get_instrument_links(instrument_inputs* table);

  // ======== 1 route ========
  ::route route;

  // ======== 2 mission script ========
  ::script script;

  // ======== 3 crew and ejector ========
  std::int32_t crew_count = 0;
  crew_figure* crew[max_crew] = {};
  ::ejector* ejector = nullptr;  // the pilot after leaving the vehicle

  // ======== 4 named mesh parts ========
  mesh* named_parts[named_part_count] = {};
  matrix part_rest[named_part_count];

  // ======== 5 effect objects and lamps ========
  flame* exhaust_flame = nullptr;
  std::unique_ptr<platform::audio::sound_buffer> sounds[sound_count];
  sprinkle* spray = nullptr;
  light* cockpit_lamp = nullptr;
  light* burner_light = nullptr;
  wake* wakes[2] = {};
  float hull_profile[profile_size] = {};
  std::int32_t smoke_count = 0;  // created smoke objects
  smoke* smokes[max_effects] = {};
  std::int32_t flame_count = 0;
  flame* flames[max_effects] = {};
  std::int32_t trail_count = 0;
  trail* trails[max_effects] = {};
  // What the effect files and element files ask for, kept as read.
  std::int32_t smoke_entry_count = 0;
  smoke_entry smoke_entries[max_effects];
  std::int32_t flame_entry_count = 0;
  flame_entry flame_entries[max_effects];
  std::int32_t trail_entry_count = 0;
  trail_entry trail_entries[max_effects];
  water_effect_setup wake_setups[2];
  water_effect_setup spray_setup;
  char spray_texture[80] = {};
  // The lamp table of lights.cfg. A lamp whose spread is below pi is a sector lamp, switched by
  // `nav_lights`; the others by `anchor_lights`; `cabin_lights` drives the cockpit lamp.
  vector3 light_position[max_lamps];
  std::uint32_t light_color[max_lamps] = {};  // ARGB
  std::int32_t light_kind[max_lamps] = {};    // lamp_kind bits
  float light_size[max_lamps] = {};
  float light_direction[max_lamps] = {};  // about the vertical axis
  float light_angle[max_lamps] = {};      // spread
  std::uint8_t light_on[max_lamps] = {};  // all on at construction
  std::int32_t light_next_ms[max_lamps] = {};  // a strobe's or blinker's next switching time
  std::uint8_t anchor_lights = 1;
  std::uint8_t nav_lights = 1;
  std::uint8_t cabin_lights = 1;
  std::int32_t light_count = 0;

  // ======== 6 textures ========
  platform::gfx::texture* light_texture = nullptr;
  platform::gfx::texture* deck_texture = nullptr;
  platform::gfx::texture* chain_texture = nullptr;
  platform::gfx::texture* rope_texture = nullptr;

  // ======== 7 weapon stations ========
  std::int32_t station_count = 0;
  std::int32_t selected_station = 0;  // 1-based, 0 none
  std::int32_t axis_allied = 0;       // side in combat
  std::int32_t horn_until = 0;        // clock time until which the horn sounds
  weapon* stations[max_stations] = {};
  body_point* station_mass_points[max_stations] = {};
  std::int32_t store_entry_count = 0;  // stores.cfg as read
  store_entry store_entries[max_stations];

  // ======== 8 mooring lines ========
  body_point* mooring_lines[4] = {};
  vector3 dock_points[4];  // fore left, fore right, aft left, aft right

  // ======== 9 animated meshes ========
  animation_set_ref pilot_anims[8];  // stop, run, prone, pull, left, stand, push, right
  CSkinnedMesh* pilot_mesh = nullptr;
  std::int32_t pilot_anim_state = 0;
  animation_set_ref wing_anims[3];  // pull, left, close
  CSkinnedMesh* wing_mesh = nullptr;
  std::int32_t wing_anim_state = 0;
  SHierarchy* gear_mesh = nullptr;
  SHierarchy* anim_mesh = nullptr;
  SHierarchy* engine_mesh = nullptr;
  SHierarchy* wheels_mesh = nullptr;
  SFrame* wheel_nodes[8] = {};

  // ======== 10 cargo points ========
  std::int32_t cargo_point_count = 0;
  std::int32_t selected_point = 0;  // shared by the cargo and the view points
  vector3 cargo_points[point_capacity];
  // What each cargo point holds; its position is cargo_points[k].
  struct cargo_slot {
    std::int32_t item = 0;            // 1-based cargo item, 0 free
    std::int32_t manifest_index = 0;  // 1-based, 0 without a manifest entry
    body_point* point = nullptr;      // the cargo's mass in the point tree
    ::frame* frame = nullptr;         // the cargo's model under the body frame
  };
  cargo_slot cargo_slots[point_capacity];

  // ======== 11 physics ========
  body_point* root_point = nullptr;
  // Special points of the built-in structures.
  body_point* wheel_points[4] = {};     // left main, right main, nose or tail, car right front
  body_point* element_frame = nullptr;  // frame the element reader adds under
  body_point* left_wing_point = nullptr;
  body_point* right_wing_point = nullptr;
  body_point* horiz_stab_point = nullptr;
  body_point* vert_stab_point = nullptr;
  body_point* upper_drag_point = nullptr;
  body_point* body_drag_point = nullptr;
  body_point* vert_stab2_point = nullptr;
  body_point* upper_drag2_point = nullptr;
  body_point* vert_body2_point = nullptr;
  // Special element references the element scan fills.
  body_point* motor_points[3] = {};
  body_point* main_rotor_point = nullptr;
  body_point* tail_rotor_point = nullptr;
  body_point* tow_cable_point = nullptr;
  body_point* hook_cable_point = nullptr;
  body_point* main_sail_point = nullptr;
  body_point* jib_point = nullptr;
  body_point* spinnaker_point = nullptr;
  body_point* crew_mass_point = nullptr;
  body_point* quad_rotor_points[max_quad_arms] = {};
  std::int32_t selected_element = 0;
  std::int32_t element_count = 0;
  body_point* elements[max_elements] = {};  // file order; 0 is the root when the file has one

  // ======== 12 components ========
  std::int32_t component_count = 0;
  std::int32_t selected_component = 0;  // 1-based, 0 none
  hierarchy* components[max_components] = {};

  // ======== 13 panel ========
  ::panel* panel = nullptr;
  char panel_name[name_size] = {};
  float panel_x = 0.0f;
  float panel_y = 0.0f;
  float panel_z = 0.0f;
  float panel_scale = 1.0f;
  float panel_alfa = 0.0f;
  float panel_beta = 0.0f;
  float panel_gama = 0.0f;

  // ======== 14 identity ========
  std::int32_t index = 0;  // slot in the scene's table
  std::uint8_t weight_shift = 0;
  char name[name_size] = {};  // folder under vehicles\ .
  char replay_file[replay_file_size] = {};
  char pilot_name[name_size] = {};
  char eject_name[name_size] = "eject_pilot";
  std::int32_t type = type_none;

  // ======== 15 configuration: vehicle.cfg ========
  float mass = 120.0f;
  float crew_mass = 75.0f;
  mesh* body_mesh = nullptr;  // the main mesh
  mesh* simple_mesh = nullptr;
  mesh* broken_mesh = nullptr;
  float wing_sur = 10.0f;
  float wing_span = 10.0f;
  float wing_dihedral = 0.1f;
  float wing_height = 1.5f;
  float wing_al0 = 0.1f;
  float wing_alm = 0.25f;
  float wing_cla = 5.0f;
  float wing_cd0 = 0.1f;
  float wing_cdi = 0.1f;
  float cd_flaps = 0.2f;
  float al_flaps = 0.1f;
  float cd_spoilers = 0.2f;
  float al_spoilers = 0.0f;
  float cd_gear = 0.05f;
  float body_area = 1.0f;
  float body_cd = 0.5f;
  float cockpit_size = 10.0f;
  float scale_factor = 0.0f;
  float auto_pilot_gain = 1.0f;
  float thruster_power = 1.0f;
  float boat_length = 15.0f;
  float boat_alt = 1.0f;  // also [body_alt]
  float boat_cgy = 1.0f;  // also [body_cgy]
  float hydro_cruise = 0.0f;
  float hydro_angle = 0.0f;
  float hydro_alt = 0.0f;
  float sur_sailb = 10.0f;
  float sur_sails = 10.0f;
  float sur_spin = 10.0f;
  float clmax_sailb = 1.5f;
  float clmax_sails = 1.5f;
  float almax_sailb = 1.5f;
  float almax_sails = 1.5f;
  float almin_sailb = 0.0f;
  float almin_sails = 0.0f;
  float upwind_angle = 1.0f;
  float prop_walk = 0.0f;
  frame* mass_frame = nullptr;  // the vehicle's root frame: its world matrix is the pose
  frame* body_frame = nullptr;  // carries the meshes
  frame* wing_frame = nullptr;
  frame* pilot_frame = nullptr;
  frame* view_frame = nullptr;  // the cockpit eye point
  frame* smoke_frame = nullptr;
  float pilot_x = 0.0f;
  float pilot_y = 0.0f;
  float pilot_z = 0.0f;
  float pilot_scale = 0.0f;
  float parachute_scale = 0.0f;
  float wave_scale = 1.0f;
  float smoke_scale = 1.0f;
  float main_gear_x = 1.0f;
  float main_gear_y = -1.2f;
  float main_gear_z = -0.5f;
  float nose_gear_y = -1.2f;
  float nose_gear_z = 1.5f;
  float gear_min_kf = 0.01f;
  float gear_max_kf = 0.75f;
  std::int32_t has_skids = 0;
  std::int32_t has_floats = 0;
  float camera_x = 0.0f;
  float camera_y = 0.0f;
  float camera_z = 0.0f;
  float wing_x = 0.0f;
  float wing_y = 0.0f;
  float wing_z = 0.0f;
  float cable_x = 0.0f;
  float cable_y = 0.0f;
  float cable_z = 0.0f;
  float hook_x = 0.0f;  // also [parachute_x]
  float hook_y = 0.0f;
  float hook_z = 0.0f;
  float vario_climb = 1000000.0f;
  float vario_sink = -1000000.0f;
  float sink_max = -5.0f;
  float max_tilt = 1.0f;
  float max_g = 6.0f;
  float min_g = -3.0f;
  std::int32_t has_engine = 0;
  std::int32_t engine_type = engine_prop;
  float fuel_time = 3600.0f;
  float rpm_max = 6500.0f;
  float rpm_min = 500.0f;
  float motor_hp = 10.0f;
  float prop_diam = 0.6f;
  float max_thrust = 5000.0f;
  float max_altitude = 20000.0f;
  std::int32_t num_props = 1;
  std::int32_t ccw_left = 0;
  std::int32_t ccw_right = 0;
  std::int32_t ccw_rotor = 0;
  std::int32_t has_gear = 0;
  std::int32_t has_flaps = 0;
  std::int32_t has_brakes = 0;  // spoilers or air brakes
  std::int32_t has_rcs = 0;
  std::int32_t has_vector = 0;
  std::int32_t has_sails = 0;
  std::int32_t has_catamaran = 0;
  std::int32_t has_azipods = 0;
  std::int32_t num_blades = 2;
  float rotor_radius = 3.0f;
  float rotor_chord = 0.2f;
  float rotor_height = 1.0f;
  float rotor_tilt = 0.35f;
  float rotor_mass = 10.0f;
  float spool_rpm = 250.0f;
  float rotor_cla = 5.5f;
  float rotor_cd0 = 0.02f;
  float rotor_cdi = 0.02f;
  float rotor_al0 = 0.05f;
  float rotor_alm = 0.15f;
  std::int32_t has_deck = 0;
  float deck_alt = 1.0f;
  std::int32_t hide_water = 0;
  std::int32_t is_hot_air = 0;
  float input_rate = 1.0f;
  float output_rate = 0.1f;
  float volume = 100.0f;  // envelope volume; the balloon updates it
  float doors_angle = 1.0f;
  float doors_move = 1.0f;
  float sweeps_angle = 1.0f;
  float thrust_angle = 1.0f;
  float steer_angle = 0.5f;
  float folds_angle = 1.5f;
  float revs_angle = 1.0f;
  std::int32_t has_camera = 0;
  std::int32_t camera_upright = 1;
  float orientation_gain = 1.0f;
  float rotation_gain = 1.0f;
  float position_gain = 1.0f;
  float altitude_gain = 1.0f;
  float control_gain = 1.0f;
  float power_gain = 1.0f;
  float acro_gain = 3.0f;
  float speed_gain = 10.0f;
  float climb_gain = 5.0f;
  // Written by the structures, the parts file and the element scan.
  float reference_speed = 10.0f;  // sqrt(weight / (0.6 x wing area))
  float boat_offset = 0.0f;       // hull height
  std::int32_t attach_props = 0;  // propellers turn with the rudder parts
  std::uint8_t fast_props = 0;    // the mesh has blurred fast-propeller parts
  std::uint8_t spinnaker_up = 0;

  // ======== 16 live state ========
  // Control inputs.
  float roll_input = 0.0f;   // -1..1
  float pitch_input = 0.0f;  // -1..1
  float yaw_input = 0.0f;    // -1..1
  float throttle[3] = {};    // 0..1
  float prop_pitch = 1.0f;
  float mixture = 1.0f;
  float trim = 0.0f;
  std::int32_t flaps = 0;     // notch 0..4
  std::int32_t spoilers = 0;  // notch 0..6
  float brake = 0.0f;
  std::uint8_t brakes_held = 0;
  float flow = 0.0f;  // burner or ballast flow, -1..1
  float thrusters[2] = {};
  float main_sail = 0.0f;
  float jib_sail = 0.0f;
  float main_reef = 1.0f;
  float jib_reef = 1.0f;
  float azimuth_angles[2] = {};
  std::uint8_t gear_down = 1;
  std::uint8_t hook_down = 0;
  std::uint8_t engine_on = 0;
  std::uint8_t reverse = 0;
  std::uint8_t cockpit_light = 0;
  std::uint8_t autopilot_on = 1;
  std::uint8_t auto_sail_on = 1;
  std::uint32_t autopilot_modes = 7;
  // One flag per input a control law or the cockpit mouse drives (`automatic_slot`).
  std::uint8_t automatic_controls[automatic_slot_count] = {};
  // The cockpit control held with the mouse.
  std::int32_t grabbed_control = 0;
  char grabbed_name[32] = {};
  float drag_reference = 0.0f;
  float drag_reference_h = 0.0f;
  // Surroundings and air (flight state).
  float surface_height = 0.0f;  // below: terrain, raised by objects and decks
  float water_height = 0.0f;    // below
  float height_above_surface_or_water = 0.0f;
  vector3 relative_velocity;  // to the deck under the vehicle
  float ground_speed = 0.0f;
  vector3 local_wind;
  vector3 air_velocity;
  float air_temperature = 288.0f;
  float mach = 0.0f;
  float stagnation_temperature = 288.0f;
  float heat_factor = 1.0f;  // above 1.2 the heat glow hides
  float roll_rate = 0.0f;
  float pitch_rate = 0.0f;
  float smoothed_roll = 0.0f;  // first-order lags of the three stick inputs
  float smoothed_pitch = 0.0f;
  float smoothed_yaw = 0.0f;
  float engine_power = 0.0f;
  float twin_power[2] = {};  // throttle 2 (positive x motor), throttle 3
  float aileron_angle = 0.0f;
  float elevator_angle = 0.0f;
  float rudder_angle = 0.0f;
  std::uint8_t over_g = 0;
  // g filters: the control application's raw g, the slow g, the third g and the view's roll
  // follower.
  float raw_g = 1.0f;
  float slow_g = 1.0f;
  float limit_g = 1.0f;
  float view_roll = 0.0f;
  // Rotor tilt and canopy kept for the animation; boat spray and the smoothed beam.
  float rotor_tilt_roll = 0.0f;
  float rotor_tilt_pitch = 0.0f;
  float canopy_angle = 0.0f;
  float spray_intensity = 0.0f;
  float beam = 0.0f;
  float weight_shift_inputs[2] = {};
  float spinnaker_angle = 0.0f;
  std::int32_t impulse_until = 0;
  // Door, canopy and other switches the keys toggle.
  std::uint8_t animation_on = 0;
  std::uint8_t canopy_open = 0;
  std::uint8_t doors_open = 0;
  std::uint8_t folding_on = 0;
  std::uint8_t sweep_on = 0;
  std::uint8_t parachute_open = 0;
  std::int32_t inside_view_block_until = 0;
  // Autopilot.
  float autopilot_target = 609.6f;  // height (m) for the flying types, speed for boats and subs
  float autopilot_heading = 0.0f;
  float target_vertical_speed = 0.0f;
  std::int32_t avoid_until = 0;
  std::uint8_t pursuit_active = 0;
  float pursuit_roll = 0.0f;
  float pursuit_altitude = 0.0f;
  float pursuit_distance = 0.0f;
  float previous_error = 0.0f;
  float pid_error[3] = {};
  float pid_rate[3] = {};
  float pid_integral[3] = {};
  // State flags.
  std::uint8_t on_ground = 0;
  std::uint8_t in_water = 0;
  std::uint8_t stall = 0;
  std::uint8_t crashed = 0;
  std::uint8_t is_current = 0;
  std::uint8_t inside_view = 0;
  std::uint8_t water_hidden = 0;
  std::uint8_t docked = 0;         // the mooring lines' mask (bits 1, 2, 4, 8)
  std::uint8_t hook_attached = 0;  // a vehicle hangs on the hook
  vector3 hook_offset;             // hook point less the hooked vehicle's tow point, at hooking
  std::uint8_t horn = 0;         // one-step event for the recorder
  std::uint8_t store_fired = 0;  // one-step event for the recorder
  std::uint8_t twin_engines = 0;
  std::uint8_t afterburner_on = 0;
  std::int32_t attacker = 0;             // table slot + 1 of the vehicle it fights, 0 none
  // Combat: alerted by a hit, the clock time of its next fighting action, the rounds left of an
  // automatic burst, the weapon lock's next check and last lock, and its kills.
  std::uint8_t alert = 0;
  std::int32_t next_action_ms = 0;
  std::int32_t auto_burst = 0;
  std::int32_t next_lock_ms = 0;
  std::int32_t last_lock_ms = 0;
  std::int32_t kill_count = 0;
  std::uint32_t deck_contact_until = 0;  // clock_ms until which another vehicle stands on the deck
  std::uint8_t on_deck = 0;        // resting on another vehicle's deck
  std::uint8_t push_pending = 0;   // a requested push
  std::int32_t last_crash_ms = 0;  // clock time of the last crash, 0 after a repair
  float air_density = 1.225f;      // at the vehicle's altitude
  // Waypoints.
  std::int32_t next_waypoint = 0;  // 1-based, 0 none
  float waypoint_bearing = 0.0f;
  float waypoint_distance = 0.0f;
  // Flight state.
  vector3 velocity;
  float airspeed = 10.0f;
  float true_airspeed = 0.0f;  // speed through the air
  float heading = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
  float angle_of_attack = 0.0f;
  float sideslip = 0.0f;
  float turn_rate = 0.0f;  // filtered heading change per second
  float vertical_speed = 0.0f;
  float height_above_surface = 0.0f;
  float apparent_wind_angle = 0.0f;  // relative to the heading
  float fuel = 0.0f;                 // seconds left
  float fuel_fraction = 0.0f;
  float engine_rpm = 0.0f;
  float right_engine_rpm = 0.0f;  // twin: the motor on the positive x side
  float left_engine_rpm = 0.0f;
  float rotor_speed = 0.0f;
  float rotor_torque = 0.0f;
  float heat = 1.0f;  // hot-air heat 0..1; a submarine's ballast level
  float envelope_temperature = 60.0f;
  std::int32_t flight_mode = 3;  // quad rotor: 0 acro, 1 angle, 3 GPS
  // Part animation positions, 0..1 towards their levers.
  float flap_position = 0.0f;
  float spoiler_position = 0.0f;
  float gear_position = 0.0f;
  // Sails: the forward share of each sail element's force.
  float main_sail_drive = 0.0f;
  float jib_drive = 0.0f;
  // Part animation (vehicle_animate.cpp).
  std::int32_t last_animation_ms = 0;
  float door_angle = 0.0f;
  float slide_offset = 0.0f;
  float sweep_angle = 0.0f;
  float fold_angle = 0.0f;
  float reverser_angle = 0.0f;
  float cable_handle = 0.0f;
  float wheel_speed = 0.0f;
  float rotor_azimuth = 0.0f;
  float gear_time = 0.01f;
  float anim_time = 0.01f;
  float engine_anim_time = 0.0f;
  float wheels_anim_time = 0.0f;
  std::uint8_t main_sail_side = 0;
  std::uint8_t jib_side = 0;
  // Pilot figures (vehicle_figures.cpp).
  float pilot_anim_time = 0.0f;
  float wing_anim_time = 0.0f;
  float followers[4] = {};  // stick x, stick y, pedals, throttle 1
  std::int32_t last_ground_contact_ms = 0;
  // Sounds (vehicle_sounds.cpp).
  std::uint8_t audible = 1;
  std::uint8_t engine_sound_state = 0;
  // Parachute (vehicle_stations.cpp).
  SHierarchy* parachute_mesh = nullptr;
  body_point* parachute_point = nullptr;
  float parachute_time = 0.01f;
  ::pov_camera* pov_camera = nullptr;  // the viewpoint camera

  // ======== 17 view points ========
  std::int32_t view_point_count = 0;
  vector3 view_points[point_capacity];

  // ======== 18 tracks ========
  vehicle_track track_100ms;
  vehicle_track track_1000ms;

  // ======== 19 replay ========
  std::int32_t replay_count = 0;
  std::int32_t replay_next_time = 0;
  replay_frame replay_frames[replay_capacity];
  std::uint8_t replay_mode = 0;
  std::uint8_t replay_playing = 0;
  std::uint8_t replay_loop = 0;
  std::int32_t replay_index = 0;
  std::int32_t replay_clock = 0;

  // ======== 20 network ========
  replay_frame net_frames[net_slots];
  std::int32_t network_player = 0;  // 0 for a local vehicle
  std::int32_t net_receive_time = 0;
  std::int32_t net_play_slot = 0;    // 0..4, the older of the two frames followed
  std::int32_t net_frame_count = 0;  // 0..5
  std::int32_t net_clock = 0;        // playback time in the sender's clock, ms
  char net_player_name[32] = {};
  vector3 net_target;
  vector3 net_blend;

  // ======== 21 pose and totals ========
  matrix world_matrix;
  vector3 world_position;
  float weight = 0.0f;          // N: mass x 9.81 plus the stores
  float size = 0.0f;            // largest horizontal extent of the main mesh, at least 1 m
  float g_limit_factor = 0.0f;  // 5 / max(5, [max_g])
  float altitude = 0.0f;
  float g_load = 0.0f;

 private:
  void animate_quad_props(float b);
  void animate_props(float b);
  void animate_rotors(float b);
  void animate_flames();
  void animate_sails();
  void animate_meshes(float r);
  void loop_slot_while(int slot, bool on, float frequency = -1.0f);
  void update_common_sounds(bool remote);
  void update_listener_sounds();
  void keep_water_line();
  void move_eye(const vector3& at);
  void draw_beam(int i);
  std::uint8_t heard_last_ = 1;  // the shock-cone test's last answer

  void apply_type_defaults();
  // Element file lines: an "[element]" word, a vehicle key, a flame key.
  void start_element(std::string_view word);
  // A number no float holds is counted in `refused` and leaves the key's default.
  void apply_vehicle_key(std::string_view key, std::string_view value, std::int32_t& refused);
  void apply_flame_key(int kind, std::string_view value, std::int32_t& refused);
};
