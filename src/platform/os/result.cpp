// Names of the result codes for the log.
#include "platform/os/result.h"

namespace platform::os {

// Walks a constant table from top to bottom and returns the name beside the first equal code. The
// names are string literals, so the pointer stays valid for the life of the program and the caller
// must not free it.
const char* result_name(hresult r) {
  struct entry {
    hresult code;
    const char* name;
  };
  static constexpr entry names[] = {
      {s_ok, "S_OK"},
      {s_false, "S_FALSE"},
      {e_notimpl, "E_NOTIMPL"},
      {e_nointerface, "E_NOINTERFACE"},
      {e_pointer, "E_POINTER"},
      {e_fail, "E_FAIL"},
      {e_outofmemory, "E_OUTOFMEMORY"},
      {e_invalidarg, "E_INVALIDARG"},
      {err_wrongtextureformat, "D3DERR_WRONGTEXTUREFORMAT"},
      {err_driverinternalerror, "D3DERR_DRIVERINTERNALERROR"},
      {err_notfound, "D3DERR_NOTFOUND"},
      {err_moredata, "D3DERR_MOREDATA"},
      {err_devicelost, "D3DERR_DEVICELOST"},
      {err_devicenotreset, "D3DERR_DEVICENOTRESET"},
      {err_notavailable, "D3DERR_NOTAVAILABLE"},
      {err_outofvideomemory, "D3DERR_OUTOFVIDEOMEMORY"},
      {err_invalidcall, "D3DERR_INVALIDCALL"},
      {err_wasstilldrawing, "D3DERR_WASSTILLDRAWING"},
      {err_invalidmesh, "D3DXERR_INVALIDMESH"},
      {err_cannotattrsort, "D3DXERR_CANNOTATTRSORT"},
      {err_skinningnotsupported, "D3DXERR_SKINNINGNOTSUPPORTED"},
      {err_toomanyinfluences, "D3DXERR_TOOMANYINFLUENCES"},
      {err_loadedmeshhasnodata, "D3DXERR_LOADEDMESHHASNODATA"},
      {err_invaliddata, "D3DXERR_INVALIDDATA"},
  };
  for (const entry& e : names) {
    if (e.code == r) return e.name;
  }
  // Reached for each code without a row above, whether failure or success: 2 passes succeeded()
  // but is named "Unknown" here. A code added to result.h needs its own row to show up by name.
  return "Unknown";
}

}  // namespace platform::os
