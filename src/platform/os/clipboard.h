// The system clipboard, for copying texts such as a picked point's coordinates. It works while
// the program's windows are up (the clipboard belongs to the window system).
#pragma once

#include <string_view>

namespace platform::os {

// Replaces the clipboard's content with the text (the program's Windows-1252 bytes, up to the
// first zero byte). False when there is no window system to hold it or it refuses the text.
bool set_clipboard_text(std::string_view text);

}  // namespace platform::os
