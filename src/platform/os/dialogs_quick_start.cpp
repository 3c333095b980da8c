// The start-up options dialog's logic: filling its lists from the adapters, the selections it
// opens with, and the choice it returns. The widgets in dialogs.cpp only mirror this state.
#include <utility>

#include "platform/os/dialogs.h"

namespace platform::os {

namespace {

// The index of the entry that stands for `data`, else the first entry (-1 for an empty list).
int index_of(const std::vector<list_item>& list, std::uint32_t data) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].data == data) return static_cast<int>(i);
  }
  return list.empty() ? -1 : 0;
}

// Guards every subscript taken from a selection: -1 fails the first test, so the cast only sees
// values from 0 up.
bool valid(const std::vector<list_item>& list, int selected) {
  return selected >= 0 && static_cast<std::size_t>(selected) < list.size();
}

}  // namespace

std::vector<adapter_offer> adapters_from_displays() {
  std::vector<adapter_offer> adapters;
  const int n = adapter_count();
  for (int i = 0; i < n; ++i) {
    adapter_offer a;
    a.name = adapter_name(i);
    // The result may be ignored: on failure the desktop stays all zeros, which matches no listed
    // mode, and the list opens on its first entry.
    desktop_mode(i, a.desktop);
    a.modes = list_modes(i);
    adapters.push_back(std::move(a));
  }
  return adapters;
}

int initial_mode(const std::vector<mode_entry>& modes, const display_mode& desktop) {
  int same_size_and_rate = -1;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const display_mode& m = modes[i].mode;
    // An exact match ends the search, even when an earlier entry in another format was already
    // noted.
    if (m == desktop) return static_cast<int>(i);
    if (m.width == desktop.width && m.height == desktop.height &&
        m.refresh_rate == desktop.refresh_rate) {
      // Overwritten on each hit, so the last one wins. With a desktop format that is not listed,
      // matches at 0 (16 bit) and 3 (32 bit) give 3.
      same_size_and_rate = static_cast<int>(i);
    }
  }
  if (same_size_and_rate >= 0) return same_size_and_rate;
  return modes.empty() ? -1 : 0;
}

void select_adapter(quick_start_state& state, int index) {
  // Read before the lists are cleared, so the device type picked for one adapter carries over to
  // the next. On the first call the list is still empty and the type comes from `current`.
  const std::uint32_t device_type = valid(state.device_list, state.device_selected)
                                        ? state.device_list[state.device_selected].data
                                        : state.current.device_type;
  state.device_list.clear();
  state.mode_list.clear();
  state.device_selected = -1;
  state.mode_selected = -1;
  if (index < 0 || static_cast<std::size_t>(index) >= state.adapters.size()) {
    state.adapter_selected = -1;
    return;
  }
  state.adapter_selected = index;
  const adapter_offer& a = state.adapters[index];
  if (a.hardware_device) state.device_list.push_back({"Hardware Device", device_type_hardware});
  if (a.software_device) state.device_list.push_back({"Software Device", device_type_software});
  // If the new adapter lacks the carried type, the first entry is taken: hardware asked of a
  // software-only adapter selects index 0, "Software Device".
  state.device_selected = index_of(state.device_list, device_type);
  for (std::size_t i = 0; i < a.modes.size(); ++i) {
    state.mode_list.push_back({a.modes[i].text, static_cast<std::uint32_t>(i)});
  }
  // Follows the adapter's desktop mode, not `current.mode`, which is returned only when no mode is
  // selected.
  state.mode_selected = initial_mode(a.modes, a.desktop);
}

quick_start_state open_quick_start(std::vector<adapter_offer> adapters,
                                   const quick_start_choice& current) {
  quick_start_state state;
  state.adapters = std::move(adapters);
  state.current = current;
  for (std::size_t i = 0; i < state.adapters.size(); ++i) {
    state.adapter_list.push_back({state.adapters[i].name, static_cast<std::uint32_t>(i)});
  }
  state.processing_list = {{"Software Processing", behaviour_software},
                           {"Hardware Processing", behaviour_hardware},
                           {"Mixed Processing", behaviour_mixed}};
  state.processing_selected = index_of(state.processing_list, current.behaviour);
  state.windowed = current.windowed != 0;
  // Comes last because it reads `adapters` and `current` from the state. Adapter 5 with two
  // displays falls back to entry 0; with no displays the index is -1 and the lists stay empty.
  select_adapter(state, index_of(state.adapter_list, current.adapter));
  return state;
}

quick_start_choice quick_start_result(const quick_start_state& state) {
  quick_start_choice choice = state.current;
  choice.windowed = state.windowed ? 1 : 0;
  if (valid(state.processing_list, state.processing_selected)) {
    choice.behaviour = state.processing_list[state.processing_selected].data;
  }
  // Without an adapter there is nothing to index below; the window flag and behaviour are already
  // taken over, the rest stays as in `current`.
  if (!valid(state.adapter_list, state.adapter_selected)) return choice;
  const adapter_offer& a = state.adapters[state.adapter_list[state.adapter_selected].data];
  choice.adapter = state.adapter_list[state.adapter_selected].data;
  if (valid(state.device_list, state.device_selected)) {
    choice.device_type = state.device_list[state.device_selected].data;
  }
  if (valid(state.mode_list, state.mode_selected)) {
    // The entry's data indexes the adapter's modes. The mode is filled in for a windowed choice
    // too.
    choice.mode = a.modes[state.mode_list[state.mode_selected].data].mode;
  }
  return choice;
}

}  // namespace platform::os
