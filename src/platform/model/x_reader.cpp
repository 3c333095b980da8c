// Reader of .x files: the header, the text and binary token sources, and one parser over
// both that reads template declarations and data objects as their templates lay them out,
// then resolves references and bounds the depth and size of the tree they make.
//
// Sections: header and entry points; text source; binary source; parser; references.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <unordered_map>

#include "platform/model/x_reader_local.h"

namespace platform::model {

// The binary source copies integers, reals and guid fields straight from the file's bytes with
// memcpy, which gives the right values only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "the binary form is little-endian");

namespace {

// ---------------------------------------------------------------------------------------------
// Tokens of the structural grammar (everything but member data), shared by both sources.

enum class tok : std::uint8_t {
  end,
  name,
  // Reported by the text source only; the binary source reports a string as data.
  string,
  // Reported by the binary source only. In text a number is made of name characters and so arrives
  // as a name.
  integer,
  guid,
  obrace,
  cbrace,
  obracket,
  cbracket,
  comma,
  semicolon,
  // One or more dots in a row, reported as a single token by both sources.
  dots,
  template_keyword,
  array_keyword,
  primitive,
  // A binary string, integer list or real list, met where structure is expected.
  data,
  // Anything the grammar has no use for; the parser turns it into an error where it meets one.
  other,
};

// One token of either source. The default kind is end, so a source that resets the token and finds
// no more input has already reported the end.
struct token {
  tok kind = tok::end;
  // A view into the body being parsed, so it must be copied to outlive that body; for a compressed
  // file the body is a temporary buffer.
  std::string_view text;  // name
  std::uint32_t value = 0;
  x_type primitive = x_type::dword;
  x_guid guid;
};

// Names must match exactly, capitals included. Several names share a type, and t is left alone
// when none matches.
bool primitive_from_name(std::string_view s, x_type& t) {
  struct entry {
    std::string_view name;
    x_type type;
  };
  static constexpr entry names[] = {
      {"WORD", x_type::word},     {"DWORD", x_type::dword},    {"SWORD", x_type::sword},
      {"SDWORD", x_type::sdword}, {"CHAR", x_type::char8},     {"UCHAR", x_type::uchar8},
      {"BYTE", x_type::uchar8},   {"FLOAT", x_type::float32},  {"DOUBLE", x_type::float64},
      {"STRING", x_type::string}, {"CSTRING", x_type::string}, {"UNICODE", x_type::string},
      {"LPSTR", x_type::string},
  };
  for (const entry& e : names) {
    if (e.name == s) {
      t = e.type;
      return true;
    }
  }
  return false;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "3D82AB44-62DA-11CF-AB39-0020AF71E433"
bool parse_guid_text(std::string_view s, x_guid& g) {
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
  std::uint8_t bytes[16] = {};
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '-') continue;
    const int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
    ++i;
  }
  // The text gives these fields with the highest digit first, so they are put together by value
  // instead of copied: 3D 82 AB 44 becomes 0x3D82AB44. The last eight bytes keep their order.
  g.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
            (std::uint32_t{bytes[2]} << 8) | bytes[3];
  g.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(g.data4, bytes + 8, 8);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Text source: tokens separated by white space, '//' and '#' comments; ',' and ';' separate
// data values and are skipped between them.

class text_source {
 public:
  text_source(x_bytes body, const x_limits& limits, std::string& error)
      : begin_(reinterpret_cast<const char*>(body.data())),
        p_(begin_),
        end_(begin_ + body.size()),
        limits_(limits),
        error_(error) {}

  // Even the shortest value, a single digit, takes one byte. The parser divides the bytes left by
  // this to refuse impossible counts before it allocates.
  static constexpr std::size_t min_bytes_per_cell = 1;
  std::size_t bytes_left() const { return static_cast<std::size_t>(end_ - p_); }

  bool fail(const std::string& what) {
    error_ = what + " at line " + std::to_string(1 + std::count(begin_, p_, '\n'));
    return false;
  }

  // For faults of the whole tree, found once the file is read.
  bool fail_plain(const std::string& what) {
    error_ = what;
    return false;
  }

  // Reads one structural token. The end of the input is a success with kind end; false means a
  // malformed token, with the error already set.
  bool next(token& t) {
    skip_space();
    t = token{};
    if (p_ == end_) return true;
    const char c = *p_;
    switch (c) {
      case '{':
        ++p_;
        t.kind = tok::obrace;
        return true;
      case '}':
        ++p_;
        t.kind = tok::cbrace;
        return true;
      case '[':
        ++p_;
        t.kind = tok::obracket;
        return true;
      case ']':
        ++p_;
        t.kind = tok::cbracket;
        return true;
      case ',':
        ++p_;
        t.kind = tok::comma;
        return true;
      case ';':
        ++p_;
        t.kind = tok::semicolon;
        return true;
      case '"':
        // The cursor stays on the quote, because the contents are read by read_string when a
        // template calls for a string.
        t.kind = tok::string;
        return true;
      case '<':
        return read_guid(t);
      default:
        break;
    }
    if (!is_name_char(c)) {
      t.kind = tok::other;
      return true;
    }
    const char* start = p_;
    while (p_ != end_ && is_name_char(*p_)) ++p_;
    if (static_cast<std::size_t>(p_ - start) > limits_.max_token_length) {
      p_ = start;
      return fail("name longer than " + std::to_string(limits_.max_token_length) + " bytes");
    }
    t.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    // Only a token made wholly of dots counts: "..." is dots, while ".5" goes on to be a name.
    if (t.text.find_first_not_of('.') == std::string_view::npos) {
      t.kind = tok::dots;
    } else if (t.text == "template") {
      t.kind = tok::template_keyword;
    } else if (t.text == "array") {
      t.kind = tok::array_keyword;
    } else if (primitive_from_name(t.text, t.primitive)) {
      t.kind = tok::primitive;
    } else {
      t.kind = tok::name;
    }
    return true;
  }

  // Restoring the cursor is enough to undo next, which changes no other state of the source. A
  // failed peek still sets the error.
  bool peek(token& t) {
    const char* at = p_;
    const bool ok = next(t);
    p_ = at;
    return ok;
  }

  bool read_integers(std::uint32_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      skip_data_space();
      const char* start = p_;
      // The sign is taken off by hand because from_chars accepts none for an unsigned type.
      const bool negative = p_ != end_ && *p_ == '-';
      if (p_ != end_ && (*p_ == '-' || *p_ == '+')) ++p_;
      std::uint64_t v = 0;
      const auto [next, ec] = std::from_chars(p_, end_, v);
      // Signed and unsigned 32-bit values share one cell type, so the range runs from -2147483648
      // to 4294967295.
      const bool in_range = negative ? v <= 0x80000000ull : v <= 0xFFFFFFFFull;
      if (ec != std::errc() || !in_range || next - start > long{limits_.max_token_length}) {
        p_ = start;
        return fail("expected an integer");
      }
      p_ = next;
      // Negative values are stored in two's complement: -1 becomes 0xFFFFFFFF.
      out[i] = negative ? static_cast<std::uint32_t>(0 - v) : static_cast<std::uint32_t>(v);
    }
    return true;
  }

  bool read_reals(std::uint32_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      skip_data_space();
      const char* start = p_;
      // from_chars takes a leading '-' but not a '+', so the latter is skipped here.
      if (p_ != end_ && *p_ == '+') ++p_;
      float f = 0.0f;
      auto [next, ec] = std::from_chars(p_, end_, f);
      if (ec == std::errc::result_out_of_range) {
        // Below or beyond float range: keep what a double makes of it (0 or infinity).
        double d = 0.0;
        next = std::from_chars(p_, end_, d).ptr;
        f = static_cast<float>(d);
        ec = std::errc();
      }
      if (ec != std::errc() || next - start > long{limits_.max_token_length}) {
        p_ = start;
        return fail("expected a number");
      }
      p_ = next;
      // Cells are 32-bit words, so a real is kept as its bit pattern: 1.0 is stored as 0x3F800000.
      out[i] = std::bit_cast<std::uint32_t>(f);
    }
    return true;
  }

  // Takes the bytes between the quotes as they are, with no escape sequences; a string may contain
  // line breaks.
  bool read_string(std::string& s) {
    skip_data_space();
    if (p_ == end_ || *p_ != '"') return fail("expected a string");
    const char* start = p_ + 1;
    // One byte more than the longest string leaves room for its closing quote: with a limit of 4,
    // five bytes are searched. The limit also keeps an unclosed quote from scanning the whole
    // file.
    const std::size_t window =
        std::min(bytes_left() - 1, std::size_t{limits_.max_token_length} + 1);
    const void* close = std::memchr(start, '"', window);
    if (!close) return fail("unterminated or over-long string");
    const char* stop = static_cast<const char*>(close);
    s.assign(start, stop);
    p_ = stop + 1;
    return true;
  }

  // Nothing to check: text values carry no list framing.
  bool data_done() { return true; }

 private:
  static bool is_name_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes above ASCII are accepted, so names in any 8-bit encoding or UTF-8 pass through
    // unchanged.
    if (u >= 0x80) return true;
    // Digits, signs and dots belong to names so that a number left over after the data arrives as
    // one token, which parse_object can recognise.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '+';
  }

  void skip_comment() {
    const void* eol = std::memchr(p_, '\n', bytes_left());
    // Without a final line break the comment runs to the end of the body.
    p_ = eol ? static_cast<const char*>(eol) + 1 : end_;
  }

  void skip_space() {
    while (p_ != end_) {
      const char c = *p_;
      // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
      // white space.
      if (static_cast<unsigned char>(c) <= ' ') {
        ++p_;
      } else if (c == '#' || (c == '/' && end_ - p_ > 1 && p_[1] == '/')) {
        skip_comment();
      } else {
        return;
      }
    }
  }

  // Unlike skip_space this also passes over ',' and ';', so "1;2;;3," yields 1, 2 and 3. How many
  // separators stand between values is not checked.
  void skip_data_space() {
    while (p_ != end_) {
      const char c = *p_;
      if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == ';') {
        ++p_;
      } else if (c == '#' || (c == '/' && end_ - p_ > 1 && p_[1] == '/')) {
        skip_comment();
      } else {
        return;
      }
    }
  }

  // Called with the cursor on '<'. The search for '>' covers at most 64 bytes, enough for the 36
  // characters of a guid and some spaces around them.
  bool read_guid(token& t) {
    const char* start = p_ + 1;
    const std::size_t window = std::min<std::size_t>(bytes_left() - 1, 64);
    const void* close = std::memchr(start, '>', window);
    if (!close) return fail("unterminated guid");
    const char* stop = static_cast<const char*>(close);
    std::string_view s(start, static_cast<std::size_t>(stop - start));
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (!parse_guid_text(s, t.guid)) return fail("malformed guid");
    p_ = stop + 1;
    t.kind = tok::guid;
    return true;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  const x_limits& limits_;
  std::string& error_;
};

// ---------------------------------------------------------------------------------------------
// Binary source: 16-bit tokens; data arrives in integer and real lists that may run across
// members, so one list may serve several reads.

class binary_source {
 public:
  binary_source(x_bytes body, bool doubles, const x_limits& limits, std::string& error)
      : begin_(body.data()),
        p_(begin_),
        end_(begin_ + body.size()),
        doubles_(doubles),
        limits_(limits),
        error_(error) {}

  // An integer takes at least 4 bytes and so does a real; a string needs 6 for its token and
  // length alone.
  static constexpr std::size_t min_bytes_per_cell = 4;
  std::size_t bytes_left() const { return static_cast<std::size_t>(end_ - p_); }

  bool fail(const std::string& what) {
    // The header was cut off before the body reached this class, so its size is added to give an
    // offset in the file. For a compressed file that is an offset in the expanded data.
    error_ = what + " at offset " + std::to_string(x_header_size + (p_ - begin_));
    return false;
  }

  bool fail_plain(const std::string& what) {
    error_ = what;
    return false;
  }

  bool next(token& t) {
    t = token{};
    // With a list still open the cursor points at values, and reading on would take them for token
    // ids.
    if (list_left_ != 0) return fail("more data than the template declares");
    std::uint16_t id = 0;
    // Running out exactly between tokens is a normal end; a single leftover byte fails in take_u16
    // instead.
    if (p_ == end_) return true;
    if (!take_u16(id)) return false;
    switch (id) {
      case x_token::name: {
        std::uint32_t n = 0;
        if (!take_u32(n)) return false;
        // The length comes from the file, so it is held against the limit and the bytes left
        // before the view is made.
        if (n > limits_.max_token_length) {
          return fail("name longer than " + std::to_string(limits_.max_token_length) + " bytes");
        }
        if (n > bytes_left()) return fail("name cut short");
        t.kind = tok::name;
        t.text = std::string_view(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
      }
      case x_token::integer:
        t.kind = tok::integer;
        return take_u32(t.value);
      case x_token::guid: {
        if (bytes_left() < 16) return fail("guid cut short");
        // Copied field by field, since the file's bytes need not be aligned for the wider types.
        std::memcpy(&t.guid.data1, p_, 4);
        std::memcpy(&t.guid.data2, p_ + 4, 2);
        std::memcpy(&t.guid.data3, p_ + 6, 2);
        std::memcpy(t.guid.data4, p_ + 8, 8);
        p_ += 16;
        t.kind = tok::guid;
        return true;
      }
      case x_token::obrace:
        t.kind = tok::obrace;
        return true;
      case x_token::cbrace:
        t.kind = tok::cbrace;
        return true;
      case x_token::obracket:
        t.kind = tok::obracket;
        return true;
      case x_token::cbracket:
        t.kind = tok::cbracket;
        return true;
      case x_token::comma:
        t.kind = tok::comma;
        return true;
      case x_token::semicolon:
        t.kind = tok::semicolon;
        return true;
      case x_token::dot:
        while (bytes_left() >= 2 && p_[0] == x_token::dot && p_[1] == 0) p_ += 2;
        // Binary files spell "..." as separate dot tokens; the loop above has swallowed the rest
        // of the run, so the parser sees one token as it does in text.
        t.kind = tok::dots;
        return true;
      case x_token::template_keyword:
        t.kind = tok::template_keyword;
        return true;
      case x_token::array:
        t.kind = tok::array_keyword;
        return true;
      case x_token::string:
      case x_token::integer_list:
      case x_token::float_list:
        // Only the id has been read, not the contents. peek puts the cursor back, so the data can
        // then be read by the read functions.
        t.kind = tok::data;
        return true;
      default:
        break;
    }
    if (primitive_from_token(id, t.primitive)) {
      t.kind = tok::primitive;
    } else {
      t.kind = tok::other;
    }
    return true;
  }

  // Only the cursor needs restoring: next refuses to run inside a list and opens none itself.
  bool peek(token& t) {
    const std::uint8_t* at = p_;
    const bool ok = next(t);
    p_ = at;
    return ok;
  }

  // Fills n cells from as many tokens as it takes, and leaves the rest of a list for the next
  // read. With n of 0 nothing is consumed, not even a separator.
  bool read_integers(std::uint32_t* out, std::size_t n) {
    while (n > 0) {
      // A new token is read only when the last list is used up; an empty list simply brings the
      // loop back here.
      if (list_left_ == 0) {
        std::uint16_t id = 0;
        if (!take_data_token(id)) return false;
        // A lone integer token carries its value directly and opens no list.
        if (id == x_token::integer) {
          if (!take_u32(*out)) return false;
          ++out;
          --n;
          continue;
        }
        if (id != x_token::integer_list) return fail("expected integers");
        if (!start_list(4)) return false;
        list_real_ = false;
      }
      // Needed for a list opened by an earlier read: its remaining values may be of the other
      // kind.
      if (list_real_) return fail("expected integers, found reals");
      // Takes what both sides allow: for 10 wanted and 4 left in the list, 4 are copied and the
      // loop goes on to the next token for the other 6.
      const std::size_t k = std::min<std::size_t>(n, list_left_);
      std::memcpy(out, p_, k * 4);
      p_ += k * 4;
      out += k;
      n -= k;
      list_left_ -= static_cast<std::uint32_t>(k);
    }
    return true;
  }

  // Works like read_integers, but accepts only real lists, as there is no token for a single real
  // here.
  bool read_reals(std::uint32_t* out, std::size_t n) {
    // The size on file, taken from the header; in the cells a real takes 4 bytes either way.
    const std::size_t size = doubles_ ? 8 : 4;
    while (n > 0) {
      if (list_left_ == 0) {
        std::uint16_t id = 0;
        if (!take_data_token(id)) return false;
        if (id != x_token::float_list) return fail("expected reals");
        if (!start_list(size)) return false;
        list_real_ = true;
      }
      if (!list_real_) return fail("expected reals, found integers");
      const std::size_t k = std::min<std::size_t>(n, list_left_);
      if (doubles_) {
        for (std::size_t i = 0; i < k; ++i) {
          double d = 0.0;
          // Through memcpy because the doubles may be unaligned. Narrowing to float loses the
          // extra precision.
          std::memcpy(&d, p_ + i * 8, 8);
          out[i] = std::bit_cast<std::uint32_t>(static_cast<float>(d));
        }
      } else {
        std::memcpy(out, p_, k * 4);
      }
      p_ += k * size;
      out += k;
      n -= k;
      list_left_ -= static_cast<std::uint32_t>(k);
    }
    return true;
  }

  bool read_string(std::string& s) {
    // A string has its own token and cannot come out of a number list, so values left over here
    // mean that data and template disagree.
    if (list_left_ != 0) return fail("expected a string");
    std::uint16_t id = 0;
    if (!take_data_token(id)) return false;
    if (id != x_token::string) return fail("expected a string");
    std::uint32_t n = 0;
    if (!take_u32(n)) return false;
    if (n > limits_.max_token_length) return fail("over-long string");
    if (n > bytes_left()) return fail("string cut short");
    s.assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    // The terminator is a ';' or ',' token, written by some as a 32-bit word.
    if (bytes_left() >= 2 && (peek_u16() == x_token::semicolon || peek_u16() == x_token::comma)) {
      p_ += 2;
      // A zero word after the separator is the upper half of its 32-bit form and must go too, or
      // next would read it as a token.
      if (bytes_left() >= 2 && peek_u16() == 0) p_ += 2;
    }
    return true;
  }

  // Called once all members of an object are read. A list longer than the members needed is an
  // error here, not data for the next object.
  bool data_done() {
    if (list_left_ != 0) return fail("more data than the template declares");
    return true;
  }

 private:
  static bool primitive_from_token(std::uint16_t id, x_type& t) {
    switch (id) {
      case x_token::word:
        t = x_type::word;
        return true;
      case x_token::dword:
        t = x_type::dword;
        return true;
      case x_token::float_keyword:
        t = x_type::float32;
        return true;
      case x_token::double_keyword:
        t = x_type::float64;
        return true;
      case x_token::char_keyword:
        t = x_type::char8;
        return true;
      case x_token::uchar:
        t = x_type::uchar8;
        return true;
      case x_token::sword:
        t = x_type::sword;
        return true;
      case x_token::sdword:
        t = x_type::sdword;
        return true;
      case x_token::lpstr:
      case x_token::unicode:
      case x_token::cstring:
        t = x_type::string;
        return true;
      default:
        return false;
    }
  }

  // Reads without a bounds check: the caller makes sure that two bytes are left.
  std::uint16_t peek_u16() const { return static_cast<std::uint16_t>(p_[0] | (p_[1] << 8)); }

  bool take_u16(std::uint16_t& v) {
    if (bytes_left() < 2) return fail("file cut short");
    v = peek_u16();
    p_ += 2;
    return true;
  }

  bool take_u32(std::uint32_t& v) {
    if (bytes_left() < 4) return fail("file cut short");
    std::memcpy(&v, p_, 4);
    p_ += 4;
    return true;
  }

  // The next data token, passing over separators.
  bool take_data_token(std::uint16_t& id) {
    do {
      if (!take_u16(id)) return false;
    } while (id == x_token::semicolon || id == x_token::comma);
    return true;
  }

  bool start_list(std::size_t element_size) {
    std::uint32_t n = 0;
    if (!take_u32(n)) return false;
    // Dividing the bytes left avoids the overflow that multiplying n could cause: with 100 bytes
    // left, at most 12 doubles are accepted. The copies in the read functions rely on this check.
    if (n > bytes_left() / element_size) return fail("list longer than the file");
    list_left_ = n;
    return true;
  }

  const std::uint8_t* begin_;
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool doubles_;
  const x_limits& limits_;
  std::string& error_;
  // Elements of the open list not yet handed out; 0 when no list is open.
  std::uint32_t list_left_ = 0;
  // Kind of the open list; it means something only while list_left_ is not 0.
  bool list_real_ = false;
};

// ---------------------------------------------------------------------------------------------
// The parser, over either source.

template <class source>
class parser {
 public:
  parser(source& src, x_template_set& templates, x_document* doc, const x_limits& limits)
      : src_(src), templates_(templates), doc_(doc), limits_(limits) {}

  // Reads the top level until the input ends. References are resolved before the graph is checked,
  // because the walk follows the children that resolving fills in.
  bool run() {
    for (;;) {
      token t;
      if (!src_.next(t)) return false;
      switch (t.kind) {
        case tok::end:
          return resolve_references() && check_graph();
        // Stray separators between top-level items are harmless and skipped.
        case tok::semicolon:
        case tok::comma:
          break;
        case tok::template_keyword:
          if (!parse_template()) return false;
          break;
        case tok::name:
          if (!parse_object(t.text, nullptr, 1)) return false;
          break;
        default:
          return src_.fail("expected a template or a data object");
      }
    }
  }

 private:
  // template Name { <guid> members [restriction] }
  bool parse_template() {
    token t;
    if (!src_.next(t)) return false;
    if (t.kind != tok::name) return src_.fail("expected a template name");
    x_template tmpl;
    tmpl.name = t.text;
    if (!expect(tok::obrace, "'{'")) return false;
    if (!src_.next(t)) return false;
    if (t.kind != tok::guid) return src_.fail("expected the guid of template " + tmpl.name);
    tmpl.guid = t.guid;
    for (;;) {
      if (!src_.next(t)) return false;
      if (t.kind == tok::cbrace) break;
      if (t.kind == tok::obracket) {
        if (!parse_restriction(tmpl)) return false;
        if (!expect(tok::cbrace, "'}' after the restriction")) return false;
        break;
      }
      // read_members keeps one value per member in an array of this fixed size.
      if (tmpl.members.size() == x_template_set::max_members) {
        return src_.fail("template " + tmpl.name + " has too many members");
      }
      if (!parse_member(tmpl, t)) return false;
    }
    std::string why;
    // Added only once complete, so that members can name just the templates that came before it.
    if (!templates_.add(std::move(tmpl), limits_, why)) return src_.fail(why);
    return true;
  }

  // [array] TYPE name {[dimension]} ;
  bool parse_member(x_template& tmpl, token t) {
    x_member m;
    const bool is_array = t.kind == tok::array_keyword;
    if (is_array && !src_.next(t)) return false;
    if (t.kind == tok::primitive) {
      m.type = t.primitive;
    } else if (t.kind == tok::name) {
      m.type = x_type::object;
      // The pointer is kept while further templates are added, so the set must not move the ones
      // it holds.
      m.object_type = templates_.find(t.text);
      if (!m.object_type) return src_.fail("unknown member type " + std::string(t.text));
    } else {
      return src_.fail("expected a member type in template " + tmpl.name);
    }
    if (!src_.next(t)) return false;
    if (t.kind != tok::name) return src_.fail("expected a member name in template " + tmpl.name);
    m.name = t.text;
    for (;;) {
      // Only looks ahead, so that a token other than '[' stays in place for the semicolon check
      // below.
      if (!src_.peek(t)) return false;
      if (t.kind != tok::obracket) break;
      src_.next(t);
      if (!src_.next(t)) return false;
      x_dimension d;
      if (!parse_dimension(tmpl, t, d)) return false;
      m.dimensions.push_back(d);
      if (!expect(tok::cbracket, "']'")) return false;
    }
    // True for both mismatches: 'array' without a dimension, and a dimension without 'array'.
    if (is_array == m.dimensions.empty()) {
      return src_.fail("member " + m.name + " needs both 'array' and a dimension");
    }
    if (!expect(tok::semicolon, "';' after member " + m.name)) return false;
    tmpl.members.push_back(std::move(m));
    return true;
  }

  bool parse_dimension(const x_template& tmpl, const token& t, x_dimension& d) {
    if (t.kind == tok::integer) {
      d.size = t.value;
      return true;
    }
    if (t.kind != tok::name) return src_.fail("expected an array dimension");
    const char* first = t.text.data();
    const char* last = first + t.text.size();
    // In text the number arrives as a name; it counts as one only if the digits reach its end, so
    // "3x" is looked up as a member instead.
    if (std::from_chars(first, last, d.size).ptr == last) return true;
    // Only members already read are searched, so an array's size always comes before the array in
    // the data.
    for (std::size_t i = 0; i < tmpl.members.size(); ++i) {
      if (tmpl.members[i].name == t.text) {
        // Stored as an index, which read_members uses to look up the value that the object gives
        // for that member.
        d.member = static_cast<int>(i);
        return true;
      }
    }
    return src_.fail("array dimension " + std::string(t.text) + " is not a member");
  }

  // [...] or [Name <guid>, Name, ...]
  bool parse_restriction(x_template& tmpl) {
    token t;
    if (!src_.next(t)) return false;
    if (t.kind == tok::dots) {
      tmpl.openness = x_openness::open;
      return expect(tok::cbracket, "']'");
    }
    tmpl.openness = x_openness::restricted;
    for (;;) {
      // A name and the guid after it go into two separate lists, so "Name <guid>" adds one entry
      // to each. An empty "[]" leaves the template restricted with nothing listed.
      if (t.kind == tok::name) {
        tmpl.allowed_names.emplace_back(t.text);
      } else if (t.kind == tok::guid) {
        tmpl.allowed_guids.push_back(t.guid);
      } else if (t.kind == tok::cbracket) {
        return true;
      } else if (t.kind != tok::comma) {
        return src_.fail("malformed restriction in template " + tmpl.name);
      }
      if (!src_.next(t)) return false;
    }
  }

  // Template [name] { [<guid>] data children }
  bool parse_object(std::string_view template_name, x_object* parent, std::uint32_t depth) {
    // Checked first, as it also bounds the recursion of this function on the call stack.
    if (depth > limits_.max_depth) {
      return src_.fail("objects nested deeper than " + std::to_string(limits_.max_depth));
    }
    // Without a document only template declarations are accepted.
    if (!doc_) return src_.fail("unexpected data object");
    if (doc_->object_count() >= limits_.max_objects) {
      return src_.fail("more than " + std::to_string(limits_.max_objects) + " objects");
    }
    const x_template* type = templates_.find(template_name);
    if (!type) return src_.fail("unknown template " + std::string(template_name));
    // Objects at the top level have no parent and may be of any known template.
    if (parent && !parent->type->allows_child(*type)) {
      return src_.fail(type->name + " is not allowed inside " + parent->type->name);
    }
    // The reference is used until the closing brace, while nested objects are being added, and its
    // address is kept for references. The document must therefore not move its objects.
    x_object& o = doc_->add_object(*type, {}, parent);
    token t;
    if (!src_.next(t)) return false;
    if (t.kind == tok::name) {
      o.name = t.text;
      if (!src_.next(t)) return false;
    }
    if (t.kind == tok::guid) {
      o.guid = t.guid;
      if (!src_.next(t)) return false;
    }
    if (t.kind != tok::obrace) return src_.fail("expected '{' to open " + type->name);
    // Looks ahead for a guid, because anything else is the first value of the data and belongs to
    // the typed reads.
    if (!src_.peek(t)) return false;
    if (t.kind == tok::guid) {
      src_.next(t);
      o.guid = t.guid;
    }
    // The data comes first and has no end mark of its own; the template alone decides how much is
    // read before the children start.
    if (!read_members(*type, o, true) || !src_.data_done()) return false;
    // emplace keeps the first entry, so among objects of the same name a reference means the
    // earliest in the file. An object is entered before its children.
    if (!o.name.empty()) by_name_.emplace(o.name, &o);
    if (!o.guid.is_null()) by_guid_.push_back(&o);
    for (;;) {
      if (!src_.next(t)) return false;
      switch (t.kind) {
        case tok::semicolon:
        case tok::comma:
          break;
        case tok::cbrace:
          return true;
        case tok::obrace:
          if (!parse_reference(o)) return false;
          break;
        case tok::name: {
          const char c = t.text.front();
          // In text a leftover number arrives as a name. Caught here, it gives a clearer message
          // than an unknown template would.
          if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            return src_.fail("more data than template " + type->name + " declares");
          }
          if (!parse_object(t.text, &o, depth + 1)) return false;
          break;
        }
        case tok::end:
          return src_.fail(type->name + " is not closed");
        default:
          return src_.fail("unexpected data in " + type->name);
      }
    }
  }

  // { Name } or { <guid> } or { Name <guid> }, the '{' already read.
  bool parse_reference(x_object& parent) {
    // Holds the child's position instead of its address, since the list of children can still grow
    // and move. The size before the push below is the index of the new slot.
    pending_reference r{&parent, parent.children.size(), {}, {}};
    token t;
    if (!src_.next(t)) return false;
    if (t.kind == tok::name) {
      r.name = t.text;
      if (!src_.next(t)) return false;
    }
    if (t.kind == tok::guid) {
      r.guid = t.guid;
      if (!src_.next(t)) return false;
    }
    if (t.kind != tok::cbrace || (r.name.empty() && r.guid.is_null())) {
      return src_.fail("malformed reference");
    }
    // An empty slot keeps the reference in file order among its siblings until resolve_references
    // fills it.
    parent.children.push_back({nullptr, true});
    references_.push_back(std::move(r));
    return true;
  }

  // Reads the members of one instance of `t` into o's cells.
  bool read_members(const x_template& t, x_object& o, bool top) {
    // Values of the scalar integer members seen so far; arrays take their sizes from them.
    std::uint32_t values[x_template_set::max_members] = {};
    for (std::size_t i = 0; i < t.members.size(); ++i) {
      const x_member& m = t.members[i];
      const std::size_t first = o.cells.size();
      std::uint64_t count = 1;
      for (const x_dimension& d : m.dimensions) {
        // count was at most 0xFFFFFFFF after the previous factor and this one has 32 bits, so the
        // product fits 64 bits before the check that follows.
        count *= d.member >= 0 ? values[d.member] : d.size;
        if (count > 0xFFFFFFFFull) return src_.fail("array " + m.name + " is too large");
      }
      // Every value takes some bytes of the file, so no member can need more cells than the
      // bytes left allow; this bounds what is allocated before reading.
      const std::uint64_t element_cells =
          m.type == x_type::object ? std::max<std::uint32_t>(m.object_type->min_cells, 1) : 1;
      // Example: with 120 bytes left in a binary file and elements of 3 cells, 120 / (3 * 4)
      // allows 10 of them.
      const std::uint64_t fits = src_.bytes_left() / (element_cells * source::min_bytes_per_cell);
      if (count > fits) {
        return src_.fail("member " + m.name + " of " + std::to_string(count) + " x " +
                         std::to_string(element_cells) + " values is larger than the data left");
      }
      if (!read_values(m, static_cast<std::size_t>(count), o)) return false;
      // The value just read is the last cell. It is kept under the member's own index, where a
      // later dimension finds it.
      if (m.dimensions.empty() && is_integer(m.type)) values[i] = o.cells.back();
      // Nested instances add their cells to the same object but no entries, so o.members has one
      // range for each member of the object's own template.
      if (top) {
        o.members.push_back({static_cast<std::uint32_t>(first),
                             static_cast<std::uint32_t>(o.cells.size() - first)});
      }
    }
    return true;
  }

  bool read_values(const x_member& m, std::size_t count, x_object& o) {
    if (m.type == x_type::string) {
      std::string s;
      for (std::size_t k = 0; k < count; ++k) {
        if (!src_.read_string(s)) return false;
        // Moving s out is fine, as read_string assigns it afresh before the next use.
        o.add_string(std::move(s));
      }
      return true;
    }
    if (m.type == x_type::object) {
      const x_template& element = *m.object_type;
      // A template of a fixed number of cells of one kind needs no walk: its instances are read as
      // one run. 100 elements of 3 reals become a single read of 300.
      if (element.flat_cells != 0) {
        return read_cells(element.flat_real, count * element.flat_cells, o);
      }
      if (element.counted_run) return read_counted_runs(element, count, o);
      for (std::size_t k = 0; k < count; ++k) {
        // The recursion ends because a member's type had to be known before the template that uses
        // it.
        if (!read_members(element, o, false)) return false;
      }
      return true;
    }
    return read_cells(is_real(m.type), count, o);
  }

  // `count` instances of a count-then-values template, read without walking its members.
  bool read_counted_runs(const x_template& element, std::size_t count, x_object& o) {
    for (std::size_t k = 0; k < count; ++k) {
      if (!read_cells(false, 1, o)) return false;
      const std::uint32_t n = o.cells.back();
      // Each count is checked on its own before the cells are allocated; read_members could only
      // check the number of runs.
      if (n > src_.bytes_left() / source::min_bytes_per_cell) {
        return src_.fail(element.name + " of " + std::to_string(n) +
                         " values is larger than the data left");
      }
      if (!read_cells(element.counted_real, n, o)) return false;
    }
    return true;
  }

  bool read_cells(bool real, std::size_t n, x_object& o) {
    // Kept as an index because the resize may move the cells; the pointer is taken afterwards.
    const std::size_t at = o.cells.size();
    o.cells.resize(at + n);
    return real ? src_.read_reals(o.cells.data() + at, n)
                : src_.read_integers(o.cells.data() + at, n);
  }

  bool expect(tok kind, const std::string& what) {
    token t;
    if (!src_.next(t)) return false;
    if (t.kind != kind) return src_.fail("expected " + what);
    return true;
  }

  // -------------------------------------------------------------------------------------------
  // References: resolved by name (or guid) once the whole file is read, anywhere in it.

  bool resolve_references() {
    // Runs after the whole file is read, so a reference may stand before the object it names.
    for (const pending_reference& r : references_) {
      x_object* target = nullptr;
      if (!r.name.empty()) {
        const auto it = by_name_.find(r.name);
        if (it != by_name_.end()) target = it->second;
      }
      // The guid is a fallback: a name that was found wins, and the guid is not compared with it.
      if (!target && !r.guid.is_null()) {
        for (x_object* o : by_guid_) {
          if (o->guid == r.guid) {
            target = o;
            break;
          }
        }
      }
      const std::string shown = r.name.empty() ? std::string("<guid>") : r.name;
      if (!target) {
        return src_.fail_plain("unresolved reference to " + shown);
      }
      // A referenced object has to meet the same restriction as one nested directly in parent.
      if (!r.parent->type->allows_child(*target->type)) {
        return src_.fail_plain("reference to " + shown + " is not allowed inside " +
                               r.parent->type->name);
      }
      r.parent->children[r.child].object = target;
    }
    return true;
  }

  // Following references, the tree must stay acyclic, no deeper than max_depth and of a
  // bounded size, so that any walk over it ends soon.
  struct walk_state {
    // Levels from this object down to its deepest descendant, itself included, so a finished
    // object has at least 1.
    std::uint32_t height = 0;  // 0 while on the current path
    // Objects in the tree below and including this one, counting a shared object once for each
    // path to it.
    std::uint64_t size = 0;
  };

  bool check_graph() {
    // Without references the tree is plain nesting, whose depth and object count parse_object has
    // already limited. A null document also ends here, as it can hold no references, so doc_ can
    // be used below.
    if (references_.empty()) return true;
    std::unordered_map<const x_object*, walk_state> seen;
    std::uint64_t total = 0;
    // Sharing can blow up the expanded tree: 40 objects that each refer twice to the next unfold
    // to about 2 to the power 40.
    const std::uint64_t max_total = 4ull * limits_.max_objects;
    for (const x_object* o : doc_->top()) {
      walk_state s;
      if (!walk(o, 1, seen, s)) return false;
      total += s.size;
      if (total > max_total) {
        return src_.fail_plain("references expand the tree past " + std::to_string(max_total) +
                               " objects");
      }
    }
    return true;
  }

  // Walks depth first and keeps the result of each object in seen, so a shared object is walked
  // once however often it is referenced.
  bool walk(const x_object* o, std::uint32_t depth,
            std::unordered_map<const x_object*, walk_state>& seen, walk_state& out) {
    if (depth > limits_.max_depth) {
      return src_.fail_plain("objects nested deeper than " + std::to_string(limits_.max_depth) +
                             " through references");
    }
    // A new entry starts with height 0, which marks the object as being on the current path until
    // its result is stored.
    const auto [it, fresh] = seen.try_emplace(o);
    if (!fresh) {
      if (it->second.height == 0) {
        return src_.fail_plain("reference cycle through " +
                               (o->name.empty() ? o->type->name : o->name));
      }
      // A finished subtree may be met again further down, so its depth is checked anew: height 4
      // at depth 8 reaches level 8 + 4 - 1 = 11.
      if (depth + it->second.height - 1 > limits_.max_depth) {
        return src_.fail_plain("objects nested deeper than " + std::to_string(limits_.max_depth) +
                               " through references");
      }
      out = it->second;
      return true;
    }
    walk_state mine{1, 1};
    // One more than check_graph allows: a capped size still exceeds the limit, while repeated
    // adding cannot overflow.
    const std::uint64_t cap = 4ull * limits_.max_objects + 1;
    for (const x_child& c : o->children) {
      walk_state child;
      if (!walk(c.object, depth + 1, seen, child)) return false;
      mine.height = std::max(mine.height, child.height + 1);
      mine.size = std::min(cap, mine.size + child.size);
    }
    // Looked up again because the walks below may have grown the map and invalidated the iterator.
    seen[o] = mine;
    out = mine;
    return true;
  }

  struct pending_reference {
    x_object* parent;
    std::size_t child;
    std::string name;
    x_guid guid;
  };

  source& src_;
  // The caller's set: templates declared in the file are added to it and remain after the parser
  // is gone.
  x_template_set& templates_;
  x_document* doc_;
  const x_limits& limits_;
  std::vector<pending_reference> references_;
  std::unordered_map<std::string, x_object*, x_name_hash, std::equal_to<>> by_name_;
  // In file order, so that the first object with a guid is the one found.
  std::vector<x_object*> by_guid_;
};

bool parse_body(x_bytes body, bool binary, bool doubles, x_template_set& templates, x_document* doc,
                std::string& error, const x_limits& limits) {
  if (binary) {
    binary_source src(body, doubles, limits, error);
    return parser<binary_source>(src, templates, doc, limits).run();
  }
  // The real size has no meaning for text, where numbers are written out, so doubles is not passed
  // on.
  text_source src(body, limits, error);
  return parser<text_source>(src, templates, doc, limits).run();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Header and entry points.

bool parse_x_into(x_bytes file, x_template_set& templates, x_document* doc, std::string& error,
                  const x_limits& limits) {
  // The size is tested first; the fixed offsets read below depend on it. Bytes 4 to 7 are not
  // looked at.
  if (file.size() < x_header_size || std::memcmp(file.data(), "xof ", 4) != 0) {
    error = "not a .x file";
    return false;
  }
  const std::string_view form(reinterpret_cast<const char*>(file.data()) + 8, 4);
  const std::string_view reals(reinterpret_cast<const char*>(file.data()) + 12, 4);
  // The form combines two choices: tzip is compressed text and bzip compressed binary, while the
  // other two are plain.
  const bool compressed = form == "tzip" || form == "bzip";
  const bool binary = form == "bin " || form == "bzip";
  if (!compressed && !binary && form != "txt ") {
    error = "unknown .x form '" + std::string(form) + "'";
    return false;
  }
  if (reals != "0032" && reals != "0064") {
    error = "unknown real size '" + std::string(reals) + "'";
    return false;
  }
  const bool doubles = reals == "0064";
  x_bytes body = file.subspan(x_header_size);
  if (!compressed) return parse_body(body, binary, doubles, templates, doc, error, limits);

  if (body.size() < 4) {
    error = "compressed file cut short";
    return false;
  }
  // Low byte first: 00 00 01 00 gives 65536. The top byte is widened before the shift, as an int
  // could overflow into its sign bit.
  const std::uint64_t stated =
      body[0] | (body[1] << 8) | (body[2] << 16) | (std::uint64_t{body[3]} << 24);
  // Refused before anything is expanded; mszip_expand then holds the blocks to the stated size.
  if (stated > limits.max_decompressed_bytes + x_header_size) {
    error = "compressed file states " + std::to_string(stated) + " bytes, more than the limit";
    return false;
  }
  // Lives only until this function returns, which is why the parser copies the names it keeps
  // instead of storing views.
  std::vector<std::uint8_t> expanded;
  if (!mszip_expand(body.subspan(4), stated, expanded, error)) return false;
  return parse_body(expanded, binary, doubles, templates, doc, error, limits);
}

bool parse_x(x_bytes file, x_document& out, std::string& error, const x_limits& limits) {
  // Starts from a fresh document, so nothing of an earlier file remains. After a failure it may
  // hold what was read up to the error.
  out = x_document();
  try {
    return parse_x_into(file, out.templates(), &out, error, limits);
  } catch (const std::exception& e) {
    error = std::string("cannot read the file: ") + e.what();
    return false;
  }
}

}  // namespace platform::model
