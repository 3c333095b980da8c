// The network loader on the running program: the vehicles another player lists load on a
// worker while the frames go on drawing, hand their frames, lights and textures to the main
// thread, and join the table at their places; a scene closed while a load is under way waits
// for it. Run under the thread sanitizer by `make tsan`.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "net/session.h"
#include "scene/loader_thread.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"
#include "support/program_harness.h"
#include "vehicles/vehicle.h"

namespace {

namespace kind = net_message_kind;

class NetworkLoaders : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.start_situation("Airplane - coast circuit"));
    // A client of a host that never answers: what it sends goes nowhere.
    s.is_host = 0;
    transport_event e;
    e.kind = transport_event::connect;
    e.peer = reinterpret_cast<net_peer*>(0x1000);
    s.handle(e);
  }
  void TearDown() override { proxie.join_network_loader(); }
  // The host's list of vehicles, each a little east of the first vehicle's place.
  void receive_list(std::initializer_list<const char*> names) {
    vehicle_list_message l;
    const platform::math::vector3 at = world.vehicles[0]->mass_frame->world_position();
    double lon = 0.0, lat = 0.0;
    proxie.world_to_geo(at.x, at.z, lon, lat);
    for (const char* name : names) {
      std::strcpy(l.names[l.count], name);
      l.longitude[l.count] = static_cast<float>(lon + 0.0005 * l.count);
      l.latitude[l.count] = static_cast<float>(lat);
      l.altitude[l.count] = at.y + proxie.origin_offset[1] + 5.0f;
      ++l.count;
    }
    l.header = make_header(kind::vehicle_list);
    transport_event e;
    e.kind = transport_event::receive;
    e.peer = reinterpret_cast<net_peer*>(0x1000);
    e.data = reinterpret_cast<const std::uint8_t*>(&l);
    e.length = sizeof l;
    s.handle(e);
  }

  test_support::program_harness program{test_support::default_world{}};
  session s;
};

TEST_F(NetworkLoaders, ListedVehiclesLoadBesideTheFramesAndJoinTheTable) {
  receive_list({"jeep", "trainer", "glider", "helicopter"});
  // Frames run while the worker loads; each serves what the worker hands back.
  int frames = 0;
  for (; frames < 20000 && scene_proxie::network_loads_pending(); ++frames) program.run_passes(1);
  EXPECT_FALSE(scene_proxie::network_loads_pending());
  program.run_passes(2);
  ASSERT_EQ(world.vehicle_count, 4);
  const char* expected[] = {"jeep", "trainer", "glider", "helicopter"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(world.vehicles[i]->name, expected[i]);
    EXPECT_EQ(world.vehicles[i]->index, i);
  }
  EXPECT_EQ(world.current_vehicle, nullptr);
}

TEST_F(NetworkLoaders, ASceneClosedWhileALoadRunsWaitsForItAndKeepsNothing) {
  receive_list({"helicopter", "jeep", "glider"});
  program.run_passes(1);
  proxie.close_scene();
  EXPECT_FALSE(scene_proxie::network_loads_pending());
  program.run_passes(3);
  EXPECT_EQ(world.vehicle_count, 0);
}

}  // namespace
