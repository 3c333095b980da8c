// The replays folder: "trainer_circuit.rep", the trainer flying a 1 km circuit at 50 m about
// the world's origin for a minute, written by a writer of the generator's own from the file's
// layout (40 name bytes, the frames, the 100 ms and the 1000 ms tracks, all little-endian).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "world_steps.h"

namespace {

constexpr int frame_count = 300;  // one every 200 ms
constexpr double pi = 3.14159265358979;
constexpr double radius = 1000.0 / (2.0 * pi);
constexpr double altitude = 50.0;
constexpr double seconds = frame_count * 0.2;
constexpr double rate = 2.0 * pi / seconds;                   // radians of the circle a second
constexpr double metres_per_degree = 6366707.0 * pi / 180.0;  // the flat earth about (0, 0)

void put_i32(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(u >> (8 * k)));
}
void put_f32(std::string& out, double v) {
  const float f = static_cast<float>(v);
  std::uint32_t u = 0;
  std::memcpy(&u, &f, 4);
  put_i32(out, static_cast<std::int32_t>(u));
}

// From the circle's southern point towards the east, anticlockwise seen from above.
void position(double t, double& x, double& z) {
  x = radius * std::sin(rate * t);
  z = -radius * std::cos(rate * t);
}

// One 132-byte frame at t seconds: pose, controls, engine running, gear up.
void put_frame(std::string& out, double t) {
  double x = 0.0, z = 0.0;
  position(t, x, z);
  const double a = rate * t, speed = radius * rate;
  double heading = pi / 2.0 - a;
  while (heading < -pi) heading += 2.0 * pi;
  put_i32(out, static_cast<std::int32_t>(std::lround(t * 1000.0)));
  for (double v : {heading, 0.0, 0.0, 0.0, 0.0,                        // attitude, surfaces
                   speed * std::cos(a), 0.0, speed * std::sin(a),       // velocity
                   x, altitude, z,                                      // position
                   0.0, 0.0, 0.0, 0.8, 1.0, 1.0, 1.0,                   // stick, levers, raw g
                   0.0, 0.0, 2400.0, 3000.0, 0.0, 0.0, 0.0}) {          // rotor, rpm, fuel, aim
    put_f32(out, v);
  }
  const std::uint8_t flags[12] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // engine on, gear up
  out.append(reinterpret_cast<const char*>(flags), sizeof flags);
  for (int k = 0; k < 4; ++k) put_i32(out, 0);  // flaps, spoilers, waypoint, station
}

bool make_replays(const std::filesystem::path& root) {
  std::string out(40, '\0');
  std::memcpy(out.data(), "trainer", 7);
  put_i32(out, frame_count);
  for (int i = 0; i < frame_count; ++i) put_frame(out, i * 0.2);
  put_i32(out, frame_count * 2);  // the eye every 100 ms
  for (int i = 0; i < frame_count * 2; ++i) {
    double x = 0.0, z = 0.0;
    position(i * 0.1, x, z);
    for (double v : {x, altitude + 1.0, z}) put_f32(out, v);
  }
  put_i32(out, frame_count / 5);  // longitude and latitude every second
  for (int i = 0; i < frame_count / 5; ++i) {
    double x = 0.0, z = 0.0;
    position(i * 1.0, x, z);
    for (double v : {x / metres_per_degree, z / metres_per_degree, 0.0}) put_f32(out, v);
  }
  std::ofstream file(root / "replays" / "trainer_circuit.rep", std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!file) std::fprintf(stderr, "world_gen: cannot write replays/trainer_circuit.rep\n");
  return static_cast<bool>(file);
}

const world_step step("replays", make_replays);

}  // namespace
