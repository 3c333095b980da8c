// The byte transform of scrambled models, on its own so that the scrambling tool and the fuzz
// target need nothing else of the program.
#include "app/scrambled_model.h"

#include <algorithm>

namespace {

// The offset of position 0; each later position adds scramble_step, modulo 256.
struct running_offset {
  std::uint8_t value = scramble_start;
  std::uint8_t next() {
    const std::uint8_t current = value;
    value = static_cast<std::uint8_t>(value + scramble_step);
    return current;
  }
};

}  // namespace

std::vector<std::uint8_t> scramble_model(std::span<const std::uint8_t> plain) {
  std::vector<std::uint8_t> out(plain.size());
  running_offset offset;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    out[i] = static_cast<std::uint8_t>(plain[i] + offset.next());
  }
  return out;
}

std::vector<std::uint8_t> descramble_model(std::span<const std::uint8_t> scrambled) {
  std::vector<std::uint8_t> out;
  out.reserve(scrambled.size());
  running_offset offset;
  bool text = true;
  for (std::size_t i = 0; i < scrambled.size(); ++i) {
    const std::uint8_t b = static_cast<std::uint8_t>(scrambled[i] - offset.next());
    if (i < text_probe_length) {
      if (b > 0x7F) text = false;
    } else if (text && b == fill_byte) {
      break;
    }
    out.push_back(b);
  }
  return out;
}

bool survives_scrambling(std::span<const std::uint8_t> plain) {
  const std::size_t probe = std::min(plain.size(), text_probe_length);
  for (std::size_t i = 0; i < probe; ++i) {
    if (plain[i] > 0x7F) return true;  // binary: read whole
  }
  for (std::size_t i = probe; i < plain.size(); ++i) {
    if (plain[i] == fill_byte) return false;
  }
  return true;
}
