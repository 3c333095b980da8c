// Display adapters and their modes: one adapter per display the window system reports, with the
// full-screen modes the device may use and the desktop mode it keeps in a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::os {

// Pixel formats of display modes, numbered as the device's surface formats are.
inline constexpr std::uint32_t format_unknown = 0;
inline constexpr std::uint32_t format_r8g8b8 = 20;
inline constexpr std::uint32_t format_a8r8g8b8 = 21;
inline constexpr std::uint32_t format_x8r8g8b8 = 22;
inline constexpr std::uint32_t format_r5g6b5 = 23;

struct display_mode {
  int width = 0;
  int height = 0;
  int refresh_rate = 0;  // hertz; 0 when the display does not say
  std::uint32_t format = format_unknown;

  bool operator==(const display_mode&) const = default;
};

// Bits per pixel as the mode list shows them: 32 for the 24- and 32-bit formats, else 16.
int format_bits(std::uint32_t format);

// A mode as a list shows it: "%d x %d x %d x %d hz" (width, height, bits, refresh rate).
struct mode_entry {
  std::string text;
  display_mode mode;
};

mode_entry make_mode_entry(const display_mode& mode);

// The list of a display's modes: the R5G6B5 modes first, then the X8R8G8B8 ones, each in the
// order given; other formats, empty sizes and repeats are left out.
std::vector<mode_entry> order_modes(const std::vector<display_mode>& modes);

// The adapters. Each query starts the video system for itself when no window has done so;
// without a video system there are no adapters.
int adapter_count();
std::string adapter_name(int adapter);  // empty for an adapter that does not exist
// The adapter's modes of one format (R5G6B5 or X8R8G8B8), as the display lists them (largest
// first). The device presents through a back buffer of its own, so every mode of the display is
// offered in both formats; a display that lists no usable mode offers its desktop mode alone.
std::vector<display_mode> display_modes(int adapter, std::uint32_t format);
// The adapter's modes in list order (order_modes).
std::vector<mode_entry> list_modes(int adapter);
// The mode the desktop runs in; false for an adapter that does not exist.
bool desktop_mode(int adapter, display_mode& out);

}  // namespace platform::os
