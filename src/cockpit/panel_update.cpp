// The panel's periodic update: at most every 30 ms, the received stations published afresh by
// the panel whose radios the scene shows, the needles of the instruments seen in the last render,
// then a tick to each embedded window.
#include <cstdint>
#include <cstdlib>

#include "app/gui.h"
#include "cockpit/panel.h"
#include "scene/scene_proxie.h"
#include "scene_graph/frame.h"

bool panel::publishes_radios() const {
  return proxie.radio_panel() == this;
}

void panel::update() {
  const std::int64_t since =
      static_cast<std::int64_t>(proxie.clock_ms) - static_cast<std::int64_t>(last_update);
  // A clock that went back by 30 ms or more (a wrap) runs too.
  if (std::llabs(since) < 30) return;
  last_update = proxie.clock_ms;
  // Only the panel whose radios are shown starts the stations afresh, so that a second panel
  // does not wipe what the first published.
  if (publishes_radios()) proxie.tuned_adf = proxie.tuned_ils = proxie.tuned_vor = -1;
  if (!root || !root->visible) return;
  for (int i = 0; i < instrument_count; ++i) {
    panel_instrument* in = instruments[i];
    if (in && in->root && in->root->visible) in->update_needles();
  }
  for (int w = 0; w < window_count; ++w) {
    if (windows[w]) windows[w]->tick();
  }
}
