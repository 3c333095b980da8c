// The status line of a running scene: the navigation line along the top of the screen, the
// last one-shot message for three seconds below it, a row of state words, and the message
// history when it is switched on. It lies under every window and has no window of its own.
#pragma once

class gui_window;
struct status_source;

// What the status line shows in one frame.
struct status_line_texts {
  static constexpr int max_words = 4;
  static constexpr int word_size = 64;
  char navigation[256] = {};      // the top row; empty in mode 0
  const char* message = nullptr;  // the timed message while it lasts
  int word_count = 0;             // words[0] takes the first box from the right
  char words[max_words][word_size] = {};
};

// Moves a new one-shot message of the service object into the message history and, unless the
// history is on screen, into the timed message; the one-shot buffer is then empty.
void take_status_message();
// This frame's texts from the scene's readings and the program's state.
void compose_status_line(const status_source& source, status_line_texts& out);
// Takes the new message, then draws the texts in yellow with the message history when it is
// on: the GUI root's hook, reading the scene through the service object.
void draw_status_line(gui_window& root);
// The same from given readings.
void draw_status_line(const status_source& source);
