// The weather service's answer made the scene's weather, through a web server on loopback and
// the user's settings file, in the running program; then the answer's value rule by table.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/os/settings.h"
#include "platform/os/time.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "support/loopback_http.h"
#include "support/program_harness.h"

namespace {

constexpr const char* key = "0123456789abcdef0123456789ABCDEF";
constexpr float pi = 3.14159265f;

platform::os::utc_time_of_day utc_now = {23, 30, 15};
platform::os::utc_time_of_day test_clock() {
  return utc_now;
}

bool history_holds(const std::string& line) {
  for (int i = 0; i < scene_proxie::history_lines; ++i)
    if (history_line(i) == line) return true;
  return false;
}

class RealWeather : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.started());
    program.click_last_position();
    platform::os::utc_clock = test_clock;
  }
  void TearDown() override {
    platform::os::utc_clock = saved_clock;
    platform::os::set_settings_file("");
  }
  // The settings file names the server (or `url`) and the key.
  void use_service(const std::string& url, const std::string& service_key = key) {
    const std::string path = (program.folder().path() / "registry.txt").string();
    program.folder().write("registry.txt", "[Software\\Kestrune\\Internet]\nweather_url=" + url +
                                               "\nweather_key=" + service_key + "\n");
    ::chmod(path.c_str(), 0600);
    platform::os::set_settings_file(path);
  }
  // The server answers the weather path with `answer`; the settings name it.
  void answer(const std::string& body) {
    server.page("/data/2.5/weather", body);
    ASSERT_TRUE(server.start());
    use_service(server.url());
  }

  test_support::program_harness program{test_support::default_world{}};
  test_support::loopback_http server{program.folder().path() / "http"};
  platform::os::utc_clock_reader saved_clock = platform::os::utc_clock;
};

TEST_F(RealWeather, TheAnswerSetsTheWeatherAndReportsEachValue) {
  answer("{\"main\":{\"temp\":14.2,\"humidity\":80},\"visibility\":6000,"
         "\"wind\":{\"speed\":5.1,\"deg\":270},\"clouds\":{\"all\":40},"
         "\"weather\":[{\"description\":\"light rain\",\"id\":500}],\"name\":\"Bay\"}");
  proxie.cloud_base = 900.0f;
  app.use_forecast = 1;
  app.use_buffet = 1;
  proxie.get_real_weather(51.5f, 0.0f);
  const std::vector<std::string> asked = server.requests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], std::string("GET /data/2.5/weather?lat=51.500000&lon=0.000000&units=metric&APPID=") +
                          key + " HTTP/1.1");
  EXPECT_EQ(proxie.show_message_history, 1);
  EXPECT_EQ(app.use_forecast, 0);
  EXPECT_FLOAT_EQ(proxie.wind_speed, 5.1f);
  EXPECT_NEAR(proxie.wind_dir, std::fmod(270.0f / 57.29578f + pi, 2.0f * pi), 1e-5f);
  EXPECT_NEAR(world.sea.wave_height, 0.2601f, 1e-5f);
  EXPECT_FLOAT_EQ(proxie.fog_air, 6000.0f);
  EXPECT_NEAR(world.sky.clouds.coverage(), 0.4f, 0.01f);
  EXPECT_FLOAT_EQ(proxie.cloud_base, proxie.camera_ground + proxie.origin_offset[1] + 500.0f);
  EXPECT_FLOAT_EQ(proxie.fog_alt, proxie.cloud_base);
  EXPECT_FLOAT_EQ(world.sky.drops.density(), 1.0f);
  EXPECT_FLOAT_EQ(world.sky.snow.density(), 0.0f);
  EXPECT_FALSE(world.sky.storm);
  EXPECT_EQ(app.use_buffet, 0);  // no gust
  // 23:30 UTC at longitude 0 is 24.5, not wrapped.
  EXPECT_FLOAT_EQ(proxie.hour, 24.5f);
  for (const char* line :
       {"Temp = 14.2 c", "Visibility = 6000 m", "Wind Speed = 5.1 m/sec", "Wind From = 270 deg",
        "Clouds = 40 %", "Rain", "Local Time = 24:30:15", "Wave Height = 0.9 ft", ""})
    EXPECT_TRUE(history_holds(line)) << line;
  EXPECT_TRUE(history_holds("Real Weather For 0.00 East 51.50 North " +
                            std::to_string(std::strlen(
                                "{\"main\":{\"temp\":14.2,\"humidity\":80},\"visibility\":6000,"
                                "\"wind\":{\"speed\":5.1,\"deg\":270},\"clouds\":{\"all\":40},"
                                "\"weather\":[{\"description\":\"light rain\",\"id\":500}],"
                                "\"name\":\"Bay\"}")) +
                            " Bytes Read"));
  // The sky takes the unwrapped hour.
  ASSERT_TRUE(program.run_for(0.1f));
  EXPECT_TRUE(std::isfinite(world.sky.sun_vector.y) && std::isfinite(world.sky.light_level));
}

TEST_F(RealWeather, GustsThunderAndSnowAndTheTimeZones) {
  answer("{\"wind\":{\"speed\":8,\"deg\":0,\"gust\":5},\"weather\":[{\"main\":\"thunderstorm\","
         "\"d\":\"snow\"}],\"visibility\":0,\"x\":1}");
  proxie.fog_air = 25000.0f;
  struct zone_case {
    float longitude;
    int hour;
    float want;
  };
  // Half an hour of zone rounds away from zero; the early morning west goes below zero.
  const zone_case zones[] = {{7.5f, 23, 25.5f}, {-7.5f, 23, 23.5f}, {-180.0f, 0, -10.5f}};
  for (const zone_case& z : zones) {
    utc_now = {z.hour, 30, 0};
    proxie.get_real_weather(10.0f, z.longitude);
    EXPECT_FLOAT_EQ(proxie.hour, z.want) << z.longitude;
    ASSERT_TRUE(program.run_for(0.1f));
    EXPECT_TRUE(std::isfinite(world.sky.sun_vector.y) && std::isfinite(world.sky.light_level))
        << z.longitude;
  }
  EXPECT_EQ(app.use_buffet, 1);
  EXPECT_FLOAT_EQ(proxie.buffet_scale_x, 0.0f);  // the gust is below the wind
  EXPECT_TRUE(world.sky.storm);
  EXPECT_FLOAT_EQ(world.sky.snow.density(), 1.0f);
  EXPECT_FLOAT_EQ(proxie.fog_air, 25000.0f);  // a visibility of 0 is not taken
  utc_now = {23, 30, 15};
}

TEST_F(RealWeather, EmptyHugeAndRefusedAnswers) {
  server.page("/empty/data/2.5/weather", "");
  server.page("/huge/data/2.5/weather", "{\"a\":1," + std::string(100000, ' ') + "\"speed\":9,}");
  server.redirect("/ftp/data/2.5/weather", "ftp://127.0.0.1/x");
  ASSERT_TRUE(server.start());
  // Nothing read still sets the time and the waves, and switches off what is absent.
  use_service(server.url("/empty"));
  app.use_buffet = 1;
  world.sky.storm = true;
  proxie.set_wind(3.0f, 0.0f);
  proxie.get_real_weather(0.0f, 0.0f);
  EXPECT_EQ(app.use_buffet, 0);
  EXPECT_FALSE(world.sky.storm);
  EXPECT_FLOAT_EQ(proxie.hour, 24.5f);
  EXPECT_NEAR(world.sea.wave_height, 0.09f, 1e-6f);
  // A long answer is cut at 8191 bytes: the speed beyond it is not read.
  use_service(server.url("/huge"));
  proxie.get_real_weather(0.0f, 0.0f);
  EXPECT_FLOAT_EQ(proxie.wind_speed, 3.0f);
  EXPECT_TRUE(history_holds("Real Weather For 0.00 East 0.00 North 8191 Bytes Read"));
  // A redirect to another scheme is refused: nothing changes.
  use_service(server.url("/ftp"));
  proxie.hour = 12.0f;
  proxie.get_real_weather(0.0f, 0.0f);
  EXPECT_FLOAT_EQ(proxie.hour, 12.0f);
  // A malformed key or address sends nothing.
  const std::size_t asked = server.requests().size();
  for (const auto& [url, service_key] :
       {std::pair{server.url("/empty"), std::string("0123")},
        std::pair{server.url("/empty"), std::string(key).replace(5, 1, "g")},
        std::pair{std::string("file:///etc"), std::string(key)}}) {
    use_service(url, service_key);
    app.use_forecast = 1;
    proxie.get_real_weather(0.0f, 0.0f);
    EXPECT_EQ(app.use_forecast, 1) << url << " " << service_key;
  }
  EXPECT_EQ(server.requests().size(), asked);
  EXPECT_NE(app.log_text().find("Weather key refused"), std::string::npos);
  EXPECT_NE(app.log_text().find("Weather address refused [file:///etc]"), std::string::npos);
}

struct value_case {
  const char* text;
  const char* want;  // null: not found
};

TEST(WeatherValue, EndsAtTheFirstCommaOrBraceWithinFortyCharacters) {
  const std::string thirty_nine(39, '7'), forty(40, '7');
  const std::string at_39 = "\"k\":" + thirty_nine + ",}";
  const std::string at_40 = "\"k\":" + forty + ",}";
  const value_case cases[] = {
      {"\"k\":5.1,\"x\":1}", "5.1"},
      {"\"k\":5.1}", nullptr},  // no comma after it
      {"\"k\":5.1,", nullptr},  // no brace after it
      {"{\"k\":12}, 3", "12"},
      {at_39.c_str(), thirty_nine.c_str()},
      {at_40.c_str(), nullptr},
      {"no key here,}", nullptr},
  };
  for (const value_case& c : cases) {
    char value[40] = "untouched";
    const bool found = scene_proxie::find_json_value("\"k\":", value, c.text);
    EXPECT_EQ(found, c.want != nullptr) << c.text;
    if (c.want) {
      EXPECT_STREQ(value, c.want) << c.text;
    }
  }
}

}  // namespace
