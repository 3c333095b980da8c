// Scrambled models: the byte transform and its stop rule, and the plain forms that the model
// loaders read, with a temporary copy of their own for each scrambled load.
#include "app/scrambled_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

bytes of(const std::string& text) {
  return bytes(text.begin(), text.end());
}

const std::string text_model =
    "xof 0303txt 0032\r\nFrame house {\r\n FrameTransformMatrix { 1.0,0,0,0,0,1,0,0,0,0,1,0,"
    "0,0,0,1;; }\r\n}\r\n";

bytes binary_model() {
  bytes b = of("xof 0303bin 0032");
  for (int i = 0; i < 300; ++i) b.push_back(static_cast<std::uint8_t>(i * 7));  // 0xFF included
  return b;
}

TEST(ScrambleTransform, ModelsComeBackWhole) {
  const bytes cases[] = {{}, of("x"), of(text_model), binary_model(), bytes(64, 0x7F)};
  for (const bytes& plain : cases) {
    EXPECT_TRUE(survives_scrambling(plain));
    EXPECT_EQ(descramble_model(scramble_model(plain)), plain) << plain.size() << " bytes";
  }
}

TEST(ScrambleTransform, OffsetsRunFromTheStartValueBySteps) {
  // The constants are shared with every ".xx" file already written.
  EXPECT_EQ(scramble_model(bytes{0, 0, 0, 1}), (bytes{0x5A, 0x7F, 0xA4, 0xCA}));
  // Equal plain bytes differ at every position within the offset's period of 256.
  const bytes scrambled = scramble_model(bytes(257, 'a'));
  EXPECT_EQ(std::set<std::uint8_t>(scrambled.begin(), scrambled.end() - 1).size(), 256u);
  EXPECT_EQ(scrambled[0], scrambled[256]);
}

TEST(ScrambleTransform, FillEndsTextModelsOnly) {
  bytes with_fill = of(text_model);
  with_fill.insert(with_fill.end(), {fill_byte, 'j', 'u', 'n', 'k', fill_byte});
  EXPECT_FALSE(survives_scrambling(with_fill));
  EXPECT_EQ(descramble_model(scramble_model(with_fill)), of(text_model));

  // A fill byte among the leading bytes makes the model binary: it is read whole.
  bytes early = of("xof 0303bin 0032");
  early.push_back(fill_byte);
  early.resize(100, 'a');
  early.push_back(fill_byte);
  EXPECT_EQ(descramble_model(scramble_model(early)), early);

  // The leading bytes themselves are never cut, whatever follows them.
  bytes short_text = of("xof 0303txt 0032");
  EXPECT_EQ(descramble_model(scramble_model(short_text)), short_text);
}

class PlainModel : public ::testing::Test {
 protected:
  void write_scrambled(const std::string& name, const bytes& plain) {
    const bytes s = scramble_model(plain);
    folder.write(name, std::string(s.begin(), s.end()));
  }
  static bytes read_native(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  test_support::temp_folder folder;
};

TEST_F(PlainModel, ScrambledModelLoadsFromACopyOfItsOwnThatGoesAway) {
  write_scrambled("Vehicles/Boat/House.xx", of(text_model));
  std::string kept;
  {
    plain_model_file a, b;
    ASSERT_TRUE(a.open("vehicles\\boat\\house.x"));
    ASSERT_TRUE(b.open("vehicles\\boat\\house.x"));
    EXPECT_TRUE(a.is_copy());
    EXPECT_EQ(a.model_path(), "vehicles\\boat\\house.xx");  // textures come from its folder
    EXPECT_NE(a.load_path(), b.load_path());
    EXPECT_EQ(fs::path(a.load_path()).parent_path(), fs::temp_directory_path());
    EXPECT_EQ(read_native(a.load_path()), of(text_model));
    struct stat st = {};
    ASSERT_EQ(stat(a.load_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    kept = a.load_path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST_F(PlainModel, PlainModelWinsAndWritesNoCopy) {
  folder.write("common/tree.x", text_model);
  write_scrambled("common/tree.xx", binary_model());
  plain_model_file m;
  ASSERT_TRUE(m.open("common\\tree.x"));
  EXPECT_FALSE(m.is_copy());
  EXPECT_EQ(m.load_path(), "common\\tree.x");
  EXPECT_EQ(m.model_path(), "common\\tree.x");
}

TEST_F(PlainModel, FailedOpenLeavesNothingToLoad) {
  write_scrambled("a.xx", of(text_model));
  fs::create_directories(folder.path() / "b.xx");  // found, but cannot be read as a file
  plain_model_file m;
  ASSERT_TRUE(m.open("a.x"));
  const std::string earlier = m.load_path();
  EXPECT_FALSE(m.open("b.x"));
  EXPECT_TRUE(m.load_path().empty());
  EXPECT_FALSE(m.is_copy());
  EXPECT_FALSE(fs::exists(earlier));
  EXPECT_FALSE(m.open("missing.x"));
  EXPECT_TRUE(m.load_path().empty());
}

TEST_F(PlainModel, PlainBytesInMemory) {
  write_scrambled("models/ship.xx", binary_model());
  std::string path = "models\\ship.x";
  bytes plain;
  ASSERT_TRUE(read_plain_model(path, plain));
  EXPECT_EQ(path, "models\\ship.xx");
  EXPECT_EQ(plain, binary_model());
  path = "models\\none.x";
  EXPECT_FALSE(read_plain_model(path, plain));
  EXPECT_TRUE(plain.empty());
}

}  // namespace
