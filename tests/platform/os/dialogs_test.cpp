// The start-up options dialog's lists, selections and choice over a fake set of adapters, and
// the dialogs' answer when there is no display.
#include "platform/os/dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform::os {
namespace {

// Tests the options dialog mostly as plain data. open_quick_start turns a list of adapters and a
// current choice into a quick_start_state, direct writes and select_adapter stand in for the
// user's actions, and quick_start_result turns the state back into a choice. Lists are compared by
// their texts, results by the values behind the entries. The two fake adapters differ in device
// types and in how their desktop mode is listed, which brings out the fallbacks. The last tests
// call the dialog functions themselves, which must answer as cancelled without a display or
// without adapters.
constexpr display_mode wide_1080_60{1920, 1080, 60, format_x8r8g8b8};

// Two adapters: the first offers both device types and the desktop mode itself; the second only
// the software device, and its desktop mode is listed only in 16 bits.
std::vector<adapter_offer> fake_adapters() {
  adapter_offer first;
  first.name = "First Display";
  first.desktop = wide_1080_60;
  // The depths are given mixed so that order_modes has work to do: the 16-bit modes move to the
  // front, and within one depth the given order stays. The desktop mode ends up at index 2.
  first.modes = order_modes({{1920, 1080, 60, format_r5g6b5},
                             {1280, 720, 60, format_r5g6b5},
                             wide_1080_60,
                             {1920, 1080, 75, format_x8r8g8b8},
                             {1280, 720, 60, format_x8r8g8b8}});
  adapter_offer second;
  second.name = "Second Display";
  second.desktop = {1024, 768, 75, format_x8r8g8b8};
  // Listed as 800 x 600 x 16, 1024 x 768 x 16, 800 x 600 x 32. The 32-bit desktop mode is absent,
  // so the opening selection has to fall back to index 1, which shares its size and rate.
  second.modes = order_modes({{800, 600, 60, format_r5g6b5},
                              {1024, 768, 75, format_r5g6b5},
                              {800, 600, 60, format_x8r8g8b8}});
  // Only this flag is cleared. The first adapter sets neither device flag and still lists both
  // devices, so both are on by default.
  second.hardware_device = false;
  return {first, second};
}

std::vector<std::string> texts(const std::vector<list_item>& list) {
  std::vector<std::string> out;
  for (const list_item& item : list) out.push_back(item.text);
  return out;
}

TEST(QuickStartTest, FillsTheFixedListsFromTheAdapters) {
  const quick_start_state s = open_quick_start(fake_adapters(), {});
  EXPECT_EQ(texts(s.adapter_list), (std::vector<std::string>{"First Display", "Second Display"}));
  EXPECT_EQ(texts(s.device_list), (std::vector<std::string>{"Hardware Device", "Software Device"}));
  EXPECT_EQ(
      texts(s.processing_list),
      (std::vector<std::string>{"Software Processing", "Hardware Processing", "Mixed Processing"}));
  // Index 3 here is the 75 hz mode, which a later test selects by number; a change to the fake
  // modes or their order must be carried over there.
  EXPECT_EQ(texts(s.mode_list),
            (std::vector<std::string>{"1920 x 1080 x 16 x 60 hz", "1280 x 720 x 16 x 60 hz",
                                      "1920 x 1080 x 32 x 60 hz", "1920 x 1080 x 32 x 75 hz",
                                      "1280 x 720 x 32 x 60 hz"}));
}

// What the dialog opens with, for the values it is given.
TEST(QuickStartTest, OpensOnTheGivenChoice) {
  struct expected {
    const char* name;
    quick_start_choice current;
    int adapter;
    std::vector<std::string> devices;
    const char* device;
    const char* processing;
    const char* mode;
    bool mode_list_enabled;
  };
  const auto choice = [](std::uint32_t adapter, std::uint32_t device, std::uint32_t windowed,
                         std::uint32_t behaviour) {
    // The mode keeps its default, so each expected mode below comes from the desktop mode of the
    // adapter that gets selected.
    quick_start_choice c;
    c.adapter = adapter;
    c.device_type = device;
    c.windowed = windowed;
    c.behaviour = behaviour;
    return c;
  };
  const std::vector<std::string> both = {"Hardware Device", "Software Device"};
  const std::vector<std::string> software = {"Software Device"};
  // The last two cases cover values that match nothing. Adapter 1 has no hardware device, so its
  // only entry is taken. Adapter 5 does not exist and falls back to adapter 0, and behaviour 0x55
  // falls back to software processing. The mode list is enabled just where windowed is 0.
  const expected cases[] = {
      {"defaults",
       {},
       0,
       both,
       "Hardware Device",
       "Mixed Processing",
       "1920 x 1080 x 32 x 60 hz",
       false},
      {"software device by its type", choice(0, device_type_software, 1, behaviour_software), 0,
       both, "Software Device", "Software Processing", "1920 x 1080 x 32 x 60 hz", false},
      {"full screen", choice(0, device_type_hardware, 0, behaviour_hardware), 0, both,
       "Hardware Device", "Hardware Processing", "1920 x 1080 x 32 x 60 hz", true},
      {"device the adapter lacks", choice(1, device_type_hardware, 1, behaviour_mixed), 1, software,
       "Software Device", "Mixed Processing", "1024 x 768 x 16 x 75 hz", false},
      {"unknown adapter and behaviour", choice(5, 2, 0, 0x55), 0, both, "Hardware Device",
       "Software Processing", "1920 x 1080 x 32 x 60 hz", true},
  };
  for (const expected& c : cases) {
    SCOPED_TRACE(c.name);
    const quick_start_state s = open_quick_start(fake_adapters(), c.current);
    ASSERT_EQ(s.adapter_selected, c.adapter);
    EXPECT_EQ(texts(s.device_list), c.devices);
    // Minus one means no selection. The assertion stops the test before such a value is used as an
    // index on the next line; the checks for processing and mode do the same.
    ASSERT_GE(s.device_selected, 0);
    EXPECT_EQ(s.device_list[s.device_selected].text, c.device);
    ASSERT_GE(s.processing_selected, 0);
    EXPECT_EQ(s.processing_list[s.processing_selected].text, c.processing);
    ASSERT_GE(s.mode_selected, 0);
    EXPECT_EQ(s.mode_list[s.mode_selected].text, c.mode);
    EXPECT_EQ(mode_list_enabled(s), c.mode_list_enabled);
  }
}

TEST(QuickStartTest, InitialModePrefersTheDesktopThenItsSizeAndRate) {
  // Already in list order, so the indices expected below are positions in this very list: 0 and 1
  // are 16-bit, 2 and 3 are 32-bit.
  const std::vector<mode_entry> modes = order_modes({{1024, 768, 60, format_r5g6b5},
                                                     {1280, 720, 60, format_r5g6b5},
                                                     {1024, 768, 75, format_x8r8g8b8},
                                                     {1280, 720, 60, format_x8r8g8b8}});
  // In the second case no entry has the desktop's format, entries 1 and 3 share its size and rate,
  // and the later one, 3, wins. In the last case 1024 x 768 is listed at 60 and 75 but not at 85,
  // so size alone is not enough and index 0 is taken.
  const struct {
    display_mode desktop;
    int selected;
  } cases[] = {
      {{1280, 720, 60, format_x8r8g8b8}, 3},  // the desktop mode itself
      {{1280, 720, 60, format_a8r8g8b8}, 3},  // the last of its size and rate
      {{1024, 768, 60, format_x8r8g8b8}, 0},  // only the 16-bit form has its rate
      {{1024, 768, 85, format_x8r8g8b8}, 0},  // no mode of its rate: the first
  };
  for (const auto& c : cases) {
    EXPECT_EQ(initial_mode(modes, c.desktop), c.selected)
        << c.desktop.width << " x " << c.desktop.height << " @ " << c.desktop.refresh_rate;
  }
  // With no modes there is no index to give, hence -1 and not 0.
  EXPECT_EQ(initial_mode({}, wide_1080_60), -1);
}

TEST(QuickStartTest, StartReturnsTheSelectedEntriesByTheirData) {
  quick_start_state s = open_quick_start(fake_adapters(), {});
  // The selections are indices into the state's own lists. quick_start_result must look up the
  // data behind each entry and not hand out the index itself.
  s.device_selected = 1;      // "Software Device"
  s.processing_selected = 0;  // "Software Processing"
  s.mode_selected = 3;        // "1920 x 1080 x 32 x 75 hz"
  s.windowed = false;
  quick_start_choice c = quick_start_result(s);
  EXPECT_EQ(c.adapter, 0u);
  EXPECT_EQ(c.device_type, device_type_software);
  EXPECT_EQ(c.behaviour, behaviour_software);
  EXPECT_EQ(c.windowed, 0u);
  EXPECT_EQ(c.mode, (display_mode{1920, 1080, 75, format_x8r8g8b8}));

  // The second adapter lists the software device in first place: its type still comes through,
  // and the chosen device type survives the change of adapter.
  select_adapter(s, 1);
  EXPECT_EQ(texts(s.device_list), (std::vector<std::string>{"Software Device"}));
  // The selection was index 3, which does not exist in this three-entry list. Changing the adapter
  // therefore has to pick the mode afresh from the new adapter's desktop.
  EXPECT_EQ(s.mode_list[s.mode_selected].text, "1024 x 768 x 16 x 75 hz");
  c = quick_start_result(s);
  EXPECT_EQ(c.adapter, 1u);
  EXPECT_EQ(c.device_type, device_type_software);
  EXPECT_EQ(c.mode, (display_mode{1024, 768, 75, format_r5g6b5}));
  select_adapter(s, 0);
  // The software device is entry 0 on adapter 1 but entry 1 on adapter 0, so the selection has to
  // be carried over by device type and not by index.
  EXPECT_EQ(s.device_list[s.device_selected].data, device_type_software);
}

TEST(QuickStartTest, EmptyListsKeepTheOpeningValues) {
  // An adapter with neither device type and no modes leaves both lists empty while the adapter
  // itself can still be selected.
  adapter_offer bare;
  bare.name = "Bare";
  bare.hardware_device = false;
  bare.software_device = false;
  quick_start_choice current;
  current.device_type = device_type_software;
  current.mode = wide_1080_60;
  const quick_start_state s = open_quick_start({bare}, current);
  EXPECT_EQ(s.device_selected, -1);
  EXPECT_EQ(s.mode_selected, -1);
  const quick_start_choice c = quick_start_result(s);
  // With -1 selected there is no entry to read, so the values passed to open_quick_start come back
  // unchanged.
  EXPECT_EQ(c.device_type, device_type_software);
  EXPECT_EQ(c.mode, wide_1080_60);

  const quick_start_state none = open_quick_start({}, current);
  EXPECT_EQ(none.adapter_selected, -1);
  EXPECT_EQ(quick_start_result(none).adapter, current.adapter);
}

// Each dialog runs in a child process of its own with no display, so GTK starts there for the
// first time and finds nothing to open. It must answer as cancelled and write nothing.
TEST(DialogsDeathTest, AnswerCancelledWithoutADisplay) {
  // This style runs the test program again for each child instead of going on from a plain fork,
  // so no library state or threads of the parent reach the dialog.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both variables go, since GTK can reach a display through X11 or Wayland. The dialog's verdict
  // becomes the exit code, 0 when it answered as expected, and the pattern "^$" requires that
  // standard error stayed empty.
  const auto without_display = [](auto dialog) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::exit(dialog() ? 0 : 1);
  };
  const file_dialog_desc files{"Open", {{"Text Files", "*.txt"}}, "", "x.txt"};
  EXPECT_EXIT(without_display([] {
                return message_box("Caption", "Text", message_buttons::ok_cancel,
                                   message_icon::information) == message_answer::cancel;
              }),
              testing::ExitedWithCode(0), "^$");
  // The answer for no display depends on the buttons: a yes/no box reports no, where the ok/cancel
  // box above reports cancel.
  EXPECT_EXIT(without_display([] {
                return message_box("Caption", "Text", message_buttons::yes_no) ==
                       message_answer::no;
              }),
              testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(without_display([&] { return !open_file_dialog(files); }), testing::ExitedWithCode(0),
              "^$");
  EXPECT_EXIT(without_display([&] { return !save_file_dialog(files); }), testing::ExitedWithCode(0),
              "^$");
  EXPECT_EXIT(without_display([] { return !run_quick_start_dialog(fake_adapters(), {}); }),
              testing::ExitedWithCode(0), "^$");
}

// This one needs no child process: an empty adapter list must give an empty result whatever
// display the machine has.
TEST(DialogsTest, QuickStartWithoutAdaptersIsCancelled) {
  EXPECT_FALSE(run_quick_start_dialog({}, {}));
}

}  // namespace
}  // namespace platform::os
