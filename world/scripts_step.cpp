// The scripts folder: the mission scripts computer vehicles fly, sail and fight by, as a user
// writes them on Windows (CR LF lines, a comment line first): a circuit of the airfield, a
// patrol, a harbour round, a bomb run on the coast's harbour, a sea attack, and a script of
// status-line messages.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "scenery_layout.h"
#include "world_steps.h"

namespace {

struct script_file {
  const char* name;
  std::vector<std::string> lines;
};

std::string fixed5(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5f", v);
  return text;
}

// A text of exactly `length` characters, the sentence repeated.
std::string long_text(const std::string& sentence, std::size_t length) {
  std::string t;
  while (t.size() < length) t += sentence;
  t.resize(length);
  return t;
}

std::vector<script_file> script_files() {
  const world_layout::feature& harbour = world_layout::find(world_layout::feature_kind::harbour);
  const std::string over_harbour = fixed5(harbour.longitude) + " " + fixed5(harbour.latitude);
  return {
      {"circuit.txt",
       {"// A circuit: off the strip, round the vehicle's two waypoints and back to land.",
        "verbal on", "takeoff", "fly waypoint a altitude 1500", "fly waypoint b altitude 1500",
        "fly airport", "land", "stay"}},
      {"patrol.txt",
       {"// A patrol: ten minutes of random legs, engaging any aircraft within three miles.",
        "engage all air range 3 fire 1", "until time 10", "random 2 60", "done", "restart"}},
      {"harbour.txt",
       {"// A harbour round: out to the two waypoints, home to the quay, two minutes moored.",
        "engine on", "sail waypoint a speed 8", "sail waypoint b speed 8", "sail origin speed 5",
        "dock on", "wait 2", "dock off", "restart"}},
      {"bomber.txt",
       {"// A bomb run: off the strip, two bombs on the coast's harbour, home to land.", "takeoff",
        "fly position " + over_harbour + " altitude 2000", "bomb 2", "fly origin altitude 2000",
        "fly airport", "land"}},
      {"attack.txt",
       {"// An attack: after the first vessel within two miles, then on ahead until told.",
        "verbal on", "engage all sea range 2 fire 1", "until kills 1", "sail ahead speed 10",
        "done", "stay"}},
      {"messages.txt",
       {"// Messages: texts for the status line, which shows them as they are written.",
        "print Harbour control: %s and 100% are words here, not codes.",
        "print " + long_text("A long message runs on past the status line's width, and only "
                             "its first part is shown. ",
                             200),
        "// " + long_text("A long comment line, skipped whole. ", 297), "lights on",
        "print %s%s%s%n", "lights off", "horn"}},
  };
}

bool write_scripts(const std::filesystem::path& root) {
  for (const script_file& s : script_files()) {
    std::string text;
    for (const std::string& line : s.lines) text += line + "\r\n";
    const std::filesystem::path path = root / "scripts" / s.name;
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
      std::fprintf(stderr, "world_gen: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

const world_step step("scripts", write_scripts);

}  // namespace
