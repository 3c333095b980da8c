// Robots: reading and indexing the script, the one-command-a-frame interpreter, moves along the
// model's own axes kept on the air, the water or the ground, and the robot's positional sound.
#include "scenery/robot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/d3d_app.h"
#include "app/sound_device.h"
#include "platform/os/files.h"
#include "platform/os/library.h"
#include "platform/os/numbers.h"
#include "scene/scene_proxie.h"
#include "scene_graph/shierarchy.h"
#include "scenery/scenery_text.h"

namespace {

// What a script line asks for; none stands for a line with no known word, which still uses up one
// frame.
enum class command {
  set_fps,
  set_speed,
  on_air,
  on_water,
  on_ground,
  on_road,
  set_sound,
  play_loop,
  play,
  stop,
  set_frame,
  set_position,
  go_to,
  move,
  wait,
  none,
};

struct command_word {
  const char* word;
  command what;
};
// The first word found anywhere in the line decides; "play_loop" before "play".
constexpr command_word command_words[] = {
    {"set_fps", command::set_fps},     {"set_speed", command::set_speed},
    {"on_air", command::on_air},       {"on_water", command::on_water},
    {"on_ground", command::on_ground}, {"on_road", command::on_road},
    {"set_sound", command::set_sound}, {"play_loop", command::play_loop},
    {"play", command::play},           {"stop", command::stop},
    {"set_frame", command::set_frame}, {"set_position", command::set_position},
    {"goto", command::go_to},          {"move", command::move},
    {"wait", command::wait},
};

// Table order decides, not the place in the line, and the match is case-sensitive: "set_sound
// play.wav" gives set_sound because that entry comes before "play". A new word that contains
// another must stand before it in the table.
command command_of(const char* line) {
  for (const command_word& c : command_words) {
    if (std::strstr(line, c.word)) return c.what;
  }
  return command::none;
}

// Up to n numbers after the line's first word, as a "%s %f %f ..." scan reads them: reading
// stops at the first token that is not a finite number. The count read.
int scan_numbers(const char* line, int n, float* out) {
  token_reader tokens(line);
  tokens.next();
  int read = 0;
  while (read < n && platform::os::read_leading_float(tokens.next(), out[read])) ++read;
  return read;
}

// The kind tag is tested before the cast, so a missing parent or one of another kind gives null
// and the animation commands skip it.
SHierarchy* animated(frame* f) {
  return f && f->kind == kind_shierarchy ? static_cast<SHierarchy*>(f) : nullptr;
}

}  // namespace

robot::robot() {
  set_name("robot");
  has_box = 0;
  collidable = 0;
}

robot::~robot() {
  clear();
}

void robot::clear() {
  text.clear();
  text.shrink_to_fit();
  line_start.clear();
  // With both at zero, update() finds no line to run and does not index the emptied line_start.
  line_count = line = 0;
  sound.reset();
  frame::clear();
}

// The script lies beside the robot's named file with the extension replaced: "boat.x" reads
// "boat.txt". A name without a dot, such as the constructor's "robot", loads nothing.
void robot::load_script() {
  std::string path = name;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return;
  path.replace(dot, std::string::npos, ".txt");
  if (app.file_exists(path) && read_script(path)) index_lines();
}

bool robot::read_script(const std::string& path) {
  std::string bytes;
  // One byte beyond the limit is requested so that a file of exactly the limit can be told from a
  // longer one.
  if (!platform::os::read_file(path, bytes, max_script_bytes + 1)) return false;
  if (bytes.size() > max_script_bytes) {
    app.log("Robot script %s over 1 MB refused", path.c_str());
    return false;
  }
  text = std::move(bytes);
  return true;
}

// Each newline closes a line, and line_start holds one entry more than line_count, so line + 1 is
// a valid index for each line that runs. "a\nb\n" gives starts 0, 2, 4 and two lines.
void robot::index_lines() {
  line_start.assign(1, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') line_start.push_back(static_cast<std::int32_t>(i + 1));
  }
  line_count = static_cast<std::int32_t>(line_start.size()) - 1;
  line = 0;
  const vector3 p = parent ? parent->world_position() : vector3{};
  // Kept in absolute metres, so that set_position still means the same place after the world's
  // origin has shifted.
  base[0] = p.x + proxie.origin_offset[0];
  base[1] = p.y + proxie.origin_offset[1];
  base[2] = p.z + proxie.origin_offset[2];
}

// True only when a new sound was loaded. The name is stored before the checks, so repeating it
// returns at once, whether it loaded or not. A failure before the reset leaves the previous sound
// in place.
bool robot::set_sound(const char* file_name) {
  if (!file_name || std::strcmp(file_name, sound_name) == 0) return false;
  std::snprintf(sound_name, sizeof sound_name, "%s", file_name);
  if (!platform::os::is_single_component(file_name)) return false;
  const char* folder_end = std::strrchr(name, '\\');
  if (!folder_end) return false;
  // The robot's own folder is tried first, then the common "sounds" folder.
  std::string path = std::string(name, static_cast<std::size_t>(folder_end + 1 - name)) + file_name;
  if (!app.file_exists(path)) {
    path = std::string("sounds\\") + file_name;
    if (!app.file_exists(path)) return false;
  }
  if (!sound_card.initialised) return false;
  sound.reset();
  sound = sound_card.load_wave(path.c_str());
  if (!sound) return false;
  sound_card.set_volume(sound.get(), sound_card.volume_sounds);
  sound->set_min_distance(100.0f);
  return true;
}

// Most commands finish here and leave ready set, so the next line runs in the next frame. Only a
// move with a distance and a wait clear ready and hand over to the timed part of update(). Numbers
// missing from a move or set_position count as zero.
void robot::run_command(const char* text_line) {
  float v[4] = {};
  switch (command_of(text_line)) {
    case command::set_fps:
      if (scan_numbers(text_line, 1, v) == 1) fps = v[0];
      if (SHierarchy* s = animated(parent)) {
        s->anim_rate = fps;
        s->trigger_distance = 0.0f;
      }
      break;
    case command::set_speed:
      if (scan_numbers(text_line, 1, v) == 1) speed = v[0];
      break;
    case command::on_air:
      surface = on_air;
      break;
    case command::on_water:
      surface = on_water;
      break;
    case command::on_ground:
      surface = on_ground;
      break;
    case command::on_road:
      surface = on_road;
      break;
    case command::set_sound: {
      token_reader tokens(text_line);
      tokens.next();
      const std::string word(tokens.next());
      if (!word.empty()) set_sound(word.c_str());
      break;
    }
    case command::play_loop:
      sound_card.play_looping(sound.get());
      break;
    case command::play:
      sound_card.play(sound.get());
      break;
    case command::stop:
      sound_card.stop(sound.get());
      break;
    case command::set_frame: {
      std::int32_t n = 0;
      token_reader tokens(text_line);
      tokens.next();
      SHierarchy* s = animated(parent);
      if (s && platform::os::read_leading_int(tokens.next(), n)) {
        s->anim_time = static_cast<float>(n);
        s->trigger_distance = 0.0f;
      }
      break;
    }
    case command::set_position:
      if (!parent) break;
      scan_numbers(text_line, 4, v);
      // The numbers are offsets from the place where the script was indexed: base 5000, origin
      // offset 4000 and 20 in the script give 1020.
      parent->set_position(base[0] - proxie.origin_offset[0] + v[0],
                           base[1] - proxie.origin_offset[1] + v[1],
                           base[2] - proxie.origin_offset[2] + v[2]);
      parent->set_rotation(v[3], 0.0f, 0.0f);
      break;
    case command::go_to: {
      // Lines count from zero, blank ones included. update() has already stepped past this line,
      // so an unreadable number just goes on to the next.
      std::int32_t n = 0;
      token_reader tokens(text_line);
      tokens.next();
      if (!platform::os::read_leading_int(tokens.next(), n)) break;
      // A line outside the script leaves the robot idle.
      line = n >= 0 && n < line_count ? n : line_count;
      break;
    }
    case command::move: {
      scan_numbers(text_line, 4, v);
      const float dist = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      // Leaving here also keeps duration above zero for the division that gives turn_rate.
      if (!(dist > 0.0f)) {
        // Nothing to travel: the turn is made at once.
        if (parent && std::isfinite(v[3])) parent->rotate_in_parent(v[3], 0.0f, 0.0f);
        break;
      }
      // At speed 10, "move 30 0 40" has distance 50: duration is 5 s, k is 0.2 and the velocity
      // (6, 0, 8). The turn is spread over the same 5 s.
      duration = dist / std::max(1.0f, speed);
      const float k = speed / std::max(1.0f, dist);
      velocity_local[0] = k * v[0];
      velocity_local[1] = k * v[1];
      velocity_local[2] = k * v[2];
      turn_rate = v[3] / duration;
      action = moving_action;
      elapsed = 0.0f;
      ready = false;
      break;
    }
    case command::wait:
      if (scan_numbers(text_line, 1, v) != 1) break;
      duration = v[0];
      action = waiting_action;
      elapsed = 0.0f;
      ready = false;
      break;
    case command::none:
      break;
  }
}

// Moves the parent, not the robot itself. On air and on road the height follows from the move
// alone; on water and on ground it is replaced after each step.
void robot::step_move(float dt) {
  if (!parent) return;
  parent->move_local(dt * velocity_local[0], dt * velocity_local[1], dt * velocity_local[2]);
  parent->rotate_in_parent(dt * turn_rate, 0.0f, 0.0f);
  if (surface != on_water && surface != on_ground) return;
  const vector3 p = parent->local_position();
  float h = 0.0f;
  if (surface == on_water) {
    proxie.get_water_height(p.x, p.z, h);
  } else {
    // The object query receives h already holding the ground height, so the order of these two
    // calls matters.
    proxie.get_ground_height(p.x, p.z, h);
    proxie.get_object_height(p.x, p.z, h);
  }
  parent->set_position(p.x, h, p.z);
}

// A frame either runs one command or advances the current action, never both.
void robot::update() {
  frame::update();
  if (ready && line < line_count) {
    const std::size_t start = static_cast<std::size_t>(line_start[line]);
    const std::size_t end = static_cast<std::size_t>(line_start[line + 1]);
    // Zero-filled and one byte longer than the largest copy, so the text is always terminated; a
    // longer line is cut.
    char buffer[max_line + 2] = {};
    text.copy(buffer, std::min(end - start, max_line + 1), start);
    ++line;
    run_command(buffer);
  } else if (action != no_action) {
    const float dt = proxie.frame_time;
    elapsed += dt;
    if (action == moving_action) step_move(dt);
    // Tested after the step, so an action lasts until the first frame past its duration: 1 s at
    // 0.3 s a frame takes four frames.
    if (elapsed > duration) {
      ready = true;
      action = no_action;
    }
  }
  // Done in idle frames too, since the parent may still be moved by something else.
  if (sound) {
    vector3 position, v;
    proxie.get_sound_space(this, position, v);
    sound->set_position(position);
    sound->set_velocity(v);
  }
}

void robot::apply_volume() {
  frame::apply_volume();
  if (sound_card.initialised && sound) sound_card.set_volume(sound.get(), sound_card.volume_sounds);
}

void robot::stop_sounds() {
  frame::stop_sounds();
  if (sound_card.initialised && sound) sound_card.stop(sound.get());
}

// Without a parent the robot is attached to nothing and reachable only through out. When
// allocation fails, *out is null.
platform::os::hresult create_robot(frame* parent, robot** out) {
  if (!out) return platform::os::e_fail;
  *out = new (std::nothrow) robot;
  if (!*out) return platform::os::e_fail;
  if (parent) parent->add_child(*out);
  (*out)->owned = 1;
  return platform::os::s_ok;
}
