// RIFF/WAVE reading: the format chunk and the sound data of a wave file, checked against its
// declared sizes. Files are untrusted: every size is checked before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::audio {

inline constexpr std::uint16_t wave_format_pcm = 1;

// The largest sound data a file may declare; a larger declaration fails the read.
inline constexpr std::uint32_t max_wave_data_bytes = 64u * 1024u * 1024u;

// The stored format: the 16 common bytes of the "fmt " chunk and, for tags other than PCM, the
// extra format bytes whose count follows them.
struct wave_format {
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samples_per_second = 0;
  std::uint32_t average_bytes_per_second = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;
  std::vector<std::uint8_t> extra;

  // 18 bytes of the extended form plus the extra bytes.
  std::size_t stored_size() const { return 18 + extra.size(); }
};

struct wave_data {
  wave_format format;
  // Exactly the declared data size; the part the file lacks is silence (128 for 8-bit
  // samples, 0 otherwise).
  std::vector<std::uint8_t> samples;
};

enum class wave_error {
  none,
  cannot_open,
  not_riff_wave,     // the first chunk is not "RIFF" with form type "WAVE"
  no_format,         // no "fmt " chunk inside the RIFF chunk
  format_too_small,  // the "fmt " chunk holds fewer than 16 bytes
  format_truncated,  // the file ends inside the format or its extra bytes
  no_data,           // no "data" chunk inside the RIFF chunk
  data_too_large,    // the declared data size exceeds max_wave_data_bytes
  out_of_memory,
};

const char* describe(wave_error error);

// Reads a wave file held in memory.
wave_error read_wave(std::span<const std::uint8_t> bytes, wave_data& out);

// Reads a wave file from disk (a native path).
wave_error read_wave_file(const std::string& path, wave_data& out);

}  // namespace platform::audio
