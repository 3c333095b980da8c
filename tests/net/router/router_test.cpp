// Port forwarding against tests/support/fake_igd in the namespace pair of netns-run: this
// machine is 10.9.0.2, the router 10.9.0.1. The gateway and the session's record against
// ordinary and hostile routers, then the Router Settings and Netplay windows in the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/gui.h"
#include "net/router_mapping.h"
#include "net/session.h"
#include "net/window_fixture.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/temp_folder.h"
#include "windows/program_view.h"

namespace {

// The variable must hold exactly "ready"; unset or any other value counts as outside the
// namespace, and the tests then skip instead of failing.
bool in_namespace() {
  const char* n = std::getenv("KS_NETNS");
  return n && std::strcmp(n, "ready") == 0;
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper, and the test would run on. It comes first in its function, before a
// router process is started.
#define NEEDS_NAMESPACE()                                                                     \
  if (!in_namespace())                                                                        \
  GTEST_SKIP() << "needs a network namespace of its own (root and unshare --net); run under " \
                  "tests/support/netns-run"

// The fake router in its namespace with the modes, and what it was asked.
class fake_router {
 public:
  explicit fake_router(const std::vector<std::string>& modes) {
    // Leaves an empty log on disk before the router starts, so requests() has a file to open even
    // if nothing was asked yet.
    std::ofstream(log_).flush();
    // `ip netns exec igd` runs the program inside the namespace named igd. The log path is its
    // first argument and the modes follow, so an empty mode list gives an ordinary router.
    std::vector<std::string> argv = {"ip", "netns", "exec", "igd", KS_FAKE_IGD, log_};
    argv.insert(argv.end(), modes.begin(), modes.end());
    ready_ = process_.start(argv) == "ready";
  }
  bool ready() const { return ready_; }
  // Reads the whole log again at each call, so the result holds everything asked up to that
  // moment, in the order written.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  // The order of these members matters: log_ is built from folder_, so folder_ must be declared
  // first. Destruction runs backwards, so process_ goes before the folder its log is in.
  test_support::temp_folder folder_;
  std::string log_ = (folder_.path() / "igd.log").string();
  test_support::child_process process_;
  bool ready_ = false;
};

std::vector<std::string> listed(const upnp& r) {
  std::vector<std::string> lines;
  for (const port_mapping& m : r.mappings)
    lines.push_back(m.internal_client + " - " + m.internal_port + " - " + m.protocol + " - " +
                    m.description);
  return lines;
}

TEST(RouterRecord, ForwardsListsAndRemovesThePort) {
  NEEDS_NAMESPACE();
  fake_router igd({});
  ASSERT_TRUE(igd.ready());
  upnp r;
  // The 1 says only that the search ran to its end; it is also the result with no router at all.
  // Whether one answered shows in gateway.found() or in the calls that follow.
  ASSERT_EQ(r.find_gateway(), 1);
  EXPECT_EQ(r.ready, 1u);
  EXPECT_EQ(r.internal_client, "10.9.0.2");
  // An empty table is still a successful listing: the result is 1 and `listed` is set, with no
  // mappings read.
  ASSERT_EQ(r.list_port_mappings(), 1);
  EXPECT_EQ(r.listed, 1u);
  // Empty until a listing read a mapping.
  EXPECT_EQ(r.external_address, "");
  EXPECT_EQ(r.add_port_mapping("2502", "UDP", "2502", mapping_description), 1);
  EXPECT_EQ(r.add_port_mapping("2502", "TCP", "2502", mapping_description), 1);
  ASSERT_EQ(r.list_port_mappings(), 1);
  EXPECT_EQ(listed(r), (std::vector<std::string>{"10.9.0.2 - 2502 - UDP - Kestrune",
                                                 "10.9.0.2 - 2502 - TCP - Kestrune"}));
  EXPECT_EQ(r.external_address, "203.0.113.7");
  EXPECT_EQ(r.mappings[0].external_port, "2502");
  EXPECT_EQ(r.mappings[0].enabled, "Yes");
  EXPECT_EQ(r.remove_port_mapping("2502", "UDP"), 1);
  EXPECT_EQ(r.remove_port_mapping("2502", "TCP"), 1);
  // The mapping went with the line before, so removing it a second time gives 0.
  EXPECT_EQ(r.remove_port_mapping("2502", "TCP"), 0);
  ASSERT_EQ(r.list_port_mappings(), 1);
  EXPECT_TRUE(r.mappings.empty());
  // Ports outside 1..65535 never reach the router.
  for (const char* bad : {"0", "65536", "x", "", "25 02"})
    EXPECT_EQ(r.add_port_mapping(bad, "UDP", bad, mapping_description), 0) << bad;
}

TEST(RouterRecord, WithoutARouterTheSearchStillMakesItReady) {
  NEEDS_NAMESPACE();
  upnp r;
  ASSERT_EQ(r.find_gateway(), 1);
  EXPECT_EQ(r.ready, 1u);
  EXPECT_EQ(r.internal_client, "10.9.0.2");
  EXPECT_EQ(r.add_port_mapping("2502", "UDP", "2502", mapping_description), 0);
  EXPECT_EQ(r.remove_port_mapping("2502", "UDP"), 0);
  EXPECT_EQ(r.list_port_mappings(), 0);
  EXPECT_EQ(r.listed, 0u);
}

// One router mode, how many mappings must be left after reading its answer, and the external port
// of the first.
struct hostile_case {
  const char* mode;
  std::size_t count;
  const char* first_port;
};

TEST(RouterRecord, AHostileRouterIsReadWithinBounds) {
  NEEDS_NAMESPACE();
  const hostile_case cases[] = {
      {"many", platform::net::upnp_gateway::most_mappings, "10000"},
      {"padded", 1, "99"},
      {"bad-port", 1, "7001"},
      {"long", 1, "7000"},
  };
  for (const hostile_case& c : cases) {
    // Each round has its own router process, ended with the round, so no mode answers the next
    // round's search.
    fake_router igd({c.mode});
    ASSERT_TRUE(igd.ready()) << c.mode;
    upnp r;
    ASSERT_EQ(r.find_gateway(), 1) << c.mode;
    ASSERT_EQ(r.list_port_mappings(), 1) << c.mode;
    // Asserted, not just expected, because mappings[0] is read next.
    ASSERT_EQ(r.mappings.size(), c.count) << c.mode;
    EXPECT_EQ(r.mappings[0].external_port, c.first_port) << c.mode;
    for (const port_mapping& m : r.mappings) {
      // 15 characters is the longest dotted IPv4 address: four groups of three digits and three
      // dots.
      EXPECT_LE(m.internal_client.size(), 15u) << c.mode;
      EXPECT_LE(m.description.size(), 63u) << c.mode;
      EXPECT_LE(m.external_address.size(), 15u) << c.mode;
    }
  }
}

TEST(RouterRecord, AControlAddressOnAnotherHostIsNeverAsked) {
  NEEDS_NAMESPACE();
  fake_router igd({"foreign"});
  ASSERT_TRUE(igd.ready());
  upnp r;
  ASSERT_EQ(r.find_gateway(), 1);
  EXPECT_FALSE(r.gateway.found());
  EXPECT_EQ(r.add_port_mapping("2502", "UDP", "2502", mapping_description), 0);
  EXPECT_EQ(r.list_port_mappings(), 0);
  const std::vector<std::string> asked = igd.requests();
  ASSERT_FALSE(asked.empty());  // the description was read
  // rfind from position 0 can match only at the start of the line, so npos means the line does not
  // begin with that address. The check that the log isn't empty keeps this loop from passing
  // without looking at anything.
  for (const std::string& line : asked) EXPECT_EQ(line.rfind("10.9.0.3", 0), std::string::npos) << line;
}

TEST(RouterRecord, ASilentRouterLetsTheSearchReturn) {
  NEEDS_NAMESPACE();
  fake_router igd({"silent"});
  ASSERT_TRUE(igd.ready());
  upnp r;
  EXPECT_EQ(r.find_gateway(), 1);
  EXPECT_FALSE(r.gateway.found());
}

// The program in the namespace, its windows driven as a user drives them.
class RouterWindows : public ::testing::Test {
 protected:
  // A skip here keeps the test body from running, but TearDown still runs, so it has to work
  // without a started program.
  void SetUp() override {
    NEEDS_NAMESPACE();
    ASSERT_TRUE(view.started());
    view.frames(2);
    view.click(user_interface.rect(5));  // "Last Position"
    view.settle();
  }
  void TearDown() override {
    net_session.close();
    // The session is global and its router record outlives the test; without this reset the next
    // test would begin with a router already searched and listed.
    upnp& r = net_session.router;
    r.ready = r.listed = 0;
    r.mappings.clear();
    r.external_address.clear();
  }
  gui_window* open_router_settings() {
    net_test::choose_network(view, 4);
    return net_test::shown(router_settings_handler_slot);
  }
  // The list's own parts take rects 0 to 4, so row 0 is rects[5] and row i is rects[5 + i].
  std::vector<std::string> report(gui_window* w) {
    gui_window* list = w->children[0];
    std::vector<std::string> lines;
    for (int i = 0; i < list->list_count(); ++i) lines.push_back(list->rects[5 + i]->text);
    return lines;
  }
  void press(gui_window* w, const char* caption) {
    view.click(w, net_test::control(w, caption));
  }

  windows_test::program_view view{640, 480};
};

TEST_F(RouterWindows, RouterSettingsForwardsAndRemovesThePort) {
  fake_router igd({});
  ASSERT_TRUE(igd.ready());
  gui_window* w = open_router_settings();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(net_test::title_of(w), "Router Settings");
  const std::vector<std::string> explanation = report(w);
  ASSERT_EQ(explanation.size(), 14u);
  EXPECT_EQ(explanation[0], "Port forwarding is essential for you to be able");
  EXPECT_EQ(explanation[2], "");
  EXPECT_EQ(explanation[13], "can take up to 10 seconds, please wait until complete.");
  press(w, "Forward Ports");
  EXPECT_EQ(report(w), (std::vector<std::string>{"Router Found", "External IP - 203.0.113.7",
                                                 "Internal IP - 10.9.0.2", "", "Forwarded Ports",
                                                 "10.9.0.2 - 2502 - UDP - Kestrune",
                                                 "10.9.0.2 - 2502 - TCP - Kestrune"}));
  // Only the mapping rows go. The external address stays on show although the new listing has no
  // mapping to read it from.
  press(w, "Remove Forwarding");
  EXPECT_EQ(report(w), (std::vector<std::string>{"Router Found", "External IP - 203.0.113.7",
                                                 "Internal IP - 10.9.0.2", "", "Forwarded Ports"}));
  press(w, "Close");
  EXPECT_EQ(net_test::shown(router_settings_handler_slot), nullptr);
}

TEST_F(RouterWindows, WithoutARouterTheQueryClearsTheList) {
  gui_window* w = open_router_settings();
  ASSERT_NE(w, nullptr);
  press(w, "Query Router");
  // The window opens with its explanation in this list, so an empty report means the query removed
  // it.
  EXPECT_TRUE(report(w).empty());
}

TEST_F(RouterWindows, ARefusedForwardShowsTheRoutersRealState) {
  // Two modes together: new mappings are refused, while the table already holds one of the
  // router's own.
  fake_router igd({"refuse", "padded"});
  ASSERT_TRUE(igd.ready());
  gui_window* w = open_router_settings();
  ASSERT_NE(w, nullptr);
  press(w, "Forward Ports");
  const std::vector<std::string> lines = report(w);
  // Five heading rows, "Router Found" to "Forwarded Ports", and one mapping make six, so lines[5]
  // is that mapping. Its port 99 instead of 2502 shows that the row comes from the router and not
  // from the request.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5], "10.9.0.2 - 99 - UDP - padded");
}

TEST_F(RouterWindows, TheFirstSetRouterHostMapsNothingTheSecondMapsBoth) {
  // One router serves both rounds, so its table carries over from the first to the second.
  fake_router igd({});
  ASSERT_TRUE(igd.ready());
  const std::string port = std::to_string(test_support::free_udp_port());
  for (int round = 0; round < 2; ++round) {
    net_test::choose_network(view, 1);
    gui_window* w = net_test::shown(netplay_handler_slot);
    ASSERT_NE(w, nullptr);
    net_test::control(w, "2502")->set_text(port.c_str());
    gui_rect* router = net_test::control(w, "Set Router");
    // The control is a toggle: pressing it when already on would turn it off, so it is pressed
    // only when its state is 0.
    if (!router->state) press(w, "Set Router");
    press(w, "Host a new session");
    ASSERT_TRUE(net_session.is_active());
    net_session.close();
    view.settle();
    // A fresh record does its own search and listing, so the count comes from the router's table
    // and not from what the session remembers. It is read after the close, so the second round's
    // two mappings are ones that closing the session leaves in place.
    upnp probe;
    ASSERT_EQ(probe.find_gateway(), 1);
    ASSERT_EQ(probe.list_port_mappings(), 1);
    EXPECT_EQ(probe.mappings.size(), round == 0 ? 0u : 2u) << "round " << round;
  }
}

}  // namespace
