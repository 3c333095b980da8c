// Writes scrambled ".xx" models from plain ".x" files and back, with the transform the program
// reads them with. Usage: model_scrambler scramble|unscramble IN OUT
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/scrambled_model.h"

namespace {

bool write_bytes(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool scramble = argc == 4 && std::strcmp(argv[1], "scramble") == 0;
  if (argc != 4 || (!scramble && std::strcmp(argv[1], "unscramble") != 0)) {
    std::fprintf(stderr, "usage: model_scrambler scramble|unscramble IN OUT\n");
    return 2;
  }
  std::vector<std::uint8_t> in;
  if (!read_model_bytes(argv[2], in)) {
    std::fprintf(stderr, "model_scrambler: cannot read %s\n", argv[2]);
    return 1;
  }
  if (scramble && !survives_scrambling(in)) {
    // The reader would end this text model at the first fill byte after its leading bytes.
    std::fprintf(stderr, "model_scrambler: %s reads as text but holds byte 0x%02X\n", argv[2],
                 fill_byte);
    return 1;
  }
  if (!write_bytes(argv[3], scramble ? scramble_model(in) : descramble_model(in))) {
    std::fprintf(stderr, "model_scrambler: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
