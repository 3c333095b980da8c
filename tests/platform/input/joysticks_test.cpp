// Controllers driven by SDL's virtual joysticks: enumeration and capabilities, axis scaling and
// order, the hat angle, buttons, acquiring, a device that goes and comes back, and the null form.
#include "platform/input/joysticks.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform::input;

// Drives the layer through virtual controllers: the test keeps its own SDL handle to each one to
// set axes, hats and buttons, and reads the result through sticks.
class joysticks_test : public ::testing::Test {
 protected:
  // The test starts the joystick subsystem itself because virtual devices must be attached before
  // sticks.init looks for them. SDL counts these starts, so the layer can start and stop it as
  // well.
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }
  void TearDown() override {
    // The layer lets go of its devices first, while the subsystem is still running; the test's own
    // handles follow, and its SDL reference goes last.
    sticks.release();
    for (SDL_Joystick* handle : handles) SDL_JoystickClose(handle);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }

  // Attaches a virtual controller and returns the handle that drives it.
  SDL_Joystick* attach(const char* name, int axes, int buttons, int hats) {
    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    desc.naxes = Uint16(axes);
    desc.nbuttons = Uint16(buttons);
    desc.nhats = Uint16(hats);
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    // Attaching returns a device index, which can shift as devices come and go, so it is turned
    // into a handle at once.
    SDL_Joystick* handle = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    EXPECT_NE(handle, nullptr) << SDL_GetError();
    if (handle) handles.push_back(handle);
    return handle;
  }
  void detach(SDL_Joystick* handle) {
    // Detaching takes a device index, not a handle, so the current index is found through the
    // instance id, which stays with the device.
    const SDL_JoystickID instance = SDL_JoystickInstanceID(handle);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
    }
  }
  int index_of(const std::string& name) const {
    for (int i = 0; i < sticks.device_count(); ++i) {
      if (sticks.device_name(i) == name) return i;
    }
    // A name that is not found gives -1, which makes the poll in read fail its expectation.
    return -1;
  }
  // Starts the layer and returns the state of device `name` after one update.
  joystick_state read(const std::string& name) {
    // Values set on a virtual joystick become visible only with the next update, so the order of
    // update and poll matters.
    sticks.update();
    joystick_state state;
    EXPECT_TRUE(sticks.poll(index_of(name), state));
    return state;
  }

  joysticks sticks;
  std::vector<SDL_Joystick*> handles;
};

TEST_F(joysticks_test, devices_report_name_axes_hat_and_buttons) {
  struct device_case {
    const char* name;
    int axes, buttons, hats;
    // The expected capability bits, and below them the button count after the layer's limit, which
    // can be smaller than the count attached.
    std::uint16_t present;
    int read_buttons;
  };
  // The wide stick goes past the limits: of 9 axes the first seven are reported, bits 127, and of
  // 40 buttons 32. The full stick's 255 is the same seven axis bits plus the hat bit.
  const device_case cases[] = {
      {"Two Axis Stick", 2, 4, 0, has_x | has_y, 4},
      {"Full Stick", 7, 12, 1, 255, 12},
      {"Wide Stick", 9, 40, 2, 127 | has_hat, 32},
      {"Hat Only Pad", 0, 3, 1, has_hat, 3},
  };
  for (const device_case& c : cases) attach(c.name, c.axes, c.buttons, c.hats);
  ASSERT_TRUE(sticks.init());
  EXPECT_TRUE(sticks.acquired());
  // Reading controllers must not bring up SDL's video subsystem.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  for (const device_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int index = index_of(c.name);
    ASSERT_GE(index, 0);
    EXPECT_EQ(sticks.axis_present(index), c.present);
    EXPECT_EQ(sticks.button_count(index), c.read_buttons);
  }
  // The device count is one past the last valid index, and -1 lies before the first; both must
  // give empty answers instead of reading outside the list.
  EXPECT_EQ(sticks.device_name(sticks.device_count()), "");
  EXPECT_EQ(sticks.axis_present(-1), 0);
}

TEST_F(joysticks_test, at_most_eight_devices_are_opened) {
  // Attaches one device more than the layer holds, so the count must stop at the limit.
  for (int i = 0; i < max_devices + 1; ++i) attach(("Stick " + std::to_string(i)).c_str(), 2, 2, 0);
  ASSERT_TRUE(sticks.init());
  EXPECT_EQ(sticks.device_count(), max_devices);
  joystick_state state;
  // The last slot is index max_devices - 1; the next one up must be refused.
  EXPECT_TRUE(sticks.poll(max_devices - 1, state));
  EXPECT_FALSE(sticks.poll(max_devices, state));
}

TEST_F(joysticks_test, axes_are_scaled_in_sdl_order_and_absent_ones_read_zero) {
  SDL_Joystick* full = attach("Full", 7, 0, 0);
  SDL_Joystick* partial = attach("Partial", 2, 0, 0);
  ASSERT_TRUE(sticks.init());
  // Each half of the raw range maps onto 1000 steps, so -32768 and 32767 both reach full
  // deflection. For example 16384 * 1000 / 32767 is just over 500 and gives 500, and 3277 gives
  // 100.
  const Sint16 raw[axis_count] = {-32768, 32767, 16384, -16384, 3277, -3277, 0};
  const std::int32_t scaled[axis_count] = {-1000, 1000, 500, -500, 100, -100, 0};
  for (int a = 0; a < axis_count; ++a) SDL_JoystickSetVirtualAxis(full, a, raw[a]);
  // One raw step is about 0.03 of a scaled step. Both signs must come out as 0, so the result is
  // cut towards zero; rounding down would turn -1 into -1. The axes this stick lacks must read 0
  // as well.
  SDL_JoystickSetVirtualAxis(partial, 0, 1);
  SDL_JoystickSetVirtualAxis(partial, 1, -1);

  const joystick_state state = read("Full");
  for (int a = 0; a < axis_count; ++a) EXPECT_EQ(state.axes[a], scaled[a]) << "axis " << a;
  const joystick_state small = read("Partial");
  for (int a = 0; a < axis_count; ++a) EXPECT_EQ(small.axes[a], 0) << "axis " << a;
}

TEST_F(joysticks_test, hat_reads_hundredths_of_a_degree_clockwise_from_north) {
  SDL_Joystick* stick = attach("Hat Stick", 2, 0, 2);
  ASSERT_TRUE(sticks.init());
  // Each eighth of a turn adds 45 degrees, or 4500, so the left-up corner is 7 * 4500 = 31500.
  const struct {
    Uint8 sdl;
    std::uint32_t angle;
  } cases[] = {
      {SDL_HAT_UP, 0},
      {SDL_HAT_RIGHTUP, 4500},
      {SDL_HAT_RIGHT, 9000},
      {SDL_HAT_RIGHTDOWN, 13500},
      {SDL_HAT_DOWN, 18000},
      {SDL_HAT_LEFTDOWN, 22500},
      {SDL_HAT_LEFT, 27000},
      {SDL_HAT_LEFTUP, 31500},
      {SDL_HAT_CENTERED, hat_centred},
  };
  for (const auto& c : cases) {
    SDL_JoystickSetVirtualHat(stick, 0, c.sdl);
    SDL_JoystickSetVirtualHat(stick, 1, SDL_HAT_DOWN);  // only the first hat counts
    EXPECT_EQ(read("Hat Stick").hat, c.angle) << "SDL hat " << int(c.sdl);
  }
  // Zero already means north, so the centred value has to lie beyond a full circle to be told from
  // a direction.
  EXPECT_GT(hat_centred, 36000u);
}

TEST_F(joysticks_test, buttons_down_are_bits_up_to_the_thirty_second) {
  SDL_Joystick* stick = attach("Many Buttons", 1, 40, 0);
  ASSERT_TRUE(sticks.init());
  // Buttons 32 and 39 do not fit the 32-bit mask and must be left out. If the shift wrapped,
  // button 39 would show up as bit 7.
  for (int b : {0, 5, 31, 32, 39}) SDL_JoystickSetVirtualButton(stick, b, SDL_PRESSED);
  joystick_state state = read("Many Buttons");
  EXPECT_EQ(state.buttons, (1u << 0) | (1u << 5) | (1u << 31));
  EXPECT_TRUE(state.button_down(31));
  EXPECT_FALSE(state.button_down(1));

  SDL_JoystickSetVirtualButton(stick, 5, SDL_RELEASED);
  EXPECT_EQ(read("Many Buttons").buttons, (1u << 0) | (1u << 31));
}

TEST_F(joysticks_test, unacquired_devices_read_nothing_until_acquired_again) {
  SDL_Joystick* stick = attach("Stick", 2, 2, 0);
  ASSERT_TRUE(sticks.init());
  const int index = index_of("Stick");
  joystick_state state;
  sticks.acquire(false);
  EXPECT_FALSE(sticks.acquired());
  EXPECT_FALSE(sticks.poll(index, state));

  // The axis moves while the layer is not acquired; after acquiring again, the next read must give
  // the current position, 1000, and not the one from before.
  SDL_JoystickSetVirtualAxis(stick, 0, 32767);
  sticks.acquire(true);
  EXPECT_TRUE(sticks.acquired());
  EXPECT_EQ(read("Stick").axes[axis_x], 1000);
}

TEST_F(joysticks_test, a_device_plugged_in_again_is_read_again) {
  SDL_Joystick* first = attach("Replugged", 2, 2, 0);
  ASSERT_TRUE(sticks.init());
  // The index is taken before unplugging and used again afterwards, since a device that returns
  // must come back in its old slot.
  const int index = index_of("Replugged");
  detach(first);
  sticks.update();
  joystick_state state;
  EXPECT_FALSE(sticks.poll(index, state));

  // To SDL this is a new device with a new instance id; only the name and shape match the old one.
  SDL_Joystick* again = attach("Replugged", 2, 2, 0);
  SDL_JoystickSetVirtualAxis(again, 1, -32768);
  sticks.update();
  sticks.poll(index, state);  // notices the device is back and opens it
  EXPECT_EQ(read("Replugged").axes[axis_y], -1000);
}

// Uses no fixture, so the layer is never initialised. Asking to acquire must not make it report
// itself acquired, and index 0 must be refused like one out of range.
TEST(joysticks_null, without_init_there_are_no_devices_and_no_input) {
  joysticks sticks;
  joystick_state state;
  sticks.acquire(true);
  sticks.update();
  EXPECT_FALSE(sticks.available());
  EXPECT_FALSE(sticks.acquired());
  EXPECT_EQ(sticks.device_count(), 0);
  EXPECT_EQ(sticks.device_name(0), "");
  EXPECT_EQ(sticks.axis_present(0), 0);
  EXPECT_FALSE(sticks.poll(0, state));
}

}  // namespace
