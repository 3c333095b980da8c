// The head tracker on the controller record: started with the controllers, it registers the
// main window and the program, asks for head pitch and yaw and, once transmitting, sets the
// view angles from the head each frame while the camera sits in a vehicle.
#include <cstdint>
#include <cstdio>

#include "app/d3d_app.h"
#include "app/joystick_input.h"

namespace {

using namespace platform::input;

constexpr std::uint16_t request_pitch_and_yaw = 6;
// The tracker's raw rotation units to radians; its pitch counts the other way.
constexpr float radians_per_unit = 0.00019f;

}  // namespace

void joystick_input::start_trackir() {
  stop_trackir();  // a client already running is let go before it is loaded again
  if (tracker_.load_trackir_client() != trackir_ok ||
      tracker_.NP_RegisterWindowHandle(reinterpret_cast<std::uintptr_t>(app.main_window)) !=
          trackir_ok) {
    return;
  }
  std::uint16_t version = 0;
  if (tracker_.NP_QueryVersion(version) == trackir_ok) {
    std::snprintf(tracker_version, sizeof tracker_version, "NaturalPoint TrackIR version %d.%02d",
                  version >> 8, version & 0xFF);
  }
  tracker_.NP_RegisterProgramProfileID(trackir_profile_id);
  tracker_.NP_RequestData(request_pitch_and_yaw);
  if (tracker_.NP_StopCursor() == trackir_ok && tracker_.NP_StartDataTransmission() == trackir_ok) {
    tracking = 1;
  }
}

void joystick_input::poll_trackir(float& yaw, float& pitch) {
  trackir_data data = {};
  if (!tracking || tracker_.NP_GetData(data) != trackir_ok) return;
  yaw = data.yaw * radians_per_unit;
  pitch = data.pitch * -radians_per_unit;
}

// The client stays loaded: only its transmission and the window's registration end.
void joystick_input::stop_trackir() {
  if (!tracking) return;
  tracker_.NP_StopDataTransmission();
  tracker_.NP_UnregisterWindowHandle();
  tracking = 0;
}
