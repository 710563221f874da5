// Nintendo 64 bindings as its game runners read them from "input.cfg" (for a
// null or empty path): two devices (0 the keyboard, 1 the controller shared
// by all gamepads), each mapping the 18 inputs in two slots. Every call
// takes the file's path; the getters and setters load it on first use.
// Launcher thread only.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int { FUI_N64_DEVICES = 2, FUI_N64_INPUTS = 18, FUI_N64_SLOTS = 2 };

// Slot kinds, each with its value.
enum : int32_t {
  FUI_N64_NONE = 0,      // value -1
  FUI_N64_KEY = 1,       // SDL scancode
  FUI_N64_BUTTON = 2,    // SDL game-controller button
  FUI_N64_AXIS_POS = 3,  // SDL game-controller axis, positive direction
  FUI_N64_AXIS_NEG = 4,  // ... negative direction
  FUI_N64_JOYBTN = 5,    // raw SDL joystick button
  FUI_N64_JOYAXIS_POS = 6,
  FUI_N64_JOYAXIS_NEG = 7,
};

// The inputs' file names in index order ("A" ... "STICK_RIGHT").
extern const char* const kN64InputKey[FUI_N64_INPUTS];

// Loads the file over the defaults (each call starts from them). A missing
// file is not created; one that is there but cannot be read is told on the
// error stream and kept: every write is refused until the next load.
void fui_n64_binds_init(const char* path);
// The slot's kind and value (either out may be null); kind 0 and value -1
// out of range.
void fui_n64_binds_get(const char* path, int device, int input, int slot, int32_t* kind, int32_t* value);
// Stores a slot and writes the file. 1 written; 0 out of range or not written
// (the change stays in memory).
int fui_n64_binds_set(const char* path, int device, int input, int slot, int32_t kind, int32_t value);
// The device's defaults, and the file written. 1 written, else 0.
int fui_n64_binds_reset_device(const char* path, int device);
// The display text of a slot ("X", "L-Stick Up", "Btn 3", "Axis 2-", an em
// dash for none), cut to size bytes with its NUL. Nothing for a null buffer
// or size 0.
void fui_n64_binds_label(int32_t kind, int32_t value, char* buffer, size_t size);
