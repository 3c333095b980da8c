// A stand-in head-tracker client for the tests, built in three forms: genuine, with a wrong
// signature (FAKE_WRONG_SIGNATURE) and without one export (FAKE_MISSING_EXPORT). Every call
// but the signature fails until the signature has been read, and NP_GetData reports the
// arguments the other calls received, so the tests see what reached the client.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/input/head_tracker.h"

namespace {

using platform::input::trackir_data;
using platform::input::trackir_signature;

bool signature_read = false;
std::uintptr_t window = 0;
std::uint16_t profile_id = 0;
std::uint16_t data_mask = 0;
bool transmitting = false;

int after_signature() {
  return signature_read ? 0 : 1;
}

void copy_text(char (&field)[200], std::string_view text) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), text.size());
}

}  // namespace

extern "C" {

int NP_GetSignature(trackir_signature* signature) {
  signature_read = true;
  copy_text(signature->client, platform::input::trackir_client_signature);
#ifdef FAKE_WRONG_SIGNATURE
  copy_text(signature->program, "some other client");
#else
  copy_text(signature->program, platform::input::trackir_program_signature);
#endif
  return 0;
}

int NP_RegisterWindowHandle(std::uintptr_t handle) {
  window = handle;
  return after_signature();
}

int NP_UnregisterWindowHandle() {
  window = 0;
  return after_signature();
}

int NP_RegisterProgramProfileID(std::uint16_t id) {
  profile_id = id;
  return after_signature();
}

int NP_QueryVersion(std::uint16_t* version) {
  *version = 0x0502;
  return after_signature();
}

int NP_RequestData(std::uint16_t mask) {
  data_mask = mask;
  return after_signature();
}

int NP_GetData(trackir_data* data) {
  *data = {};
  data->status = data_mask;
  data->frame_signature = profile_id;
  data->io_data = std::uint32_t(window);
  data->pitch = transmitting ? -2000.0f : 0.0f;
  data->yaw = transmitting ? 4000.0f : 0.0f;
  return after_signature();
}

int NP_StartCursor() {
  return after_signature();
}
int NP_StopCursor() {
  return after_signature();
}
int NP_ReCenter() {
  return after_signature();
}

int NP_StartDataTransmission() {
  transmitting = true;
  return after_signature();
}

#ifndef FAKE_MISSING_EXPORT
int NP_StopDataTransmission() {
  transmitting = false;
  return after_signature();
}
#endif
}
