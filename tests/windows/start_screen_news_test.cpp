// The start screen's news: the page from the user's news host through a web server on loopback,
// made plain text by the page stripper, shown and hidden by the "Check the news" box, and a
// click on it opening the page in the browser.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "platform/os/launch.h"
#include "platform/os/settings.h"
#include "program_view.h"
#include "scene/scene_proxie.h"
#include "support/loopback_http.h"
#include "support/temp_folder.h"

namespace {

using windows_test::program_view;

std::vector<std::vector<std::string>> opened;
bool record_start(const char* const* argv) {
  std::vector<std::string> args;
  for (; *argv; ++argv) args.emplace_back(*argv);
  opened.push_back(args);
  return true;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

// A web server with the pages, and the settings file naming it as the news host.
class NewsPages : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string many;
    for (int i = 0; i < 30; ++i) many += "<p>Item " + std::to_string(i) + "</p>";
    server.page("/news/qzt/news.htm", "<p>Harbour\nopen</p><b>today</b><br>again");
    server.page("/doc/qzt/news.htm", "<!DOCTYPE html><html><p>x</p></html>");
    server.page("/many/qzt/news.htm", many);
    server.page("/big/qzt/news.htm", std::string(6000, 'n'));
    ASSERT_TRUE(server.start());
    use_news_host(server.url("/news"));
  }
  void TearDown() override {
    platform::os::set_settings_file("");
    platform::os::start_detached = saved_starter;
    app.check_the_news = 0;
  }
  void use_news_host(const std::string& host) {
    const std::string path = (folder.path() / "registry.txt").string();
    folder.write("registry.txt", "[Software\\Kestrune\\Internet]\nnews_host=" + host + "\n");
    ::chmod(path.c_str(), 0600);
    platform::os::set_settings_file(path);
  }
  std::string page_text(const std::string& path, bool& ok) {
    std::vector<char> buffer(5000, 'z');
    ok = proxie.fetch_page_text(server.url(path).c_str(), buffer.data(), buffer.size(), 25);
    return buffer.data();
  }

  test_support::temp_folder folder;
  test_support::loopback_http server{folder.path() / "http"};
  platform::os::program_starter saved_starter = platform::os::start_detached;
};

TEST_F(NewsPages, ThePageIsStrippedToText) {
  bool ok = false;
  EXPECT_EQ(page_text("/news/qzt/news.htm", ok), "\n\nHarbour open\n\ntodayagain");
  EXPECT_TRUE(ok);
  EXPECT_EQ(page_text("/doc/qzt/news.htm", ok), "");
  EXPECT_FALSE(ok);
  // 25 paragraphs and then two more breaks at most.
  const std::string many = page_text("/many/qzt/news.htm", ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(count_of(many, "\n\n"), 27);
  EXPECT_EQ(many.find("Item 27"), std::string::npos);
  EXPECT_EQ(page_text("/big/qzt/news.htm", ok).size(), 4999u);
  // An error page counts as fetched.
  EXPECT_EQ(page_text("/absent", ok), "Not Found");
  EXPECT_TRUE(ok);
  // No server there.
  std::vector<char> buffer(5000, 'z');
  EXPECT_FALSE(proxie.fetch_page_text("http://127.0.0.1:1/x", buffer.data(), buffer.size(), 25));
  EXPECT_STREQ(buffer.data(), "");
}

TEST_F(NewsPages, TheStartScreenShowsTheNewsWhileTheBoxIsTicked) {
  program_view view{640, 480, "1\t[check_the_news]\r\n"};
  ASSERT_TRUE(view.started());
  view.frames(2);
  gui_rect* news = user_interface.first_rect_of_kind(rect_text_area);
  gui_rect* check = user_interface.first_rect_of_kind(rect_check);
  ASSERT_NE(news, nullptr);
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->state);
  EXPECT_TRUE(news->visible);
  EXPECT_STREQ(news->text, "\n\nHarbour open\n\ntodayagain");
  // Cleared, the box hides the news and asks for nothing; ticked, it fetches it again.
  const std::size_t fetched = server.requests().size();
  view.click(check);
  EXPECT_FALSE(news->visible);
  EXPECT_EQ(server.requests().size(), fetched);
  view.click(check);
  EXPECT_TRUE(news->visible);
  EXPECT_EQ(server.requests().size(), fetched + 1);

  platform::os::start_detached = record_start;
  opened.clear();
  view.click(news);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (std::vector<std::string>{"xdg-open", server.url("/news/qzt/news.htm")}));

  // A whole document or no news host: the area stays hidden.
  use_news_host(server.url("/doc"));
  view.click(check);
  view.click(check);
  EXPECT_FALSE(news->visible);
  platform::os::set_settings_file((folder.path() / "absent.txt").string());
  const std::size_t asked = server.requests().size();
  view.click(check);
  view.click(check);
  EXPECT_FALSE(news->visible);
  EXPECT_EQ(server.requests().size(), asked);
}

}  // namespace
