// The music playlist: the intro at start-up, then after each track that played to its end a
// track of the music folder other than the intro, chosen at random, all under one alias.
#include <algorithm>
#include <string>

#include "app/d3d_app.h"
#include "app/sound_device.h"
#include "platform/audio/music_command.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"

void scene::set_music_volume(int volume) {
  const int clamped = std::clamp(volume, 0, platform::audio::max_music_volume);
  sound_card.send_music_command(
      ("setaudio MediaFile volume to " + std::to_string(clamped)).c_str());
}

void scene_proxie::play_next_music() {
  if (!sound_card.initialised || !sound_card.music_on) return;
  sound_card.send_music_command("stop MediaFile");
  sound_card.send_music_command("close MediaFile");
  std::string track = "music\\*.mp3";
  if (!app.pick_random_file(track, "intro.mp3")) return;
  // A name holding a double quote is refused by the command reader, so it cannot change the
  // command.
  sound_card.send_music_command(("open \"" + track + "\" alias MediaFile").c_str());
  world.set_music_volume(sound_card.volume_music);
  sound_card.send_music_command("play MediaFile notify", app.main_window);
}
