// The wave reader against well-formed, short, oversized and malformed files.
#include "platform/audio/wave.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "wave_builder.h"

namespace platform::audio {
namespace {

using audio_test::bytes;
using audio_test::chunk;
using audio_test::fmt_body;
using audio_test::riff;

// One file and what reading it must give. The defaults suit refused files, for which only `error`
// is compared.
struct reader_case {
  const char* name;
  bytes file;
  wave_error error;
  std::size_t sample_bytes = 0;  // the data size read
  std::size_t extra_bytes = 0;   // extra format bytes kept
  int last_byte = -1;            // the data's last byte, when checked
};

// The size field and the bytes really present are set apart, so a body can promise more than it
// holds: `with_extra(2, 22, 4)` declares 22 extra bytes and carries 4.
bytes with_extra(std::uint16_t tag, std::uint16_t extra_size, std::size_t present) {
  bytes body = fmt_body(tag, 1, 22050, 4);
  audio_test::put_u16(body, extra_size);
  body.resize(body.size() + present, 0xAB);
  return body;
}

std::vector<reader_case> reader_cases() {
  const bytes four{1, 2, 3, 4};
  const bytes fmt8 = chunk("fmt ", fmt_body(1, 1, 11025, 8));
  const bytes fmt16 = chunk("fmt ", fmt_body(1, 2, 22050, 16));
  bytes truncated_fmt = riff({chunk("fmt ", fmt_body(1, 1, 11025, 8))});
  // Cuts the file after the 12-byte RIFF header, the 8-byte chunk header and 10 of the 16 format
  // bytes.
  truncated_fmt.resize(12 + 8 + 10);
  bytes pcm18 = fmt_body(1, 1, 11025, 8);
  // Adds a zero extra size, which makes a PCM format body of 18 bytes instead of 16.
  audio_test::put_u16(pcm18, 0);
  // Data declared longer than the file is filled up with silence, 128 for 8 bits and 0 for 16. The
  // RIFF size of 16 covers "WAVE" (4) and the data chunk (8 + 4), so the format chunk starts just
  // past the declared end and must not be found. The junk size 0xFFFFFFF0 would wrap a 32-bit
  // position back into the file if simply added to it.
  return {
      {"8 bit mono", riff({fmt8, chunk("data", four)}), wave_error::none, 4, 0, 4},
      {"16 bit stereo", riff({fmt16, chunk("data", four)}), wave_error::none, 4, 0, 4},
      {"8 bit short data ends in 128", riff({fmt8, chunk("data", four, 10)}), wave_error::none, 10,
       0, 128},
      {"16 bit short data ends in 0", riff({fmt16, chunk("data", four, 10)}), wave_error::none, 10,
       0, 0},
      {"declared data that is missing is silence", riff({fmt8, chunk("data", {}, 6)}),
       wave_error::none, 6, 0, 128},
      {"data of exactly the largest size", riff({fmt8, chunk("data", four, max_wave_data_bytes)}),
       wave_error::none, max_wave_data_bytes, 0, 128},
      {"data larger than the largest size",
       riff({fmt8, chunk("data", four, max_wave_data_bytes + 1)}), wave_error::data_too_large},
      {"chunks before the format are skipped, odd sizes padded",
       riff({chunk("LIST", {1, 2, 3}), chunk("junk", {}), fmt8, chunk("fact", {9}),
             chunk("data", four)}),
       wave_error::none, 4, 0, 4},
      {"PCM format chunk of 18 bytes", riff({chunk("fmt ", pcm18), chunk("data", four)}),
       wave_error::none, 4, 0, 4},
      {"other tag keeps 18 + 22 bytes",
       riff({chunk("fmt ", with_extra(2, 22, 22)), chunk("data", four)}), wave_error::none, 4, 22,
       4},
      {"other tag with missing extra bytes", riff({chunk("fmt ", with_extra(2, 22, 4))}),
       wave_error::format_truncated},
      {"not RIFF", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, wave_error::not_riff_wave},
      {"RIFF of another form", riff({fmt8, chunk("data", four)}, "AVI "),
       wave_error::not_riff_wave},
      {"shorter than a RIFF header", {'R', 'I', 'F', 'F', 4, 0}, wave_error::not_riff_wave},
      {"empty file", {}, wave_error::not_riff_wave},
      {"no format chunk", riff({chunk("data", four)}), wave_error::no_format},
      {"format chunk too small", riff({chunk("fmt ", bytes(14, 0)), chunk("data", four)}),
       wave_error::format_too_small},
      {"file ends inside the format", truncated_fmt, wave_error::format_truncated},
      {"no data chunk", riff({fmt8}), wave_error::no_data},
      {"format beyond the RIFF chunk's declared end", riff({chunk("data", four), fmt8}, "WAVE", 16),
       wave_error::no_format},
      {"chunk size pointing past the file", riff({fmt8, chunk("junk", four, 0xFFFFFFF0u)}),
       wave_error::no_data},
      {"RIFF size of 0xFFFFFFFF", riff({fmt8, chunk("data", four)}, "WAVE", 0xFFFFFFFFu),
       wave_error::none, 4, 0, 4},
  };
}

TEST(wave_reader, reads_or_refuses_each_file) {
  for (const reader_case& c : reader_cases()) {
    // Puts the case's name into any failure message, as all cases share the same checks.
    SCOPED_TRACE(c.name);
    wave_data wave;
    // The second read runs only to describe the error when the comparison fails.
    ASSERT_EQ(read_wave(c.file, wave), c.error) << describe(read_wave(c.file, wave));
    // A refused file has no contents to compare.
    if (c.error != wave_error::none) continue;
    EXPECT_EQ(wave.samples.size(), c.sample_bytes);
    EXPECT_EQ(wave.format.extra.size(), c.extra_bytes);
    // -1 cannot be a byte value, so it marks the cases without this check; `back()` needs at least
    // one sample, which the checked cases have.
    if (c.last_byte >= 0) {
      EXPECT_EQ(wave.samples.back(), c.last_byte);
    }
  }
}

TEST(wave_reader, keeps_the_format_fields) {
  wave_data wave;
  ASSERT_EQ(read_wave(audio_test::pcm_wave(2, 16, 44100, {0x10, 0x20, 0x30, 0x40}), wave),
            wave_error::none);
  EXPECT_EQ(wave.format.format_tag, wave_format_pcm);
  EXPECT_EQ(wave.format.channels, 2);
  EXPECT_EQ(wave.format.samples_per_second, 44100u);
  // 44100 frames of 2 * 16 / 8 = 4 bytes each.
  EXPECT_EQ(wave.format.average_bytes_per_second, 176400u);
  EXPECT_EQ(wave.format.block_align, 4);
  EXPECT_EQ(wave.format.bits_per_sample, 16);
  // The file's format chunk has 16 bytes, but the stored size also counts the 2-byte extra size
  // field, even when it is zero.
  EXPECT_EQ(wave.format.stored_size(), 18u);
  EXPECT_EQ(wave.samples, (bytes{0x10, 0x20, 0x30, 0x40}));

  wave_data extended;
  ASSERT_EQ(
      read_wave(riff({chunk("fmt ", with_extra(2, 22, 22)), chunk("data", {1, 2})}), extended),
      wave_error::none);
  // The 18 bytes from above plus the 22 extra ones.
  EXPECT_EQ(extended.format.stored_size(), 40u);
  EXPECT_EQ(extended.format.extra.front(), 0xAB);
}

TEST(wave_reader, a_failed_read_leaves_the_output_untouched) {
  wave_data wave;
  // A good read first fills `wave`, so that there is something to lose. The single data byte also
  // gets a pad byte in the file, which must not appear among the samples.
  ASSERT_EQ(read_wave(audio_test::pcm_wave(1, 8, 8000, {7}), wave), wave_error::none);
  // Fails late, after a valid format chunk has been read; a reader that stored its results as it
  // went would already have changed `wave`.
  EXPECT_EQ(read_wave(riff({chunk("fmt ", fmt_body(1, 1, 8000, 8))}), wave), wave_error::no_data);
  EXPECT_EQ(wave.samples, (bytes{7}));
}

TEST(wave_reader, reads_files_from_disk) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("ks_wave_reader_" + std::to_string(::getpid()) + ".wav"))
                               .string();
  ASSERT_TRUE(audio_test::write_file(path, audio_test::pcm_wave(1, 16, 8000, {1, 0, 2, 0})));
  wave_data wave;
  EXPECT_EQ(read_wave_file(path, wave), wave_error::none);
  EXPECT_EQ(wave.samples.size(), 4u);

  // A 132 KB file whose data chunk claims 64 MB: what it holds, then silence up to the claim.
  bytes held(132 * 1024 - 44);
  // The bytes run from 1 to 200 and repeat, so data that was shifted or left out would not compare
  // equal.
  for (std::size_t i = 0; i < held.size(); ++i) held[i] = static_cast<std::uint8_t>(i % 200 + 1);
  const bytes claiming =
      riff({chunk("fmt ", fmt_body(1, 1, 22050, 8)), chunk("data", held, max_wave_data_bytes)});
  // The headers take 12 + 8 + 16 + 8 = 44 bytes, which is why `held` is 44 short of 132 KB.
  ASSERT_EQ(claiming.size(), 132u * 1024u);
  ASSERT_TRUE(audio_test::write_file(path, claiming));
  ASSERT_EQ(read_wave_file(path, wave), wave_error::none);
  ASSERT_EQ(wave.samples.size(), max_wave_data_bytes);
  EXPECT_TRUE(std::equal(held.begin(), held.end(), wave.samples.begin()));
  // The count of 128s after the held bytes must equal the length of that stretch, so each byte of
  // the filling is silence. Starting past `held` matters, since 128 also occurs within it.
  EXPECT_EQ(std::count(wave.samples.begin() + static_cast<std::ptrdiff_t>(held.size()),
                       wave.samples.end(), 128),
            static_cast<std::ptrdiff_t>(max_wave_data_bytes - held.size()));

  // The same path is used again once the file is gone, so the only difference is that it does not
  // exist.
  std::filesystem::remove(path);
  EXPECT_EQ(read_wave_file(path, wave), wave_error::cannot_open);
}

}  // namespace
}  // namespace platform::audio
