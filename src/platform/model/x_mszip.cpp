// MSZIP block coding of compressed .x files through zlib: blocks of at most 32 KiB, each a raw
// deflate stream behind a "CK" mark that may refer back to the previous block's bytes.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/model/x_reader_local.h"

namespace platform::model {

namespace {

std::uint16_t read_u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Writes the low 16 bits, low byte first, and drops the rest, so v must be below 65536; 0x1234 is
// written as 34 12.
void append_u16(std::vector<std::uint8_t>& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Deflate can expand at most about 1032 times; no honest file claims more.
constexpr std::uint64_t max_expansion = 1032;

}  // namespace

// On failure out keeps the blocks expanded so far. Input that ends before expanded_size bytes is
// still a success, as that size is only an upper bound.
bool mszip_expand(x_bytes blocks, std::uint64_t expanded_size, std::vector<std::uint8_t>& out,
                  std::string& error) {
  out.clear();
  // The stated size alone must not decide the allocation: 1000 bytes of blocks reserve at most
  // 1,032,000 bytes, whatever the header states.
  out.reserve(std::min<std::uint64_t>(expanded_size, blocks.size() * max_expansion));
  z_stream z{};
  // Negative window bits select raw deflate, without zlib's header and checksum.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    error = "cannot start decompression";
    return false;
  }
  std::size_t at = 0;
  bool ok = true;
  while (ok && at < blocks.size()) {
    // Two 16-bit sizes and the two-byte mark make 6 bytes; with fewer left, the reads below would
    // run past the end.
    if (blocks.size() - at < 6) {
      error = "compressed block header cut short";
      ok = false;
      break;
    }
    const std::size_t plain_size = read_u16(&blocks[at]);
    const std::size_t packed_size = read_u16(&blocks[at + 2]);
    const std::size_t data = at + 4;
    // packed_size counts the mark as well, hence at least 2.
    if (packed_size < 2 || packed_size > blocks.size() - data || blocks[data] != 'C' ||
        blocks[data + 1] != 'K') {
      error = "bad compressed block at offset " + std::to_string(x_header_size + 4 + at);
      ok = false;
      break;
    }
    if (out.size() + plain_size > expanded_size) {
      error = "compressed data expands past its stated size";
      ok = false;
      break;
    }
    // The reset also drops the window, so the last 32 KiB of output are handed back as dictionary
    // for references into earlier data.
    inflateReset(&z);
    const std::size_t history = std::min(out.size(), mszip_block_size);
    if (history > 0) {
      inflateSetDictionary(&z, out.data() + out.size() - history, static_cast<uInt>(history));
    }
    const std::size_t start = out.size();
    out.resize(start + plain_size);
    z.next_in = const_cast<Bytef*>(&blocks[data + 2]);
    z.avail_in = static_cast<uInt>(packed_size - 2);
    // Taken only after the resize, which may have moved the buffer.
    z.next_out = out.data() + start;
    z.avail_out = static_cast<uInt>(plain_size);
    const int r = inflate(&z, Z_FINISH);
    // The stream must end exactly when plain_size bytes are written: a longer one does not reach
    // its end, a shorter one leaves avail_out above 0.
    if (r != Z_STREAM_END || z.avail_out != 0) {
      error = "corrupt compressed block at offset " + std::to_string(x_header_size + 4 + at);
      ok = false;
      break;
    }
    at = data + packed_size;
  }
  // Errors leave the loop by break, not return, so that zlib's state is freed here on each path.
  inflateEnd(&z);
  return ok;
}

// Appends to out without clearing it, so a caller can put a header there first. An empty body adds
// no blocks.
bool mszip_compress(x_bytes body, std::vector<std::uint8_t>& out, std::string& error) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    error = "cannot start compression";
    return false;
  }
  // Large enough for the worst case of one full block, so a single deflate call with Z_FINISH can
  // complete each block.
  std::vector<std::uint8_t> packed(deflateBound(&z, mszip_block_size));
  bool ok = true;
  for (std::size_t at = 0; ok && at < body.size(); at += mszip_block_size) {
    const std::size_t plain_size = std::min(mszip_block_size, body.size() - at);
    deflateReset(&z);
    if (at > 0) {
      // Blocks before the last are full, so a whole block precedes at: 70000 bytes split into
      // 32768, 32768 and 4464.
      deflateSetDictionary(&z, &body[at - mszip_block_size], static_cast<uInt>(mszip_block_size));
    }
    z.next_in = const_cast<Bytef*>(&body[at]);
    z.avail_in = static_cast<uInt>(plain_size);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
      error = "compression failed";
      ok = false;
      break;
    }
    const std::size_t packed_size = packed.size() - z.avail_out;
    append_u16(out, plain_size);
    // The stored size includes the two bytes of the mark, as mszip_expand expects.
    append_u16(out, packed_size + 2);
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<long>(packed_size));
  }
  deflateEnd(&z);
  return ok;
}

}  // namespace platform::model
