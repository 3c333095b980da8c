// JPEG files through libjpeg-turbo: greyscale images read as l8, colour images as x8r8g8b8;
// the writer takes any format that converts to 32-bit colour. libjpeg reports fatal errors by
// a jump back to `run_guarded`, whose caller then cleans up and fails. Only that small frame
// holds the jump buffer, so no object with a destructor lives where the jump lands.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/image/image.h"
#include "platform/image/image_local.h"

namespace platform::image {

using detail::fail;

namespace {

// Progressive files may repeat scans without end; real ones use a dozen or so.
constexpr int max_scans = 256;

struct error_state {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  bool truncated = false;
};

[[noreturn]] void on_fatal(j_common_ptr common) {
  auto* state = reinterpret_cast<error_state*>(common->err);
  (*common->err->format_message)(common, state->message);
  std::longjmp(state->jump, 1);
}

// Warnings are not fatal to libjpeg, but a file that ends early is a failed read here.
void on_message(j_common_ptr common, int level) {
  auto* state = reinterpret_cast<error_state*>(common->err);
  if (level < 0 && common->err->msg_code == JWRN_JPEG_EOF) state->truncated = true;
}

void on_progress(j_common_ptr common) {
  const auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->input_scan_number > max_scans) {
    auto* state = reinterpret_cast<error_state*>(common->err);
    std::snprintf(state->message, sizeof state->message, "file has too many scans");
    std::longjmp(state->jump, 1);
  }
}

void install(error_state& state, jpeg_error_mgr*& slot) {
  slot = jpeg_std_error(&state.manager);
  state.manager.error_exit = on_fatal;
  state.manager.emit_message = on_message;
}

// Runs `work`, which calls libjpeg; false when libjpeg gave up with a fatal error. `work` must
// keep nothing with a destructor on its own frame, which the jump would skip.
template <class work_fn>
[[gnu::noinline]] bool run_guarded(error_state& state, work_fn&& work) {
  if (setjmp(state.jump)) return false;
  work();
  return true;
}

}  // namespace

bool read_jpeg(std::span<const std::uint8_t> bytes, image& out, std::string& error) {
  jpeg_decompress_struct info{};
  error_state state;
  jpeg_progress_mgr progress{};
  install(state, info.err);
  const char* refusal = nullptr;
  const bool header_read = run_guarded(state, [&] {
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = static_cast<long>(max_total_bytes);
    progress.progress_monitor = on_progress;
    info.progress = &progress;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const std::uint64_t blocks =
        ((info.image_width + 7ull) / 8) * ((info.image_height + 7ull) / 8);
    if (info.image_width > max_dimension || info.image_height > max_dimension)
      refusal = "JPEG image is larger than 16384 pixels on a side";
    else if (blocks > bytes.size() * 8 + 64)  // every 8 x 8 block costs at least one bit
      refusal = "JPEG file is truncated";
    else if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
             info.jpeg_color_space != JCS_RGB)
      refusal = "JPEG colour space is not supported";
    if (refusal) return;
    info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
  });
  if (!header_read || refusal) {
    jpeg_destroy_decompress(&info);
    return fail(error, refusal ? std::string(refusal) : std::string("JPEG ") + state.message);
  }
  image made;
  if (!create_image(made, info.out_color_space == JCS_GRAYSCALE ? format::l8 : format::x8r8g8b8,
                    image_type::texture, info.output_width, info.output_height, 1, 1, error)) {
    jpeg_destroy_decompress(&info);
    error = "JPEG " + error;
    return false;
  }
  surface& s = made.surfaces.front();
  const bool decoded = run_guarded(state, [&] {
    while (info.output_scanline < info.output_height && !state.truncated) {
      JSAMPROW row = s.bytes.data() + static_cast<std::size_t>(info.output_scanline) * s.row_pitch;
      jpeg_read_scanlines(&info, &row, 1);
    }
    if (!state.truncated) jpeg_finish_decompress(&info);
  });
  jpeg_destroy_decompress(&info);
  if (!decoded) return fail(error, std::string("JPEG ") + state.message);
  if (state.truncated) return fail(error, "JPEG file is truncated");
  out = std::move(made);
  return true;
}

namespace {

struct memory_target {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

}  // namespace

bool write_jpeg(const image& img, int quality, std::vector<std::uint8_t>& out, std::string& error) {
  if (img.surfaces.empty()) return fail(error, "image has no pixels");
  const bool grey = img.pixel_format == format::l8 || img.pixel_format == format::a8l8;
  image source;
  if (!convert(img, grey ? format::l8 : format::x8r8g8b8, source, error)) return false;
  const surface& s = source.surfaces.front();

  jpeg_compress_struct info{};
  error_state state;
  memory_target target;
  install(state, info.err);
  const bool written = run_guarded(state, [&] {
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &target.buffer, &target.size);
    info.image_width = s.width;
    info.image_height = s.height;
    info.input_components = grey ? 1 : 4;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
      // libjpeg's row type is not const, but compression only reads the rows.
      JSAMPROW row = const_cast<std::uint8_t*>(s.bytes.data()) +
                     static_cast<std::size_t>(info.next_scanline) * s.row_pitch;
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
  });
  jpeg_destroy_compress(&info);
  if (!written) {
    std::free(target.buffer);
    return fail(error, std::string("JPEG ") + state.message);
  }
  const bool copied = detail::guarded(error, [&] {
    out.assign(target.buffer, target.buffer + target.size);
    return true;
  });
  std::free(target.buffer);
  return copied;
}

}  // namespace platform::image
