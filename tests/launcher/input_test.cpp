// The launcher model's controller operations, driven from host records
// through the set-up: player sources over a table of profiles and offers,
// the Genesis pad sync with pads polled from SDL virtual joysticks, the
// capture state machine (key, pad, assist, PSX map-all, hotkey, camera),
// pad modes and button counts, the mouse, gyro and dead-zone clamps, the
// binding resets, and the labels and relay texts.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_platform.h"
#include "tests/host/virtual_pad.h"

namespace {

// The model is large: one per test program, and one copy to compare with.
LauncherModel s_model;
// Takes a byte copy of the model, padding included, so that memcmp can show that a call wrote
// nothing at all.
LauncherModel s_before;

// The defaults describe a four-player Genesis host with changeable pad modes and no extras. A test
// overrides just the fields it is about.
struct Host {
  const char* system = "SEGA GENESIS";
  int32_t players = 4;
  bool modes = true;  // pad modes offered per player
  int32_t assist_count = 0;
  int32_t assist_pad_index = 0;
  bool mouse_source = false;
  bool gyro = false;
  bool host_bindings = false;
  const FerroxLauncherCSettings* defaults = nullptr;
};

// The host's assist_count says how many of these names are offered, so it must not go above four.
const char* const kAssists[] = {"Rewind", "Fast forward", "Save", "Load"};

// Initialises the one shared model again and returns it. A pointer from an earlier call therefore
// shows the new state, and a test can't hold two set-ups at the same time.
LauncherModel* set_up(const Host& h, const FerroxLauncherCSettings& settings = FerroxLauncherCSettings{}) {
  FerroxLauncherCIntegration in = {};
  in.system_name = h.system;
  in.players = h.players;
  in.pad_modes_offered = h.modes;
  // One switch drives both pad-mode flags, so a host that offers modes for the machine but not per
  // player is not covered here.
  in.per_player_pad_modes = h.modes;
  in.assist_names = kAssists;
  in.assist_count = h.assist_count;
  in.assist_pad_index = h.assist_pad_index;
  in.mouse_source_offered = h.mouse_source;
  in.gyro_offered = h.gyro;
  in.host_bindings = h.host_bindings;
  in.default_settings = h.defaults;
  launcher_model_init(&s_model, &settings, &in, nullptr);
  return &s_model;
}

// ---- Sources --------------------------------------------------------------------------

TEST(LauncherSources, SetSourceOverProfilesAndOffers) {
  // Both strings are longer than their fields, to show the cut: 70 characters come back as 63 and
  // 45 as 39.
  const std::string long_name(70, 'n');
  const std::string long_guid(45, 'g');
  struct Case {
    const char* what;
    const char* system;
    bool modes;
    int32_t source, pad_id;
    const char* name;
    const char* guid;
    int32_t want_source, want_id, want_number;
    std::string want_name, want_guid;
    int32_t want_mode;  // the player's pad mode afterwards; 7 = untouched
  };
  // Source 3 is kept on the Genesis and becomes 2 elsewhere, as does 9, and then the pad details
  // are dropped. A plain source 2 keeps them and numbers the pad from one: ID 4 gives number 5.
  // The mode changes only when modes are offered and the system has no mode list: 2 for the
  // keyboard, 1 for a gamepad.
  const Case cases[] = {
      {"keyboard + gamepad on genesis", "SEGA GENESIS", true, 3, 4, "Pad", "abc", 3, 0, 0, "", "", 7},
      {"keyboard + gamepad elsewhere", "SUPER NINTENDO", false, 3, 4, "Pad", "abc", 2, 0, 0, "", "", 7},
      {"gamepad", "SUPER NINTENDO", false, 2, 4, "Pad", "abc", 2, 4, 5, "Pad", "abc", 7},
      {"long name and GUID", "PLAYSTATION", false, 2, 0, long_name.c_str(), long_guid.c_str(), 2, 0, 1,
       long_name.substr(0, 63), long_guid.substr(0, 39), 7},
      {"no name", "SUPER NINTENDO", false, 2, 9, nullptr, nullptr, 2, 9, 10, "Gamepad", "", 7},
      {"empty name", "SUPER NINTENDO", false, 2, 9, "", "", 2, 9, 10, "Gamepad", "", 7},
      {"above the cap", "SUPER NINTENDO", false, 9, 4, "Pad", "abc", 2, 0, 0, "", "", 7},
      {"negative clears", "SEGA GENESIS", true, -1, 4, "Pad", "abc", 0, 0, 0, "", "", 7},
      {"none clears", "SEGA GENESIS", true, 0, 4, "Pad", "abc", 0, 0, 0, "", "", 7},
      {"keyboard without a mode list", "SUPER NINTENDO", true, 1, 4, "Pad", "abc", 1, 0, 0, "", "", 2},
      {"gamepad without a mode list", "SUPER NINTENDO", true, 2, 4, "Pad", "abc", 2, 4, 5, "Pad", "abc", 1},
      {"keyboard with a mode list", "SEGA GENESIS", true, 1, 4, "Pad", "abc", 1, 0, 0, "", "", 7},
      {"gamepad with a mode list", "PLAYSTATION", true, 2, 4, "Pad", "abc", 2, 4, 5, "Pad", "abc", 7},
  };
  for (const Case& c : cases) {
    Host h;
    h.system = c.system;
    h.modes = c.modes;
    FerroxLauncherCSettings s = {};
    for (int32_t& mode : s.pad_mode) mode = 7;
    LauncherModel* m = set_up(h, s);
    // A pad bound before, so that clearing shows.
    launcher_model_set_source(m, 1, 2, 30, "Old", "old-guid");
    // Marked again because binding the old pad may itself have written a mode, as it does on the
    // Super Nintendo when modes are offered.
    for (int32_t& mode : m->settings.pad_mode) mode = 7;
    // The call is for player 1, which leaves player 0 as the neighbour whose mode must still be 7
    // afterwards.
    launcher_model_set_source(m, 1, c.source, c.pad_id, c.name, c.guid);
    EXPECT_EQ(m->settings.SourceP1[1], c.want_source) << c.what;
    EXPECT_EQ(m->pad_instance[1], c.want_id) << c.what;
    EXPECT_EQ(m->pad_number[1], c.want_number) << c.what;
    // The number and the GUID each live both in the model and in the settings. The two copies must
    // agree after a change of source.
    EXPECT_EQ(m->settings.pad_index[1], c.want_number) << c.what;
    EXPECT_EQ(m->pad_name[1], c.want_name) << c.what;
    EXPECT_EQ(m->settings.GuidP1[1], c.want_guid) << c.what;
    EXPECT_EQ(m->pad_guid[1], c.want_guid) << c.what;
    EXPECT_EQ(m->settings.pad_mode[1], c.want_mode) << c.what;
    EXPECT_EQ(m->settings.pad_mode[0], 7) << c.what << ": another player's mode";
  }
}

TEST(LauncherSources, CycleAndPlayerClamp) {
  struct Case {
    const char* system;
    std::vector<int32_t> walk;  // sources after each cycle, from none
  };
  // The walk starts from zeroed settings. Each step takes the next source and goes back to none
  // after the highest one the system allows: 3 on the Genesis, 2 on the Super Nintendo.
  const Case cases[] = {
      {"SEGA GENESIS", {1, 2, 3, 0}},
      {"SUPER NINTENDO", {1, 2, 0}},
  };
  for (const Case& c : cases) {
    Host h;
    h.system = c.system;
    LauncherModel* m = set_up(h);
    for (int32_t want : c.walk) {
      // Player numbers above the last row are brought down to 7, so the result is read from that
      // row.
      launcher_model_cycle_player_src(m, 40);  // player 7
      EXPECT_EQ(m->settings.SourceP1[7], want) << c.system;
    }
  }
  Host snes;
  snes.system = "SUPER NINTENDO";
  LauncherModel* m = set_up(snes);
  // Cycling has the same effect on the pad mode as setting the source directly: the first step
  // reaches the keyboard and writes 2, the second reaches the gamepad and writes 1.
  launcher_model_cycle_player_src(m, 0);
  EXPECT_EQ(m->settings.pad_mode[0], 2) << "keyboard without a mode list";
  launcher_model_cycle_player_src(m, 0);
  EXPECT_EQ(m->settings.pad_mode[0], 1) << "gamepad without a mode list";
  m->settings.SourceP1[0] = 3;  // a host's value outside the cycle
  launcher_model_cycle_player_src(m, 0);
  EXPECT_EQ(m->settings.SourceP1[0], 0);
  launcher_model_set_source(m, -3, 1, 0, nullptr, nullptr);
  EXPECT_EQ(m->settings.SourceP1[0], 1) << "players below 0 are player 0";
}

// ---- The Genesis pad sync on virtual joysticks --------------------------------------------

class GenesisPads : public ::testing::Test {
 protected:
  // Attaches three virtual pads and polls them once. SDL must be running before a virtual joystick
  // can be attached, and the poll must come after all three are there.
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached";
    const char* const names[] = {"Pad A", "Pad B", "Pad C"};
    for (int i = 0; i < 3; ++i) {
      // A product of its own each: SDL names a controller by its mapping.
      VirtualPadSpec spec;
      spec.name = names[i];
      spec.product = uint16_t(0x0101 + i);
      ids_.push_back(attach_pad(spec));
      ASSERT_GE(ids_.back(), 0) << SDL_GetError();
    }
    // Attaching queues device events. They are pumped and thrown away here, so the poll below
    // starts from an empty queue and sees the pads through the device list.
    SDL_GameControllerUpdate();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    count_ = launcher_input_poll(pads_, LAUNCHER_GAMEPAD_SLOTS, false);
    // The tests index pads_ and ids_ with the same i, so they need exactly these three pads.
    ASSERT_EQ(count_, 3);
  }
  void TearDown() override {
    // The launcher's input goes down before the joysticks and SDL itself, which it was polling.
    launcher_input_shutdown();
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    SDL_Quit();
  }
  // SDL instance IDs in the order of attachment. They are not device indexes, which shift when a
  // joystick goes away.
  std::vector<SDL_JoystickID> ids_;
  LauncherGamepadInfo pads_[LAUNCHER_GAMEPAD_SLOTS] = {};
  int count_ = 0;
};

TEST_F(GenesisPads, AutomaticPlayersTakeThePadsInListOrder) {
  FerroxLauncherCSettings s = {};
  // Source 3 is the automatic one. Four players share three pads, so player 3 is the one left
  // without.
  for (int i = 0; i < 4; ++i) s.SourceP1[i] = 3;
  s.SourceP1[4] = 3;  // beyond the four Genesis ports
  LauncherModel* m = set_up(Host{}, s);
  ASSERT_EQ(m->players, 4);
  // The sync is made to be called again and again, so a second round must give the same result as
  // the first.
  for (int frame = 0; frame < 2; ++frame) {
    // Something stale on player 3 each frame: the sync clears it again.
    m->pad_instance[3] = 77;
    m->pad_number[3] = 78;
    m->settings.pad_index[3] = 78;
    strcpy(m->pad_name[3], "Gone");
    strcpy(m->settings.GuidP1[3], "gone");
    strcpy(m->pad_guid[3], "gone");
    launcher_model_sync_genesis_pad_sources(m, pads_, count_);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(m->pad_instance[i], ids_[i]);
      // The ID is SDL's own and the number is one higher, which leaves 0 free to mean no pad.
      EXPECT_EQ(m->pad_number[i], ids_[i] + 1);
      EXPECT_EQ(m->settings.pad_index[i], ids_[i] + 1);
      EXPECT_STREQ(m->pad_name[i], pads_[i].name);
      EXPECT_STREQ(m->settings.GuidP1[i], pads_[i].guid);
      EXPECT_STREQ(m->pad_guid[i], pads_[i].guid);
      EXPECT_EQ(launcher_model_player_src_label(m, i), "Automatic: " + std::string(pads_[i].name) + " + Keyboard");
    }
    // The names at both ends of the list show that the poll kept the order of attachment. The loop
    // above would pass with the pads in another order only if the IDs matched too.
    EXPECT_STREQ(pads_[0].name, "Pad A");
    EXPECT_STREQ(pads_[2].name, "Pad C");
    EXPECT_EQ(m->pad_instance[3], 0);
    EXPECT_EQ(m->pad_number[3], 0);
    EXPECT_EQ(m->settings.pad_index[3], 0);
    EXPECT_STREQ(m->pad_name[3], "");
    EXPECT_STREQ(m->settings.GuidP1[3], "");
    EXPECT_STREQ(m->pad_guid[3], "");
    EXPECT_STREQ(launcher_model_player_src_label(m, 3), "Automatic: no gamepad + Keyboard");
    // Player 4 is also set to source 3, but the host has four players, so the sync stops before
    // that row.
    EXPECT_EQ(m->pad_number[4], 0) << "player 4 is not visible";
  }
  // A shorter list clears the players it no longer reaches.
  launcher_model_sync_genesis_pad_sources(m, pads_, 1);
  EXPECT_EQ(m->pad_instance[0], ids_[0]);
  EXPECT_EQ(m->pad_number[1], 0);
  EXPECT_STREQ(launcher_model_player_src_label(m, 1), "Automatic: no gamepad + Keyboard");
  // The count still says 3 here. The missing list must win, or the sync would read through a null
  // pointer.
  launcher_model_sync_genesis_pad_sources(m, nullptr, 3);
  EXPECT_EQ(m->pad_number[0], 0) << "no list counts as no pads";
}

TEST_F(GenesisPads, KeyboardPlayersAndOtherProfilesAreUntouched) {
  FerroxLauncherCSettings s = {};
  // One player of each kind: automatic, keyboard and gamepad.
  s.SourceP1[0] = 3;
  s.SourceP1[1] = 1;
  s.SourceP1[2] = 2;
  LauncherModel* m = set_up(Host{}, s);
  // Marks the keyboard player with values no pad here supplies, so that a write by the sync would
  // show.
  strcpy(m->pad_name[1], "Kept");
  m->pad_number[1] = 42;
  m->settings.pad_index[1] = 42;
  launcher_model_sync_genesis_pad_sources(m, pads_, count_);
  EXPECT_EQ(m->pad_instance[0], ids_[0]);
  EXPECT_STREQ(m->pad_name[1], "Kept");
  EXPECT_EQ(m->pad_number[1], 42);
  EXPECT_EQ(m->settings.pad_index[1], 42);
  // The keyboard player uses up no pad but still counts in the order: player 2 gets the third pad,
  // not the second, which stays unused.
  EXPECT_EQ(m->pad_instance[2], ids_[2]) << "a gamepad player takes the pad of its own index";
  EXPECT_STREQ(launcher_model_player_src_label(m, 2), "Pad C");

  for (const char* system : {"SUPER NINTENDO", "PLAYSTATION"}) {
    Host h;
    h.system = system;
    FerroxLauncherCSettings other = {};
    // Each player is a gamepad player, so the sync would have rows to fill if it acted on these
    // systems.
    for (int32_t& source : other.SourceP1) source = 2;
    m = set_up(h, other);
    // The copy is taken after the set-up and right before the sync, so the sync is the only call
    // whose writes the comparison can see.
    memcpy(&s_before, m, sizeof s_before);
    launcher_model_sync_genesis_pad_sources(m, pads_, count_);
    EXPECT_EQ(memcmp(&s_before, m, sizeof s_before), 0) << system;
  }
}

// ---- Pad modes, button counts and dead zones ---------------------------------------------

TEST(LauncherPadModes, SetterAndButtonCount) {
  struct Case {
    const char* what;
    const char* system;
    bool modes;
    int32_t source;  // of the player
    int32_t player, mode;
    int32_t want_slot0, want_slot1;  // pad_mode[0], pad_mode[1] afterwards (both start at 5)
  };
  // On the Genesis a listed mode is stored and an unlisted one leaves the 5 in place. The Super
  // Nintendo has no list: a keyboard player accepts 2 and refuses 1, and a gamepad player's value
  // is clamped to 1 or 2, so -4 becomes 1 and 9 becomes 2.
  const Case cases[] = {
      {"listed mode", "SEGA GENESIS", true, 3, 0, 1, 1, 5},
      {"unlisted mode", "SEGA GENESIS", true, 3, 0, 2, 5, 5},
      {"player 3 writes player 1's mode", "SEGA GENESIS", true, 3, 3, 0, 5, 0},
      {"not changeable", "SEGA GENESIS", false, 3, 0, 1, 5, 5},
      {"keyboard takes 2", "SUPER NINTENDO", true, 1, 0, 2, 2, 5},
      {"keyboard refuses 1", "SUPER NINTENDO", true, 1, 0, 1, 5, 5},
      {"gamepad negative", "SUPER NINTENDO", true, 2, 1, -4, 5, 1},
      {"gamepad 0", "SUPER NINTENDO", true, 2, 1, 0, 5, 1},
      {"gamepad 9", "SUPER NINTENDO", true, 2, 1, 9, 5, 2},
      {"psx lists only Auto", "PLAYSTATION", true, 2, 0, 1, 1, 5},
  };
  for (const Case& c : cases) {
    Host h;
    h.system = c.system;
    h.modes = c.modes;
    FerroxLauncherCSettings s = {};
    // The source goes into every row because the check depends on the kind of player, and the
    // cases use players 0, 1 and 3.
    for (int32_t& source : s.SourceP1) source = c.source;
    LauncherModel* m = set_up(h, s);
    m->settings.pad_mode[0] = m->settings.pad_mode[1] = 5;
    // There are two mode slots in use here. Player 3 writes slot 1, so the value for a later
    // player shows up with player 1.
    launcher_model_set_pad_mode(m, c.player, c.mode);
    EXPECT_EQ(m->settings.pad_mode[0], c.want_slot0) << c.what;
    EXPECT_EQ(m->settings.pad_mode[1], c.want_slot1) << c.what;
  }

  LauncherModel* m = set_up(Host{});
  m->settings.pad_mode[0] = 0;
  m->settings.pad_mode[1] = 1;
  // Player 2's own slot says 0, which would mean 8 buttons. The 12 expected below shows that the
  // slot is not read.
  m->settings.pad_mode[2] = 0;
  EXPECT_EQ(launcher_model_active_button_count(m, 0), 8);
  EXPECT_EQ(launcher_model_active_button_count(m, 1), 12);
  EXPECT_EQ(launcher_model_active_button_count(m, 2), 12) << "player 2 uses player 1's mode";
  m->settings.pad_mode[1] = 4;
  EXPECT_EQ(launcher_model_active_button_count(m, 1), 12) << "an unlisted mode: the profile's count";
  Host psx;
  psx.system = "PLAYSTATION";
  // Without a mode that settles it, the count comes from the system's profile: 24 on the
  // PlayStation and 8 on the Game Boy. A null model gives 12.
  EXPECT_EQ(launcher_model_active_button_count(set_up(psx), 0), 24);
  Host gb;
  gb.system = "GAME BOY";
  EXPECT_EQ(launcher_model_active_button_count(set_up(gb), 0), 8);
  EXPECT_EQ(launcher_model_active_button_count(nullptr, 0), 12);
}

TEST(LauncherPadModes, DeadzoneClamps) {
  LauncherModel* m = set_up(Host{});
  // The value is clamped to 0 to 100 when it is set, and again after the delta: 120 becomes 100,
  // 95 + 10 becomes 100 and 40 + 15 stays 55. INT32_MIN checks that a huge step down ends at 0.
  const struct {
    int32_t set, delta, want;
  } cases[] = {{50, 0, 50}, {-5, 0, 0}, {120, 0, 100}, {95, 10, 100}, {5, -10, 0}, {40, 15, 55}, {0, INT32_MIN, 0}};
  for (const auto& c : cases) {
    launcher_model_set_deadzone(m, 9, c.set);  // player 7
    launcher_model_deadzone_delta(m, 7, c.delta);
    EXPECT_EQ(m->settings.Deadzone[7], c.want) << c.set << " " << c.delta;
  }
}

// ---- Capture ------------------------------------------------------------------------------

// Key rows and pad rows of every player start at -1 to show what was stored.
FerroxLauncherCSettings marked_bindings() {
  FerroxLauncherCSettings s = {};
  // The first index is the kind, 0 for keys and 1 for pads. Then come the player and the button.
  for (auto& kind : s.player_bindings)
    for (auto& row : kind)
      for (int32_t& code : row) code = -1;
  // The value -1 differs from the zero of an untouched record and from the codes the captures
  // store, so a stray write to either assist list shows.
  for (int32_t& code : s.assist_keys) code = -1;
  for (int32_t& code : s.assist_pads) code = -1;
  return s;
}

TEST(LauncherCapture, StoringFollowsTheCaptureKindAndTheButtonCount) {
  struct Case {
    const char* what;
    int32_t player, mode0, mode1;
    std::function<void(LauncherModel*)> run;
    int32_t kind, player_row, button, want;  // the cell checked afterwards
    int32_t begin_result;                    // of the begin the run made, 0 not checked
  };
  // The lambdas write the return value of their begin call here by reference. It is set back to 0
  // before each case, so a row that starts no capture can't inherit the last one.
  int32_t result = 0;
  const Case cases[] = {
      {"key into a key capture", 0, 1, 1,
       [&](LauncherModel* m) {
         result = launcher_model_begin_capture(m, 4);
         launcher_model_set_captured_key(m, 30);
       },
       0, 0, 4, 30, 1},
      {"key during a pad capture", 0, 1, 1,
       [&](LauncherModel* m) {
         // The begin succeeds, but a key that arrives while a pad is awaited is dropped and its
         // cell stays at -1.
         result = launcher_model_begin_pad_capture(m, 4);
         launcher_model_set_captured_key(m, 30);
       },
       0, 0, 4, -1, 1},
      {"pad into a pad capture", 0, 1, 1,
       [&](LauncherModel* m) {
         result = launcher_model_begin_pad_capture(m, 4);
         launcher_model_set_captured_pad(m, 7);
       },
       1, 0, 4, 7, 1},
      {"pad during a key capture", 0, 1, 1,
       [&](LauncherModel* m) {
         result = launcher_model_begin_capture(m, 4);
         launcher_model_set_captured_pad(m, 7);
       },
       1, 0, 4, -1, 1},
      {"no capture", 0, 1, 1, [&](LauncherModel* m) { launcher_model_set_captured_key(m, 30); }, 0, 0, 0, -1, 0},
      {"button 20 on a 12-button mode", 0, 1, 1,
       [&](LauncherModel* m) {
         // Button 20 is outside the 12 of this profile: the begin returns 12 instead of 1, and the
         // key after it is not stored.
         result = launcher_model_begin_capture(m, 20);
         launcher_model_set_captured_key(m, 30);
       },
       0, 0, 20, -1, 12},
      {"button 10 on an 8-button mode", 0, 0, 1,
       [&](LauncherModel* m) {
         // The begin accepts button 10 and returns 1 although the mode has 8 buttons. The limit of
         // the active mode applies when the key arrives, and the key is dropped there.
         result = launcher_model_begin_capture(m, 10);
         launcher_model_set_captured_key(m, 30);
       },
       0, 0, 10, -1, 1},
      {"player 2 uses player 1's 8 buttons", 2, 1, 0,
       [&](LauncherModel* m) {
         // The player's own mode would allow 12 buttons, but the limit comes from player 1, whose
         // mode 0 has 8. Button 9 is therefore refused.
         m->settings.pad_mode[2] = 1;
         result = launcher_model_begin_capture_slot(m, 9, 1);
         launcher_model_set_captured_key(m, 30);
       },
       0, 2, 9, -1, 1},
      {"player 2 uses player 1's 12 buttons", 2, 0, 1,
       [&](LauncherModel* m) {
         // The reverse of the case above: the player's own mode has 8 buttons and player 1's has
         // 12, so button 9 is stored.
         m->settings.pad_mode[2] = 0;
         result = launcher_model_begin_capture_slot(m, 9, 1);
         launcher_model_set_captured_key(m, 30);
       },
       0, 2, 9, 30, 1},
      {"pad capture switched on an active key capture", 0, 1, 1,
       [&](LauncherModel* m) {
         launcher_model_begin_capture(m, 2);
         // Button 99 is refused with 12, yet the running capture still turns into a pad capture.
         // The code 5 then lands in the pad row of button 2, the button the first call chose.
         result = launcher_model_begin_pad_capture(m, 99);
         launcher_model_set_captured_pad(m, 5);
       },
       1, 0, 2, 5, 12},
  };
  for (const Case& c : cases) {
    FerroxLauncherCSettings s = marked_bindings();
    s.pad_mode[0] = c.mode0;
    s.pad_mode[1] = c.mode1;
    LauncherModel* m = set_up(Host{}, s);
    // A capture has no player argument. The current player decides which row is written, so it
    // must be set before the run.
    m->current_player = c.player;
    result = 0;
    c.run(m);
    EXPECT_EQ(m->settings.player_bindings[c.kind][c.player_row][c.button], c.want) << c.what;
    if (c.begin_result) { EXPECT_EQ(result, c.begin_result) << c.what; }
  }

  // The slot and the flags a key capture starts with.
  LauncherModel* m = set_up(Host{});
  // All three are switched on first, since a new button capture has to turn them off.
  m->hk_capture = m->camera_capture = m->assist_capture = 1;
  EXPECT_EQ(launcher_model_begin_capture_slot(m, 3, 1), 1);
  EXPECT_EQ(m->capture_slot, 1);
  EXPECT_TRUE(m->capture_active && m->capture_mouse_ok);
  EXPECT_FALSE(m->capture_pad || m->assist_capture || m->hk_capture || m->camera_capture);
  // A slot that doesn't exist falls back to 0 instead of refusing the capture.
  EXPECT_EQ(launcher_model_begin_capture_slot(m, 3, 5), 1);
  EXPECT_EQ(m->capture_slot, 0);
  EXPECT_EQ(launcher_model_begin_capture(m, -1), 12);
}

TEST(LauncherCapture, AssistCapturesBelowTheAssistCount) {
  Host h;
  h.assist_count = 3;
  LauncherModel* m = set_up(h, marked_bindings());
  // With three actions the valid ones are 0 to 2. Both 3 and -1 leave the capture inactive.
  launcher_model_begin_assist_capture(m, 3, 0);  // not below the count
  EXPECT_FALSE(m->capture_active);
  launcher_model_begin_assist_capture(m, -1, 0);
  EXPECT_FALSE(m->capture_active);

  // Both flags are given the opposite of what a button capture would leave, to show which of them
  // an assist capture touches: it clears the hotkey flag and keeps the mouse flag.
  m->capture_mouse_ok = 0;
  m->hk_capture = 1;
  launcher_model_begin_assist_capture(m, 2, 0);
  EXPECT_TRUE(m->capture_active && m->assist_capture);
  EXPECT_FALSE(m->hk_capture);
  EXPECT_FALSE(m->capture_mouse_ok) << "left as it was";
  // A key capture ignores the pad code, and the key after it is still stored. The wrong kind of
  // input does not end the capture.
  launcher_model_set_captured_pad(m, 9);
  launcher_model_set_captured_key(m, 44);
  EXPECT_EQ(m->settings.assist_keys[2], 44);
  EXPECT_EQ(m->settings.assist_pads[2], -1);
  // Action 2 and button 2 have the same number, so a write to the wrong table would land exactly
  // here.
  EXPECT_EQ(m->settings.player_bindings[0][0][2], -1) << "not the player's row";

  // The last argument chooses the pad. Now the key is the one dropped, and the pad code goes to
  // the other assist list.
  launcher_model_begin_assist_capture(m, 1, 1);
  launcher_model_set_captured_key(m, 45);
  launcher_model_set_captured_pad(m, 1003);
  EXPECT_EQ(m->settings.assist_pads[1], 1003);
  EXPECT_EQ(m->settings.assist_keys[1], -1);
  launcher_model_cancel_capture(m);
  EXPECT_FALSE(m->capture_active || m->assist_capture || m->capture_pad);

  // The host shrinking its list under a running capture stores nothing past it.
  launcher_model_begin_assist_capture(m, 2, 0);
  // The index was valid when the capture began. The count is checked again when the key arrives,
  // so action 2 keeps the 44 stored earlier.
  m->assist_count = 2;
  launcher_model_set_captured_key(m, 50);
  EXPECT_EQ(m->settings.assist_keys[2], 44);
}

TEST(LauncherCapture, PsxMapAllAsksInOrderAndEnds) {
  // The names are in the order of the button numbers, so a captured button can be turned into a
  // readable word.
  const char* const kPsxNames[] = {"Up", "Down", "Left", "Right", "Triangle", "Circle", "Cross", "Square",
                                   "L1", "L2", "R1", "R2", "L3", "R3", "Start", "Select",
                                   "L-Stick Up", "L-Stick Down", "L-Stick Left", "L-Stick Right",
                                   "R-Stick Up", "R-Stick Down", "R-Stick Left", "R-Stick Right"};
  // The order in which the run asks differs from the numbering: the left stick comes right after
  // the directions, and Cross, button 6, comes before Circle, button 5.
  const std::vector<std::string> kWantOrder = {
      "Up",       "Down",       "Left",         "Right",        "L-Stick Up",    "L-Stick Down",
      "L-Stick Left", "L-Stick Right", "Cross",  "Circle",       "Square",        "Triangle",
      "R-Stick Up", "R-Stick Down", "R-Stick Left", "R-Stick Right", "L1",         "L2",
      "R1",       "R2",         "Start",        "Select",       "L3",            "R3"};
  struct Case {
    const char* what;
    int32_t source;
    const char* guid;
    bool pad;  // pad captures expected
  };
  // The GUID decides the kind of capture. A gamepad player without one is asked for keys, like a
  // keyboard player.
  const Case cases[] = {
      {"gamepad with a GUID", 2, "0300abcd", true},
      {"gamepad without a GUID", 2, nullptr, false},
      {"keyboard", 1, nullptr, false},
  };
  Host psx;
  psx.system = "PLAYSTATION";
  for (const Case& c : cases) {
    LauncherModel* m = set_up(psx, marked_bindings());
    // Player 3 is used so that bindings written to the first row by mistake would be missed below.
    m->current_player = 3;
    launcher_model_set_source(m, 3, c.source, 6, "Pad", c.guid);
    launcher_model_begin_map_all(m);
    EXPECT_EQ(m->capture_pad_stage, 0) << c.what << ": the first capture leaves the gamepad flag off";
    std::vector<std::string> asked;
    // The limit of 24 keeps a run that fails to end from looping for good. The checks after the
    // loop then report it.
    for (int step = 0; step < 24 && m->capture_active; ++step) {
      asked.push_back(kPsxNames[m->capture_button]);
      EXPECT_TRUE(m->map_all) << c.what;
      EXPECT_EQ(m->map_all_pos, step) << c.what;
      EXPECT_EQ(m->capture_pad != 0, c.pad) << c.what << " " << step;
      // Step 0 is left out because the stage flag comes on only from the second capture, as
      // checked before the loop.
      if (step > 0) { EXPECT_EQ(m->capture_pad_stage != 0, c.pad) << c.what << " " << step; }
      // Both kinds of input are sent at each step, and only the awaited one may be stored. Adding
      // the step to the code shows later which question filled which button.
      launcher_model_set_captured_key(m, 100 + step);
      launcher_model_set_captured_pad(m, 200 + step);
      // Storing an input doesn't move the run on. The caller has to advance it, and the advance
      // after the last button ends the run.
      launcher_model_map_all_advance(m);
    }
    EXPECT_EQ(asked, kWantOrder) << c.what;
    EXPECT_FALSE(m->capture_active || m->capture_pad || m->map_all || m->capture_pad_stage) << c.what;
    EXPECT_EQ(m->map_all_pos, 0) << c.what;
    for (int step = 0; step < 24; ++step) {
      // Turns the position in the run into a button number. Position 4 is L-Stick Up, button 16,
      // so that cell must hold 204 for a pad and 104 for a key.
      const int32_t b = kPsxGamepadBindOrder[step];
      EXPECT_EQ(m->settings.player_bindings[c.pad ? 1 : 0][3][b], (c.pad ? 200 : 100) + step) << c.what << b;
      EXPECT_EQ(m->settings.player_bindings[c.pad ? 0 : 1][3][b], -1) << c.what << b;
    }
    // The run is over here, and another advance must not start a capture.
    launcher_model_map_all_advance(m);
    EXPECT_FALSE(m->capture_active) << c.what << ": advance outside a run";
  }

  LauncherModel* m = set_up(Host{});
  launcher_model_begin_map_all(m);
  EXPECT_FALSE(m->map_all || m->capture_active) << "psx only";
}

TEST(LauncherCapture, HotkeyAndCameraCapturesSwitchEachOtherOff) {
  LauncherModel* m = set_up(Host{});
  // Turns the pad flag on first. The hotkey capture then ends the button capture but leaves that
  // flag, which can therefore be set with no button capture running.
  launcher_model_begin_pad_capture(m, 1);
  launcher_model_begin_hk_capture(m, 19);
  EXPECT_TRUE(m->hk_capture);
  EXPECT_EQ(m->hk_capture_index, 19);
  EXPECT_FALSE(m->capture_active);
  EXPECT_TRUE(m->capture_pad) << "a hotkey capture leaves the pad flag";

  // A camera capture clears more than a hotkey capture does: the pad flag goes off as well.
  launcher_model_begin_camera_capture(m, 11);
  EXPECT_TRUE(m->camera_capture);
  EXPECT_EQ(m->camera_capture_index, 11);
  EXPECT_FALSE(m->hk_capture || m->capture_pad || m->capture_active);

  launcher_model_begin_hk_capture(m, 3);
  EXPECT_TRUE(m->hk_capture);
  EXPECT_FALSE(m->camera_capture);

  // Hotkeys run from 0 to 19 and camera actions from 0 to 11. A number outside must leave the
  // running hotkey capture alone, not end it.
  launcher_model_begin_hk_capture(m, 20);
  launcher_model_begin_camera_capture(m, 12);
  launcher_model_begin_camera_capture(m, -1);
  EXPECT_EQ(m->hk_capture_index, 3) << "out of range does nothing";
  EXPECT_FALSE(m->camera_capture);

  launcher_model_begin_capture(m, 0);
  EXPECT_FALSE(m->hk_capture || m->camera_capture);
  // Hotkey and camera captures have their own cancel calls, so a caller that wants nothing left
  // running can't rely on the ordinary one.
  launcher_model_begin_hk_capture(m, 1);
  launcher_model_cancel_capture(m);
  EXPECT_TRUE(m->hk_capture) << "the ordinary cancel leaves a hotkey capture";
  launcher_model_cancel_hk_capture(m);
  EXPECT_FALSE(m->hk_capture);
  launcher_model_begin_camera_capture(m, 0);
  launcher_model_cancel_camera_capture(m);
  EXPECT_FALSE(m->camera_capture);
}

TEST(LauncherCapture, AssistPadCodesAndResets) {
  Host h;
  h.assist_count = 4;
  h.assist_pad_index = 2;  // 1-based: action 1 takes the mask
  LauncherModel* m = set_up(h);
  // An ordinary action stores the button plus one, so button 20 gives 21. The mask action stores
  // 1000 plus the button's bit: button 3 gives 1000 + 8 = 1008. Buttons below 0 or above 31 have
  // no bit in the mask and give 0 for both kinds.
  const struct {
    int32_t action, button, want;
  } codes[] = {{0, 0, 1}, {0, 20, 21}, {1, 0, 1001}, {1, 3, 1008}, {1, 20, 1000 + (1 << 20)},
               {0, 32, 0}, {1, 32, 0},  {0, -1, 0}};
  for (const auto& c : codes)
    EXPECT_EQ(launcher_model_assist_pad_button_capture_binding(m, c.action, c.button), c.want)
        << c.action << " " << c.button;
  // An assist_pad_index of 0 names no action, so action 0 is treated as an ordinary one: 3 + 1 =
  // 4.
  EXPECT_EQ(launcher_model_assist_pad_button_capture_binding(set_up(Host{}), 0, 3), 4) << "no mask action";

  // The defaults are -1 apart from two cells. Button 5 going from 99 to -1 shows that the reset
  // copies the whole row and not just the cells that are set.
  FerroxLauncherCSettings defaults = marked_bindings();
  defaults.player_bindings[0][1][0] = 11;
  defaults.player_bindings[1][1][23] = 12;
  FerroxLauncherCSettings s = {};
  s.player_bindings[0][1][5] = 99;
  s.player_bindings[0][0][0] = 98;
  for (int i = 0; i < 16; ++i) s.assist_keys[i] = 60 + i;
  // A reset needs both host bindings and a record of defaults. With either one missing, the
  // player's bindings stay as they were.
  const struct {
    bool host_bindings;
    const FerroxLauncherCSettings* defaults;
    bool reset;
  } resets[] = {{true, &defaults, true}, {false, &defaults, false}, {true, nullptr, false}};
  for (const auto& r : resets) {
    Host rh;
    rh.host_bindings = r.host_bindings;
    rh.defaults = r.defaults;
    m = set_up(rh, s);
    launcher_model_reset_player_bindings(m, 1);
    EXPECT_EQ(m->settings.player_bindings[0][1][0], r.reset ? 11 : 0);
    EXPECT_EQ(m->settings.player_bindings[0][1][5], r.reset ? -1 : 99);
    EXPECT_EQ(m->settings.player_bindings[1][1][23], r.reset ? 12 : 0);
    EXPECT_EQ(m->settings.player_bindings[0][0][0], 98) << "another player";
  }
  // The assist defaults are written straight into the model, so this reset can be checked apart
  // from the host's records. Cell 4 must become 0 although the settings passed in had 64 there,
  // and cell 15 covers the end of the list.
  memset(m->assist_default_keys, 0, sizeof m->assist_default_keys);
  memset(m->assist_default_pads, 0, sizeof m->assist_default_pads);
  m->assist_default_keys[3] = 7;
  m->assist_default_pads[15] = 8;
  launcher_model_reset_assist_bindings(m);
  EXPECT_EQ(m->settings.assist_keys[3], 7);
  EXPECT_EQ(m->settings.assist_keys[4], 0);
  EXPECT_EQ(m->settings.assist_pads[15], 8);
}

// ---- Mouse and gyro -----------------------------------------------------------------------

TEST(LauncherMouse, ClampsOffersAndTheMouseSource) {
  LauncherModel* m = set_up(Host{});
  // The range is 0.01 to 0.5. NaN compares false with everything, so a plain pair of comparisons
  // could let it through. It has to come out as the lower limit.
  const struct {
    float in, want;
  } sens[] = {{0.0f, 0.01f}, {3.0f, 0.5f}, {0.2f, 0.2f}, {-1.0f, 0.01f}, {NAN, 0.01f}};
  for (const auto& c : sens) {
    launcher_model_set_mouse_sensitivity(m, c.in);
    EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, c.want) << c.in;
  }
  // The value is written directly because the setter does nothing without the offer, and 1.5
  // differs from the 3.0 tried next.
  m->settings.gyro_sensitivity = 1.5f;
  launcher_model_set_gyro_sensitivity(m, 3.0f);
  EXPECT_FLOAT_EQ(m->settings.gyro_sensitivity, 1.5f) << "gyro not offered";
  Host gyro;
  gyro.gyro = true;
  m = set_up(gyro);
  // With the offer the range is 0.25 to 4.
  const struct {
    float in, want;
  } rates[] = {{0.1f, 0.25f}, {9.0f, 4.0f}, {2.0f, 2.0f}};
  for (const auto& c : rates) {
    launcher_model_set_gyro_sensitivity(m, c.in);
    EXPECT_FLOAT_EQ(m->settings.gyro_sensitivity, c.want) << c.in;
  }

  // There are three buttons, 0 to 2. Numbers outside are ignored, and a negative code is stored as
  // -1 whatever its size.
  launcher_model_set_mouse_bind(m, 0, 5);
  launcher_model_set_mouse_bind(m, 2, -7);
  launcher_model_set_mouse_bind(m, 3, 9);
  launcher_model_set_mouse_bind(m, -1, 9);
  EXPECT_EQ(m->settings.mouse_binds[0], 5);
  EXPECT_EQ(m->settings.mouse_binds[1], 0);
  EXPECT_EQ(m->settings.mouse_binds[2], -1);
  launcher_model_toggle_mouse_invert_x(m);
  // One axis is toggled once and the other twice, which shows both directions and that the two
  // don't share a flag.
  launcher_model_toggle_mouse_invert_y(m);
  launcher_model_toggle_mouse_invert_y(m);
  EXPECT_EQ(m->settings.mouse_invert_x, 1);
  EXPECT_EQ(m->settings.mouse_invert_y, 0);

  // The mouse source: only with the offer; player 0 becomes a keyboard player.
  struct Case {
    const char* system;
    bool offered, modes;
    int32_t want_source, want_mode, want_flag;
    const char* label;
  };
  // Without the offer the gamepad stays. With it the player moves to the keyboard, and the mode
  // becomes 2 only where modes are offered and the system has no list. The last two rows each lack
  // one of these and keep the 1 written before the call.
  const Case cases[] = {
      {"SUPER NINTENDO", false, true, 2, 1, 0, "Pad"},
      {"SUPER NINTENDO", true, true, 1, 2, 1, "Keyboard + Mouse"},
      {"SUPER NINTENDO", true, false, 1, 1, 1, "Keyboard + Mouse"},
      {"PLAYSTATION", true, true, 1, 1, 1, "Keyboard + Mouse"},
  };
  for (const Case& c : cases) {
    Host h;
    h.system = c.system;
    h.mouse_source = c.offered;
    h.modes = c.modes;
    m = set_up(h);
    // A pad is bound first, so that its removal shows when the mouse source takes over.
    launcher_model_set_source(m, 0, 2, 3, "Pad", "guid");
    m->settings.pad_mode[0] = 1;
    launcher_model_set_mouse_source(m, 1);
    EXPECT_EQ(m->settings.SourceP1[0], c.want_source) << c.system << c.offered;
    EXPECT_EQ(m->settings.pad_mode[0], c.want_mode) << c.system << c.offered;
    EXPECT_EQ(m->settings.mouse_source, c.want_flag) << c.system << c.offered;
    EXPECT_STREQ(launcher_model_player_src_label(m, 0), c.label) << c.system << c.offered;
    // The values are joined with OR, so one check fails if the number, the ID or the name's first
    // character is left over.
    if (c.offered) { EXPECT_EQ(m->settings.pad_index[0] | m->pad_instance[0] | m->pad_name[0][0], 0); }
  }
  // This goes on with the model of the last row. Switching the mouse off shortens the label but
  // does not bring the gamepad back.
  launcher_model_set_mouse_source(m, 0);
  EXPECT_STREQ(launcher_model_player_src_label(m, 0), "Keyboard");
}

// ---- Labels -------------------------------------------------------------------------------

TEST(LauncherInputLabels, SourcesNamesScaleAndRelayTexts) {
  Host snes;
  snes.system = "SUPER NINTENDO";
  LauncherModel* m = set_up(snes);
  const struct {
    int32_t source;
    const char* name;
    const char* guid;
    const char* want;
  } sources[] = {
      {0, nullptr, nullptr, "None"},           {-1, nullptr, nullptr, "None"},
      {1, nullptr, nullptr, "Keyboard"},       {2, "Arcade Stick", "0300ff", "Arcade Stick"},
      {2, "Gamepad", "0300ff", "0300ff"},      {2, nullptr, "0300ff", "0300ff"},
      {2, nullptr, nullptr, "Gamepad"},
  };
  for (const auto& c : sources) {
    launcher_model_set_source(m, 5, c.source, 1, c.name, c.guid);
    EXPECT_STREQ(launcher_model_player_src_label(m, 5), c.want) << c.source;
  }
  // Each player's label has its own buffer.
  launcher_model_set_source(m, 6, 2, 1, "Left Pad", nullptr);
  launcher_model_set_source(m, 7, 2, 2, "Right Pad", nullptr);
  // Both pointers are taken before either text is compared. With a shared buffer, the second call
  // would have changed the first text.
  const char* left = launcher_model_player_src_label(m, 6);
  const char* right = launcher_model_player_src_label(m, 7);
  EXPECT_STREQ(left, "Left Pad");
  EXPECT_STREQ(right, "Right Pad");
  EXPECT_STREQ(launcher_model_player_src_label(nullptr, 0), "None");

  // Checks a name inside each list and then a number outside it. The lookups must answer "?" and
  // not read past their tables.
  EXPECT_STREQ(launcher_button_name(0), "Up");
  EXPECT_STREQ(launcher_button_name(11), "Select");
  EXPECT_STREQ(launcher_button_name(12), "?");
  EXPECT_STREQ(launcher_button_name(-1), "?");
  EXPECT_STREQ(launcher_hotkey_name(17), "Fast-forward toggle");
  EXPECT_STREQ(launcher_hotkey_name(20), "?");
  EXPECT_STREQ(launcher_view_name(5), "Assist Tools");
  EXPECT_STREQ(launcher_view_name(7), "Lobby");
  EXPECT_STREQ(launcher_view_name(8), "?");

  // Scales below 1 are shown as 1x, and the number is capped at 999999, which also limits the
  // length of the text.
  const struct {
    int32_t scale;
    const char* want;
  } scales[] = {{3, "3x"}, {0, "1x"}, {-2, "1x"}, {6, "6x"}, {INT32_MAX, "999999x"}};
  for (const auto& c : scales) {
    m->settings.WindowScale = c.scale;
    EXPECT_STREQ(launcher_model_scale_label(m), c.want) << c.scale;
  }
  EXPECT_STREQ(launcher_model_scale_label(nullptr), "1x");

  // The flag chooses between two texts for relay_unavailable, which is why that code appears
  // twice. An unknown, empty or null code gives a null pointer, so a caller has to check before
  // showing the text.
  const struct {
    const char* code;
    int32_t flag;
    const char* want;
  } relays[] = {
      {"ice_not_connected", 0,
       "Couldn't start: not every player has a connection to the host yet. Wait for each seat to show connected, "
       "remove anyone stuck, and press Play again. Spectators can't join a match carried by the host."},
      {"host_relay_unproven", 1,
       "Couldn't start through the host: a guest hasn't proven it can reach you. Wait for every seat to show "
       "connected, then press Play again."},
      {"host_relay_spectators", 0,
       "A match carried by the host can't include spectators. Remove them and press Play again."},
      {"relay_unavailable", 1,
       "Couldn't start through the host. A guest has no connection to you yet. Wait for each seat to show "
       "connected and remove any spectators."},
      {"relay_unavailable", 0,
       "Couldn't start through the host. A guest can't reach your port, or no public endpoint was found. Check "
       "port forwarding/UPnP and remove any spectators."},
      {"x", 0, nullptr},
      {"", 1, nullptr},
      {nullptr, 0, nullptr},
  };
  for (const auto& c : relays) {
    const char* text = launcher_model_relay_error_text(c.code, c.flag);
    if (c.want)
      EXPECT_STREQ(text, c.want) << c.code;
    else
      EXPECT_EQ(text, nullptr) << (c.code ? c.code : "<null>");
  }
}

// Most of these calls have nothing to compare: the test passes if they return without touching the
// null model.
TEST(LauncherInputLabels, NullModelsDoNothing) {
  launcher_model_set_source(nullptr, 0, 2, 1, "Pad", "guid");
  launcher_model_cycle_player_src(nullptr, 0);
  launcher_model_sync_genesis_pad_sources(nullptr, nullptr, 0);
  launcher_model_set_pad_mode(nullptr, 0, 1);
  launcher_model_set_deadzone(nullptr, 0, 1);
  launcher_model_deadzone_delta(nullptr, 0, 1);
  launcher_model_set_mouse_source(nullptr, 1);
  launcher_model_set_mouse_sensitivity(nullptr, 1);
  launcher_model_toggle_mouse_invert_x(nullptr);
  launcher_model_toggle_mouse_invert_y(nullptr);
  launcher_model_set_mouse_bind(nullptr, 0, 1);
  launcher_model_set_gyro_sensitivity(nullptr, 1);
  // Without a model the begin calls return 0, which differs from both the 1 of a started capture
  // and the 12 of a refused button.
  EXPECT_EQ(launcher_model_begin_capture(nullptr, 0), 0);
  EXPECT_EQ(launcher_model_begin_capture_slot(nullptr, 0, 1), 0);
  EXPECT_EQ(launcher_model_begin_pad_capture(nullptr, 0), 0);
  launcher_model_begin_assist_capture(nullptr, 0, 0);
  launcher_model_begin_map_all(nullptr);
  launcher_model_map_all_advance(nullptr);
  launcher_model_cancel_capture(nullptr);
  launcher_model_set_captured_key(nullptr, 1);
  launcher_model_set_captured_pad(nullptr, 1);
  // Without a model there is no mask action, so the ordinary rule applies: button 2 gives 3.
  EXPECT_EQ(launcher_model_assist_pad_button_capture_binding(nullptr, 0, 2), 3);
  launcher_model_begin_hk_capture(nullptr, 0);
  launcher_model_cancel_hk_capture(nullptr);
  launcher_model_begin_camera_capture(nullptr, 0);
  launcher_model_cancel_camera_capture(nullptr);
  launcher_model_reset_player_bindings(nullptr, 0);
  launcher_model_reset_assist_bindings(nullptr);
}

}  // namespace
