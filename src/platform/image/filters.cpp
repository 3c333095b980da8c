// Box-filtered mip chains and triangle-filtered resizing, both worked on 32-bit 0xAARRGGBB
// pixels and stored back in the image's own format.
#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/image/image.h"
#include "platform/image/image_local.h"

namespace platform::image {

using detail::fail;

namespace {

// Both public filters call this before they allocate or change anything, so a refused format
// leaves the image untouched.
bool filterable(format f, std::string& error) {
  if (f == format::unknown || is_compressed(f) || f == format::v8u8)
    return fail(error, std::string("cannot filter ") + format_name(f) + " pixels");
  return true;
}

// The result is tightly packed, row after row and slice after slice. halve and resample rely on
// that when they compute texel positions from the sides alone.
std::vector<std::uint32_t> decode_surface(format f, const surface& s) {
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(s.width) * s.height * s.depth);
  decode_pixels(f, s.bytes.data(), argb.data(), argb.size());
  return argb;
}

// One level down: each texel is the rounded mean of its 2 x 2 (x 2) parents; a side of one
// texel stays one texel. The channels are summed two at a time in 16-bit lanes (at most eight
// samples of 255 each), and the sample count is a power of two, so the mean is a shift.
void halve(const std::uint32_t* src, std::uint32_t w, std::uint32_t h, std::uint32_t d,
           std::uint32_t* dst) {
  // The same rounding down as create_image's width >> level, so dst has exactly the size of the
  // next surface. A side of 5 gives 2 and reads parents 0 to 3.
  const std::uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2), nd = std::max(1u, d / 2);
  const std::uint32_t step_x = w > 1 ? 1 : 0, step_y = h > 1 ? 1 : 0, step_z = d > 1 ? 1 : 0;
  const std::uint32_t shift = step_x + step_y + step_z;
  // Half the sample count, placed in both lanes, turns the truncating shift into rounding: four
  // samples summing to 43 give (43 + 2) >> 2 = 11. With a single sample there is nothing to round,
  // and shift - 1 would wrap.
  const std::uint32_t half = shift ? (1u << (shift - 1)) * 0x00010001u : 0u;
  constexpr std::uint32_t lanes = 0x00FF00FFu;
  for (std::uint32_t z = 0; z < nd; ++z) {
    for (std::uint32_t y = 0; y < nh; ++y) {
      // Up to two rows from each of two slices. An axis that is one texel long adds no second row,
      // which keeps the row count in step with shift.
      const std::uint32_t* rows[4] = {};
      int row_count = 0;
      for (std::uint32_t dz = 0; dz <= step_z; ++dz) {
        for (std::uint32_t dy = 0; dy <= step_y; ++dy)
          rows[row_count++] = src + (std::size_t{z * 2 + dz} * h + y * 2 + dy) * w;
      }
      std::uint32_t* out = dst + (std::size_t{z} * nh + y) * nw;
      for (std::uint32_t x = 0; x < nw; ++x) {
        std::uint32_t even = 0, odd = 0;
        for (int r = 0; r < row_count; ++r) {
          // With a width of one, c1 is the same texel as c0. It is then left out of the sums,
          // because shift does not count that axis.
          const std::uint32_t c0 = rows[r][x * 2], c1 = rows[r][x * 2 + step_x];
          even += (c0 & lanes) + (step_x ? c1 & lanes : 0u);
          odd += ((c0 >> 8) & lanes) + (step_x ? (c1 >> 8) & lanes : 0u);
        }
        // A lane holds at most 8 * 255 + 4 = 2044, so it never carries into its neighbour. The
        // shift does drop low bits of the upper lane into the top of the lower one, and the mask
        // removes them.
        out[x] = (((even + half) >> shift) & lanes) | ((((odd + half) >> shift) & lanes) << 8);
      }
    }
  }
}

// The source texels and weights behind each destination texel along one axis: a triangle
// filter, widened to the scale when shrinking so every source texel contributes.
struct tap {
  std::uint32_t index = 0;
  float weight = 0.0f;
};
// Shrinking 4 texels to 2 gives scale and support 2. Destination 0 has its centre at 1.0 and
// weights 0.25, 0.75, 0.75, 0.25 for texels -1 to 2; divided by their total of 2, with -1 clamped
// to 0, texel 0 gets 0.5, texel 1 0.375 and texel 2 0.125. Both lengths must be non-zero.
std::vector<std::vector<tap>> axis_taps(std::uint32_t from, std::uint32_t to) {
  std::vector<std::vector<tap>> taps(to);
  const float scale = static_cast<float>(from) / static_cast<float>(to);
  // When enlarging, the support stays at one texel, which makes this linear interpolation between
  // neighbours: from 2 to 4, destination 1 has its centre at 0.75 and takes 0.75 of texel 0 and
  // 0.25 of texel 1.
  const float support = std::max(1.0f, scale);
  for (std::uint32_t i = 0; i < to; ++i) {
    const float centre = (static_cast<float>(i) + 0.5f) * scale;
    const auto first = static_cast<std::int64_t>(std::floor(centre - support));
    const auto last = static_cast<std::int64_t>(std::ceil(centre + support));
    float total = 0.0f;
    for (std::int64_t j = first; j <= last; ++j) {
      const float weight = 1.0f - std::fabs(static_cast<float>(j) + 0.5f - centre) / support;
      if (weight <= 0.0f) continue;
      // Positions beyond the ends repeat the edge texel, so one index may appear in several taps.
      // Their weights simply add up.
      const auto index = static_cast<std::uint32_t>(std::clamp<std::int64_t>(j, 0, from - 1));
      taps[i].push_back({index, weight});
      total += weight;
    }
    // Makes the weights sum to one, so flat areas keep their value. The total is never zero, as
    // some texel centre lies within half a texel of the centre and weighs at least 0.5.
    for (tap& t : taps[i]) t.weight /= total;
  }
  return taps;
}

// Works in two passes, across each row and then down each column, which costs far fewer samples
// than a full two-dimensional filter. The intermediate stays in float, so values are rounded once,
// at the end.
void resample(const std::vector<std::uint32_t>& src, std::uint32_t w, std::uint32_t h,
              std::uint32_t nw, std::uint32_t nh, std::vector<std::uint32_t>& dst) {
  const auto across = axis_taps(w, nw), down = axis_taps(h, nh);
  // Four floats a texel, lowest byte first, at the new width but the old height. They start at
  // zero because the first pass accumulates into them.
  std::vector<float> wide(static_cast<std::size_t>(h) * nw * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint32_t* row = src.data() + static_cast<std::size_t>(y) * w;
    float* out = wide.data() + static_cast<std::size_t>(y) * nw * 4;
    for (std::uint32_t x = 0; x < nw; ++x, out += 4) {
      for (const tap& t : across[x]) {
        for (int k = 0; k < 4; ++k)
          out[k] += t.weight * static_cast<float>((row[t.index] >> (8 * k)) & 0xFFu);
      }
    }
  }
  dst.assign(static_cast<std::size_t>(nw) * nh, 0u);
  for (std::uint32_t y = 0; y < nh; ++y) {
    for (std::uint32_t x = 0; x < nw; ++x) {
      float sums[4] = {};
      for (const tap& t : down[y]) {
        const float* in = wide.data() + (static_cast<std::size_t>(t.index) * nw + x) * 4;
        for (int k = 0; k < 4; ++k) sums[k] += t.weight * in[k];
      }
      // Rounding error in the weights can push a sum slightly past the byte range, and the clamp
      // stops that from spilling into the next channel.
      std::uint32_t c = 0;
      for (int k = 0; k < 4; ++k)
        c |= static_cast<std::uint32_t>(std::clamp(std::lround(sums[k]), 0l, 255l)) << (8 * k);
      dst[static_cast<std::size_t>(y) * nw + x] = c;
    }
  }
}

}  // namespace

// 0 and 1 give 1, 5 gives 8 and 8 stays 8. The argument must not exceed 0x80000000, as the next
// power does not fit in 32 bits.
std::uint32_t next_power_of_two(std::uint32_t v) {
  return v <= 1 ? 1u : std::bit_ceil(v);
}

// A level_count of 0 asks for the full chain and a larger one than that is cut to it. Lower levels
// already in the image are discarded and rebuilt from level 0.
bool generate_mips(image& img, std::uint32_t level_count, std::string& error) {
  if (!filterable(img.pixel_format, error) || img.surfaces.empty()) return false;
  const std::uint32_t full = full_mip_count(img.width, img.height, img.depth);
  const std::uint32_t levels = level_count == 0 ? full : std::min(level_count, full);
  image made;
  if (!create_image(made, img.pixel_format, img.type, img.width, img.height, img.depth, levels,
                    error))
    return false;
  return detail::guarded(error, [&] {
    std::vector<std::uint32_t> current, next;
    for (std::uint32_t face = 0; face < img.face_count; ++face) {
      // Level 0 is copied byte for byte, not decoded and encoded again, so it cannot change.
      made.at(face, 0).bytes = img.at(face, 0).bytes;
      current = decode_surface(img.pixel_format, img.at(face, 0));
      for (std::uint32_t level = 1; level < levels; ++level) {
        const surface& above = made.at(face, level - 1);
        surface& s = made.at(face, level);
        // The old contents need no clearing, since halve writes every texel of the level.
        next.resize(static_cast<std::size_t>(s.width) * s.height * s.depth);
        halve(current.data(), above.width, above.height, above.depth, next.data());
        encode_pixels(img.pixel_format, next.data(), s.bytes.data(), next.size());
        // The next level is made from these 32-bit pixels and not from the encoded bytes, so the
        // precision lost in a format such as r5g6b5 does not build up down the chain.
        current.swap(next);
      }
    }
    img = std::move(made);
    return true;
  });
}

// Only level 0 of each face is resampled and the result has a single level; generate_mips can
// rebuild a chain afterwards. Zero sizes and cube faces that are not square are refused by
// create_image, before axis_taps would divide by them.
bool resize(image& img, std::uint32_t width, std::uint32_t height, std::string& error) {
  if (!filterable(img.pixel_format, error) || img.surfaces.empty()) return false;
  if (img.type == image_type::volume_texture) return fail(error, "volume textures are not resized");
  image made;
  if (!create_image(made, img.pixel_format, img.type, width, height, 1, 1, error)) return false;
  return detail::guarded(error, [&] {
    std::vector<std::uint32_t> argb;
    for (std::uint32_t face = 0; face < img.face_count; ++face) {
      const surface& from = img.at(face, 0);
      resample(decode_surface(img.pixel_format, from), from.width, from.height, width, height,
               argb);
      encode_pixels(img.pixel_format, argb.data(), made.at(face, 0).bytes.data(), argb.size());
    }
    img = std::move(made);
    return true;
  });
}

}  // namespace platform::image
