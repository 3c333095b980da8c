// The quit signals: SIGINT and SIGTERM ask the program to end as closing its main window does,
// through its one shutdown; a second one after that (Ctrl+C pressed twice) ends the process at
// once, leaving every file the program rewrites whole because each is renamed into place.
#pragma once

namespace platform::os {

// Installs the handlers of SIGINT and SIGTERM in place of the default ones; calling it again
// does nothing.
void catch_quit_signals();
// True, once, after a quit signal arrived: the message queue turns it into a close of the main
// window.
bool take_quit_signal();
// A new run in the same process: the signals seen so far are forgotten.
void forget_quit_signals();

}  // namespace platform::os
