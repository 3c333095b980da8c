// The head-tracker client library: found through the user's settings file, checked to be a
// file only the user or root can change, loaded at run time, proved genuine by its signature
// before any other call, and then called through one wrapper per export.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/os/library.h"

namespace platform::input {

// Where the settings file (platform/os/settings.h) keeps the client's folder.
constexpr std::string_view trackir_location_key =
    "Software\\NaturalPoint\\NATURALPOINT\\NPClient Location";
constexpr std::string_view trackir_location_value = "Path";
// Longest folder accepted, in bytes with the terminating zero.
constexpr std::size_t trackir_location_size = 128;
// The client library's file in that folder.
constexpr std::string_view trackir_client_file = "NPClient64.so";

// Results of load_trackir_client and of the wrappers (besides the exports' own results).
constexpr int trackir_ok = 0;
constexpr int trackir_no_location = 1;
constexpr int trackir_unavailable = 4;

// The two texts a genuine client returns from NP_GetSignature, compared in full.
constexpr std::string_view trackir_client_signature = "Kestrune head tracker client, genuine";
constexpr std::string_view trackir_program_signature = "TrackIR interface for Kestrune 1.0";

// Filled by NP_GetSignature: two zero-terminated texts.
struct trackir_signature {
  char client[200];
  char program[200];
};
static_assert(sizeof(trackir_signature) == 400);

// Filled by NP_GetData. Rotations are in the tracker's raw units (about 16383 for half a turn),
// little-endian like the client that writes it.
struct trackir_data {
  std::uint16_t status;
  std::uint16_t frame_signature;
  std::uint32_t io_data;
  float roll;
  float pitch;
  float yaw;
  float x;
  float y;
  float z;
  float raw_x;
  float raw_y;
  float raw_z;
  float delta_x;
  float delta_y;
  float delta_z;
  float smooth_x;
  float smooth_y;
  float smooth_z;
};
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(trackir_data) == 68);
static_assert(offsetof(trackir_data, frame_signature) == 2);
static_assert(offsetof(trackir_data, io_data) == 4);
static_assert(offsetof(trackir_data, roll) == 8);
static_assert(offsetof(trackir_data, yaw) == 16);
static_assert(offsetof(trackir_data, x) == 20);
static_assert(offsetof(trackir_data, raw_x) == 32);
static_assert(offsetof(trackir_data, delta_x) == 44);
static_assert(offsetof(trackir_data, smooth_z) == 64);

class head_tracker {
 public:
  // Finds, checks and binds the client: trackir_ok when it is loaded, genuine and every export
  // is bound; trackir_no_location when the settings hold no folder (nothing is loaded);
  // trackir_unavailable when the file fails the checks, cannot be loaded, its signature
  // differs or an export is missing (nothing stays loaded).
  int load_trackir_client();
  void unload();
  bool loaded() const { return library_.is_open(); }

  // Each returns trackir_unavailable when no client is bound, else the export's own result.
  int NP_GetSignature(trackir_signature& signature);
  int NP_RegisterWindowHandle(std::uintptr_t window);
  int NP_UnregisterWindowHandle();
  int NP_RegisterProgramProfileID(std::uint16_t profile_id);
  int NP_QueryVersion(std::uint16_t& version);
  int NP_RequestData(std::uint16_t data_mask);
  int NP_GetData(trackir_data& data);
  int NP_StartCursor();
  int NP_StopCursor();
  int NP_ReCenter();
  int NP_StartDataTransmission();
  int NP_StopDataTransmission();

 private:
  using no_arguments = int();

  os::library library_;
  int (*get_signature_)(trackir_signature*) = nullptr;
  int (*register_window_)(std::uintptr_t) = nullptr;
  no_arguments* unregister_window_ = nullptr;
  int (*register_profile_)(std::uint16_t) = nullptr;
  int (*query_version_)(std::uint16_t*) = nullptr;
  int (*request_data_)(std::uint16_t) = nullptr;
  int (*get_data_)(trackir_data*) = nullptr;
  no_arguments* start_cursor_ = nullptr;
  no_arguments* stop_cursor_ = nullptr;
  no_arguments* recenter_ = nullptr;
  no_arguments* start_transmission_ = nullptr;
  no_arguments* stop_transmission_ = nullptr;
};

}  // namespace platform::input
