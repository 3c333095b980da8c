// What the controller record's own files share: where each controller axis lives in the
// record. Axis numbers 1..7 (X, Y, Z, X rotation, Y rotation, Z rotation, slider) are also
// the layer's axis indices plus one and the bit positions of the axis sets plus one.
#pragma once

namespace joystick_axes {

constexpr int count = 7;
enum number : int { x = 1, y, z, rx, ry, rz, slider };
// Index into a device's axis_values and axis_scales, by axis number - 1: the slider is kept
// fourth.
constexpr int value_index[count] = {0, 1, 2, 4, 5, 6, 3};

constexpr unsigned bit(int axis_number) {
  return 1u << (axis_number - 1);
}

}  // namespace joystick_axes
