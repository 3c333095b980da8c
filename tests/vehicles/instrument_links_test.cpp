// The instrument link table as a panel and a plug-in read it: slot numbers and value types from
// the shared header, the vehicle's values behind them, the scene's own values in 27..29.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "plugins/plugin_abi.h"
#include "scene/scene_proxie.h"
#include "vehicles/vehicle.h"

namespace {

bool inside(const void* p, const vehicle& v) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
  const auto* q = static_cast<const std::uint8_t*>(p);
  return q >= b && q < b + sizeof v;
}

TEST(InstrumentLinks, TheSlotsFollowTheLastVehicleLinked) {
  auto a = std::make_unique<vehicle>();
  auto b = std::make_unique<vehicle>();
  std::strcpy(b->name, "Kite");
  int sentinel = 0;
  instrument_inputs table{};
  for (void*& slot : table.slots) slot = &sentinel;
  a->get_instrument_links(&table);
  b->get_instrument_links(&table);
  for (int i = 0; i < vehicle_link_count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(inside(table.slots[i], *a));
    const bool scene_value =
        i == link_camera_longitude || i == link_camera_latitude || i == link_scenery_name;
    EXPECT_EQ(inside(table.slots[i], *b), !scene_value);
  }
  EXPECT_EQ(table.slots[link_camera_longitude], &proxie.camera_east);
  EXPECT_EQ(table.slots[link_camera_latitude], &proxie.camera_north);
  EXPECT_EQ(table.slots[link_scenery_name], proxie.scenery_name);
  for (int i = vehicle_link_count; i < instrument_slot_count; ++i) {
    EXPECT_EQ(table.slots[i], &sentinel) << i;
  }
  b->get_instrument_links(nullptr);  // nothing to fill

  // What a plug-in reads through the slots, by the shared types.
  b->flaps = 3;
  b->gear_down = 0;
  b->flight_mode = 1;
  b->throttle[2] = 0.75f;
  b->nav_lights = 0;
  EXPECT_EQ(*static_cast<const std::int32_t*>(table.slots[link_flaps]), 3);
  EXPECT_EQ(*static_cast<const std::uint8_t*>(table.slots[link_gear_down]), 0);
  EXPECT_EQ(*static_cast<const std::int32_t*>(table.slots[link_flight_mode]), 1);
  EXPECT_FLOAT_EQ(*static_cast<const float*>(table.slots[link_throttle_3]), 0.75f);
  EXPECT_EQ(*static_cast<const std::uint8_t*>(table.slots[link_nav_lights]), 0);
  EXPECT_STREQ(static_cast<const char*>(table.slots[link_vehicle_name]), "Kite");
  b.reset();
  EXPECT_EQ(table.slots[link_scenery_name], proxie.scenery_name);  // still valid
}

}  // namespace
