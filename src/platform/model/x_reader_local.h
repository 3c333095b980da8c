// Declarations the .x reader, writer and template set share: the binary token numbers, the
// file header, the MSZIP block coding and the parser entry that fills a given template set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/model/x_document.h"

namespace platform::model {

// Token numbers of the binary form; each is a little-endian 16-bit word.
namespace x_token {
inline constexpr std::uint16_t name = 1;
inline constexpr std::uint16_t string = 2;
inline constexpr std::uint16_t integer = 3;
inline constexpr std::uint16_t guid = 5;
inline constexpr std::uint16_t integer_list = 6;
inline constexpr std::uint16_t float_list = 7;
inline constexpr std::uint16_t obrace = 10;
inline constexpr std::uint16_t cbrace = 11;
inline constexpr std::uint16_t oparen = 12;
inline constexpr std::uint16_t cparen = 13;
inline constexpr std::uint16_t obracket = 14;
inline constexpr std::uint16_t cbracket = 15;
inline constexpr std::uint16_t oangle = 16;
inline constexpr std::uint16_t cangle = 17;
inline constexpr std::uint16_t dot = 18;
inline constexpr std::uint16_t comma = 19;
inline constexpr std::uint16_t semicolon = 20;
inline constexpr std::uint16_t template_keyword = 31;
inline constexpr std::uint16_t word = 40;
inline constexpr std::uint16_t dword = 41;
inline constexpr std::uint16_t float_keyword = 42;
inline constexpr std::uint16_t double_keyword = 43;
inline constexpr std::uint16_t char_keyword = 44;
inline constexpr std::uint16_t uchar = 45;
inline constexpr std::uint16_t sword = 46;
inline constexpr std::uint16_t sdword = 47;
inline constexpr std::uint16_t void_keyword = 48;
inline constexpr std::uint16_t lpstr = 49;
inline constexpr std::uint16_t unicode = 50;
inline constexpr std::uint16_t cstring = 51;
inline constexpr std::uint16_t array = 52;
}  // namespace x_token

// The 16-byte header: "xof ", version "0303", form ("txt ", "bin ", "tzip", "bzip") and the
// size of reals ("0032" or "0064"). A compressed file follows it with the 32-bit size of the
// whole file once expanded (header included), then MSZIP blocks.
inline constexpr std::size_t x_header_size = 16;
inline constexpr std::size_t mszip_block_size = 32768;

// Expands the MSZIP blocks of a compressed file's body into `out`.
bool mszip_expand(x_bytes blocks, std::uint64_t expanded_size, std::vector<std::uint8_t>& out,
                  std::string& error);
// Appends `body` as MSZIP blocks to `out`.
bool mszip_compress(x_bytes body, std::vector<std::uint8_t>& out, std::string& error);

// Parses a whole file: templates go into `templates`, data objects into `doc` (which may be
// null when only templates are expected).
bool parse_x_into(x_bytes file, x_template_set& templates, x_document* doc, std::string& error,
                  const x_limits& limits);

}  // namespace platform::model
