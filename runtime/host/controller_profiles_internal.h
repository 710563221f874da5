// What only the controller profiles and their tests need: the steps that do
// not touch SDL, and identification from already gathered facts (SDL's
// virtual joysticks have no serial number or device path).
#pragma once

#include <cstddef>
#include <cstdint>

enum : size_t {
  CONTROLLER_IDENTITY_BYTES = 64,   // at most 63 characters
  CONTROLLER_NAME_BYTES = 128,
  CONTROLLER_PREFERENCES_MAX = 64,
  CONTROLLER_FILE_PATH_BYTES = 1024,
  CONTROLLER_MAPPING_BYTES = 1200,
};

// What identification reads from SDL about one controller.
struct ControllerFacts {
  int32_t instance_id;
  const char* guid;    // SDL's 32-character GUID text
  const char* serial;  // may be null or empty
  const char* path;    // may be null or empty
  const char* name;    // null: "SDL controller"
  uint16_t vendor;
  uint16_t product;
};

// FNV-1a 32 over text's bytes.
uint32_t controller_fnv1a32(const char* text);
// "<guid>-<8 hex digits>": the hash of the serial, else of the path, else of
// the name. Returns out.
char* controller_identity(const char* guid, const char* serial, const char* path, const char* name, char* out,
                          size_t size);
// The profile a controller is detected as (1..4).
int32_t controller_detect(const char* name, uint16_t vendor, uint16_t product);
// The generic game-controller mapping of a joystick with that many buttons,
// axes and hats. The text's length, 0 when it does not fit.
size_t controller_generic_mapping(const char* guid, int buttons, int axes, int hats, char* out, size_t size);
// The preferences file beside settings_path into out (empty when it does not
// fit). Returns out.
char* controller_preferences_path(const char* settings_path, char* out, size_t size);
// Identifies player 0..5's controller from facts (remember).
void controller_remember_facts(int player, const ControllerFacts& facts);
// The preferences file in use and the number of preferences read or stored.
const char* controller_settings_file(void);
size_t controller_preference_count(void);
