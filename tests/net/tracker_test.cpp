// The session tracker: the list file and the page read by table, and the announcements a
// session sends as they reach a web server on loopback (tests/support/loopback_http).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "net/net_fixture.h"
#include "net/session.h"
#include "net/tracker.h"
#include "scene/scene_proxie.h"
#include "support/loopback_http.h"
#include "support/temp_folder.h"

namespace {

using net_test::free_udp_port;

// Checks the tracker code in two ways: plain functions are run over tables of text, and real
// sessions send requests to a web server on loopback whose log is read back. In the tables each
// result's size is asserted before its elements are compared, so a short result stops the test
// instead of being indexed past its end. In the request tests `publish`, the address and the
// scenery name are set before `open`, because the start is announced during `open` and the end
// during `close`.
struct list_case {
  const char* what;
  std::string text;
  std::vector<std::pair<std::string, std::string>> want;
};

TEST(TrackerList, ReadsPairsToTheirLimits) {
  // One character past the limit: a line of 127 is still taken whole, as a later case shows, while
  // this one stops the reading and drops the pairs after it.
  const std::string long_line(128, 'x');
  const list_case cases[] = {
      {"a final line break adds an empty name", "Local\nhttp://a/s\n", {{"Local", "http://a/s"}, {"", ""}}},
      {"no final break", "Local\nhttp://a/s", {{"Local", "http://a/s"}}},
      {"a name without its address", "One\nhttp://a\nTwo", {{"One", "http://a"}, {"Two", ""}}},
      {"carriage returns dropped", "One\r\nhttp://a\r\n", {{"One", "http://a"}, {"", ""}}},
      {"a line over 127 characters ends the reading", "One\nhttp://a\n" + long_line + "\nTwo\nb",
       {{"One", "http://a"}}},
      {"127 characters are taken", std::string(127, 'n') + "\na", {{std::string(127, 'n'), "a"}}},
      {"none", "", {}},
  };
  for (const list_case& c : cases) {
    const std::vector<tracker_entry> got = read_tracker_list(c.text);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.want[i].first) << c.what;
      EXPECT_EQ(got[i].address, c.want[i].second) << c.what;
    }
  }
  // 64 pairs go in and 63 come out, so the list stops at 63 entries. Without that limit there
  // would be 65, since the last line break adds an empty name.
  std::string many;
  for (int i = 0; i < 64; ++i) many += "T" + std::to_string(i) + "\nhttp://t/" + std::to_string(i) + "\n";
  const std::vector<tracker_entry> got = read_tracker_list(many);
  ASSERT_EQ(got.size(), 63u);
  EXPECT_STREQ(got[62].name, "T62");
}

struct page_case {
  const char* what;
  std::string page;
  std::vector<std::vector<std::string>> want;  // text, address, port
};

TEST(TrackerPage, ReadsTheSessionLines) {
  const std::string ten = "a\tb\tc\t10\t30\t1.2.3.4\tx\ty\tz\t2502";
  std::string many = "<pre>\n";
  for (int i = 0; i < 300; ++i) many += ten + "\n";
  std::string twenty = "a";
  // Each field after the first holds its own index, so the expected text shows directly which
  // fields were picked.
  for (int i = 1; i <= 20; ++i) twenty += "\t" + std::to_string(i);
  const page_case cases[] = {
      {"ten fields", "<html><pre>\n" + ten + "\n</pre>", {{"10:30 GMT - z - y - 1.2.3.4 - 2502", "1.2.3.4", "2502"}}},
      {"empty lines skipped, the first '<' ends", "<pre>\n\n" + ten + "\n\n<b>\n" + ten + "\n",
       {{"10:30 GMT - z - y - 1.2.3.4 - 2502", "1.2.3.4", "2502"}}},
      {"missing fields read as the line's start", "<pre>\nh\t1\t2\t3\n",
       {{"3:h GMT - h - h - h - h", "h", "h"}}},
      {"after 15 tabs the rest is one field", "<pre>\n" + twenty + "\n",
       {{"3:4 GMT - 8 - 7 - 5 - 9", "5", "9"}}},
      {"no <pre>", "<html>" + ten + "</html>", {}},
      {"a 404 page", "<html><body>Not Found</body></html>", {}},
      {"a 300-character address cut to 19 and the line to 254",
       "<pre>\n0\t1\t2\t3\t4\t" + std::string(300, '9') + "\n",
       {{("3:4 GMT - 0 - 0 - " + std::string(244, '9') + " - 0").substr(0, 255),
         std::string(19, '9'), "0"}}},
  };
  for (const page_case& c : cases) {
    const std::vector<session_line> got = read_session_page(c.page);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.want[i][0]) << c.what;
      EXPECT_EQ(got[i].address, c.want[i][1]) << c.what;
      EXPECT_EQ(got[i].port, c.want[i][2]) << c.what;
    }
  }
  // 300 good lines give 255 entries: the rest are dropped without an error.
  EXPECT_EQ(read_session_page(many).size(), 255u);
  // A page bigger than the buffer reads what fits, terminated.
  std::string big = "<pre>\n";
  while (big.size() < 40000) big += ten + "\n";
  // One byte is left for the terminator, as in a fetched page. The cut may fall inside a line,
  // which does no harm as long as the 255 lines before it, 31 bytes each, fit.
  EXPECT_EQ(read_session_page(std::string_view(big).substr(0, tracker_page_size - 1)).size(), 255u);
}

TEST(TrackerPage, EncodesTheAnnouncement) {
  // A space becomes %20, not a plus sign. '&' has to be encoded because it separates the fields of
  // the announcement, and '%' because it starts an escape.
  EXPECT_EQ(url_encode("red pilot-_.~/&%"), "red%20pilot-_.~%2F%26%25");
  // A byte above 127 must still give two hex digits, even where char is signed and the value is
  // negative.
  EXPECT_EQ(url_encode("\xE9"), "%E9");
  // An empty scenery or port is replaced by a word, so the number and order of the fields stay the
  // same.
  EXPECT_EQ(tracker_start_address("http://t/s", "Ann", "", ""), "http://t/s?Start&Ann&no_scenery&no_port");
  EXPECT_EQ(tracker_end_address("http://t/s"), "http://t/s?End");
}

// A session hosted on a free port, announced to the server's "/t".
class TrackerRequests : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without its server.
  void SetUp() override {
    server.page("/t", "<pre>\n</pre>");
    ASSERT_TRUE(server.start());
    std::snprintf(host.tracker_url, sizeof host.tracker_url, "%s", server.url("/t").c_str());
    std::snprintf(proxie.scenery_name, sizeof proxie.scenery_name, "coast");
  }
  // `proxie` is global and outlives the fixture; a name left in it would reach later tests.
  void TearDown() override { proxie.scenery_name[0] = '\0'; }

  test_support::temp_folder folder;
  // Declared after `folder`, so it is built when the folder exists and destroyed before the folder
  // goes.
  test_support::loopback_http server{folder.path() / "http"};
  session host;
};

TEST_F(TrackerRequests, AHostedPublishedSessionAnnouncesItsStartAndEnd) {
  struct start_case {
    const char* name;
    const char* scenery;
    bool blank_port;
    std::string want;
  };
  const start_case cases[] = {
      {"pilot", "coast", false, "GET /t?Start&pilot&coast&"},
      {"red pilot", "coast", false, "GET /t?Start&red%20pilot&coast&"},
      {"pilot", "", false, "GET /t?Start&pilot&no_scenery&"},
  };
  host.publish = 1;
  for (const start_case& c : cases) {
    std::snprintf(proxie.scenery_name, sizeof proxie.scenery_name, "%s", c.scenery);
    // A fresh port for each case, also used to build the expected request line.
    const std::string port = free_udp_port();
    ASSERT_TRUE(host.open(true, c.name, nullptr, port.c_str()));
    host.close();
    // The server keeps the requests of the earlier cases too, so only the last two belong to this
    // one: the start from `open`, then the end from `close`.
    const std::vector<std::string> got = server.requests();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[got.size() - 2], c.want + port + " HTTP/1.1") << c.name;
    EXPECT_EQ(got.back(), "GET /t?End HTTP/1.1") << c.name;
  }
}

// Each half lacks one condition: the first session hosts but does not publish, the second
// publishes but only joins. Both opens succeed, so the empty log is not due to a failed session.
TEST_F(TrackerRequests, NothingGoesWithoutPublishingOrHosting) {
  ASSERT_TRUE(host.open(true, "pilot", nullptr, free_udp_port().c_str()));
  host.close();
  session joiner;
  joiner.publish = 1;
  std::snprintf(joiner.tracker_url, sizeof joiner.tracker_url, "%s", host.tracker_url);
  ASSERT_TRUE(joiner.open(false, "pilot", "127.0.0.1", free_udp_port().c_str()));
  joiner.close();
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(TrackerRequests, AFailedAnnouncementIsLoggedAndTheSessionGoesOn) {
  host.publish = 1;
  std::snprintf(host.tracker_url, sizeof host.tracker_url, "http://127.0.0.1:%s/t",
                free_udp_port().c_str());
  // Cleared so that the text found below can only come from this `open`.
  app.clear_log();
  ASSERT_TRUE(host.open(true, "pilot", nullptr, free_udp_port().c_str()));
  EXPECT_TRUE(host.is_active());
  EXPECT_NE(app.log_text().find("Could not update tracker [" + std::string(host.tracker_url) + "]"),
            std::string::npos);
  host.close();
  // Another scheme is refused before any request.
  std::snprintf(host.tracker_url, sizeof host.tracker_url, "file:///etc/passwd");
  app.clear_log();
  ASSERT_TRUE(host.open(true, "pilot", nullptr, free_udp_port().c_str()));
  EXPECT_NE(app.log_text().find("Tracker address refused [file:///etc/passwd]"), std::string::npos);
  host.close();
}

TEST_F(TrackerRequests, ThePageIsReadIntoItsBufferTerminated) {
  test_support::loopback_http big{folder.path() / "big"};
  big.page("/p", "<pre>\n" + std::string(20000, 'x'));
  big.page("/missing", "<html>gone</html>", 404);
  ASSERT_TRUE(big.start());
  // Filled with a non-zero character, so a terminator that was not written would show.
  std::vector<char> page(tracker_page_size, 'z');
  std::snprintf(host.tracker_url, sizeof host.tracker_url, "%s", big.url("/p").c_str());
  // `size` goes in as the room in the buffer and comes out as the bytes read, without the
  // terminator. The page is 20006 bytes, more than fits.
  std::size_t size = page.size();
  ASSERT_TRUE(host.fetch_tracker_page(page.data(), size));
  EXPECT_EQ(size, tracker_page_size - 1u);
  EXPECT_EQ(page.back(), '\0');
  // An error page counts as opened.
  std::snprintf(host.tracker_url, sizeof host.tracker_url, "%s", big.url("/missing").c_str());
  // Has to be set again, because the call before replaced it with its own count.
  size = page.size();
  ASSERT_TRUE(host.fetch_tracker_page(page.data(), size));
  EXPECT_STREQ(page.data(), "<html>gone</html>");
}

}  // namespace
