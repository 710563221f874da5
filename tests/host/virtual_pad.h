// SDL virtual joysticks for the controller tests: attached with chosen ids,
// name and controls (a game-controller type gets SDL's automatic mapping,
// buttons and axes in SDL's game-controller order), driven by instance id,
// with the event queue delivered to the controllers module as the frame loop
// does it.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/host/gamepad.h"

struct VirtualPadSpec {
  const char* name = "Virtual Pad";
  uint16_t vendor = 0x1209;
  uint16_t product = 0x0001;
  bool game_controller = true;
  int buttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
  int axes = SDL_CONTROLLER_AXIS_MAX;
  int hats = 0;
};

// The new joystick's instance id, -1 when SDL refused it.
inline SDL_JoystickID attach_pad(const VirtualPadSpec& spec = VirtualPadSpec{}) {
  SDL_VirtualJoystickDesc d = {};
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = spec.game_controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
  d.naxes = Uint16(spec.axes);
  d.nbuttons = Uint16(spec.buttons);
  d.nhats = Uint16(spec.hats);
  d.vendor_id = spec.vendor;
  d.product_id = spec.product;
  d.name = spec.name;
  const int index = SDL_JoystickAttachVirtualEx(&d);
  return index < 0 ? -1 : SDL_JoystickGetDeviceInstanceID(index);
}

// The device index of an attached joystick, -1 when gone.
inline int pad_index(SDL_JoystickID id) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  return -1;
}

inline void detach_pad(SDL_JoystickID id) {
  const int index = pad_index(id);
  if (index >= 0) SDL_JoystickDetachVirtual(index);
}

// Every queued event to gamepad_handle_event, asking gamepad_cancels_quickload
// first as the hold-to-load does; the number of events that cancel.
inline int deliver_events(void) {
  SDL_Event e;
  int cancels = 0;
  while (SDL_PollEvent(&e)) {
    cancels += gamepad_cancels_quickload(&e);
    gamepad_handle_event(&e);
  }
  return cancels;
}

// Controls of an opened joystick (the controllers module opened it); the
// events they make are delivered. Returns deliver_events' count.
inline int set_button(SDL_JoystickID id, int button, bool down) {
  SDL_Joystick* j = SDL_JoystickFromInstanceID(id);
  EXPECT_NE(j, nullptr) << "joystick " << id << " is not open";
  if (j) SDL_JoystickSetVirtualButton(j, button, down ? 1 : 0);
  SDL_PumpEvents();
  return deliver_events();
}

inline void set_axis(SDL_JoystickID id, int axis, int value) {
  SDL_Joystick* j = SDL_JoystickFromInstanceID(id);
  EXPECT_NE(j, nullptr) << "joystick " << id << " is not open";
  if (j) SDL_JoystickSetVirtualAxis(j, axis, Sint16(value));
  SDL_PumpEvents();
  deliver_events();
}

inline void set_hat(SDL_JoystickID id, int hat, Uint8 value) {
  SDL_Joystick* j = SDL_JoystickFromInstanceID(id);
  EXPECT_NE(j, nullptr) << "joystick " << id << " is not open";
  if (j) SDL_JoystickSetVirtualHat(j, hat, value);
  SDL_PumpEvents();
  deliver_events();
}

// SDL with its game-controller subsystem and no real joystick (a case is
// skipped on a machine that has one: the slots would not be the test's).
class VirtualPads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
  }
  void TearDown() override {
    gamepad_shutdown();
    SDL_Quit();
  }
};
