/*
 * Follows recorded flight data from a single frame to a file and back. The codec tests pin the
 * 132-byte little-endian layout and the range checks, and the buffer test pins when the growing
 * lists drop their oldest entries. The file tests record into one vehicle and load into another,
 * whose route and station counts must be set first so that the recorded waypoint and station stay
 * in range. A refused load must clear whatever replay was there before.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "vehicle_fixture.h"
#include "vehicles/replay_frame.h"

namespace {

using vehicle_test::vehicle_folder;

// Little-endian bytes of a 32-bit value, as text for readable failures.
std::string le_hex(std::uint32_t v) {
  char s[12];
  // The low byte is printed first: 0x01020304 becomes "04030201", the order hex() gives for the
  // encoded bytes.
  std::snprintf(s, sizeof s, "%02x%02x%02x%02x", v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff,
                v >> 24);
  return s;
}
std::string hex(const std::uint8_t* p, std::size_t n) {
  std::string s;
  char b[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

// The values lie inside the limits used below: waypoint 2 of a route of 3, station 1 of 2, flaps 3
// and spoilers 5. Only time and heading depend on `k`, which tells the frames of a recording
// apart.
replay_frame sample_frame(int k) {
  replay_frame f;
  f.time = 0x01020304 + k;
  f.heading = 1.0f + k;
  f.pitch = -0.5f;
  f.roll = 0.25f;
  f.surface_angle[1] = 3.0f;
  f.velocity[2] = 7.5f;
  f.position[0] = -2.0f;
  f.position[2] = 1e6f;
  f.throttle = 0.75f;
  f.trim = -1.0f;
  f.aim[1] = 0.125f;
  f.engine_on = 1;
  f.crashed = 1;
  f.store_fired = 2;
  f.flaps = 3;
  f.spoilers = 5;
  f.next_waypoint = 2;
  f.station = 1;
  return f;
}

TEST(replay_frame_codec, writes_each_field_at_its_offset_little_endian) {
  replay_frame f = sample_frame(0);
  f.reserved = 9;  // never reaches the wire
  // A negative value shows that the sign survives: all four bytes at offset 124 are ff.
  f.next_waypoint = -1;
  std::uint8_t bytes[replay_codec::frame_bytes];
  replay_codec::encode(f, bytes);
  // An array element's offset includes its index: velocity starts at 24, so element 2 is at 32.
  // The flags take one byte each, so four of them are compared as one word.
  const struct {
    std::size_t offset;
    std::string expected;
  } cases[] = {
      {0, le_hex(0x01020304)},
      {4, le_hex(std::bit_cast<std::uint32_t>(1.0f))},
      {8, le_hex(std::bit_cast<std::uint32_t>(-0.5f))},
      {20, le_hex(std::bit_cast<std::uint32_t>(3.0f))},
      {32, le_hex(std::bit_cast<std::uint32_t>(7.5f))},
      {36, le_hex(std::bit_cast<std::uint32_t>(-2.0f))},
      {44, le_hex(std::bit_cast<std::uint32_t>(1e6f))},
      {60, le_hex(std::bit_cast<std::uint32_t>(0.75f))},
      {92, le_hex(std::bit_cast<std::uint32_t>(-1.0f))},
      {100, le_hex(std::bit_cast<std::uint32_t>(0.125f))},
      {104, le_hex(0x00000001)},  // engine_on, then gear, hook, horn all 0
      {112, le_hex(0x00020001)},  // crashed, afterburner 0, store_fired 2, reserved 0
      {116, le_hex(3)},
      {120, le_hex(5)},
      {124, le_hex(0xffffffff)},
      {128, le_hex(1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(bytes + c.offset, 4), c.expected) << "offset " << c.offset;
  }
  replay_frame back = replay_codec::decode(bytes);
  // Encoding dropped the 9, so the decoded frame holds 0 here. The comparison is of raw memory,
  // which also catches a difference in a field not listed above.
  f.reserved = 0;
  EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);
}

TEST(replay_frame_codec, check_refuses_non_finite_and_brings_values_into_range) {
  // Being constexpr, these can be used in the lambdas without a capture, and only a lambda without
  // captures converts to the plain function pointer in `edit`.
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct expect {
    bool ok;
    int flaps, spoilers, waypoint, station;
  };
  // Notches are clamped to the nearest limit, but a waypoint or station out of range goes to 0. A
  // waypoint equal to the route's count is kept. A boat's spoilers hold light bits and are not
  // clamped: 0x7d comes out as 5, where clamping would give 6.
  const struct {
    const char* what;
    void (*edit)(replay_frame&);
    bool boat;
    expect want;
  } cases[] = {
      {"in range", [](replay_frame&) {}, false, {true, 3, 5, 2, 1}},
      {"nan velocity", [](replay_frame& f) { f.velocity[1] = nan; }, false, {false, 3, 5, 2, 1}},
      {"inf aim", [](replay_frame& f) { f.aim[1] = -inf; }, false, {false, 3, 5, 2, 1}},
      {"nan raw g", [](replay_frame& f) { f.raw_g = nan; }, false, {false, 3, 5, 2, 1}},
      {"notches high",
       [](replay_frame& f) {
         f.flaps = 9;
         f.spoilers = 70;
       },
       false,
       {true, 4, 6, 2, 1}},
      {"notches low",
       [](replay_frame& f) {
         f.flaps = -2;
         f.spoilers = -1;
       },
       false,
       {true, 0, 0, 2, 1}},
      {"boat light bits", [](replay_frame& f) { f.spoilers = 0x7d; }, true, {true, 3, 5, 2, 1}},
      {"waypoint beyond route",
       [](replay_frame& f) { f.next_waypoint = 4; },
       false,
       {true, 3, 5, 0, 1}},
      {"waypoint at route end",
       [](replay_frame& f) { f.next_waypoint = 3; },
       false,
       {true, 3, 5, 3, 1}},
      {"negative waypoint",
       [](replay_frame& f) { f.next_waypoint = -3; },
       false,
       {true, 3, 5, 0, 1}},
      {"station beyond count", [](replay_frame& f) { f.station = 3; }, false, {true, 3, 5, 2, 0}},
      {"negative station", [](replay_frame& f) { f.station = -1; }, false, {true, 3, 5, 2, 0}},
  };
  for (const auto& c : cases) {
    replay_frame f = sample_frame(0);
    c.edit(f);
    // The limits are the boat flag, a route of 3 waypoints and 2 stations.
    const bool ok = replay_codec::check(f, {c.boat, 3, 2});
    EXPECT_EQ(ok, c.want.ok) << c.what;
    // After a refusal the frame's other values carry no promise, so they are not compared.
    if (!ok) continue;
    EXPECT_EQ(f.flaps, c.want.flaps) << c.what;
    EXPECT_EQ(f.spoilers, c.want.spoilers) << c.what;
    EXPECT_EQ(f.next_waypoint, c.want.waypoint) << c.what;
    EXPECT_EQ(f.station, c.want.station) << c.what;
  }
}

TEST(replay_buffers, drop_the_oldest_200_only_above_6200) {
  auto v = vehicle_test::kite();
  // From 6200 the append only grows the lists to 6201. From 6201 it drops 200 first and ends at
  // 6201 - 200 + 1 = 6002.
  for (int start : {6200, 6201}) {
    v->track_100ms.count = 0;
    v->replay_count = 0;
    for (int i = 0; i < start; ++i) {
      // Each entry carries its own index, so the first one left tells how many were dropped. The
      // -1 appended later marks the newest.
      v->track_100ms.append({static_cast<float>(i), 0, 0});
      replay_frame f;
      f.time = i;
      v->append_replay_frame(f);
    }
    ASSERT_EQ(v->track_100ms.count, start);
    v->track_100ms.append({-1, 0, 0});
    replay_frame last;
    last.time = -1;
    v->append_replay_frame(last);
    const int dropped = start > 6200 ? 200 : 0;
    const int count = start + 1 - dropped;
    EXPECT_EQ(v->track_100ms.count, count) << start;
    EXPECT_EQ(v->track_100ms.points[0].x, static_cast<float>(dropped)) << start;
    EXPECT_EQ(v->track_100ms.points[count - 1].x, -1.0f) << start;
    EXPECT_EQ(v->replay_count, count) << start;
    EXPECT_EQ(v->replay_frames[0].time, dropped) << start;
    EXPECT_EQ(v->replay_frames[count - 1].time, -1) << start;
  }
}

class replay_file : public vehicle_folder {
 protected:
  void SetUp() override {
    vehicle_folder::SetUp();
    // save_replay fails when this folder is missing, as the last test shows.
    std::filesystem::create_directories(folder.path() / "replays");
  }

  // A recording of three frames and a few track points.
  void record(vehicle& r) {
    r.route.count = 3;
    r.station_count = 2;
    for (int k = 0; k < 3; ++k) r.append_replay_frame(sample_frame(k));
    r.track_100ms.append({1, 2, 3});
    r.track_100ms.append({4, 5, 6});
    r.track_1000ms.append({7.5f, 48.25f, 0});
  }
};

TEST_F(replay_file, round_trip_starts_a_looping_replay) {
  record(*v);
  ASSERT_TRUE(v->save_replay("replays\\circuit.rep"));
  const std::string bytes = folder.read("replays/circuit.rep");
  // 40 bytes of name and a 4-byte frame count, the frames, then a 4-byte count before each of the
  // two tracks: 52 bytes besides the data. Three frames and three points of 12 bytes make 484.
  ASSERT_EQ(bytes.size(), 52u + 132u * 3 + 12u * 3);
  // The explicit length keeps the terminating zero in the comparison.
  EXPECT_EQ(bytes.substr(0, 5), std::string("Kite\0", 5));
  EXPECT_EQ(bytes.substr(40, 4), std::string("\3\0\0\0", 4));

  auto r = vehicle_test::kite();
  r->route.count = 3;
  r->station_count = 2;
  ASSERT_TRUE(r->load_replay("replays\\circuit.rep"));
  ASSERT_EQ(r->replay_count, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(std::memcmp(&r->replay_frames[k], &v->replay_frames[k], sizeof(replay_frame)), 0)
        << k;
  }
  ASSERT_EQ(r->track_100ms.count, 2);
  EXPECT_EQ(r->track_100ms.points[1].y, 5.0f);
  ASSERT_EQ(r->track_1000ms.count, 1);
  EXPECT_EQ(r->track_1000ms.points[0].y, 48.25f);
  // Loading also starts playback, with the clock at the first frame's recorded time rather than at
  // zero.
  EXPECT_TRUE(r->replay_mode && r->replay_playing && r->replay_loop);
  EXPECT_EQ(r->replay_index, 0);
  EXPECT_EQ(r->replay_clock, sample_frame(0).time);
  EXPECT_STREQ(r->replay_file, "replays\\circuit.rep");
  EXPECT_EQ(app.log_text(), "");
}

TEST_F(replay_file, refused_files_leave_the_tracks_cleared) {
  record(*v);
  ASSERT_TRUE(v->save_replay("replays\\good.rep"));
  const std::string good = folder.read("replays/good.rep");
  // Patches one number, low byte first, in a copy of the good file, so the rest stays valid and
  // only that number can cause the refusal.
  const auto with_i32 = [&good](std::size_t at, std::int32_t value) {
    std::string s = good;
    for (int k = 0; k < 4; ++k)
      s[at + k] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * k));
    return s;
  };
  std::string other = good;
  // The same length as the old name with its zero, so no later offset moves.
  other.replace(0, 5, std::string("Crow\0", 5));
  std::string nan_frame = good;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 44 bytes of header, one whole frame, then 24 to the velocity: byte 200.
  std::memcpy(&nan_frame[44 + 132 + 24], &nan, 4);  // second frame's velocity x

  const struct {
    const char* what;
    std::string path;
    std::string content;  // written to replays/bad.rep when the path is that
  } cases[] = {
      {"another vehicle", "replays\\bad.rep", other},
      {"frame count above 6400", "replays\\bad.rep", with_i32(40, 6401)},
      {"negative frame count", "replays\\bad.rep", with_i32(40, -1)},
      {"track count above 6400", "replays\\bad.rep", with_i32(44 + 132 * 3, 6401)},
      {"short file", "replays\\bad.rep", good.substr(0, good.size() - 1)},
      {"name only", "replays\\bad.rep", good.substr(0, 40)},
      {"non-finite frame", "replays\\bad.rep", nan_frame},
      {"missing file", "replays\\none.rep", ""},
      {"nested path", "replays\\x\\bad.rep", ""},
      {"outside the folder", "..\\bad.rep", ""},
      {"wrong extension", "replays\\bad.txt", ""},
      {"80 characters", "replays\\" + std::string(68, 'a') + ".rep", ""},
  };
  // Valid recordings lie at the forbidden paths too, so only the path can be the reason they are
  // refused.
  folder.write("replays/x/bad.rep", good);
  folder.write("bad.rep", good);
  folder.write("replays/bad.txt", good);
  for (const auto& c : cases) {
    if (c.path == "replays\\bad.rep") folder.write("replays/bad.rep", c.content);
    // 8 characters of folder, 68 of name and 4 of extension make 80, one more than is accepted.
    if (c.path.size() == 80) folder.write("replays/" + std::string(68, 'a') + ".rep", good);
    auto r = vehicle_test::kite();
    r->route.count = 3;
    r->station_count = 2;
    // A good replay is loaded first, so the checks below prove that the failed load cleared it,
    // down to the frame's contents.
    ASSERT_TRUE(r->load_replay("replays\\good.rep")) << c.what;
    EXPECT_FALSE(r->load_replay(c.path)) << c.what;
    EXPECT_EQ(r->replay_count, 0) << c.what;
    EXPECT_EQ(r->track_100ms.count, 0) << c.what;
    EXPECT_EQ(r->track_1000ms.count, 0) << c.what;
    EXPECT_EQ(r->replay_frames[0].time, 0) << c.what;
    EXPECT_FALSE(r->replay_mode || r->replay_playing || r->replay_loop) << c.what;
  }
  // A 79-character path is still accepted.
  const std::string longest = "replays\\" + std::string(67, 'a') + ".rep";
  folder.write("replays/" + std::string(67, 'a') + ".rep", good);
  EXPECT_TRUE(v->load_replay(longest));
  EXPECT_EQ(longest, v->replay_file);
}

TEST_F(replay_file, save_failures_are_logged) {
  record(*v);
  // Without the folder the first save fails on writing. The second is given a path outside
  // replays.
  std::filesystem::remove_all(folder.path() / "replays");
  EXPECT_FALSE(v->save_replay("replays\\gone.rep"));
  EXPECT_FALSE(v->save_replay("elsewhere\\keep.rep"));
  EXPECT_EQ(app.log_text(),
            "Failed to save replays\\gone.rep\nFailed to save elsewhere\\keep.rep\n");
}

}  // namespace
