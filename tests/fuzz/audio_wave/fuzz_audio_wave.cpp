// Feeds arbitrary bytes to the wave reader: it must refuse or read them without a fault and
// never hold more data than it may declare.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/audio/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::audio::wave_data wave;
  const auto error = platform::audio::read_wave(std::span(data, size), wave);
  if (error == platform::audio::wave_error::none &&
      wave.samples.size() > platform::audio::max_wave_data_bytes) {
    std::abort();
  }
  return 0;
}
