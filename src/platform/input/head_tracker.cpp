// Loading the head-tracker client: its folder from the settings file, the file checks, the
// signature check that comes before any other call into it, and binding its exports by name.
#include "platform/input/head_tracker.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/os/settings.h"

namespace platform::input {

namespace {

// The length search stops at 200 bytes, so a field with no terminating zero is compared as 200
// characters and never read past its end. Both lengths must agree, so a text that merely starts
// with the expected one fails.
bool text_equals(const char (&field)[200], std::string_view expected) {
  return std::string_view(field, strnlen(field, sizeof field)) == expected;
}

}  // namespace

int head_tracker::load_trackir_client() {
  // A repeated call starts from null pointers, so no early return below can leave exports of the
  // previous client bound.
  unload();
  try {
    std::string folder;
    // The limit counts the terminating zero, so 127 characters is the longest folder accepted.
    // Nothing is open yet, which is why this return needs no unload.
    if (!os::read_setting(trackir_location_key, trackir_location_value, folder) ||
        folder.size() >= trackir_location_size) {
      return trackir_no_location;
    }
    std::string file;
    // The order matters: the library is opened by the path the check resolved, not by the one
    // joined here, and only the signature export is bound before the texts have been compared.
    if (!os::resolve_protected_file(folder + '/' + std::string(trackir_client_file), file) ||
        !library_.open(file) || !library_.bind("NP_GetSignature", get_signature_)) {
      unload();
      return trackir_unavailable;
    }
    // Zeroed first, so a client that reports success without writing the texts yields empty ones,
    // which do not match.
    trackir_signature signature = {};
    if (get_signature_(&signature) != trackir_ok ||
        !text_equals(signature.client, trackir_client_signature) ||
        !text_equals(signature.program, trackir_program_signature)) {
      unload();
      return trackir_unavailable;
    }
    // The chain stops at the first missing export with the earlier pointers already set; the
    // unload below clears them, so the client is bound in full or not at all.
    const bool bound =
        library_.bind("NP_RegisterWindowHandle", register_window_) &&
        library_.bind("NP_UnregisterWindowHandle", unregister_window_) &&
        library_.bind("NP_RegisterProgramProfileID", register_profile_) &&
        library_.bind("NP_QueryVersion", query_version_) &&
        library_.bind("NP_RequestData", request_data_) && library_.bind("NP_GetData", get_data_) &&
        library_.bind("NP_StartCursor", start_cursor_) &&
        library_.bind("NP_StopCursor", stop_cursor_) && library_.bind("NP_ReCenter", recenter_) &&
        library_.bind("NP_StartDataTransmission", start_transmission_) &&
        library_.bind("NP_StopDataTransmission", stop_transmission_);
    if (!bound) {
      unload();
      return trackir_unavailable;
    }
    return trackir_ok;
  } catch (const std::bad_alloc&) {
    // Building the strings can run out of memory; the caller still gets a result code and an empty
    // tracker.
    unload();
    return trackir_unavailable;
  }
}

// Forgets every bound export and closes the library.
void head_tracker::unload() {
  *this = head_tracker();
}

// As in the wrappers below, the pointer itself is tested, so calling before a load or after unload
// is harmless. An export that itself returns 4 cannot be told apart from a missing client.
int head_tracker::NP_GetSignature(trackir_signature& signature) {
  return get_signature_ ? get_signature_(&signature) : trackir_unavailable;
}

int head_tracker::NP_RegisterWindowHandle(std::uintptr_t window) {
  return register_window_ ? register_window_(window) : trackir_unavailable;
}

int head_tracker::NP_UnregisterWindowHandle() {
  return unregister_window_ ? unregister_window_() : trackir_unavailable;
}

int head_tracker::NP_RegisterProgramProfileID(std::uint16_t profile_id) {
  return register_profile_ ? register_profile_(profile_id) : trackir_unavailable;
}

int head_tracker::NP_QueryVersion(std::uint16_t& version) {
  return query_version_ ? query_version_(&version) : trackir_unavailable;
}

int head_tracker::NP_RequestData(std::uint16_t data_mask) {
  return request_data_ ? request_data_(data_mask) : trackir_unavailable;
}

// Without a client, data keeps its previous contents, so check the result before using it.
int head_tracker::NP_GetData(trackir_data& data) {
  return get_data_ ? get_data_(&data) : trackir_unavailable;
}

int head_tracker::NP_StartCursor() {
  return start_cursor_ ? start_cursor_() : trackir_unavailable;
}

int head_tracker::NP_StopCursor() {
  return stop_cursor_ ? stop_cursor_() : trackir_unavailable;
}

int head_tracker::NP_ReCenter() {
  return recenter_ ? recenter_() : trackir_unavailable;
}

int head_tracker::NP_StartDataTransmission() {
  return start_transmission_ ? start_transmission_() : trackir_unavailable;
}

int head_tracker::NP_StopDataTransmission() {
  return stop_transmission_ ? stop_transmission_() : trackir_unavailable;
}

}  // namespace platform::input
