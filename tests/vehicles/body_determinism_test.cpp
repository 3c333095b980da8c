// The physics gives the same states on every build: an airplane and a car on a slope for 600
// frames of 16.7 ms, hashed frame by frame. The stored value changes only on purpose, with a
// commit that says why.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "physics_fixture.h"
#include "platform/os/random.h"

namespace {

using namespace physics_test;

// 64-bit FNV-1a over the bytes of the root's pose and motion.
void hash_root(std::uint64_t& h, const body_point* r) {
  const auto add = [&h](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      h ^= bytes[i];
      h *= 1099511628211ull;
    }
  };
  add(&r->local, sizeof r->local);
  add(&r->velocity, sizeof r->velocity);
  add(&r->angular_velocity, sizeof r->angular_velocity);
}

TEST(body_determinism, an_airplane_and_a_car_on_a_slope_hash_to_the_stored_value) {
  test_surface slope;
  slope.slope = 0.05f;
  physics_world w(slope);
  platform::os::seed_random(12345);
  tree plane(airplane_tree(1.3f));
  tree car(car_tree(40.0f, 3.0f));
  const vector3 rolling{0.0f, 0.0f, 15.0f};
  body_point::update_transforms(plane.get(), &rolling);
  std::uint64_t h = 14695981039346656037ull;
  for (int i = 0; i < 600; ++i) {
    w.frame(i % 3 == 2 ? 16 : 17);
    body_point::step(plane.get());
    body_point::step(car.get());
    hash_root(h, plane.get());
    hash_root(h, car.get());
  }
  EXPECT_EQ(proxie.status_line[0], '\0');  // no reset: the run stays in bounds
  EXPECT_TRUE(tree_finite(plane.get()));
  EXPECT_TRUE(tree_finite(car.get()));
  EXPECT_EQ(h, 0x6e5f0cae7b03fa81ull) << std::hex << h;
}

}  // namespace
