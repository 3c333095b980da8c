// The program's compiled-in resources as the overlay uses them: text resources, and image
// resources decoded into the pixels of the textures made from them.
#include <string>

#include "app/graphics.h"
#include "platform/image/image.h"
#include "platform/os/resources.h"

namespace img = platform::image;
namespace os = platform::os;

bool graphics::load_text_resource(int id, std::string& text) {
  const os::resource_entry* entry = os::find_resource("text", id);
  if (!entry) return false;
  text.assign(reinterpret_cast<const char*>(entry->data), entry->size);
  return true;
}

bool graphics::image_from_resource(int id, bool keyed, std::uint32_t max_texture_side,
                                   img::image& out) {
  const os::resource_entry* entry = os::find_resource("bitmap", id);
  if (!entry) entry = os::find_resource("jpeg", id);
  if (!entry) return false;
  img::image decoded;
  std::string error;
  if (!img::read({entry->data, entry->size}, decoded, error)) return false;
  img::texture_options options;
  options.max_size = max_texture_side;
  // The device has no 24-bit texels: such a picture goes into 32-bit ones.
  if (decoded.pixel_format == img::format::r8g8b8) options.pixel_format = img::format::x8r8g8b8;
  if (keyed) {
    options.pixel_format = img::format::a1r5g5b5;
    options.use_color_key = true;
    options.color_key = 0xFF000000u;
    options.level_count = 1;
  }
  if (!img::prepare_texture(decoded, options, error)) return false;
  out = std::move(decoded);
  return true;
}
