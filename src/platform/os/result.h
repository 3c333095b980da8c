// Result codes of the device and loader operations: 0 is success, negative values are
// failures. The numbers are those the program's logs and callers know.
#pragma once

#include <cstdint>

namespace platform::os {

using hresult = std::int32_t;

// Turns a code written as unsigned hex into the signed type. 0x80004005 is above the largest
// 32-bit signed value, so the cast wraps it to -2147467259; a set top bit is what makes a code
// negative.
inline constexpr hresult make_result(std::uint32_t v) { return static_cast<hresult>(v); }

inline constexpr hresult s_ok = 0;
// A success that is not zero: code that must tell it from s_ok has to compare the value, since
// succeeded() accepts both.
inline constexpr hresult s_false = 1;
inline constexpr hresult e_notimpl = make_result(0x80004001);
inline constexpr hresult e_nointerface = make_result(0x80004002);
inline constexpr hresult e_pointer = make_result(0x80004003);
inline constexpr hresult e_fail = make_result(0x80004005);
inline constexpr hresult e_outofmemory = make_result(0x8007000E);
inline constexpr hresult e_invalidarg = make_result(0x80070057);
// From here down the codes share the upper half 0x8876 and differ in the lower 16 bits.
inline constexpr hresult err_wrongtextureformat = make_result(0x88760818);
inline constexpr hresult err_driverinternalerror = make_result(0x88760827);
inline constexpr hresult err_notfound = make_result(0x88760866);
inline constexpr hresult err_moredata = make_result(0x88760867);
inline constexpr hresult err_devicelost = make_result(0x88760868);
inline constexpr hresult err_devicenotreset = make_result(0x88760869);
inline constexpr hresult err_notavailable = make_result(0x8876086A);
inline constexpr hresult err_outofvideomemory = make_result(0x8876017C);
inline constexpr hresult err_invalidcall = make_result(0x8876086C);
inline constexpr hresult err_wasstilldrawing = make_result(0x8876021C);
inline constexpr hresult err_invalidmesh = make_result(0x88760B54);
inline constexpr hresult err_cannotattrsort = make_result(0x88760B55);
inline constexpr hresult err_skinningnotsupported = make_result(0x88760B56);
inline constexpr hresult err_toomanyinfluences = make_result(0x88760B57);
inline constexpr hresult err_loadedmeshhasnodata = make_result(0x88760B58);
inline constexpr hresult err_invaliddata = make_result(0x88760B59);

// Tests the sign alone; a comparison with s_ok would refuse s_false.
inline constexpr bool succeeded(hresult r) { return r >= 0; }
// The exact opposite of succeeded(), so a code is one or the other.
inline constexpr bool failed(hresult r) { return r < 0; }

// The symbolic name of a result ("E_FAIL", "D3DERR_DEVICELOST"); "Unknown" for others.
const char* result_name(hresult r);

}  // namespace platform::os
