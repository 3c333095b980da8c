// The start-up splash: picture resource 171 in a borderless window of its own at the centre
// of the screen, with the loading text in a strip of it. Start-up runs on it before the device
// exists, so it is drawn on the CPU into pixels that are copied to the window's surface.
#include <optional>
#include <string>
#include <vector>

#include "app/graphics.h"
#include "platform/gdi/context.h"
#include "platform/image/image.h"
#include "platform/os/messages.h"
#include "platform/os/resources.h"

namespace gdi = platform::gdi;
namespace img = platform::image;
namespace os = platform::os;

struct splash_screen {
  os::window* window = nullptr;
  std::optional<gdi::context> picture;
  gdi::font font;
};

namespace {

constexpr int splash_width = 350, splash_height = 260;
constexpr int splash_bitmap = 171;
constexpr gdi::rect text_strip{10, 240, 240, 260};
constexpr gdi::color white{255, 255, 255};
constexpr gdi::color dark_blue{0, 0, 127};

// The bitmap resource in the picture; a missing or unreadable one leaves it black.
void read_splash_bitmap(gdi::context& picture) {
  const os::resource_entry* entry = os::find_resource("bitmap", splash_bitmap);
  if (!entry) return;
  img::image decoded, pixels;
  std::string error;
  if (!img::read({entry->data, entry->size}, decoded, error) ||
      !img::convert(decoded, img::format::x8r8g8b8, pixels, error))
    return;
  const img::surface& s = pixels.at(0, 0);
  if (s.width != splash_width || s.height != splash_height) return;
  picture.read_texels(s.bytes.data(), static_cast<int>(s.row_pitch), gdi::pixel_format::x8r8g8b8);
}

}  // namespace

void graphics::show_splash() {
  if (splash_on) return;
  splash_on = true;
  splash = new splash_screen;
  splash->picture = gdi::context::create(splash_width, splash_height);
  if (splash->picture) read_splash_bitmap(*splash->picture);
  gdi::font_desc font;
  font.height = 18;
  font.weight = 700;
  font.italic = true;
  splash->font = gdi::font::create(font);

  const os::rect screen = os::work_area(0);
  os::window_desc desc;
  desc.title = "Loading";
  desc.proc = os::default_window_proc;
  desc.x = (screen.left + screen.right) / 2 - splash_width / 2;
  desc.y = (screen.top + screen.bottom) / 2 - splash_height / 2;
  desc.width = splash_width;
  desc.height = splash_height;
  desc.hidden_frame = true;
  splash->window = os::create_window(desc);
  if (splash->window) os::show_window(splash->window, os::show_mode::normal);
}

void graphics::hide_splash() {
  if (!splash_on) return;
  splash_on = false;
  if (splash->window) os::destroy_window(splash->window);
  delete splash;
  splash = nullptr;
}

void graphics::draw_splash_text(const char* text) {
  if (!splash_on || !splash->picture) return;
  gdi::context& dc = *splash->picture;
  dc.select(splash->font);
  dc.set_background_mode(gdi::background_mode::opaque);
  dc.set_text_color(white);
  dc.set_background_color(dark_blue);
  dc.fill_rect(text_strip, gdi::solid_brush{dark_blue});
  gdi::rect strip = text_strip;
  dc.draw_text(text ? text : "", strip, gdi::text_format::left | gdi::text_format::top);
  if (!splash->window) return;
  constexpr int pitch = splash_width * 4;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(splash_width) * splash_height);
  if (dc.write_texels(pixels.data(), pitch, gdi::pixel_format::x8r8g8b8))
    os::put_window_pixels(splash->window, pixels.data(), splash_width, splash_height, pitch);
}

const gdi::context* graphics::splash_picture() const {
  return splash_on && splash->picture ? &*splash->picture : nullptr;
}
