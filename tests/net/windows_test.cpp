// The network windows in the running program, driven by injected key and pointer messages: the
// Chat Input line, the Network menu's Ping and Shift+F12, the Netplay window from Load
// Situation and its host and join. A raw ENet client stands in for the other player.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/d3d_app.h"
#include "app/graphics.h"
#include "app/gui.h"
#include "net/net_fixture.h"
#include "net/session.h"
#include "platform/os/keys.h"
#include "scene/scene_proxie.h"
#include "net/window_fixture.h"
#include "windows/program_view.h"

namespace {

namespace kind = net_message_kind;
namespace os = platform::os;
using net_test::free_udp_port;
using net_test::raw_client;
using windows_test::program_view;

using net_test::choose_network;
using net_test::control;
using net_test::f12;
using net_test::said;
using net_test::shown;
using net_test::title_of;

// The window's two port boxes on ports nobody uses.
void free_ports(gui_window* w) {
  for (gui_rect* r = control(w, "2502"); r; r = control(w, "2502"))
    r->set_text(free_udp_port().c_str());
}

class NetworkWindows : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(view.started()); }
  void TearDown() override {
    net_session.close();
    proxie.edit_focus = 0;
  }
  void enter_scene() {
    view.frames(2);
    view.click(user_interface.rect(5));  // "Last Position"
    view.settle();
    ASSERT_EQ(user_interface.kind, window_menu_bar);
  }
  void type(const std::string& text) {
    for (char c : text) view.program.post(os::wm_char, static_cast<os::wparam>(c));
    view.settle();
  }
  void shift_f12() { view.program.key(f12, true); }
  // Hosts on a fresh port and lets a raw client join; frames run until it has the route.
  void host_with(std::unique_ptr<raw_client>& c) {
    port = free_udp_port();
    ASSERT_TRUE(net_session.open(true, "Me", nullptr, port.c_str()));
    c = std::make_unique<raw_client>(port);
    ASSERT_TRUE(frames_until([&] { return !c->of_kind(kind::route).empty(); }, *c));
  }
  // Frames (each servicing the session) and the client's pumping until `done` holds.
  bool frames_until(const std::function<bool()>& done, raw_client& c, int rounds = 2000) {
    for (int i = 0; i < rounds; ++i) {
      view.program.run_passes(1);
      c.pump(1);
      if (done()) return true;
    }
    return false;
  }

  program_view view{640, 480};
  std::string port;
};

TEST_F(NetworkWindows, F12GivesTheChatLineTheFocusAndEnterWithoutASessionOnlyShowsIt) {
  enter_scene();
  view.key(f12);
  gui_window* chat = shown(chat_input_handler_slot);
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(proxie.edit_focus, 1);
  EXPECT_EQ(proxie.focus_window, chat);
  EXPECT_EQ(proxie.show_message_history, 1);
  EXPECT_STREQ(title_of(chat), "Chat Input");
  type("hello there");
  view.key(os::vk_return);
  EXPECT_TRUE(said(std::string(net_session.own_name) + " (me) - hello there"));
  EXPECT_EQ(shown(chat_input_handler_slot), nullptr);
  EXPECT_EQ(net_session.is_open, 0);
  EXPECT_EQ(proxie.edit_focus, 0);
}

TEST_F(NetworkWindows, ALongLineSendsItsFirst127Characters) {
  enter_scene();
  std::unique_ptr<raw_client> other;
  host_with(other);
  view.key(f12);
  ASSERT_NE(shown(chat_input_handler_slot), nullptr);
  type(std::string(200, 'x'));
  view.key(os::vk_return);
  ASSERT_TRUE(frames_until([&] { return !other->of_kind(kind::chat).empty(); }, *other));
  text_message got;
  std::memcpy(&got, other->of_kind(kind::chat)[0].data(), sizeof got);
  EXPECT_EQ(std::string(got.text), std::string(127, 'x'));
  EXPECT_EQ(raw_client::sender(other->of_kind(kind::chat)[0]), 0);
  EXPECT_TRUE(said("Me (me) - " + std::string(117, 'x')));
}

TEST_F(NetworkWindows, PingAndShiftF12SendAPingAndThePongShowsTheRoundTrip) {
  enter_scene();
  std::unique_ptr<raw_client> other;
  host_with(other);
  choose_network(view, 3);  // Ping
  ASSERT_TRUE(frames_until([&] { return other->of_kind(kind::ping).size() == 1; }, *other));
  shift_f12();
  ASSERT_TRUE(frames_until([&] { return other->of_kind(kind::ping).size() == 2; }, *other));
  other->send(net_test::sized(kind::pong, 4));
  // The raw client sent no name: the host knows it by none.
  EXPECT_TRUE(
      frames_until([&] { return said("[] - Roundtrip Latency - "); }, *other, 200));
}

TEST_F(NetworkWindows, LoadSituationsNetPlayOpensTheWindowWithItsControls) {
  view.frames(2);
  view.click(user_interface.rect(4));  // the start screen's "Load Situation"
  view.frames(1);
  gui_window* load = shown(load_situation_handler_slot);
  ASSERT_NE(load, nullptr);
  view.click(control(load, "NetPlay"));
  view.frames(2);
  gui_window* w = shown(netplay_handler_slot);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(title_of(w), "Start a netplay session");
  int ports = 0;
  for (int i = 0; i < w->rect_count; ++i)
    ports += w->rects[i]->text && std::strcmp(w->rects[i]->text, "2502") == 0;
  EXPECT_EQ(ports, 2);
  EXPECT_NE(control(w, "127.0.0.1"), nullptr);
  EXPECT_NE(control(w, "Host a new session"), nullptr);
  EXPECT_NE(control(w, "Join an existing session"), nullptr);
  EXPECT_EQ(control(w, "This Player"), nullptr) << "the user's name stands there";
}

TEST_F(NetworkWindows, AJoinFromTheStartScreenShowsTheMainMenuAndTheNullLoadsFailAndLog) {
  view.frames(2);
  view.click(user_interface.rect(4));
  view.frames(1);
  view.click(control(shown(load_situation_handler_slot), "NetPlay"));
  view.frames(2);
  gui_window* w = shown(netplay_handler_slot);
  ASSERT_NE(w, nullptr);
  // Toward a port with nobody: the client waits for its deadline meanwhile.
  free_ports(w);
  view.click(control(w, "Join an existing session"));
  view.frames(3);
  EXPECT_EQ(app.start_screen, 0);
  EXPECT_EQ(user_interface.kind, window_menu_bar);
  EXPECT_EQ(net_session.is_open, 1);
  EXPECT_FALSE(net_session.is_active());
  EXPECT_EQ(net_session.is_host, 0);
  EXPECT_NE(app.log_text().find("Failed to load DEM file"), std::string::npos);
}

TEST_F(NetworkWindows, HostingThroughTheWindowRewritesItsCaptionsAndHidesIt) {
  enter_scene();
  choose_network(view, 1);  // Connect
  view.frames(1);
  gui_window* w = shown(netplay_handler_slot);
  ASSERT_NE(w, nullptr);
  free_ports(w);
  view.click(control(w, "Host a new session"));
  view.frames(2);
  EXPECT_TRUE(net_session.is_active());
  EXPECT_EQ(shown(netplay_handler_slot), nullptr);
  EXPECT_TRUE(said("Session is active you are the host"));
  EXPECT_STREQ(title_of(w), "Netplay session is active");
  w->visible = true;
  view.click(control(w, "Disconnect and close session"));
  view.frames(2);
  EXPECT_FALSE(net_session.is_active());
  EXPECT_EQ(net_session.is_open, 0);
}

}  // namespace
