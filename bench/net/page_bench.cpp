// The tracker's session page read and the news page stripped, each on a 16 KB page: the main
// thread waits for both after a request, so each must stay well under half a millisecond.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "net/tracker.h"
#include "scene/scene_proxie.h"

namespace {

constexpr std::size_t page_bytes = 16383;

std::string session_page() {
  std::string page = "<html><body><pre>\n";
  for (int i = 0; page.size() < page_bytes; ++i)
    page += std::to_string(i) + "\t2026-12-18\tsession\t10\t30\t192.168.1." + std::to_string(i % 250) +
            "\t-\tcoast\tpilot " + std::to_string(i) + "\t2502\n";
  page.resize(page_bytes);
  return page;
}

std::string news_page() {
  std::string page;
  for (int i = 0; page.size() < page_bytes; ++i)
    page += "<p>The harbour <b>opens</b> at ten,\nthe <a href=\"x\">ferry</a> at eleven.</p>";
  page.resize(page_bytes);
  return page;
}

void BM_SessionPage(benchmark::State& state) {
  const std::string page = session_page();
  for (auto _ : state) benchmark::DoNotOptimize(read_session_page(page));
}
BENCHMARK(BM_SessionPage)->Unit(benchmark::kMicrosecond);

void BM_NewsPage(benchmark::State& state) {
  const std::string page = news_page();
  std::vector<char> text(page.size() + 1);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(page.begin(), page.end(), text.begin());
    text.back() = '\0';
    state.ResumeTiming();
    // No paragraph limit that ends the walk early.
    scene_proxie::strip_page_tags(text.data(), 1 << 20);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_NewsPage)->Unit(benchmark::kMicrosecond);

}  // namespace
