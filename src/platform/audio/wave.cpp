// RIFF/WAVE reading over a file or a memory block. Chunks are found the way the multimedia
// file functions find them: a walk over the chunk headers of the parent, each chunk padded to
// an even size, that ends at the parent's declared end.
#include "platform/audio/wave.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace platform::audio {
namespace {

// Parses a wave stream through a small source class whose read_at copies bytes from an absolute
// offset, so one set of templates serves both memory and files. The two public readers wrap their
// input in such a source and hand it to read_from, which checks the RIFF header, finds and decodes
// the format, then loads the sound data. The sources keep no read position between calls, so
// chunks can be searched for in any order. The result is built in a local object and moved to the
// caller at the very end, so a failed read leaves the caller's wave_data as it was.
class memory_source {
 public:
  explicit memory_source(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t read_at(std::uint64_t offset, void* destination, std::size_t count) const {
    if (offset >= bytes_.size()) return 0;
    // The test above keeps the subtraction from wrapping. A request that passes the end is
    // shortened, and callers detect truncation by comparing the returned count with what they
    // asked for.
    const std::size_t available = std::min<std::uint64_t>(count, bytes_.size() - offset);
    // An empty destination (no extra format bytes, no data) may have no storage at all.
    if (available > 0) std::memcpy(destination, bytes_.data() + offset, available);
    return available;
  }

 private:
  // A view only: the caller's bytes must outlive the source.
  std::span<const std::uint8_t> bytes_;
};

class file_source {
 public:
  explicit file_source(std::FILE* file) : file_(file) {}

  std::size_t read_at(std::uint64_t offset, void* destination, std::size_t count) const {
    // The offset is about to become a signed off_t, so values beyond the signed range are refused
    // first.
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
    // Seeking before each read makes the result independent of earlier reads. A seek beyond the
    // end may succeed; the fread then returns 0.
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    return std::fread(destination, 1, count, file_);
  }

 private:
  // Borrowed: read_wave_file closes it through its unique_ptr.
  std::FILE* file_;
};

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Little-endian whatever the host's byte order: the bytes 0x44 0xAC give 0xAC44, which is 44100.
std::uint16_t read_u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to unsigned before the shift, since a top byte of 0x80 or more shifted by
// 24 would not fit a signed int.
std::uint32_t read_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct chunk {
  // Counted from the start of the source, just past the chunk's 8-byte header.
  std::uint64_t data_offset = 0;
  // The declared size, without header or padding; the source may hold fewer bytes.
  std::uint32_t size = 0;
};

// Walks the chunks from `start` up to the parent's end and finds the first with that id.
template <class Source>
bool find_chunk(const Source& source, std::uint64_t start, std::uint64_t parent_end,
                const char (&id)[5], chunk& found) {
  std::uint64_t position = start;
  // Only the header has to lie inside the parent; a chunk whose data runs past the end is still
  // found. The 64-bit sums cannot wrap, as the parent's end is at most 8 plus a 32-bit size.
  while (position + 8 <= parent_end) {
    std::uint8_t header[8] = {};
    if (source.read_at(position, header, sizeof header) != sizeof header) return false;
    const std::uint32_t size = read_u32(header + 4);
    if (std::memcmp(header, id, 4) == 0) {
      found = {position + 8, size};
      return true;
    }
    // Skips header, data and the pad byte of an odd size: a chunk at 12 with size 5 puts the next
    // header at 12 + 8 + 5 + 1 = 26.
    position += 8 + static_cast<std::uint64_t>(size) + (size & 1u);
  }
  return false;
}

template <class Source>
wave_error read_format(const Source& source, const chunk& fmt, wave_format& format) {
  if (fmt.size < 16) return wave_error::format_too_small;
  std::uint8_t common[16] = {};
  if (source.read_at(fmt.data_offset, common, sizeof common) != sizeof common) {
    return wave_error::format_truncated;
  }
  format.format_tag = read_u16(common);
  format.channels = read_u16(common + 2);
  format.samples_per_second = read_u32(common + 4);
  format.average_bytes_per_second = read_u32(common + 8);
  format.block_align = read_u16(common + 12);
  format.bits_per_sample = read_u16(common + 14);
  format.extra.clear();
  // PCM needs no extra bytes, so anything after the 16 common ones is ignored and extra stays
  // empty.
  if (format.format_tag == wave_format_pcm) return wave_error::none;

  std::uint8_t extra_size[2] = {};
  if (source.read_at(fmt.data_offset + 16, extra_size, sizeof extra_size) != sizeof extra_size) {
    return wave_error::format_truncated;
  }
  format.extra.resize(read_u16(extra_size));  // at most 65535 bytes
  if (source.read_at(fmt.data_offset + 18, format.extra.data(), format.extra.size()) !=
      format.extra.size()) {
    return wave_error::format_truncated;
  }
  return wave_error::none;
}

template <class Source>
wave_error read_from(const Source& source, wave_data& out) {
  std::uint8_t riff[12] = {};
  if (source.read_at(0, riff, sizeof riff) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return wave_error::not_riff_wave;
  }
  // The RIFF size field counts from offset 8, after the id and the field itself.
  const std::uint64_t riff_end = 8 + static_cast<std::uint64_t>(read_u32(riff + 4));

  wave_data result;
  chunk fmt;
  if (!find_chunk(source, 12, riff_end, "fmt ", fmt)) return wave_error::no_format;
  if (const wave_error error = read_format(source, fmt, result.format); error != wave_error::none) {
    return error;
  }

  chunk data;
  // Searches again from the first chunk rather than from the format, so a data chunk stored ahead
  // of the format is found too.
  if (!find_chunk(source, 12, riff_end, "data", data)) return wave_error::no_data;
  // Must precede the assign below, which allocates whatever size the file declares. Exactly the
  // limit is still accepted.
  if (data.size > max_wave_data_bytes) return wave_error::data_too_large;
  // 8-bit wave samples are unsigned with their midpoint at 128; wider ones are signed around 0.
  const std::uint8_t silence = result.format.bits_per_sample == 8 ? 128 : 0;
  result.samples.assign(data.size, silence);
  // A file that ends early keeps the silence in the rest of the declared size.
  source.read_at(data.data_offset, result.samples.data(), result.samples.size());

  out = std::move(result);
  return wave_error::none;
}

}  // namespace

const char* describe(wave_error error) {
  switch (error) {
    case wave_error::none:
      return "no error";
    case wave_error::cannot_open:
      return "the file cannot be opened";
    case wave_error::not_riff_wave:
      return "not a RIFF/WAVE file";
    case wave_error::no_format:
      return "no format chunk";
    case wave_error::format_too_small:
      return "format chunk smaller than 16 bytes";
    case wave_error::format_truncated:
      return "the file ends inside the format";
    case wave_error::no_data:
      return "no data chunk";
    case wave_error::data_too_large:
      return "declared data larger than 64 MB";
    case wave_error::out_of_memory:
      return "out of memory";
  }
  // Reached only by a value outside the enumeration. With no default case above, compilers can
  // warn when a new error lacks its text.
  return "unknown error";
}

wave_error read_wave(std::span<const std::uint8_t> bytes, wave_data& out) {
  try {
    // The buffers for extra format bytes and samples can throw; the catch turns that into an error
    // code.
    return read_from(memory_source(bytes), out);
  } catch (const std::bad_alloc&) {
    return wave_error::out_of_memory;
  }
}

wave_error read_wave_file(const std::string& path, wave_data& out) {
  const std::unique_ptr<std::FILE, file_closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) return wave_error::cannot_open;
  try {
    return read_from(file_source(file.get()), out);
  } catch (const std::bad_alloc&) {
    return wave_error::out_of_memory;
  }
}

}  // namespace platform::audio
