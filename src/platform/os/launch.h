// Opening a file of the working folder with the desktop's own program for it (a web page in
// the browser), as a child process started without a shell and reaped without waiting.
#pragma once

#include <string_view>

namespace platform::os {

// Starts the program argv[0], found on the search path, with the arguments up to the null
// entry, and does not wait for it; false when it cannot be started. The opener calls it
// through this pointer, which tests replace.
using program_starter = bool (*)(const char* const* argv);
extern program_starter start_detached;

// Opens the program path (a "help\\index.htm" of the working folder) with "xdg-open", handing it
// the file's absolute native path. False when the file does not exist or the opener cannot be
// started.
bool open_document(std::string_view path);

// Whether the address starts with "http://" or "https://" (any case).
bool is_web_address(std::string_view url);

// Opens a web address in the desktop's browser with "xdg-open". False for an address that is not
// http or https, or when the opener cannot be started.
bool open_url(std::string_view url);

// Collects every child process that has ended, without waiting for those still running; called
// once a frame so that no ended opener lingers.
void reap_children();

}  // namespace platform::os
