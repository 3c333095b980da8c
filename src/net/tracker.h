// Session trackers: web pages outside the program that list hosted sessions. The program reads
// the trackers it knows from "network\trackers_kqv.txt", announces a hosted session's start and
// end to the tracker in use, and reads the sessions from the tracker's page. The requests and
// the reading are session members (session.h); what they are made of lives here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* tracker_list_file = "network\\trackers_kqv.txt";
inline constexpr const char* tracker_agent = "InetURL/1.0";
inline constexpr int most_trackers = 63;
inline constexpr int tracker_text_size = 128;  // a line of the list, terminated
inline constexpr int tracker_page_size = 16384;
inline constexpr int most_session_lines = 255;

struct tracker_entry {
  char name[tracker_text_size] = {};
  char address[tracker_text_size] = {};  // empty for a name without its address line
};

// The pairs of lines of a tracker list: a name line, then its address line. A line longer than
// 127 characters ends the reading, and so do 63 pairs; the text after a final line break is one
// more (empty) name line.
std::vector<tracker_entry> read_tracker_list(std::string_view text);

// Percent-encoding of everything but ASCII letters, digits and "-_.~".
std::string url_encode(std::string_view text);

// The announcements: the start "<url>?Start&<name>&<scenery>&<port>" with the three values
// encoded ("no_scenery", "no_port" for empty ones), and the end "<url>?End".
std::string tracker_start_address(std::string_view url, std::string_view name,
                                  std::string_view scenery, std::string_view port);
std::string tracker_end_address(std::string_view url);

// One session of a tracker's page: the line shown and the host's address and port to join.
struct session_line {
  char text[256] = {};
  char address[20] = {};
  char port[10] = {};
};

// The sessions of a tracker's page: the lines after the first "<pre>", split at line feeds
// (empty lines skipped), until a line that holds "<" or after 255 lines. Each line is tab
// separated fields (the first 15 tabs and 254 characters count); a missing field reads as the
// line's start. Shown as "3:4 GMT - 8 - 7 - 5 - 9" by field. No "<pre>": no sessions.
std::vector<session_line> read_session_page(std::string_view page);
