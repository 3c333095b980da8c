// The tracker list, the announcements and the session page, and the session's two requests.
#include "net/tracker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "net/session.h"
#include "platform/net/http.h"

namespace {

// Equals the array size less its terminator, 127, so copy_cut never shortens a line that passed
// this check.
constexpr std::size_t longest_list_line = tracker_text_size - 1;
constexpr std::size_t longest_page_line = 254;
constexpr int most_tabs = 15;

// Copies the text into the array, cut to fit and terminated.
template <std::size_t n>
void copy_cut(char (&to)[n], std::string_view from) {
  // One place is kept for the terminator: 25 characters copied into a 20 character array leave the
  // first 19.
  const std::size_t length = std::min(from.size(), n - 1);
  std::memcpy(to, from.data(), length);
  to[length] = '\0';
}

// Lines are split at line feeds, so text with CR LF endings leaves a carriage return at the end of
// each line.
std::string_view without_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::vector<tracker_entry> read_tracker_list(std::string_view text) {
  std::vector<tracker_entry> list;
  // Without this return, empty text would go through the loop once and give one entry with an
  // empty name.
  if (text.empty()) return list;
  bool name_next = true;
  while (true) {
    const std::size_t end = text.find('\n');
    const std::string_view line = without_carriage_return(text.substr(0, end));
    if (line.size() > longest_list_line) break;
    if (name_next) {
      // The limit is tested only before a new name, so the 63rd entry still gets its address line.
      if (static_cast<int>(list.size()) == most_trackers) break;
      copy_cut(list.emplace_back().name, line);
    } else {
      // A name line always comes first, so the list has an entry here.
      copy_cut(list.back().address, line);
    }
    name_next = !name_next;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return list;
}

std::string url_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Where char is signed, a byte above 127 would be negative and index outside hex. The byte
    // 0xE9 gives 14 and 9, written as "%E9".
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
        u == '_' || u == '.' || u == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

// The url goes in as it stands; only the three values are encoded, so a "&" inside a name cannot
// split the fields.
std::string tracker_start_address(std::string_view url, std::string_view name,
                                  std::string_view scenery, std::string_view port) {
  std::string address(url);
  address += "?Start&";
  address += url_encode(name);
  address += '&';
  address += scenery.empty() ? "no_scenery" : url_encode(scenery);
  address += '&';
  address += port.empty() ? "no_port" : url_encode(port);
  return address;
}

std::string tracker_end_address(std::string_view url) {
  return std::string(url) + "?End";
}

std::vector<session_line> read_session_page(std::string_view page) {
  std::vector<session_line> sessions;
  const std::size_t pre = page.find("<pre>");
  if (pre == std::string_view::npos) return sessions;
  page.remove_prefix(pre + 5);
  int lines = 0;
  while (!page.empty() && lines < most_session_lines) {
    const std::size_t end = page.find('\n');
    std::string_view line = without_carriage_return(page.substr(0, end));
    // The page moves on before the line is judged, so that skipping an empty line still makes
    // progress.
    page.remove_prefix(end == std::string_view::npos ? page.size() : end + 1);
    if (line.empty()) continue;
    // This normally meets the closing "</pre>". The test runs on the whole line, before it is cut
    // to 254 characters.
    if (line.find('<') != std::string_view::npos) break;
    ++lines;
    line = line.substr(0, longest_page_line);
    // Field k runs from after the k-th tab to the next; a missing one reads as field 0.
    std::string_view fields[most_tabs + 1];
    int count = 0;
    std::size_t start = 0;
    // The loop runs one step past the last character to close the final field: "a\tb" gives "a" at
    // i = 1 and "b" at i = 3. After 15 tabs, further tabs stay inside field 15.
    for (std::size_t i = 0; i <= line.size(); ++i) {
      if (i == line.size() || (line[i] == '\t' && count < most_tabs)) {
        fields[count++] = line.substr(start, i - start);
        start = i + 1;
      }
    }
    for (int k = count; k <= most_tabs; ++k) fields[k] = fields[0];
    session_line& s = sessions.emplace_back();
    const std::string shown = std::string(fields[3]) + ":" + std::string(fields[4]) + " GMT - " +
                              std::string(fields[8]) + " - " + std::string(fields[7]) + " - " +
                              std::string(fields[5]) + " - " + std::string(fields[9]);
    // Missing fields repeat field 0, so the joined text can outgrow its 256 character array and is
    // cut here.
    copy_cut(s.text, shown);
    copy_cut(s.address, fields[5]);
    copy_cut(s.port, fields[9]);
  }
  return sessions;
}

// The session's state at the call decides between the start and the end announcement, so change
// that state before calling. A session that is not published or not hosted here has nothing to
// announce and counts as success.
bool session::notify_tracker(const char* port) {
  if (!publish || !is_host) return true;
  const std::string address =
      is_active() ? tracker_start_address(tracker_url, own_name, proxie.scenery_name, port ? port : "")
                  : tracker_end_address(tracker_url);
  // The answer is not read.
  char answer = 0;
  std::size_t size = 0;
  const platform::net::http_result r =
      platform::net::http_get(address.c_str(), tracker_agent, &answer, size);
  if (r == platform::net::http_result::refused) app.log("Tracker address refused [%s]", tracker_url);
  return r == platform::net::http_result::opened;
}

// On entry size is the buffer's capacity; on return it is what room holds after the request. The
// zero fill and the one byte held back from http_get provide the terminator.
bool session::fetch_tracker_page(char* buffer, std::size_t& size) {
  std::memset(buffer, 0, size);
  // The page stays terminated.
  std::size_t room = size ? size - 1 : 0;
  const platform::net::http_result r =
      platform::net::http_get(tracker_url, tracker_agent, buffer, room);
  if (r == platform::net::http_result::refused) app.log("Tracker address refused [%s]", tracker_url);
  size = room;
  return r == platform::net::http_result::opened;
}
