// Decoding times of a 1024 x 1024 texture as JPEG and as DDS (32-bit with mips and DXT1),
// and of turning a decoded JPEG into a 16-bit texture with its mip chain.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/image.h"

namespace {

namespace img = platform::image;
constexpr std::uint32_t side = 1024;

// Smooth colour ramps with some high-frequency detail, like a photographic texture.
img::image test_picture() {
  // The seed is fixed, so every run encodes and decodes the same picture.
  img::image picture;
  std::string error;
  img::create_image(picture, img::format::x8r8g8b8, img::image_type::texture, side, side, 1, 1,
                    error);
  std::vector<std::uint32_t> argb(std::size_t{side} * side);
  std::uint32_t seed = 1;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      // A linear congruential step that relies on unsigned wrap-around. The noise comes from the
      // upper bits because the low bits of such a generator repeat after short periods.
      seed = seed * 1103515245u + 12345u;
      const std::uint32_t noise = (seed >> 16) & 31u;
      // Red climbs from 0 to 255 across the width, and its noise of 0 to 31 can wrap: 255 + 10
      // becomes 9. Green climbs down the height without noise, blue is the low byte of x ^ y, and
      // alpha is opaque.
      argb[std::size_t{y} * side + x] = 0xFF000000u | (((x / 4 + noise) & 0xFFu) << 16) |
                                        (((y / 4) & 0xFFu) << 8) | ((x ^ y) & 0xFFu);
    }
  }
  img::encode_pixels(img::format::x8r8g8b8, argb.data(), picture.surfaces[0].bytes.data(),
                     argb.size());
  return picture;
}

std::vector<std::uint8_t> jpeg_file() {
  std::vector<std::uint8_t> file;
  std::string error;
  img::write_jpeg(test_picture(), 85, file, error);
  return file;
}

// Uncompressed formats get the test picture converted, with mips. A compressed one gets a single
// level of pseudo-random blocks: any bytes form a valid DXT1 block, so no encoder is needed, but
// the content is noise and not the picture.
std::vector<std::uint8_t> dds_file(img::format f) {
  img::image picture = test_picture();
  std::string error;
  if (img::is_compressed(f)) {
    img::image blocks;
    img::create_image(blocks, f, img::image_type::texture, side, side, 1, 1, error);
    std::uint32_t seed = 3;
    for (std::uint8_t& b : blocks.surfaces[0].bytes) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(seed >> 16);
    }
    picture = std::move(blocks);
  } else {
    img::image converted;
    img::convert(picture, f, converted, error);
    picture = std::move(converted);
    img::generate_mips(picture, 0, error);
  }
  std::vector<std::uint8_t> file;
  img::write_dds(picture, file, error);
  return file;
}

// The byte rate counts the encoded file, not the pixels, so a small JPEG shows a lower rate than a
// DDS that takes as long. The output image is reused from one iteration to the next.
void decode(benchmark::State& state, const std::vector<std::uint8_t>& file) {
  img::image out;
  std::string error;
  for (auto _ : state) {
    if (!img::read(file, out, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(out.surfaces.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.size()));
}

void read_jpeg_1024(benchmark::State& state) {
  decode(state, jpeg_file());
}
void read_dds_a8r8g8b8_mips_1024(benchmark::State& state) {
  decode(state, dds_file(img::format::a8r8g8b8));
}
void read_dds_dxt1_1024(benchmark::State& state) {
  decode(state, dds_file(img::format::dxt1));
}

// Times the decoding together with the conversion and mips. The image is new in each iteration
// because prepare_texture works on it in place.
void jpeg_to_r5g6b5_with_mips_1024(benchmark::State& state) {
  const std::vector<std::uint8_t> file = jpeg_file();
  img::texture_options options;
  options.pixel_format = img::format::r5g6b5;
  std::string error;
  for (auto _ : state) {
    img::image texture;
    if (!img::read(file, texture, error) || !img::prepare_texture(texture, options, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(texture.surfaces.data());
  }
}

BENCHMARK(read_jpeg_1024)->Unit(benchmark::kMillisecond);
BENCHMARK(read_dds_a8r8g8b8_mips_1024)->Unit(benchmark::kMillisecond);
BENCHMARK(read_dds_dxt1_1024)->Unit(benchmark::kMillisecond);
BENCHMARK(jpeg_to_r5g6b5_with_mips_1024)->Unit(benchmark::kMillisecond);

}  // namespace
