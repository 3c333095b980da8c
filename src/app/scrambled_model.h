// Scrambled models: a ".xx" file holds a ".x" model whose bytes are offset by a running value,
// and the model loaders read it through its plain form. Byte i of a model is stored as
//   scrambled[i] = plain[i] + (scramble_start + i * scramble_step) mod 256,
// so equal plain bytes at different positions differ. Text models may carry trailing fill: when
// the first text_probe_length plain bytes are all 7-bit characters, the first later plain byte
// equal to fill_byte ends the model. A binary model (a byte above 7 bits among the leading
// ones) is read whole. tools/model_scrambler writes ".xx" files with the same constants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr std::uint8_t scramble_start = 0x5A;
inline constexpr std::uint8_t scramble_step = 0x25;
inline constexpr std::size_t text_probe_length = 64;
inline constexpr std::uint8_t fill_byte = 0xFF;
// The largest model file read.
inline constexpr std::size_t max_model_bytes = std::size_t{256} << 20;

std::vector<std::uint8_t> scramble_model(std::span<const std::uint8_t> plain);
// The plain model, ended early by the stop rule of text models.
std::vector<std::uint8_t> descramble_model(std::span<const std::uint8_t> scrambled);
// Whether a plain model comes back whole from scrambling: false for one that reads as text yet
// holds the fill byte after its leading bytes.
bool survives_scrambling(std::span<const std::uint8_t> plain);

// Reads a file (a program path) of at most max_model_bytes.
bool read_model_bytes(const std::string& path, std::vector<std::uint8_t>& bytes);

// Finds a model: the path itself, else its ".xx" form (the path keeps the form found, as
// d3d_app::file_exists leaves it), and reads its plain bytes. False when neither exists or the
// file cannot be read.
bool read_plain_model(std::string& path, std::vector<std::uint8_t>& plain);

// A model ready for a loader that reads a file: the model itself, or for a scrambled model a
// temporary plain copy of its own, created exclusively (mode 0600) in the temporary folder and
// removed when this object goes away or opens another model. Overlapping loads, on any thread,
// each have their own copy.
class plain_model_file {
 public:
  plain_model_file() = default;
  ~plain_model_file();
  plain_model_file(const plain_model_file&) = delete;
  plain_model_file& operator=(const plain_model_file&) = delete;

  // Finds the model (the path or its ".xx" form) and makes its plain form ready. False when
  // neither exists, or a scrambled model cannot be read or its copy written: nothing is then
  // left to load, not even an earlier model's copy.
  bool open(const std::string& model_path);

  // What to load: the model found (a program path) or the plain copy (an absolute path).
  const std::string& load_path() const { return load_path_; }
  // The model found, ".x" or ".xx": the model's textures are beside it.
  const std::string& model_path() const { return model_path_; }
  bool is_copy() const { return copy_; }

 private:
  void close();

  std::string model_path_;
  std::string load_path_;
  bool copy_ = false;
};
