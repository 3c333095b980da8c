// The program's random generator: one seeded sequence of values 0..32767, so results can be
// reproduced and tests can seed it. The program divides its values by 32767.
#pragma once

namespace platform::os {

inline constexpr int random_max = 32767;

int random_int();  // 0..random_max
void seed_random(unsigned seed);

// A value 0..1 from the same sequence.
inline float random_unit() {
  return static_cast<float>(random_int()) / static_cast<float>(random_max);
}

}  // namespace platform::os
