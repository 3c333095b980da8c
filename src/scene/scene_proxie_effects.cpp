// The service object's makers of effect frames for the subsystems that do not include the
// effects themselves: the floating bodies of the scenery's objects and buoys.
#include "environment/floater.h"
#include "scene/scene_proxie.h"

platform::os::hresult scene_proxie::create_floater(frame* parent, frame** out, float float_depth,
                                                   bool placed) {
  if (!out) return platform::os::e_fail;
  floater* f = nullptr;
  const platform::os::hresult result = ::create_floater(parent, &f);
  if (f) {
    f->float_depth = float_depth;
    f->placed = placed;
  }
  *out = f;
  return result;
}
