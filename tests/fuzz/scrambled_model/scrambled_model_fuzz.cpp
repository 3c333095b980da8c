// Feeds arbitrary bytes to the ".xx" reader: its plain model is never longer than the file,
// and scrambling it again reads back the same model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/scrambled_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> plain = descramble_model({data, size});
  if (plain.size() > size || !survives_scrambling(plain) ||
      descramble_model(scramble_model(plain)) != plain)
    std::abort();
  return 0;
}
