// Builds RIFF/WAVE files byte by byte for the tests, including malformed ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace audio_test {

using bytes = std::vector<std::uint8_t>;

void put_u16(bytes& out, std::uint16_t v);
void put_u32(bytes& out, std::uint32_t v);

// A chunk with its header; `declared` overrides the size field. Odd bodies get a pad byte.
bytes chunk(const char (&id)[5], const bytes& body, std::optional<std::uint32_t> declared = {});
// "RIFF" <size> <form> followed by the chunks; the size is the real one unless declared.
bytes riff(const std::vector<bytes>& chunks, const char (&form)[5] = "WAVE",
           std::optional<std::uint32_t> declared = {});
// The 16 common format bytes.
bytes fmt_body(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits);
// A complete PCM file.
bytes pcm_wave(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate, const bytes& data);

// 16-bit little-endian samples of a sine; with two channels the right one stays silent.
bytes sine16(double hertz, std::uint32_t rate, double seconds, double amplitude,
             std::uint16_t channels = 1);

bool write_file(const std::string& path, const bytes& data);

}  // namespace audio_test
