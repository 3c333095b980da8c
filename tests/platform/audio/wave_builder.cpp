// Byte-level builders for the wave files of the tests.
#include "wave_builder.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace audio_test {

void put_u16(bytes& out, std::uint16_t v) {
  // Low byte first, as RIFF stores numbers: 0x1234 becomes 34 12.
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(bytes& out, std::uint32_t v) {
  put_u16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put_u16(out, static_cast<std::uint16_t>(v >> 16));
}

bytes chunk(const char (&id)[5], const bytes& body, std::optional<std::uint32_t> declared) {
  // The array's fifth element is the literal's terminating zero, which does not belong in the
  // file.
  bytes out(id, id + 4);
  put_u32(out, declared.value_or(static_cast<std::uint32_t>(body.size())));
  out.insert(out.end(), body.begin(), body.end());
  // The pad byte comes after the size was written and is not counted in it: a body of 3 bytes
  // declares 3 and takes up 4.
  if (body.size() % 2 == 1) out.push_back(0);
  return out;
}

bytes riff(const std::vector<bytes>& chunks, const char (&form)[5],
           std::optional<std::uint32_t> declared) {
  // The form name is part of the content, so the RIFF size covers its 4 bytes as well as the
  // chunks.
  bytes content(form, form + 4);
  for (const bytes& c : chunks) content.insert(content.end(), c.begin(), c.end());
  bytes out{'R', 'I', 'F', 'F'};
  put_u32(out, declared.value_or(static_cast<std::uint32_t>(content.size())));
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

bytes fmt_body(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  // Whole bytes per frame: 2 channels of 16 bits give 4. Integer division makes it 0 for one
  // channel of 4 bits, and the byte rate below is then 0 too.
  const auto align = static_cast<std::uint16_t>(channels * bits / 8);
  bytes out;
  put_u16(out, tag);
  put_u16(out, channels);
  put_u32(out, rate);
  put_u32(out, rate * align);
  put_u16(out, align);
  put_u16(out, bits);
  return out;
}

bytes pcm_wave(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate, const bytes& data) {
  return riff({chunk("fmt ", fmt_body(1, channels, rate, bits)), chunk("data", data)});
}

bytes sine16(double hertz, std::uint32_t rate, double seconds, double amplitude,
             std::uint16_t channels) {
  const auto frames = static_cast<std::size_t>(seconds * rate);
  bytes out;
  out.reserve(frames * 2 * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    // Scaling by 32767 keeps the rounded value within 16 bits for amplitudes up to 1; a larger one
    // would wrap in the cast.
    const double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * hertz * i / rate);
    put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))));
    if (channels == 2) put_u16(out, 0);
  }
  return out;
}

bool write_file(const std::string& path, const bytes& data) {
  // Creates or empties the file but not its folder; if opening fails, the stream's error state
  // makes the result false.
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(file);
}

}  // namespace audio_test
