// The status line: its texts composed into fixed buffers and queued on the glyph batches of
// fonts 0 and 1, one draw a font, so a frame allocates nothing.
#include "windows/status_line.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "app/sound_device.h"
#include "platform/gfx/device.h"
#include "scene/scene_proxie.h"

namespace {

// Each frame the pending one-shot message is moved out of the scene's buffer, the texts are
// composed from the scene's state and a status_source, and the results are queued as glyphs and
// submitted by font. The message has to be taken before composing, so that it shows in the same
// frame. Between frames this code itself keeps only the timed message and its end time. With the
// message history on, new messages go to the history alone and its lines are drawn as well.
constexpr std::uint32_t shown_ms = 3000;
constexpr std::uint32_t clock_mask = 0x7FFFFFFFu;  // the clock counts in 31 bits
constexpr float degrees_per_radian = 57.2957795f;
// Speed arrives in metres a second: 10 becomes 19 kts once the fraction is cut.
constexpr float knots_per_metre_second = 1.945f;
constexpr float feet_per_metre = 3.28084f;
constexpr std::uint32_t yellow = 0xFFFFFF00u;
constexpr int max_history_lines = 24;

// The timed message: a copy of the last one-shot message and the clock time it goes at.
char shown_message[256] = {};
std::uint32_t shown_until = 0;

// The masked subtraction survives the clock's wrap. A message taken at 2147483000 ends at 2352; at
// clock 100 the time left is 2252, so it shows. One millisecond after its end the difference is
// 2147483647, far above shown_ms, so it is hidden.
bool message_showing() {
  const std::uint32_t left = (shown_until - proxie.clock_ms) & clock_mask;
  return shown_message[0] != '\0' && left > 0 && left <= shown_ms;
}

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void add_word(status_line_texts& out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

void add_word(status_line_texts& out, const char* format, ...) {
  // Words beyond the fixed number are dropped, and a word too long for its buffer is cut by
  // vsnprintf.
  if (out.word_count == status_line_texts::max_words) return;
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(out.words[out.word_count++], status_line_texts::word_size, format, args);
  va_end(args);
}

// Whole degrees 0..359 of a heading in radians within a turn either way.
int whole_degrees(float heading) {
  // The cast cuts toward zero before the turn is added: -0.5 radians is -28.6 degrees, then -28,
  // then 332.
  const int degrees = static_cast<int>(heading * degrees_per_radian);
  return degrees < 0 ? degrees + 360 : degrees;
}

void compose_navigation(const status_source& source, char (&line)[256]) {
  const float longitude = proxie.camera_east, latitude = proxie.camera_north;
  // The hour is split by cutting, not rounding, so no field reaches 60 early. 13.53125 has a
  // fraction of 0.53125, which gives 31 minutes; 1912.5 seconds less 1860 leaves 52, shown as
  // 13:31:52.
  const float t = std::fabs(proxie.hour);
  const int hours = static_cast<int>(t);
  const float fraction = t - static_cast<float>(hours);
  const int minutes = static_cast<int>(fraction * 60.0f);
  const int seconds = static_cast<int>(fraction * 3600.0f - static_cast<float>(minutes) * 60.0f);
  // Exactly zero counts as W and S, because only values above zero are E and N.
  std::snprintf(line, sizeof line,
                "%8.4f%c  %8.4f%c  %d ft  %02d:%02d:%02d  %03d deg  %d kts  %d fps",
                static_cast<double>(std::fabs(longitude)), longitude > 0.0f ? 'E' : 'W',
                static_cast<double>(std::fabs(latitude)), latitude > 0.0f ? 'N' : 'S',
                static_cast<int>(proxie.camera_alt * feet_per_metre), hours, minutes, seconds,
                whole_degrees(source.heading),
                static_cast<int>(source.speed * knots_per_metre_second), proxie.fps);
}

}  // namespace

void take_status_message() {
  char* line = proxie.status_line;
  // Any writer may fill the buffer to its end without a terminator.
  const std::size_t length = strnlen(line, sizeof proxie.status_line);
  // An empty buffer means no new message, and one already showing runs on to its end.
  if (length == 0) return;
  char message[sizeof proxie.status_line + 1];
  std::memcpy(message, line, length);
  message[length] = '\0';
  push_message(message);
  // With the history on the screen, the message is seen there and the timed copy is left alone.
  if (!proxie.show_message_history) {
    std::memcpy(shown_message, message, length + 1);
    shown_until = (proxie.clock_ms + shown_ms) & clock_mask;
  }
  // Clearing the buffer marks the message as taken; otherwise it would be pushed into the history
  // again on every frame.
  std::memset(line, 0, sizeof proxie.status_line);
}

// Detail 0 gives no navigation text and leaves out the vehicle, "Joystick" and "Sound" words,
// while the state words still appear. The message is a pointer into the static copy, so it must be
// used before the next message is taken.
void compose_status_line(const status_source& source, status_line_texts& out) {
  const int mode = proxie.status_detail;
  out.navigation[0] = '\0';
  if (mode == 1) {
    std::snprintf(out.navigation, sizeof out.navigation, "%d fps", proxie.fps);
  } else if (mode == 2) {
    compose_navigation(source, out.navigation);
  }
  out.message = message_showing() ? shown_message : nullptr;

  out.word_count = 0;
  const bool detailed = mode != 0;
  if (source.has_vehicle && detailed) add_word(out, "%s", source.vehicle_name);
  // At most one state word is added, the first that applies: a paused replay reads "Paused", and a
  // changed rate shows only when none of the others does.
  if (app.paused) {
    add_word(out, "%s", "Paused");
  } else if (source.has_vehicle && source.replay_playing) {
    // Replay frames are 200 ms apart: seconds played and recorded.
    add_word(out, "Replay [ %d / %d ]", static_cast<int>(source.replay_index * 0.2f),
             static_cast<int>(source.replay_count * 0.2f));
  } else if (source.has_vehicle && source.network_id != 0) {
    add_word(out, "Controlled [ %s ]", source.remote_player);
  } else if (proxie.sim_rate != 1.0f) {
    add_word(out, "Rate x %4.2f", static_cast<double>(proxie.sim_rate));
  }
  // These two words name what is switched off, not what is on.
  if (!app.use_joystick && detailed) add_word(out, "%s", "Joystick");
  if (!sound_card.sound_on && detailed) add_word(out, "%s", "Sound");
}

void draw_status_line(gui_window&) {
  status_source source;
  proxie.read_status_source(source);
  draw_status_line(source);
}

void draw_status_line(const status_source& source) {
  take_status_message();
  status_line_texts texts;
  compose_status_line(source, texts);

  graphics& g = graphics_record;
  const float sx = g.screen_scale_x, sy = g.screen_scale_y;
  // Both batches are opened even if a font gets no text, because the loop at the end closes both.
  g.begin_text(0);
  g.begin_text(1);
  const auto queue = [&](float x1, float y1, float x2, float y2, const char* text,
                          std::uint32_t flags) {
    g.queue_text_rgba(x1, y1, x2, y2, text, 1.0f, 1.0f, 0.0f, 1.0f, true, flags);
  };
  if (texts.navigation[0] != '\0') queue(-sx + 0.05f, sy - 0.08f, sx, sy, texts.navigation, 0);
  if (texts.message) queue(-sx + 0.05f, sy - 0.16f, sx, sy - 0.08f, texts.message, 0);
  for (int k = 0; k < texts.word_count; ++k) {
    // Words fill fixed cells 0.4 wide from right to left. With sx at 1 the first spans -0.2 to 0.2
    // and the second -0.6 to -0.2.
    const float right = sx - 0.8f - 0.4f * static_cast<float>(k);
    queue(right - 0.4f, sy - 0.08f, right, sy, texts.words[k], text_flags::centre);
  }
  if (proxie.show_message_history) {
    // The limit keeps the top line starting no higher than sy - 0.3, under the message row. An sy
    // of 1 gives 13 lines; 1.8 would give 25 and is held to 24.
    const int lines = std::min(max_history_lines, static_cast<int>(15.0f * sy - 2.0f));
    char line[scene_proxie::history_line_size];
    for (int k = 0; k < lines; ++k) {
      copy_history_line(k, line);
      g.queue_text_at(-0.95f * sx, -0.5f * sy + 0.1f * static_cast<float>(k), line, yellow, 1.0f,
                      1.0f, 1);
    }
  }
  for (int font : {0, 1}) {
    // The batch is ended even without a device; only the submission is skipped.
    const auto glyphs = g.end_text(font);
    if (app.device) g.submit_text(*app.device, font, glyphs);
  }
}
