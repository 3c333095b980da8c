// The script compiler on small texts, each checked statement by statement (opcode and six
// operands), message by message and by its counts and name; files the compiler must survive;
// and the default world's scripts.
#include <cctype>
#include <string>
#include <vector>

#include "script_fixture.h"

namespace {

using missions_test::script_folder;

// One expected statement. A short operand list is enough, because the missing slots are compared
// with 0: `{8}` expects opcode 8 with every operand 0, and `{6, {2, 1}}` expects 2 and 1 followed
// by zeros.
struct statement {
  std::int32_t opcode;
  std::vector<float> operands = {};  // the first slots; the rest must be 0
};

// One row of the table below. The label also becomes the test's name through case_name, so two
// labels must not become equal once blanks and punctuation are dropped. The text is a std::string
// because its length is kept apart from its bytes, which lets a row hold NULs. A row without
// messages expects a script with none.
struct compile_case {
  const char* label;
  std::string text;
  std::vector<statement> statements;
  std::vector<std::string> messages = {};
};

// About 1.6868, so "speed 10" is expected as about 16.868 in slot 3, not as 10.
constexpr float knots = 3.28084f / 1.945f;  // slot 3 of a speed, per knot

// Adds no separator, so a caller that wants separate words ends `s` with a blank. An `n` of 0
// gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The record holds what the case expects and nothing more: no statement, operand or message
// beyond them, and the invariants every compiled script keeps.
void expect_compiled(const script& s, const std::vector<statement>& statements,
                     const std::vector<std::string>& messages) {
  // The counts must agree before the loop indexes `statements`. A failed ASSERT leaves this helper
  // but not the test that called it.
  ASSERT_EQ(s.statement_count, static_cast<int>(statements.size()));
  for (int i = 0; i < s.statement_count; ++i) {
    SCOPED_TRACE("statement " + std::to_string(i));
    EXPECT_EQ(s.opcode[i], statements[i].opcode);
    for (int k = 0; k < script::operand_count; ++k) {
      const std::vector<float>& o = statements[i].operands;
      const float expected = k < static_cast<int>(o.size()) ? o[k] : 0.0f;
      EXPECT_FLOAT_EQ(s.param[i][k], expected) << "operand " << k;
    }
    // A print's first operand is the index of its message, so it has to name one of the messages
    // the record holds.
    if (s.opcode[i] == opcode_print) {
      EXPECT_GE(s.param[i][0], 0.0f);
      EXPECT_LT(s.param[i][0], static_cast<float>(s.message_count));
    }
  }
  // The unused tail must be blank too, which shows leftovers of a dropped or half-written
  // statement. ASSERT stops at the first bad slot instead of reporting each one up to the limit.
  for (int i = s.statement_count; i < script::max_statements; ++i) {
    ASSERT_EQ(s.opcode[i], opcode_none) << "statement " << i;
    for (float p : s.param[i]) ASSERT_EQ(p, 0.0f) << "statement " << i;
  }
  ASSERT_EQ(s.message_count, static_cast<int>(messages.size()));
  for (int i = 0; i < s.message_count; ++i) EXPECT_EQ(s.message[i], messages[i]) << "message " << i;
  for (int i = s.message_count; i < script::max_messages; ++i)
    EXPECT_STREQ(s.message[i], "") << "message " << i;
}

// 12 repeats of 17 characters make 204, cut to 200. The text is made of keywords, so any part of
// it not taken by the print would show up as extra statements. It must stand above `cases`, which
// uses it while being initialised.
const std::string long_print = repeat("takeoff land fly ", 12).substr(0, 200);
// A NUL hides the rest of its word; other bytes are letters of the words they stand in.
constexpr char odd_bytes[] = "\0\x01\xff takeoff \x80land\0fly";

// For opcode 6, slot 0 is the kind of target: 1 heading, 2 waypoint, 3 position, 4 origin, 5
// airport, 6 enemy. Slots 1 and 2 hold its values and slot 3 the altitude or speed. A waypoint
// letter counts from 'a' as 1 in either case: byte 0xE9 is 233, less 96 gives 137, while '1' gives
// 0. Where a word holds two keywords, the order of the tests decides: "flyland" is 6, not land's
// 8, and "disengage" is 3, not engage's 2.
const compile_case cases[] = {
    // The language as written.
    {"heading and altitude", "fly heading 90 altitude 3000", {{6, {1, 90, 0, 3000}}}},
    {"upper case", "FLY Heading 90", {{6, {1, 90}}}},
    {"waypoint and speed", "sail waypoint b speed 10", {{6, {2, 2, 0, 10 * knots}}}},
    {"no target word is read again", "go altitude 500", {{6, {0, 0, 0, 500}}}},
    {"engage then land", "engage all air range 5 fire 2 land", {{2, {2, 3, 5, 2}}, {8}}},
    {"engage then takeoff", "engage\ntakeoff", {{2, {0, 0, 0, 0}}, {1}}},
    {"engage swallows land", "engage\nland", {{2, {0, 1}}}},
    {"engage some is me", "engage some", {{2, {1}}}},
    {"until without a condition", "until 5", {{4, {0, 5}}}},
    {"until an unknown condition", "until speed 5", {{4, {0, 0}}}},
    {"until each condition",
     "until distance 2 until time 10 until altitude 900 until kills 1 until fuel 50 "
     "until engage 1",
     {{4, {1, 2}}, {4, {2, 10}}, {4, {3, 900}}, {4, {4, 1}}, {4, {5, 50}}, {4, {6, 1}}}},
    {"on, off and neither",
     "lights on engine off lights dim takeoff",
     {{15, {1}}, {17, {2}}, {15, {0}}, {1}}},
    {"turn consumes its word",
     "turn left turn right turn around takeoff",
     {{9, {1}}, {9, {2}}, {9, {0}}, {1}}},
    {"numbers",
     "moveto 147.5 12.25 90 thrusters 1 -1 2 random 2 60 wait 3 bomb 2",
     {{26, {147.5f, 12.25f, 90}}, {28, {1, -1, 2}}, {21, {2, 60}}, {25, {3}}, {7, {2}}}},
    {"targets",
     "go origin fly airport sail enemy fly position 147.6 12.1 altitude 200",
     {{6, {4}}, {6, {5}}, {6, {6}}, {6, {3, 147.6f, 12.1f, 200}}}},
    {"a comment inside a word", "land//final approach\ntakeoff", {{1}}},
    {"print keeps its blank", "print Hello", {{19, {0}}}, {" Hello"}},
    {"keywords inside words", "cargo goto landing dockhorn", {{6}, {6}, {8}, {24, {0}}}},
    {"the test order", "disengage flyland anchorhorn", {{3}, {6}, {23, {0}}}},
    // Outside input: long words, lines and texts, line ends, numbers, bytes.
    {"a 300-character word is cut and skipped whole",
     std::string(260, 'x') + "land" + std::string(36, 'x') + " takeoff",
     {{1}}},
    {"a keyword in the kept part of a long word",
     "bomb" + std::string(296, 'x') + " 2",
     {{7, {2}}}},
    {"a 400-character comment line", "// " + repeat("takeoff ", 50) + "\nstay", {{10}}},
    {"a 200-character print",
     "print " + long_print + "\nstay",
     {{19, {0}}, {10}},
     {(" " + long_print).substr(0, 127)}},
    {"CR LF lines", "print Hi\r\nlights on\r\n", {{19, {0}}, {15, {1}}}, {" Hi"}},
    {"LF lines", "print Hi\nlights on\n", {{19, {0}}, {15, {1}}}, {" Hi"}},
    {"CR lines", "print Hi\rlights on\r", {{19, {0}}, {15, {1}}}, {" Hi"}},
    {"non-finite numbers read 0",
     "bomb nan wait inf random 1e300 -1e300 moveto 1e38x 2 -3",
     {{7}, {25}, {21}, {26, {1e38f, 2, -3}}}},
    {"waypoint letters",
     "fly waypoint \xE9 fly waypoint A fly waypoint 1 fly waypoint",
     {{6, {2, 137}}, {6, {2, 1}}, {6, {2, 0}}, {6, {2, 0}}}},
    {"a text is never a format", "print %s%n 100%", {{19, {0}}}, {" %s%n 100%"}},
    {"bytes", std::string(odd_bytes, sizeof odd_bytes - 1), {{1}, {8}}},
};

class Compiler : public script_folder, public ::testing::WithParamInterface<compile_case> {};

TEST_P(Compiler, MakesTheStatementsOfItsText) {
  const compile_case& c = GetParam();
  script s;
  compile(s, c.text);
  EXPECT_STREQ(s.name, "case.txt");
  // A fresh script stands at its first statement, with its first run still to come.
  EXPECT_EQ(s.current, 0);
  EXPECT_EQ(s.phase, 0);
  EXPECT_EQ(s.first_run, 1);
  expect_compiled(s, c.statements, c.messages);
}

// GoogleTest takes letters, digits and underscores in a parameter's name, so the rest is dropped
// and a blank or hyphen raises the next letter: "on, off and neither" becomes "OnOffAndNeither".
std::string case_name(const ::testing::TestParamInfo<compile_case>& info) {
  std::string name;
  bool up = true;
  for (const char* p = info.param.label; *p; ++p) {
    // std::isalnum and std::toupper are undefined for a negative char, hence the cast.
    const unsigned char ch = static_cast<unsigned char>(*p);
    if (std::isalnum(ch)) name += static_cast<char>(up ? std::toupper(ch) : ch);
    up = ch == ' ' || ch == '-';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Texts, Compiler, ::testing::ValuesIn(cases), case_name);

// The 65th print is dropped, and the words of its line are read as script: "Going" is a go.
TEST_F(script_folder, APrintPastTheSixtyFourthIsReadAsScript) {
  std::string text;
  for (int i = 0; i < 64; ++i) text += "print line " + std::to_string(i) + "\r\n";
  script s;
  compile(s, text + "print Going home\r\n");
  std::vector<statement> statements;
  std::vector<std::string> messages;
  for (int i = 0; i < 64; ++i) {
    // Print i must point at message i, so a message stored twice or out of order fails.
    statements.push_back({19, {static_cast<float>(i)}});
    messages.push_back(" line " + std::to_string(i));
  }
  // The dropped print leaves neither a statement nor a message, and "home" adds nothing after the
  // go.
  statements.push_back({6});
  expect_compiled(s, statements, messages);
}

TEST_F(script_folder, FifteenHundredStatementsGiveTheFirst1024) {
  std::string text;
  // Each wait carries its own number, so the check tells the first statements from the last ones
  // and shows a gap.
  for (int i = 0; i < 1500; ++i) text += "wait " + std::to_string(i) + "\n";
  script s;
  compile(s, text);
  std::vector<statement> statements;
  for (int i = 0; i < script::max_statements; ++i) statements.push_back({25, {float(i)}});
  expect_compiled(s, statements, {});
}

// A name that is not one file of the scripts folder, or a file that is not there, leaves the
// record reset and costs one log line.
TEST_F(script_folder, ARefusedOrMissingNameLeavesAnEmptyScript) {
  // This file exists outside the scripts folder, so a path that was followed would load a takeoff
  // instead of failing.
  folder.write("x.txt", "takeoff");
  folder.write("scripts/" + std::string(31, 'a'), "takeoff");
  // 28 letters and ".txt" make 32 bytes, one more than the longest name accepted. The file is
  // written, so its length is what refuses it.
  const std::string too_long = std::string(28, 'a') + ".txt";  // 32 bytes
  folder.write("scripts/" + too_long, "takeoff");
  for (const std::string& name :
       {std::string("..\\x.txt"), std::string("../x.txt"), std::string("c:x.txt"), std::string(""),
        too_long, std::string("missing.txt")}) {
    SCOPED_TRACE(name);
    app.clear_log();
    script s;
    // Loads a good script first, so that the failed load has a statement and a name to clear.
    compile(s, "land", "old.txt");
    s.load(name.c_str());
    EXPECT_EQ(s.statement_count, 0);
    EXPECT_STREQ(s.name, "");
    // The whole log is compared, so a second line, or one from the good load, fails as well.
    EXPECT_EQ(app.log_text(), "Failed to load scripts\\" + name + "\n");
  }
  script s;
  s.load(std::string(31, 'a').c_str());
  EXPECT_EQ(s.statement_count, 1) << "31 bytes is a name";
}

// The scripts the default world ships, as the generator writes them.
TEST_F(script_folder, TheDefaultWorldsScriptsCompileToTheirStatements) {
  make_default_scripts();
  struct shipped {
    const char* name;
    std::vector<statement> statements;
    std::vector<std::string> messages = {};
  };
  // 200 characters written, the first 126 kept after the blank.
  const std::string long_message =
      (" " + repeat("A long message runs on past the status line's width, and only its first "
                    "part is shown. ",
                    3))
          .substr(0, 127);
  // In messages.txt the prints stand between other statements, and their operands still run 0, 1,
  // 2: they count messages, not statements. The per cent signs must come through unchanged.
  const shipped scripts[] = {
      {"circuit.txt",
       {{20, {1}}, {1}, {6, {2, 1, 0, 1500}}, {6, {2, 2, 0, 1500}}, {6, {5}}, {8}, {10}}},
      {"patrol.txt", {{2, {2, 3, 3, 1}}, {4, {2, 10}}, {21, {2, 60}}, {5}, {18}}},
      {"harbour.txt",
       {{17, {1}},
        {6, {2, 1, 0, 8 * knots}},
        {6, {2, 2, 0, 8 * knots}},
        {6, {4, 0, 0, 5 * knots}},
        {24, {1}},
        {25, {2}},
        {24, {2}},
        {18}}},
      {"bomber.txt",
       {{1}, {6, {3, 147.65864f, 12.08920f, 2000}}, {7, {2}}, {6, {4, 0, 0, 2000}}, {6, {5}}, {8}}},
      {"attack.txt",
       {{20, {1}}, {2, {2, 2, 2, 1}}, {4, {4, 1}}, {6, {0, 0, 0, 10 * knots}}, {5}, {10}}},
      {"messages.txt",
       {{19, {0}}, {19, {1}}, {15, {1}}, {19, {2}}, {15, {2}}, {16}},
       {" Harbour control: %s and 100% are words here, not codes.", long_message, " %s%s%s%n"}},
  };
  for (const shipped& expected : scripts) {
    SCOPED_TRACE(expected.name);
    const std::string text = folder.read(std::string("scripts/") + expected.name);
    // Checked on the raw file, since the compiler takes LF and CR line ends too and would not show
    // the difference.
    EXPECT_NE(text.find("\r\n"), std::string::npos) << "CR LF lines";
    script s;
    s.load(expected.name);
    EXPECT_STREQ(s.name, expected.name);
    expect_compiled(s, expected.statements, expected.messages);
  }
  // Read once after the loop, so a line logged while loading any of these scripts fails here.
  EXPECT_EQ(app.log_text(), "");
}

}  // namespace
