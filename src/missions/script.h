// The mission script a vehicle carries: a text program from the scripts folder compiled into a
// table of numbered statements (an opcode and six operands each), with the state its
// interpreter keeps. A plain record embedded in the vehicle; it owns no heap memory.
//
// Operations live in files by topic: script.cpp (reset, the statements that only set state,
// fast-forward), script_compiler.cpp (loading and compiling the text).
#pragma once

#include <cstdint>
#include <cstdio>

class vehicle;

// Statement codes; 0 is no statement.
enum script_opcode : std::int32_t {
  opcode_none = 0,
  opcode_takeoff = 1,
  opcode_engage = 2,
  opcode_disengage = 3,
  opcode_until = 4,
  opcode_done = 5,
  opcode_fly = 6,  // "fly", "go" and "sail"
  opcode_bomb = 7,
  opcode_land = 8,
  opcode_turn = 9,
  opcode_stay = 10,
  opcode_refuel = 11,
  opcode_break = 12,
  opcode_repair = 13,
  opcode_eject = 14,
  opcode_lights = 15,
  opcode_horn = 16,
  opcode_engine = 17,
  opcode_restart = 18,
  opcode_print = 19,
  opcode_verbal = 20,
  opcode_random = 21,
  opcode_respawn = 22,
  opcode_anchor = 23,
  opcode_dock = 24,
  opcode_wait = 25,
  opcode_moveto = 26,
  opcode_moveby = 27,
  opcode_thrusters = 28,
  opcode_gear = 29,
  opcode_parachute = 30,
  opcode_animation = 31,
  opcode_door = 32,
  opcode_fold = 33,
};

class script {
 public:
  static constexpr int max_statements = 1024;
  static constexpr int max_messages = 64;
  static constexpr int message_size = 128;
  static constexpr int name_size = 32;
  static constexpr int verbal_size = 128;
  static constexpr int operand_count = 6;
  static constexpr int word_size = 256;
  static constexpr int leg_count = 8;

  // A fresh record is in the reset state.
  script() = default;

  // ---- script.cpp ----
  // Empties the record whole (statements, messages, name, texts, engagement, limits, counters,
  // navigation and landing fields, start point); `first_run` 1, `phase` 0.
  void reset();
  // Brings a freshly loaded script to statement `index` without flying it: records the
  // vehicle's present place as the start point, then runs only the statements that set state
  // from `current` up to the index, skipping the others. The index is cut to 0..`statement_count`
  // (at the count the script is finished); one at or before `current` changes nothing.
  void fast_forward(vehicle& v, std::int32_t index);
  // The statements that only set state; each ends with `current` + 1. The interpreter runs them
  // as they come, `fast_forward` when it walks a script up to a saved statement.
  void run_engage(vehicle& v);
  void run_disengage(vehicle& v);
  void run_until();
  void run_done(vehicle& v);
  void run_verbal();

  // ---- script_compiler.cpp ----
  // Replaces the record by the script "scripts\<file_name>". A name that is not one path
  // component of at most 31 bytes, or a file that cannot be opened, leaves the record reset
  // (no statements, no name) and logs "Failed to load <path>".
  void load(const char* file_name);
  // Compiles a whole stream into the record after the statements it holds, up to 1024
  // statements and 64 messages.
  void compile(std::FILE* in);
  // The compiler's word reader. With `push_back` clear: empties `word` and reads the next
  // whitespace-separated word into it (the first 255 bytes of a longer one, the rest skipped
  // with it), letters A-Z lower-cased; false when the stream holds no more words. With
  // `push_back` set it only clears the flag, so the word in the buffer is read again.
  static bool next_word(std::FILE* in, char (&word)[word_size], bool& push_back);

  // ======== the statements ========
  std::int32_t opcode[max_statements] = {};  // script_opcode; 0 at and beyond `statement_count`
  char message[max_messages][message_size] = {};  // the texts of `print`, zero-terminated
  float param[max_statements][operand_count] = {};
  std::int32_t statement_count = 0;
  std::int32_t message_count = 0;
  std::int32_t current = 0;                // the statement being executed
  char name[name_size] = {};               // the file the script was loaded from
  char verbal[verbal_size] = {};           // the progress text the interpreter writes
  char verbal_previous[verbal_size] = {};  // the last one announced
  // 0 not started, 1 running; the landing circuit uses 2..6.
  std::int32_t phase = 0;
  std::int32_t first_run = 1;  // the interpreter records the start point at its next step

  // ======== where the script started ========
  float start_longitude = 0.0f, start_latitude = 0.0f;   // degrees
  float start_x = 0.0f, start_y = 0.0f, start_z = 0.0f;  // world position plus the origin offset
  float start_heading = 0.0f;                            // radians

  // ======== engagement ========
  std::uint8_t engage_active = 0;
  std::int32_t engage_who = 0;   // 0 none, 1 the user's vehicle only, 2 all
  std::int32_t engage_what = 0;  // 0 none, 1 land, 2 sea, 3 air, 4 all
  float engage_range = 0.0f;     // metres; 0 unlimited
  float fire_range = 0.0f;       // metres

  // ======== until limits (0 = not set) ========
  float until_distance = 0.0f;  // metres
  float until_time = 0.0f;      // seconds (also the duration of `wait` and `thrusters`)
  float until_altitude = 0.0f;  // metres
  float until_kills = 0.0f;
  float until_fuel = 0.0f;
  float until_engage = 0.0f;  // non-zero: a movement ends once a target is engaged

  // ======== the running statement ========
  // Target kind of a movement (0..6 as compiled, 7 a bomb run) or turn direction (1 left,
  // 2 right).
  std::int32_t nav_kind = 0;
  // Targets this vehicle's weapons destroyed since the counters were last reset: the scene's
  // hit tests add one for each.
  std::int32_t kills = 0;
  std::int32_t shots = 0;         // weapons the script fired
  float nav_heading = 0.0f;       // radians, held by the movement kinds ahead and heading
  float target_value = 0.0f;      // altitude (m) or speed (m/s) a `fly` asks for; 0 none
  float distance = 0.0f;          // metres since the statement started
  float turn_accumulated = 0.0f;  // radians turned in the current landing leg
  float elapsed = 0.0f;           // seconds since the statement started
  float target_longitude = 0.0f, target_latitude = 0.0f;  // its navigation point, degrees

  // ======== landing circuit: leg points 1..6 in elements 0..5 ========
  float leg_altitude[leg_count] = {};
  float leg_longitude[leg_count] = {};
  float leg_latitude[leg_count] = {};

  std::uint8_t verbal_on = 0;       // progress texts are announced
  float previous_distance = 0.0f;   // to the navigation point at the previous step
  std::int32_t next_shot_time = 0;  // clock (ms) before which a surface vehicle does not fire
  float own_longitude = 0.0f, own_latitude = 0.0f;  // where a runway was last picked
  float runway_heading = 0.0f;                      // radians
  float scratch[3] = {};  // working values of the runway pick and the circuit
};
