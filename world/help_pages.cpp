// The help pages the help windows open in the browser: "help\index.htm", the keys and
// controls as the program's own key list gives them, and "tools\change_log.htm", what each
// version brought. Both are small HTML pages written from texts kept with the program.
#include <fstream>
#include <string>
#include <string_view>

#include "world_steps.h"

namespace {

namespace fs = std::filesystem;

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string page(const char* title, const std::string& body) {
  return std::string("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"windows-1252\">\n<title>") +
         title +
         "</title>\n<style>\nbody { font-family: sans-serif; margin: 2em; max-width: 46em; }\n"
         "h2 { margin-top: 1.5em; border-bottom: 1px solid #999; }\n"
         "td { padding: 0.15em 1em 0.15em 0; vertical-align: top; }\n"
         "td:first-child { font-family: monospace; white-space: nowrap; }\n</style>\n"
         "</head>\n<body>\n<h1>" +
         title + "</h1>\n" + body + "</body>\n</html>\n";
}

// The key list: groups opened by a heading over a line of underscores, then lines of a key, a
// dash between blanks and what it does.
std::string key_tables(std::istream& keys) {
  std::string out, line, heading;
  bool in_table = false;
  const auto close_table = [&] {
    if (in_table) out += "</table>\n";
    in_table = false;
  };
  while (std::getline(keys, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.find_first_not_of('_') == std::string::npos) {
      close_table();
      out += "<h2>" + escaped(heading) + "</h2>\n<table>\n";
      in_table = true;
      heading.clear();
      continue;
    }
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) {
      heading = line.back() == ':' ? line.substr(0, line.size() - 1) : line;
      continue;
    }
    out += "<tr><td>" + escaped(line.substr(0, dash)) + "</td><td>" +
           escaped(line.substr(dash + 3)) + "</td></tr>\n";
  }
  close_table();
  return out;
}

bool write(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

bool make_help_pages(const fs::path& root) {
  std::ifstream keys(KS_KEY_LIST, std::ios::binary);
  if (!keys) return false;
  const std::string index =
      page("Kestrune keys and controls",
           "<p>The keys below act in a running scene; on the start screen the buttons lead "
           "there. The same list is in the program's window \"Keys and controls\" (K).</p>\n" +
               key_tables(keys));
  const std::string changes =
      page("Kestrune change log",
           "<h2>Version " KS_VERSION
           "</h2>\n<ul>\n"
           "<li>The start screen: load a situation, go on from the last position, video settings, "
           "keys and help, quit.</li>\n"
           "<li>The menu bar and the tool strip over a running scene, and the status line with "
           "position, altitude, time, heading, speed and frame rate.</li>\n"
           "<li>The windows \"Keys and controls\" and About.</li>\n</ul>\n");
  return write(root / "help" / "index.htm", index) &&
         write(root / "tools" / "change_log.htm", changes);
}

const world_step step("help_pages", make_help_pages);

}  // namespace
