// Helpers shared by the scene's own files.
#pragma once

#include <vector>

#include "app/gui.h"

struct frame_attachment;

// Opens or closes a named window of the main root (true when it is open afterwards); nothing,
// false, while the window does not exist in the program.
bool toggle_window(gui_handler_name name);

// While one lives on a thread, what that thread hangs under the land's roots waits in `list`
// instead: a vehicle loading beside the frames joins the scene whole, later, on the main thread.
class attachment_deferral {
 public:
  explicit attachment_deferral(std::vector<frame_attachment>& list);
  ~attachment_deferral();
  attachment_deferral(const attachment_deferral&) = delete;
  attachment_deferral& operator=(const attachment_deferral&) = delete;
};
