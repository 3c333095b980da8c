// The network windows: "Netplay" hosts, joins and closes a multiplayer session, "Chat Input"
// sends a chat line to the other players.
#pragma once

class gui;
class gui_window;

void netplay_handler(gui_window* w, int event);
void chat_input_handler(gui_window* w, int event);
// Binds both to their names in the GUI record where those are unbound.
void install_network_windows(gui& g);
