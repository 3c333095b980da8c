// Native dialogs: the start-up options dialog "Quick Start Options", the common open and save
// dialogs and the system message box. GTK starts when the first dialog opens; without a display
// every dialog answers as cancelled. Texts are the program's Windows-1252 strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/displays.h"

namespace platform::os {

// ---- Start-up options ------------------------------------------------------------------

// Device types and vertex-processing behaviours as device creation takes them.
inline constexpr std::uint32_t device_type_hardware = 1;  // the system's GL driver
inline constexpr std::uint32_t device_type_software = 3;  // Mesa's software renderer
inline constexpr std::uint32_t behaviour_software = 0x20;
inline constexpr std::uint32_t behaviour_hardware = 0x40;
inline constexpr std::uint32_t behaviour_mixed = 0x80;

// What the dialog chooses: the device to create and how it presents.
struct quick_start_choice {
  std::uint32_t adapter = 0;
  std::uint32_t device_type = device_type_hardware;
  std::uint32_t windowed = 1;
  std::uint32_t behaviour = behaviour_mixed;
  display_mode mode;  // the full-screen mode
};

// One adapter as the dialog offers it.
struct adapter_offer {
  std::string name;
  display_mode desktop;
  std::vector<mode_entry> modes;  // in list order
  bool hardware_device = true;
  bool software_device = true;
};

// Every display as an adapter offering both device types.
std::vector<adapter_offer> adapters_from_displays();

// A list entry: its text and the value it stands for (an adapter number, a device type, a
// behaviour, or an index into the adapter's modes). Choices are read from the data, never from
// an entry's position.
struct list_item {
  std::string text;
  std::uint32_t data = 0;
};

// The dialog's lists and selections, apart from its widgets. A selection is an index into its
// list, -1 when the list is empty.
struct quick_start_state {
  std::vector<adapter_offer> adapters;
  quick_start_choice current;  // what the dialog opened with
  std::vector<list_item> adapter_list, device_list, processing_list, mode_list;
  int adapter_selected = -1;
  int device_selected = -1;
  int processing_selected = -1;
  int mode_selected = -1;
  bool windowed = true;  // "Render inside window"
};

// Fills the lists from the adapters and selects what `current` names.
quick_start_state open_quick_start(std::vector<adapter_offer> adapters,
                                   const quick_start_choice& current);
// Selects another adapter and refills its device and mode lists.
void select_adapter(quick_start_state& state, int index);
// The mode a list opens on: the desktop mode (size, format and refresh rate), else the last mode
// of the desktop's size and refresh rate, else the first; -1 for an empty list.
int initial_mode(const std::vector<mode_entry>& modes, const display_mode& desktop);
// The screen-mode list takes input only while "Render inside window" is clear.
inline bool mode_list_enabled(const quick_start_state& state) {
  return !state.windowed;
}
// The choice "Start >>" returns. A list without a selection keeps the value of `current`.
quick_start_choice quick_start_result(const quick_start_state& state);

// Runs the dialog modally over the given adapters: the choice for "Start >>", nothing for "Exit",
// for a closed dialog, without adapters or without a display.
std::optional<quick_start_choice> run_quick_start_dialog(std::vector<adapter_offer> adapters,
                                                         const quick_start_choice& current);

// ---- Common file dialogs ---------------------------------------------------------------

// A filter: its name and its patterns separated by ';' ("Text Files", "*.txt").
struct file_filter {
  std::string name;
  std::string pattern;
};

struct file_dialog_desc {
  std::string title;
  std::vector<file_filter> filters;  // the first is selected
  std::string folder;                // a program path ("scenery\\x"), empty for the current one
  std::string file_name;             // proposed name; for the save dialog the name to edit
};

// The absolute native path of the file chosen, nothing when cancelled. The open dialog takes
// only files that exist.
std::optional<std::string> open_file_dialog(const file_dialog_desc& desc);
std::optional<std::string> save_file_dialog(const file_dialog_desc& desc);

// ---- Message box -----------------------------------------------------------------------

enum class message_buttons { ok, ok_cancel, yes_no };
enum class message_icon { none, information, warning, error };
enum class message_answer { ok, cancel, yes, no };

// Shows the text and waits for a button. Closing the box, or having no display, answers cancel
// (no for yes/no).
message_answer message_box(std::string_view caption, std::string_view text, message_buttons buttons,
                           message_icon icon = message_icon::none);

}  // namespace platform::os
