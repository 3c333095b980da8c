// The network windows: "Netplay" hosts, joins and closes a multiplayer session and lists the
// sessions of a tracker, "Chat Input" sends a chat line to the other players, and "Router
// Settings" forwards the session port on the home router.
#pragma once

class gui;
class gui_window;

void netplay_handler(gui_window* w, int event);
void chat_input_handler(gui_window* w, int event);
void router_settings_handler(gui_window* w, int event);
// Binds the three to their names in the GUI record where those are unbound.
void install_network_windows(gui& g);
