// The ground weapon: a weapon standing alone in the scenery, made from an object-list entry whose
// name holds ".wpn". It searches the scene's vehicles for a hostile one within its reach, aims
// at it and fires; once destroyed it stays silent and shows its "broken.x" when it has one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/result.h"
#include "scene_graph/frame.h"

class weapon;

class ground_weapon : public frame {
 public:
  ground_weapon();
  ~ground_weapon() override;

  void clear() override;
  void render() override;
  void update() override;

  // Builds the weapon named by the entry (the text before ".wpn") under this frame, looking for
  // its folder inside the current scenery first. A weapon that cannot be loaded leaves an empty
  // frame that does nothing.
  bool load(const char* entry_name);
  // Destroyed: the weapon stops for good and, when its folder has "broken.x", its meshes give
  // way to that wreck. Acts once.
  void set_broken();

  std::unique_ptr<::weapon> weapon;
  std::int32_t next_search_ms = 0;
  std::int32_t next_fire_ms = 0;
  std::uint8_t broken = 0;

 private:
  // The first vehicle in table order that the weapon may and can shoot at becomes its target.
  void search_target();

  std::string folder;  // the weapon's folder as loaded, where its wreck is sought
};

// Creates a ground weapon under `parent` (when given), owned by it; E_FAIL when memory runs out.
platform::os::hresult create_ground_weapon(frame* parent, ground_weapon** out);
