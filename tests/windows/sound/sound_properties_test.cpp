// "Sound properties" with a sound device (the wave-file backend) and speech: the music commands
// its buttons and switches send, what it speaks, and "Stop All", recorded as the program sends
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gui.h"
#include "app/sound_device.h"
#include "app/speech.h"
#include "program_view.h"
#include "wave_output.h"
#include "windows/settings_windows.h"

namespace {

using windows_test::control;
using windows_test::program_view;
using texts = std::vector<std::string>;

// Drives the sound window by clicks and compares everything it sends with exact lists. Each test
// gets a fresh program, whose window the fixture opens before the test's first click. Music
// commands and spoken texts pass through two plain recorder functions into these shared lists. The
// lists grow through a test, so a later comparison includes what earlier clicks sent.
texts commands, spoken;
void record_command(const char* c) {
  commands.emplace_back(c);
}
void record_speech(const char* t) {
  spoken.emplace_back(t);
}

class SoundProperties : public ::testing::Test {
 protected:
  // Runs before the first fixture object exists, and so before its program view starts and looks
  // for a sound device.
  static void SetUpTestSuite() { audio_test::use_wave_output(); }
  void SetUp() override {
    ASSERT_TRUE(view.started());
    ASSERT_TRUE(sound_card.initialised);
    ASSERT_TRUE(narrator.initialised);
    ASSERT_GT(narrator.voice_count, 1);
    view.frames(2);
    // Installed only after the first frames, so what the program sends while starting is not
    // recorded.
    sound_card.command_recorder = record_command;
    narrator.speech_recorder = record_speech;
    // The lists outlive each fixture, so entries of the previous test must go before the window
    // opens.
    commands.clear();
    spoken.clear();
    graphics_record.pending_command = 7;  // as the "Sound" tab asks
    view.settle();
    w = user_interface.find_child(sound_properties_handler);
    ASSERT_NE(w, nullptr);
  }
  // Runs before the view member is destroyed, so nothing sent while the program closes reaches the
  // lists.
  void TearDown() override {
    sound_card.command_recorder = nullptr;
    narrator.speech_recorder = nullptr;
  }
  bool box(const char* text) { return control(w, rect_check, text)->state; }
  // Two buttons read "Play >>", so nth tells them apart: 0 tries the speech, 1 the music.
  void click(const char* text, int kind = rect_check, int nth = 0) {
    view.click(w, control(w, kind, text, nth));
  }

  // Music starts off so that a test can see it switched on, and its volume of 1020 lies above the
  // 1000 that the command may carry.
  program_view view{1024, 768,
                    "1\t[sound_on]\n0\t[music_on]\n1\t[speech_on]\n1020\t[volume_music]\n"};
  gui_window* w = nullptr;
};

TEST_F(SoundProperties, TheMusicsTryStartsTheIntroAtMostAtFullVolume) {
  EXPECT_TRUE(box("Play Sound"));
  EXPECT_FALSE(box("Play Music"));
  click("Play >>", rect_button, 1);
  EXPECT_TRUE(box("Play Music"));
  EXPECT_EQ(sound_card.music_on, 1);
  // The alias is stopped and closed before it is opened again, because an alias still in use
  // cannot be opened twice. The volume is set before playing, with 1020 cut to 1000.
  EXPECT_EQ(commands,
            (texts{"stop MediaFile", "close MediaFile", "open \"music\\intro.mp3\" alias MediaFile",
                   "setaudio MediaFile volume to 1000", "play MediaFile notify"}));
}

TEST_F(SoundProperties, SwitchesStopWhatWentOffAndStartNothing) {
  click("Play Music");  // on: nothing starts
  EXPECT_EQ(sound_card.music_on, 1);
  EXPECT_TRUE(commands.empty());
  click("Play Sound");  // off, with the music on
  EXPECT_EQ(sound_card.sound_on, 0);
  EXPECT_TRUE(commands.empty());
  click("Play Music");  // off: the music stops
  EXPECT_EQ(commands, texts{"stop MediaFile"});
  // This press adds the second stop because the music is off; the earlier press on the same
  // switch, with the music on, sent nothing.
  click("Play Sound");
  EXPECT_EQ(sound_card.sound_on, 1) << "on again, with nothing restarted";
  EXPECT_EQ(commands, (texts{"stop MediaFile", "stop MediaFile"})) << "the music is still off";
  EXPECT_TRUE(spoken.empty());
}

TEST_F(SoundProperties, StopAllSwitchesEverythingOff) {
  // Sound and speech are already on, so all three switches are on and each can be seen to go off.
  click("Play Music");
  click("Stop All", rect_button);
  EXPECT_EQ(commands, (texts{"stop MediaFile", "close MediaFile"}));
  EXPECT_EQ(sound_card.sound_on, 0);
  EXPECT_EQ(sound_card.music_on, 0);
  EXPECT_EQ(narrator.speech_on, 0);
  for (const char* b : {"Play Speech", "Play Music", "Play Sound"}) EXPECT_FALSE(box(b)) << b;
}

TEST_F(SoundProperties, TheSpeechTrySaysTheRhymeOnceASecond) {
  // Speech starts off to show that the try button switches it on by itself.
  narrator.speech_on = 0;
  click("Play >>", rect_button, 0);
  EXPECT_EQ(narrator.speech_on, 1);
  EXPECT_TRUE(box("Play Speech"));
  const std::string line = "\t\t\t\t";
  EXPECT_EQ(spoken,
            texts{"Humpty Dumpty sat on a wall," + line + "Humpty Dumpty had a great fall." + line +
                  "All the King's horses," + line + "And all the King's men," + line +
                  "Couldn't  put Humpty together again."});
  click("Play >>", rect_button, 0);
  EXPECT_EQ(spoken.size(), 1u) << "a second press within the second says nothing";
}

TEST_F(SoundProperties, AChosenVoiceSaysItsNameWithSpeechOn) {
  click("Play Speech");  // off
  ASSERT_EQ(narrator.speech_on, 0);
  gui_window* voices = w->children[5];
  ASSERT_EQ(voices->list_count(), narrator.voice_count);
  EXPECT_EQ(voices->list_selected(), narrator.selected_voice);
  // The fixture requires at least two voices, so this index is valid and differs from the selected
  // one: 0 gives 1, 2 gives 0.
  const int other = narrator.selected_voice == 0 ? 1 : 0;
  view.click_item(voices, other);
  EXPECT_EQ(narrator.selected_voice, other);
  EXPECT_EQ(narrator.speech_on, 1);
  EXPECT_TRUE(box("Play Speech"));
  char name[129] = {};
  narrator.voice_name(other, name, sizeof name);
  // Comparing the whole list also shows that switching speech off said nothing.
  EXPECT_EQ(spoken, texts{name});
}

}  // namespace
