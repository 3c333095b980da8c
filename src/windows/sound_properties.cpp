// "Sound properties": the five volumes on sliders that act while they move, the switches of
// speech, music and sounds with a try of each, "Stop All", and the speech voice. Every change
// takes effect at once and is kept in the settings; there is nothing to accept.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/d3d_app.h"
#include "app/gui.h"
#include "app/sound_device.h"
#include "app/speech.h"
#include "scene/scene_proxie.h"
#include "windows/settings_windows.h"
#include "windows/settings_windows_local.h"

namespace {

constexpr int voice_name_size = 129;  // up to 128 characters
constexpr int max_music_volume = 1000;
constexpr const char* test_text =
    "Humpty Dumpty sat on a wall,\t\t\t\tHumpty Dumpty had a great fall.\t\t\t\tAll the King's "
    "horses,\t\t\t\tAnd all the King's men,\t\t\t\tCouldn't  put Humpty together again.";

enum slot {
  first_slider_slot,  // five sliders, each followed by its label
  speech_box_slot = first_slider_slot + 10,
  speak_slot,
  music_box_slot,
  play_music_slot,
  sound_box_slot,
  stop_all_slot,
  voices_slot,
  first_tab_slot,
};

// A sound volume in hundredths of a decibel (-2550..0 on the slider), and the music's MCI
// volume (0..1020 on the slider, played at most at 1000).
template <std::int32_t sound_device::*volume>
float set_sound_volume(float v) {
  return static_cast<float>(sound_card.*volume = static_cast<std::int32_t>((v - 255.0f) * 10.0f));
}
template <std::int32_t sound_device::*volume>
float sound_slider() {
  return static_cast<float>(sound_card.*volume) / 10.0f + 255.0f;
}
float set_music_volume(float v) {
  return static_cast<float>(sound_card.volume_music = static_cast<std::int32_t>(v * 4.0f));
}
float music_slider() {
  return static_cast<float>(sound_card.volume_music) * 0.25f;
}

// A row of the volumes: its label left of its slider, both from y up by 0.1.
constexpr slider_row volume_row(float y, const char* label, float (*field_from_v)(float),
                                float (*slider_from_field)()) {
  return {{-0.5f, y, -0.12f, y + 0.1f},
          label,
          {-0.09f, y, 0.5f, y + 0.1f},
          nullptr,
          field_from_v,
          slider_from_field};
}

constexpr slider_row volume_rows[] = {
    volume_row(0.75f, "Wind Volume", set_sound_volume<&sound_device::volume_wind>,
               sound_slider<&sound_device::volume_wind>),
    volume_row(0.6f, "Water Volume", set_sound_volume<&sound_device::volume_wave>,
               sound_slider<&sound_device::volume_wave>),
    volume_row(0.45f, "Engine Volume", set_sound_volume<&sound_device::volume_engine>,
               sound_slider<&sound_device::volume_engine>),
    volume_row(0.3f, "Sounds Volume", set_sound_volume<&sound_device::volume_sounds>,
               sound_slider<&sound_device::volume_sounds>),
    volume_row(0.15f, "Music Volume", set_music_volume, music_slider),
};

gui_rect* box(gui_window* w, int s) {
  return static_cast<gui_rect*>(w->handler_slots[s]);
}

void build(gui_window* w) {
  w->clear();
  w->visible = true;
  w->create(-0.8f, -1.0f, 0.8f, 1.08f, window_framed);
  w->set_title("Sound properties");
  add_slider_rows(w, volume_rows, first_slider_slot);
  const bool device = sound_card.initialised, speech = narrator.initialised;
  w->handler_slots[speech_box_slot] =
      add_control(w, -0.1f, -0.55f, 0.5f, -0.45f, rect_check, "Play Speech");
  w->handler_slots[speak_slot] =
      add_control(w, -0.4f, -0.55f, -0.1f, -0.45f, rect_button, "Play >>");
  w->handler_slots[music_box_slot] =
      add_control(w, -0.1f, -0.7f, 0.5f, -0.6f, rect_check, "Play Music");
  w->handler_slots[play_music_slot] =
      add_control(w, -0.4f, -0.7f, -0.1f, -0.6f, rect_button, "Play >>");
  w->handler_slots[sound_box_slot] =
      add_control(w, -0.1f, -0.85f, 0.5f, -0.75f, rect_check, "Play Sound");
  w->handler_slots[stop_all_slot] =
      add_control(w, -0.4f, -0.85f, -0.1f, -0.75f, rect_button, "Stop All");
  box(w, speech_box_slot)->state = narrator.speech_on && speech;
  box(w, music_box_slot)->state = sound_card.music_on && device;
  box(w, sound_box_slot)->state = sound_card.sound_on && device;
  add_control(w, -0.4f, 0.0f, 0.5f, 0.08f, rect_label, "Available Voices");
  gui_window* voices = add_child(w, -0.4f, -0.3f, 0.5f, 0.0f, window_list_box);
  w->handler_slots[voices_slot] = voices;
  add_tab_strip(w, settings_tabs, -1.1f, -1.0f, first_tab_slot);
  fit_to_screen(w);

  char name[voice_name_size] = {};
  for (int i = 0; i < narrator.voice_count; ++i) {
    name[0] = '\0';
    narrator.voice_name(i, name, sizeof name);
    voices->list_add(name);
  }
  voices->list_select(narrator.selected_voice);
}

// "Play >>" of the music: the intro from its start, at the music's volume.
void play_intro() {
  sound_card.send_music_command("stop MediaFile");
  sound_card.send_music_command("close MediaFile");
  if (!sound_card.music_on) return;
  sound_card.send_music_command("open \"music\\intro.mp3\" alias MediaFile");
  char volume[64];
  std::snprintf(volume, sizeof volume, "setaudio MediaFile volume to %d",
                std::clamp(sound_card.volume_music, 0, max_music_volume));
  sound_card.send_music_command(volume);
  sound_card.send_music_command("play MediaFile notify", app.main_window);
}

void stop_all(gui_window* w) {
  sound_card.send_music_command("stop MediaFile");
  sound_card.send_music_command("close MediaFile");
  narrator.stop();
  proxie.stop_all_sounds();
  sound_card.sound_on = sound_card.music_on = narrator.speech_on = 0;
  for (int s : {speech_box_slot, music_box_slot, sound_box_slot}) box(w, s)->state = false;
}

// A switch clicked (the toolkit has flipped it): each switch stays on only where its device
// is, and what went off stops. Switching on starts nothing.
void follow_switches(gui_window* w) {
  const bool device = sound_card.initialised, speech = narrator.initialised;
  sound_card.music_on = box(w, music_box_slot)->state && device;
  narrator.speech_on = box(w, speech_box_slot)->state && speech;
  sound_card.sound_on = box(w, sound_box_slot)->state && device;
  box(w, music_box_slot)->state = sound_card.music_on;
  box(w, speech_box_slot)->state = narrator.speech_on;
  box(w, sound_box_slot)->state = sound_card.sound_on;
  if (device && !sound_card.music_on) sound_card.send_music_command("stop MediaFile");
  if (speech && !narrator.speech_on) narrator.stop();
  if (device && !sound_card.sound_on) proxie.stop_all_sounds();
}

void click(gui_window* w) {
  if (click_tab_strip(w, settings_tabs, first_tab_slot)) return;
  const gui_rect* r = w->rect(w->clicked_rect);
  if (!r) return;
  if (r == w->handler_slots[speak_slot]) {
    narrator.speech_on = narrator.initialised;
    box(w, speech_box_slot)->state = narrator.speech_on;
    narrator.speak(test_text);
  } else if (r == w->handler_slots[play_music_slot]) {
    sound_card.music_on = sound_card.initialised;
    box(w, music_box_slot)->state = sound_card.music_on;
    play_intro();
  } else if (r == w->handler_slots[stop_all_slot]) {
    stop_all(w);
  } else {
    follow_switches(w);
  }
}

// A voice chosen: speech goes on and the voice says its own name.
void choose_voice(gui_window* w) {
  const auto* voices = static_cast<gui_window*>(w->handler_slots[voices_slot]);
  if (w->active_child < 1 || w->active_child > w->child_count ||
      w->children[w->active_child - 1] != voices || !narrator.initialised)
    return;
  const int voice = voices->list_selected();
  if (voice < 0 || voice >= narrator.voice_count) return;
  narrator.selected_voice = voice;
  narrator.speech_on = 1;
  box(w, speech_box_slot)->state = true;
  char name[voice_name_size] = {};
  narrator.voice_name(voice, name, sizeof name);
  narrator.speak(name);
}

}  // namespace

void sound_properties_handler(gui_window* w, int event) {
  switch (event) {
    case gui_create:
      build(w);
      return;
    case gui_click:
      click(w);
      return;
    case gui_child_committed:
      choose_voice(w);
      return;
    case gui_child_dragged:
      // Whichever child moved, the volumes are applied.
      move_slider_row(w, volume_rows, first_slider_slot);
      proxie.apply_volumes();
      return;
    default:
      return;
  }
}
