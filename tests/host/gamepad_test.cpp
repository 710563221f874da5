// Game controllers on SDL virtual joysticks: slots and limits, removal and
// re-plugging, the dead zone and axis bindings, player 1's quick save, quick
// load and turbo, the overlay and menu masks, and the descriptor's hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/host/gamepad.h"
#include "runtime/host/gamepad_internal.h"
#include "runtime/host/input_map.h"
#include "tests/host/input_test_spec.h"
#include "tests/host/virtual_pad.h"

namespace {

// Each test attaches virtual joysticks, delivers their SDL events and compares the module's slots,
// button masks and one-shot requests with exact values. A pad reaches the module in two ways:
// through its added event, which plug delivers, or through the scan that gamepad_init_players
// makes of the pads already attached. Tests that call attach_pad or detach_pad directly use the
// gap before the event arrives. The input map and the hook records are globals that outlive a
// test, so the set-up prepares them again before each one.
class Gamepad : public VirtualPads {
 protected:
  void SetUp() override {
    VirtualPads::SetUp();
    input_test_reset();
    // Tests write dead zones, bindings and pad types into g_input_map; without fresh defaults a
    // six-button type set by one test would change the masks of the next.
    input_map_init_defaults();
  }

  // The instance ids in slots 0..5.
  static std::vector<SDL_JoystickID> slots(void) {
    std::vector<SDL_JoystickID> ids;
    // An empty slot reads -1, so comparing the whole list also catches a pad that landed in the
    // wrong slot.
    for (int i = 0; i < 6; ++i) ids.push_back(gamepad_slot_instance_id(i));
    return ids;
  }
  // A pad attached and delivered (the added events reach the module).
  static SDL_JoystickID plug(const char* name = "Virtual Pad") {
    VirtualPadSpec spec;
    spec.name = name;
    const SDL_JoystickID id = attach_pad(spec);
    deliver_events();
    return id;
  }
  static void unplug(SDL_JoystickID id) {
    detach_pad(id);
    deliver_events();
  }
};

TEST_F(Gamepad, LimitTakesTwoForZeroAndSixAtMost) {
  std::vector<SDL_JoystickID> ids;
  // Seven pads are one more than the slots, so a count of 9 giving 6 shows the limit at work and
  // not a lack of pads.
  for (int i = 0; i < 7; ++i) ids.push_back(attach_pad());
  struct Row {
    int count;
    int taken;
  } rows[] = {{0, 2}, {9, 6}, {3, 3}, {1, 1}, {6, 6}};
  for (const Row& r : rows) {
    gamepad_init_players(r.count);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(gamepad_slot_instance_id(i), i < r.taken ? ids[size_t(i)] : -1) << "count " << r.count << " slot " << i;
    // Frees the slots, so the next row's count is applied to an empty table.
    gamepad_shutdown();
  }
  gamepad_init();
  EXPECT_EQ(slots(), (std::vector<SDL_JoystickID>{ids[0], ids[1], -1, -1, -1, -1}));
}

TEST_F(Gamepad, ThirdPadWaitsUntilASlotIsFreeAndReported) {
  gamepad_init_players(0);
  const SDL_JoystickID a = plug("Pad A");
  const SDL_JoystickID b = plug("Pad B");
  const SDL_JoystickID c = plug("Pad C");
  EXPECT_EQ(slots(), (std::vector<SDL_JoystickID>{a, b, -1, -1, -1, -1}));
  // SDL finds a joystick by instance id only while it is open, so null means the module left this
  // pad alone.
  EXPECT_EQ(SDL_JoystickFromInstanceID(c), nullptr) << "the third pad is not opened";

  unplug(a);
  EXPECT_EQ(slots(), (std::vector<SDL_JoystickID>{-1, b, -1, -1, -1, -1})) << "player 2 keeps slot 1";
  EXPECT_EQ(gamepad_player_connected(0), 0);
  EXPECT_EQ(gamepad_player_connected(1), 1);

  // Reported again by the re-scan after the in-game launcher.
  gamepad_init_players(0);
  // Pad C was turned away when its event came, and the removal of A did not bring it in; the scan
  // finds it again and puts it in slot 0, before B.
  EXPECT_EQ(slots(), (std::vector<SDL_JoystickID>{c, b, -1, -1, -1, -1}));
}

TEST_F(Gamepad, ReplugTakesTheFirstFreeSlot) {
  gamepad_init_players(0);
  const SDL_JoystickID a = plug("Pad A");
  const SDL_JoystickID b = plug("Pad B");
  unplug(a);
  // SDL gives a new instance id at each attachment, so the same pad returns under another id and
  // the slot cannot be found by the old one.
  const SDL_JoystickID a2 = plug("Pad A");
  EXPECT_EQ(slots(), (std::vector<SDL_JoystickID>{a2, b, -1, -1, -1, -1}));
  unplug(a2);
  unplug(b);
  const SDL_JoystickID b2 = plug("Pad B");
  EXPECT_EQ(slots(), (std::vector<SDL_JoystickID>{b2, -1, -1, -1, -1, -1})) << "pad B now serves player 1";
}

TEST_F(Gamepad, ReleasesPadsNoLongerAttachedOnRescan) {
  gamepad_init_players(0);
  const SDL_JoystickID a = plug();
  const SDL_JoystickID b = plug();
  detach_pad(a);  // no event delivered
  testing::internal::CaptureStderr();
  gamepad_init_players(0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(slots(), (std::vector<SDL_JoystickID>{-1, b, -1, -1, -1, -1}));
  // The exact text also shows that pad B, still in its slot, is not announced a second time.
  EXPECT_EQ(err, "[gamepad] P1 removed: Virtual Pad\n");
  EXPECT_EQ(g_input_hooks.removed, std::vector<int>{0});
}

TEST_F(Gamepad, DeadZoneThresholdAndStick) {
  struct Row {
    int deadzone;
    // The percentage is held to 0..100 and the result rounded down: 25 gives 32767 * 25 / 100 =
    // 8191.75, so 8191, and 150 counts as 100.
    int32_t threshold;
  } rows[] = {{25, 8191}, {0, 0}, {100, 32767}, {150, 32767}, {-5, 0}, {50, 16383}};
  for (const Row& r : rows) {
    g_input_map[0].deadzone = r.deadzone;
    EXPECT_EQ(gamepad_deadzone_threshold(0), r.threshold) << r.deadzone;
  }
  g_input_map[0].deadzone = 25;
  gamepad_init_players(0);
  const SDL_JoystickID a = plug();
  struct Stick {
    int axis, value;
    // The stick must go past the threshold, not just reach it: with 8191, a value of 8191 gives
    // nothing and 8192 gives Right. Negative y is Up.
    uint16_t mask;
  } sticks[] = {{0, -8191, 0}, {0, -8192, 0x004}, {0, 8191, 0}, {0, 8192, 0x008},
                {1, -8192, 0x001}, {1, 8192, 0x002}, {1, 0, 0}};
  for (const Stick& s : sticks) {
    // Both axes return to the centre first; otherwise Right from the row before would add 0x008 to
    // the Up row.
    set_axis(a, 0, 0);
    set_axis(a, 1, 0);
    set_axis(a, s.axis, s.value);
    EXPECT_EQ(gamepad_player_mask(0), s.mask) << "axis " << s.axis << " at " << s.value;
  }
}

TEST_F(Gamepad, BindingsButtonsAxesAndSixButtonIndices) {
  gamepad_init_players(0);
  const SDL_JoystickID a = plug();
  // A on the left stick's y, negative: up sets A (and the stick's Up).
  g_input_map[0].pads[INPUT_BTN_A] = PadBinding{2, SDL_CONTROLLER_AXIS_LEFTY, -1};
  set_axis(a, 1, -20000);
  // 0x040 for A and 0x001 for Up: binding an axis to a button does not take away its direction.
  EXPECT_EQ(gamepad_player_mask(0), 0x041);
  set_axis(a, 1, 20000);
  // The binding names the negative direction, so the positive one leaves just Down.
  EXPECT_EQ(gamepad_player_mask(0), 0x002);
  set_axis(a, 1, 0);

  // Default button bindings; Y (left shoulder) counts only on a six-button pad.
  set_button(a, SDL_CONTROLLER_BUTTON_START, true);
  set_button(a, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
  EXPECT_EQ(gamepad_player_mask(0), 0x080);
  g_input_map[0].pad_type = 1;
  // Nothing was pressed in between; the mask follows the pad type in the map at the time of the
  // call: 0x080 + 0x200.
  EXPECT_EQ(gamepad_player_mask(0), 0x280);
  // Kind 0 and numbers SDL does not know never count.
  g_input_map[0].pads[INPUT_BTN_START] = PadBinding{0, SDL_CONTROLLER_BUTTON_START, 0};
  g_input_map[0].pads[INPUT_BTN_Y] = PadBinding{1, 99, 0};
  // Start and the left shoulder are still held, so the zero comes from the bindings alone.
  EXPECT_EQ(gamepad_player_mask(0), 0);
  EXPECT_EQ(gamepad_player_mask(1), 0) << "no controller";
  EXPECT_EQ(gamepad_player_mask(6), 0);
}

TEST_F(Gamepad, ThreeButtonPadGivesQuickSaveLoadAndTurbo) {
  gamepad_init_players(0);
  const SDL_JoystickID a = plug();
  set_button(a, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
  EXPECT_EQ(gamepad_consume_quicksave(), 1);
  // The shoulder is still down, so holding it does not ask for a second save.
  EXPECT_EQ(gamepad_consume_quicksave(), 0) << "consumed";
  set_button(a, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  EXPECT_EQ(gamepad_quickload_held(), 1);
  EXPECT_EQ(gamepad_consume_quickload(), 1);
  EXPECT_EQ(gamepad_consume_quickload(), 0);
  set_button(a, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
  EXPECT_EQ(gamepad_quickload_held(), 0);
  EXPECT_EQ(gamepad_turbo_held(), 0);
  set_button(a, SDL_CONTROLLER_BUTTON_BACK, true);
  EXPECT_EQ(gamepad_turbo_held(), 1);
}

TEST_F(Gamepad, SixButtonPadShouldersArePadButtonsOnly) {
  g_input_map[0].pad_type = 1;
  gamepad_init_players(0);
  const SDL_JoystickID a = plug();
  set_button(a, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
  set_button(a, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  set_button(a, SDL_CONTROLLER_BUTTON_BACK, true);
  EXPECT_EQ(gamepad_consume_quicksave(), 0);
  EXPECT_EQ(gamepad_consume_quickload(), 0);
  EXPECT_EQ(gamepad_quickload_held(), 0);
  EXPECT_EQ(gamepad_turbo_held(), 0);
  // Y is 0x200, as in the bindings test; 0x400 and 0x800 come from the right shoulder and Back,
  // which on this pad type no longer load or speed up.
  EXPECT_EQ(gamepad_player_mask(0), 0xE00) << "Y, Z and Mode";
}

TEST_F(Gamepad, BackAndTheRightShoulderAgainstEachOther) {
  gamepad_init_players(0);
  const SDL_JoystickID a = plug();
  // Back pressed while the right shoulder holds a quick load cancels it.
  EXPECT_EQ(set_button(a, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true), 0);
  // The result of set_button is 0 for the press that starts a quick load and 1 for the event that
  // ends one.
  EXPECT_EQ(set_button(a, SDL_CONTROLLER_BUTTON_BACK, true), 1);
  EXPECT_EQ(gamepad_quickload_held(), 0);
  EXPECT_EQ(gamepad_consume_quickload(), 0);
  // Back stays down through this release, so the next press meets it already held.
  set_button(a, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
  // The right shoulder pressed while Back is held starts none.
  set_button(a, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  EXPECT_EQ(gamepad_quickload_held(), 0);
  EXPECT_EQ(gamepad_consume_quickload(), 0);
  // Releasing the shoulder ends a hold; so does the pad's removal.
  set_button(a, SDL_CONTROLLER_BUTTON_BACK, false);
  set_button(a, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
  set_button(a, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  EXPECT_EQ(gamepad_quickload_held(), 1);
  EXPECT_EQ(set_button(a, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false), 1);
  // A request has to be consumed while the shoulder is down; a press released before that is lost.
  EXPECT_EQ(gamepad_consume_quickload(), 0) << "the release cleared the request";
  set_button(a, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  detach_pad(a);
  EXPECT_GE(deliver_events(), 1);
  EXPECT_EQ(gamepad_consume_quickload(), 0) << "the removal cleared the request";
  EXPECT_EQ(gamepad_cancels_quickload(nullptr), 0);
}

TEST_F(Gamepad, OverlayAndMenuMasks) {
  // Both masks can be asked for before any start of the module and are then empty.
  EXPECT_EQ(gamepad_overlay_mask(), 0);
  EXPECT_EQ(gamepad_menu_mask(), 0);
  gamepad_init_players(0);
  const SDL_JoystickID a = plug();
  struct Row {
    int button;
    // These bits are numbered apart from the player mask: Start is 0x400 here and 0x080 there.
    // Zero marks a button the overlay does not use.
    uint16_t bit;
  } rows[] = {{SDL_CONTROLLER_BUTTON_BACK, 0x001},          {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x002},
              {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x004}, {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x008},
              {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x010},     {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x020},
              {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x040},    {SDL_CONTROLLER_BUTTON_A, 0x080},
              {SDL_CONTROLLER_BUTTON_B, 0x100},             {SDL_CONTROLLER_BUTTON_X, 0x200},
              {SDL_CONTROLLER_BUTTON_START, 0x400},         {SDL_CONTROLLER_BUTTON_Y, 0},
              {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0}};
  for (const Row& r : rows) {
    set_button(a, r.button, true);
    EXPECT_EQ(gamepad_overlay_mask(), r.bit) << "button " << r.button;
    set_button(a, r.button, false);
  }
  set_button(a, SDL_CONTROLLER_BUTTON_A, true);
  set_axis(a, 0, 8192);
  set_axis(a, 1, -8192);
  EXPECT_EQ(gamepad_overlay_mask(), 0x080);
  // The menu mask adds the stick to the overlay's bits as if it were the D-pad: right is 0x040 and
  // up 0x008, together with A 0x0C8.
  EXPECT_EQ(gamepad_menu_mask(), 0x080 | 0x040 | 0x008);
  set_axis(a, 0, -8192);
  set_axis(a, 1, 8192);
  EXPECT_EQ(gamepad_menu_mask(), 0x080 | 0x020 | 0x010);
}

TEST_F(Gamepad, DescriptorHooksAndLines) {
  const SDL_JoystickID a = attach_pad();
  const SDL_JoystickID b = attach_pad();
  // Drops the queued added events, so the pads are opened by the scan and not reported again when
  // unplug delivers events.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  testing::internal::CaptureStderr();
  gamepad_init_players(0);
  EXPECT_EQ(g_input_hooks.prepared, (std::vector<int>{0, 1})) << "every device, before it is opened";
  g_input_hooks.mask_extra = 0x800;
  // No button is held, so the whole mask comes from the hook.
  EXPECT_EQ(gamepad_player_mask(0), 0x800) << "controller_mask has the last word";
  unplug(b);
  EXPECT_EQ(g_input_hooks.removed, std::vector<int>{1});
  gamepad_shutdown();
  // The leading 1 is from the unplug; shutdown then calls the hook for slots 0 to 5, empty ones
  // and the already removed slot 1 included.
  EXPECT_EQ(g_input_hooks.removed, (std::vector<int>{1, 0, 1, 2, 3, 4, 5})) << "shutdown: all six slots";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[gamepad] P1: Virtual Pad\n[gamepad] P2: Virtual Pad\n[gamepad] P2 removed: Virtual Pad\n");
  EXPECT_EQ(slots(), (std::vector<SDL_JoystickID>{-1, -1, -1, -1, -1, -1}));
  (void)a;
}

TEST_F(Gamepad, ControllerPlayersCountOnlyWhileAttached) {
  g_input_map[2].device = 2;
  EXPECT_EQ(input_player_connected(2), 0);
  // Six players are needed here, because a count of 0 takes two pads and slot 2 would stay empty.
  gamepad_init_players(6);
  plug();
  plug();
  const SDL_JoystickID c = plug();
  EXPECT_EQ(input_player_connected(2), 1);
  detach_pad(c);  // before its event arrives
  // The removal event is still waiting, so the answer has to come from whether the pad is
  // attached, not from the slot being filled.
  EXPECT_EQ(input_player_connected(2), 0);
  deliver_events();
  EXPECT_EQ(input_player_connected(2), 0);
}

}  // namespace
