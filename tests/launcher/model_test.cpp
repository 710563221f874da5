// The system profiles and the model's first set-up: the choice of the row by
// the host's system name and offers, spot checks of the Genesis and
// PlayStation rows and what every row shares, the copying rules from host
// records to model fields, null records, and the commit.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_profiles.h"

namespace {

// The model is large: one per test program.
LauncherModel s_model;

// Every call sets up the one shared model again and returns a reference to it, so a result has to
// be checked before the next call overwrites it. The fourth argument of the set-up stays null
// throughout these tests.
const LauncherModel& set_up(const FerroxLauncherCIntegration* in, const FerroxLauncherCSettings* settings = nullptr) {
  launcher_model_init(&s_model, settings, in, nullptr);
  return s_model;
}

// Copies a null-terminated list of C strings, so that comparisons go by text instead of by
// pointer. A null list gives an empty vector, the same as a list that holds only its terminator.
std::vector<std::string> names(const char* const* list) {
  std::vector<std::string> out;
  for (; list && *list; ++list) out.push_back(*list);
  return out;
}

// ---- The choice of the row -----------------------------------------------------------

TEST(LauncherProfiles, ChoiceByNameThenByOffers) {
  // One host record and the platform it must lead to. The offer runs after the name is set, on a
  // record that is otherwise zero.
  struct Case {
    const char* system_name;
    void (*offer)(FerroxLauncherCIntegration&);
    const char* platform;
  };
  // Leaves the record as it is, so the name alone decides.
  auto none = [](FerroxLauncherCIntegration&) {};
  // Names are tried first, and offers count only when no name matches: the last case offers pad
  // modes, which alone would give psx, yet stays genesis. With neither a known name nor one of
  // these offers the choice falls to snes.
  const Case cases[] = {
      {"Sega Genesis", none, "genesis"},
      {"GENESIS", none, "genesis"},
      {"FAMICOM DISK SYSTEM", none, "nes"},
      {"nintendo", none, "nes"},
      {"game boy color", none, "gbc"},
      {"Game Boy", none, "gb"},
      {"PlayStation", none, "psx"},
      {"Philips CD-i", none, "cdi"},
      {"SEGA GENESIS ", none, "snes"},  // exact names only
      {"Unknown Console", [](FerroxLauncherCIntegration& i) { i.pad_modes_offered = 1; }, "psx"},
      {"", [](FerroxLauncherCIntegration& i) { i.window_size_offered = 1; }, "psx"},
      {nullptr, [](FerroxLauncherCIntegration& i) { i.renderer_offered = 1; }, "psx"},
      {nullptr, [](FerroxLauncherCIntegration& i) { i.media_setup = 1; }, "psx"},
      {"Unknown Console", [](FerroxLauncherCIntegration& i) { i.supersampling_offered = 1; }, "psx"},
      {"Unknown Console", none, "snes"},
      {"Sega Genesis", [](FerroxLauncherCIntegration& i) { i.pad_modes_offered = 1; }, "genesis"},
  };
  for (const Case& c : cases) {
    // A fresh zeroed record for each case keeps one case's offer from deciding the next.
    FerroxLauncherCIntegration in = {};
    in.system_name = c.system_name;
    c.offer(in);
    EXPECT_STREQ(set_up(&in).profile->platform, c.platform) << (c.system_name ? c.system_name : "<null>");
  }
  // No record at all ends on the same row as an unknown name without offers.
  EXPECT_STREQ(set_up(nullptr).profile->platform, "snes");
}

// ---- The rows ---------------------------------------------------------------------------

TEST(LauncherProfiles, EveryRowIsChosenByItsOwnNameAndSharesTheCommonShape) {
  struct Row {
    const LauncherSystemProfile* row;
    const char* platform;
    int32_t buttons, players, save_kind;
  };
  // Each line gives platform, button count, most players and save kind. Save kind 1 is the value
  // the Genesis test below checks as LAUNCHER_SAVE_CARTRIDGE. A new profile needs a line here,
  // since the loop below checks only what is listed.
  const Row rows[] = {
      {&kSystemProfile_smsgg, "smsgg", 12, 2, 0}, {&kSystemProfileCdi, "cdi", 6, 1, 0},
      {&kSystemProfile_vb, "vb", 14, 4, 1},       {&kSystemProfileNds, "nds", 12, 1, 0},
      {&kSystemProfileGbc, "gbc", 8, 1, 1},       {&kSystemProfileGb, "gb", 8, 1, 1},
      {&kSystemProfileGenesis, "genesis", 12, 4, 1}, {&kSystemProfileNes, "nes", 8, 4, 1},
      {&kSystemProfileN64, "n64", 18, 4, 1},      {&kSystemProfileGba, "gba", 10, 1, 1},
      {&kSystemProfilePsx, "psx", 24, 8, 2},      {&kSystemProfileSnes, "snes", 12, 8, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.platform);
    const LauncherSystemProfile& p = *r.row;
    FerroxLauncherCIntegration in = {};
    in.system_name = p.system;
    // Compares addresses: the model points at the static row itself, not at a copy. If two rows
    // carried the same system name, the look-up could return only one of them and the other would
    // fail here.
    EXPECT_EQ(set_up(&in).profile, &p);
    EXPECT_STREQ(p.platform, r.platform);
    EXPECT_EQ(p.button_count, r.buttons);
    EXPECT_EQ(p.max_players, r.players);
    EXPECT_EQ(p.save_kind, r.save_kind);
    // A button's id is its position in the row, so inserting or reordering buttons means
    // renumbering the ids after them.
    for (int32_t b = 0; b < p.button_count; ++b) EXPECT_EQ(p.buttons[b].id, b);
    EXPECT_EQ(names(p.controller_panels), std::vector<std::string>{"controller_config"});
    // Only the first dashboard panel is fixed, the rest may differ by row. With at() an empty list
    // throws and fails the test, where plain indexing would read past the end.
    EXPECT_EQ(names(p.dashboard_panels).at(0), "game");
    EXPECT_EQ(p.widescreen_cells, &p == &kSystemProfileGenesis ? 1 : 0);
    EXPECT_EQ(p.paks_every_port, &p == &kSystemProfileN64 ? 1 : 0);
    // Turns the flag into a yes or no before comparing, so any non-zero value counts as set.
    // Together with the next line this ties three things together: the disc BIOS, disc media, and
    // being the psx or cdi row.
    EXPECT_EQ(p.disc_bios != 0, &p == &kSystemProfilePsx || &p == &kSystemProfileCdi);
    EXPECT_EQ(p.media_kind == LAUNCHER_MEDIA_DISC, p.disc_bios != 0);
    EXPECT_EQ(p.card_preview, nullptr);
    EXPECT_EQ(p.disc_check, nullptr);
    // Bits from LAUNCHER_HOTKEYS upwards name no hotkey and must be clear. Loops over the mask
    // stop at that bound, as the PlayStation test does, and would miss a stray bit above it.
    EXPECT_EQ(p.hotkey_mask >> LAUNCHER_HOTKEYS, 0u);
  }
}

TEST(LauncherProfiles, GenesisRow) {
  const LauncherSystemProfile& g = kSystemProfileGenesis;
  // The position in this list is the button id, so the test fixes the order as well as the names.
  const char* const buttons[] = {"Up", "Down", "Left", "Right", "A", "B", "C", "Start", "X", "Y", "Z", "Mode"};
  // Asserted, not expected, because the loop below indexes twelve entries and must not run on a
  // shorter row.
  ASSERT_EQ(g.button_count, 12);
  for (int i = 0; i < 12; ++i) EXPECT_STREQ(g.buttons[i].name, buttons[i]);
  ASSERT_EQ(g.pad_mode_count, 2);
  EXPECT_EQ(g.pad_modes[0].id, 0);
  EXPECT_STREQ(g.pad_modes[0].name, "3-Button");
  // The first eight names above run from Up to Start. The remaining four, X, Y, Z and Mode, make
  // the twelve of the second mode.
  EXPECT_EQ(g.pad_modes[0].button_count, 8);
  EXPECT_EQ(g.pad_modes[1].id, 1);
  EXPECT_STREQ(g.pad_modes[1].name, "6-Button");
  EXPECT_EQ(g.pad_modes[1].button_count, 12);
  // Stops the test on any other count, because the next check builds a vector from exactly four
  // pattern pointers.
  ASSERT_EQ(g.pattern_count, 4);
  EXPECT_EQ(std::vector<std::string>(g.patterns, g.patterns + 4),
            (std::vector<std::string>{"*.bin", "*.md", "*.gen", "*.smd"}));
  EXPECT_STREQ(g.pattern_text, "Sega Genesis ROM (.bin/.md/.gen/.smd)");
  EXPECT_EQ(g.save_kind, LAUNCHER_SAVE_CARTRIDGE);
  EXPECT_EQ(g.widescreen_cells, 1);
  EXPECT_EQ(names(g.settings_panels), (std::vector<std::string>{"video", "audio"}));
  EXPECT_STREQ(g.pad_image, "pad_genesis.tga");
  EXPECT_STREQ(g.brand_image, "brand_genesis.tga");
  EXPECT_EQ(g.media_kind, LAUNCHER_MEDIA_CARTRIDGE);
  EXPECT_EQ(g.key_slots, 1);
  EXPECT_EQ(g.has_pad_bindings, 1);
  EXPECT_EQ(g.grid, nullptr);
  EXPECT_EQ(g.sample_rate_hidden, 0);
  EXPECT_EQ(g.hotkey_mask, 0u);
}

TEST(LauncherProfiles, PlayStationRowAndTheSharedNames) {
  const LauncherSystemProfile& p = kSystemProfilePsx;
  ASSERT_EQ(p.button_count, 24);
  EXPECT_STREQ(p.buttons[4].name, "Triangle");
  EXPECT_STREQ(p.buttons[15].name, "Select");
  EXPECT_STREQ(p.buttons[23].name, "R-Stick Right");
  // Unpacks the mask into bit numbers, so that a failure prints which hotkeys differ. The expected
  // list corresponds to a mask of 0xEC391; bit 16, for one, is not in it.
  std::vector<int> offered;
  for (int n = 0; n < LAUNCHER_HOTKEYS; ++n)
    if (p.hotkey_mask & (1u << n)) offered.push_back(n);
  EXPECT_EQ(offered, (std::vector<int>{0, 4, 7, 8, 9, 14, 15, 17, 18, 19}));
  ASSERT_EQ(p.pad_mode_count, 1);
  // The only mode sits at index 0 but has id 1, so a mode's id must not be taken for its place in
  // the list.
  EXPECT_EQ(p.pad_modes[0].id, 1);
  EXPECT_STREQ(p.pad_modes[0].name, "Auto");
  EXPECT_STREQ(p.pad_image_analog, "pad_analog.tga");
  EXPECT_STREQ(p.pad_image_digital, "pad_digital.tga");
  EXPECT_EQ(p.memcard_slots, 2);
  EXPECT_EQ(p.key_slots, 2);
  EXPECT_EQ(p.audio_extra, 1);

  EXPECT_STREQ(kHotkeyNames[0], "Fullscreen");
  EXPECT_STREQ(kHotkeyNames[16], "Open launcher");
  EXPECT_STREQ(kHotkeyNames[19], "Quick load");
  EXPECT_STREQ(kScreenKindNames[3], "Trinitron");
  // Compares pointers: the row has to refer to the shared table itself, and a second table with
  // equal texts would fail.
  EXPECT_EQ(kSystemProfileGb.screen_kinds, kGbScreenKindNames);
  EXPECT_EQ(kSystemProfileGbc.screen_kind_count, 7);
  EXPECT_STREQ(kGbScreenKindNames[6], "Super Game Boy (No Border)");
  EXPECT_EQ(kSystemProfileGba.screen_kind_count, 5);
  EXPECT_STREQ(kSystemProfileNes.renderer_labels[1], "Software");
  // Shifts bind tighter than the bitwise or, so this is bits 0 to 10 plus 14 and 15, or 0xC7FF.
  EXPECT_EQ(kSystemProfileSnes.hotkey_mask, 0x7FFu | 1u << 14 | 1u << 15);
}

TEST(LauncherProfiles, CaseIsIgnoredForAToZOnly) {
  EXPECT_EQ(lps_streq_ci("Sega Genesis", "SEGA GENESIS"), 1);
  // A string that is only a prefix of the other does not match.
  EXPECT_EQ(lps_streq_ci("genesis", "genesi"), 0);
  // In UTF-8 the two letters differ only in their second byte, 0xA9 against 0x89. That is the same
  // 0x20 that separates upper and lower case in ASCII, so folding which flips this bit on every
  // byte would wrongly call them equal.
  EXPECT_EQ(lps_streq_ci("\xC3\xA9", "\xC3\x89"), 0);  // é and É differ
  EXPECT_EQ(lps_streq_ci(nullptr, "x"), 0);
  EXPECT_EQ(lps_streq_ci("", ""), 1);
}

// ---- The first set-up ---------------------------------------------------------------------

const char* const kNames[] = {"a", "b", "c"};
// These functions exist for their signatures and addresses. The checks below only ask whether a
// model field holds the right pointer or null.
int32_t load(void*, const char*, uint8_t**, size_t*, char*, size_t) { return 0; }
void free_image(void*, uint8_t*) {}
int32_t job(const char*, char*, size_t, char*, size_t, FerroxLauncherCProgress, void*) { return 1; }
int32_t prepare(const char*, char*, size_t, char*, size_t) { return 1; }
int32_t present(void) { return 1; }
int32_t bios_job(const char*, char*, size_t, FerroxLauncherCProgress, void*) { return 1; }
// Only its address matters, as the user pointer that goes with the loader.
int s_table;
// A table whose callbacks are all null is enough here, because the set-up's answer depends on
// whether there is a table.
const FerroxLauncherCNetplayCallbacks s_netplay = {};
// Ten entries, all with a default path, so that only the limit of eight can cut the count.
const FerroxLauncherCDisc kDiscs[10] = {
    {1, "", "d1.cue"}, {2, "", "d2.cue"}, {3, "", "d3.cue"}, {4, "", "d4.cue"}, {5, "", "d5.cue"},
    {6, "", "d6.cue"}, {7, "", "d7.cue"}, {8, "", "d8.cue"}, {9, "", "d9.cue"}, {10, "", "d10.cue"},
};
// The empty path in the middle ends the count at 1, although the third entry has a path again.
const FerroxLauncherCDisc kGapDiscs[3] = {{1, "", "d1.cue"}, {2, "", ""}, {3, "", "d3.cue"}};

// Fills the build group but leaves build_offered at zero, so each case decides whether the group
// counts. The pgo pair is set here too, to show that it does not depend on that flag.
void build_host(FerroxLauncherCIntegration& in) {
  in.setup_prepare = prepare;
  in.setup_action_label = "Prepare";
  in.setup_wizard = 1;
  in.disc_prepare = job;
  in.disc_prepare_text = "preparing";
  in.rebuild = job;
  in.rebuild_text = "building";
  in.bios_regen = 1;
  in.toolchain_offered = 1;
  in.toolchain_present = present;
  in.bios_prepare = bios_job;
  in.bios_prepare_title = "Prepare";
  in.pgo = job;
  in.pgo_text = "optimizing";
}

TEST(LauncherModelSetUp, HostRecordsToModelFields) {
  // The host part changes a record that already has a title and the Genesis name. The check part
  // then looks at the model set up from it.
  struct Case {
    const char* what;
    std::function<void(FerroxLauncherCIntegration&)> host;
    std::function<void(const LauncherModel&)> check;
  };
  const Case cases[] = {
      {"players 0 gives 2 ports", [](auto& i) { i.players = 0; }, [](auto& m) { EXPECT_EQ(m.players, 2); }},
      {"6 players on genesis give 4", [](auto& i) { i.players = 6; },
       [](auto& m) {
         // The request is cut to the limit of the chosen row, 4 on Genesis. The same 6 fits on the
         // PlayStation row, whose limit is 8, which the next case shows.
         EXPECT_EQ(m.players, 4);
         EXPECT_EQ(m.max_players, 4);
       }},
      {"6 players on psx give 6",
       [](auto& i) {
         i.system_name = "PLAYSTATION";
         i.players = 6;
       },
       [](auto& m) { EXPECT_EQ(m.players, 6); }},
      {"9 players on psx give 8",
       [](auto& i) {
         i.system_name = "PLAYSTATION";
         i.players = 9;
       },
       [](auto& m) { EXPECT_EQ(m.players, 8); }},
      {"a negative player count gives 1", [](auto& i) { i.players = -3; }, [](auto& m) { EXPECT_EQ(m.players, 1); }},
      {"default_pad_mode 5 gives 2", [](auto& i) { i.default_pad_mode = 5; },
       [](auto& m) { EXPECT_EQ(m.default_pad_mode, 2); }},
      {"default_pad_mode -1 gives 0", [](auto& i) { i.default_pad_mode = -1; },
       [](auto& m) { EXPECT_EQ(m.default_pad_mode, 0); }},
      {"tpak_ports 7 gives 4", [](auto& i) { i.tpak_ports = 7; }, [](auto& m) { EXPECT_EQ(m.tpak_ports, 4); }},
      {"fast_forward_scale 0 gives 1", [](auto& i) { i.fast_forward_scale = 0; },
       [](auto& m) { EXPECT_EQ(m.fast_forward_scale, 1); }},
      {"fast_forward_scale 1001 gives 1", [](auto& i) { i.fast_forward_scale = 1001; },
       [](auto& m) { EXPECT_EQ(m.fast_forward_scale, 1); }},
      {"fast_forward_scale 1000 stays", [](auto& i) { i.fast_forward_scale = 1000; },
       [](auto& m) { EXPECT_EQ(m.fast_forward_scale, 1000); }},
      {"minimum 0 and maximum 1 give 2 and 2",
       [](auto& i) {
         i.fast_forward_min = 0;
         i.fast_forward_max = 1;
       },
       [](auto& m) {
         // Both ends are raised to 2, so the range does not end up with its maximum below its
         // minimum.
         EXPECT_EQ(m.fast_forward_min, 2);
         EXPECT_EQ(m.fast_forward_max, 2);
       }},
      {"minimum 3 and maximum 10 stay",
       [](auto& i) {
         i.fast_forward_min = 3;
         i.fast_forward_max = 10;
       },
       [](auto& m) {
         EXPECT_EQ(m.fast_forward_min, 3);
         EXPECT_EQ(m.fast_forward_max, 10);
       }},
      {"a list with a null pointer is empty", [](auto& i) { i.language_count = 3; },
       [](auto& m) {
         // Pointer and count are cleared together, so code that tests either one sees an empty
         // list. The next case is the reverse, a pointer without a count.
         EXPECT_EQ(m.language_names, nullptr);
         EXPECT_EQ(m.language_count, 0);
       }},
      {"a list with a count of 0 is empty", [](auto& i) { i.aspect_names = kNames; },
       [](auto& m) {
         EXPECT_EQ(m.aspect_names, nullptr);
         EXPECT_EQ(m.aspect_count, 0);
       }},
      {"a list with both is kept",
       [](auto& i) {
         i.rom_patterns = kNames;
         i.rom_pattern_count = 3;
       },
       [](auto& m) {
         // The model keeps the host's own array and makes no copy, so the array has to stay valid
         // for as long as the model is used.
         EXPECT_EQ(m.rom_patterns, kNames);
         EXPECT_EQ(m.rom_pattern_count, 3);
       }},
      {"known dumps with a negative count are empty", [](auto& i) {
         // Static, because the record keeps a pointer to it and is read only after this lambda has
         // returned.
         static const FerroxLauncherCKnownDump dump = {"x", "", "", "00000000", 1, ""};
         i.known_dumps = &dump;
         i.known_dump_count = -1;
       },
       [](auto& m) { EXPECT_EQ(m.known_dumps, nullptr); }},
      {"rom_load without rom_free is dropped", [](auto& i) { i.rom_load = load; },
       [](auto& m) { EXPECT_EQ(m.rom_load, nullptr); }},
      {"rom_load with rom_free is kept",
       [](auto& i) {
         // The loader hands out a buffer that rom_free takes back. The pair is accepted only
         // whole, and the case above shows a lone loader being dropped.
         i.rom_load = load;
         i.rom_free = free_image;
         i.rom_load_user = &s_table;
       },
       [](auto& m) {
         EXPECT_EQ(m.rom_load, load);
         EXPECT_EQ(m.rom_free, free_image);
         EXPECT_EQ(m.rom_load_user, &s_table);
       }},
      {"the build group is cleared without build_offered", build_host,
       [](auto& m) {
         EXPECT_EQ(m.setup_prepare, nullptr);
         EXPECT_EQ(m.setup_action_label, nullptr);
         EXPECT_FALSE(m.setup_wizard);
         EXPECT_EQ(m.disc_prepare, nullptr);
         EXPECT_EQ(m.disc_prepare_text, nullptr);
         EXPECT_EQ(m.rebuild, nullptr);
         EXPECT_FALSE(m.bios_regen);
         EXPECT_FALSE(m.toolchain_offered);
         EXPECT_EQ(m.toolchain_present, nullptr);
         EXPECT_EQ(m.bios_prepare, nullptr);
         EXPECT_EQ(m.bios_prepare_title, nullptr);
         EXPECT_EQ(m.pgo, job);  // kept in every case
         EXPECT_STREQ(m.pgo_text, "optimizing");
       }},
      {"the build group is kept with build_offered",
       [](auto& i) {
         // Same record as in the case before with the one flag added, so the flag alone accounts
         // for the different result.
         build_host(i);
         i.build_offered = 1;
       },
       [](auto& m) {
         EXPECT_EQ(m.setup_prepare, prepare);
         EXPECT_EQ(m.disc_prepare, job);
         EXPECT_TRUE(m.bios_regen);
         EXPECT_EQ(m.toolchain_present, present);
         EXPECT_EQ(m.bios_prepare, bios_job);
       }},
      {"the toolchain callbacks need toolchain_offered",
       [](auto& i) {
         build_host(i);
         i.build_offered = 1;
         // Has to come after build_host, which sets this flag to 1.
         i.toolchain_offered = 0;
       },
       [](auto& m) {
         EXPECT_EQ(m.toolchain_present, nullptr);
         // Only the toolchain callback goes; the rest of the build group stays.
         EXPECT_EQ(m.rebuild, job);
       }},
      {"netplay needs the table",
       [](auto& i) {
         i.netplay_offered = 1;
         i.netplay_view_names = kNames;
         i.netplay_view_count = 3;
       },
       [](auto& m) {
         EXPECT_FALSE(m.netplay_available);
         // The view names are dropped along with netplay, even though the host gave three of them.
         EXPECT_EQ(m.netplay_view_choice_count, 0);
       }},
      {"netplay with both offers, views clamped to 16",
       [](auto& i) {
         i.netplay_offered = 1;
         i.netplay = &s_netplay;
         i.netplay_view_names = kNames;
         i.netplay_view_count = 40;
       },
       [](auto& m) {
         EXPECT_TRUE(m.netplay_available);
         EXPECT_EQ(m.netplay_view_choice_count, 16);
       }},
      {"the assist pad index is 0-based within the assist count",
       [](auto& i) {
         i.assist_names = kNames;
         i.assist_count = 3;
         i.assist_pad_index = 3;
       },
       [](auto& m) {
         EXPECT_EQ(m.assist_count, 3);
         // The host counts from 1 and the model from 0, so 3 becomes 2, the last of the three
         // names. An index of 4 is past the count and becomes -1, which stands for none.
         EXPECT_EQ(m.assist_pad_index, 2);
       }},
      {"an assist pad index beyond the count is none",
       [](auto& i) {
         i.assist_names = kNames;
         i.assist_count = 3;
         i.assist_pad_index = 4;
       },
       [](auto& m) { EXPECT_EQ(m.assist_pad_index, -1); }},
      {"a disc set counts at most 8",
       [](auto& i) {
         i.discs = kDiscs;
         i.disc_count = 10;
       },
       [](auto& m) {
         EXPECT_EQ(m.disc_count, 8);
         EXPECT_EQ(m.discs, kDiscs);
       }},
      {"a disc set counts its leading entries with a default path",
       [](auto& i) {
         i.discs = kGapDiscs;
         i.disc_count = 3;
       },
       [](auto& m) { EXPECT_EQ(m.disc_count, 1); }},
      {"a disc set up to its count",
       [](auto& i) {
         i.discs = kDiscs;
         i.disc_count = 2;
       },
       [](auto& m) { EXPECT_EQ(m.disc_count, 2); }},
      {"the has-a-save flag from a save path", [](auto& i) { i.save_path = "game.srm"; },
       [](auto& m) { EXPECT_TRUE(m.has_save); }},
      {"absent texts get their defaults",
       [](auto& i) {
         // Removes the title that the loop below gives each record. The other two are null already
         // in a zeroed record.
         i.title = nullptr;
         i.region = nullptr;
         i.media_label = nullptr;
       },
       [](auto& m) {
         EXPECT_STREQ(m.title, "Unknown Game");
         EXPECT_STREQ(m.region, "");
         EXPECT_STREQ(m.media_label, "ROM");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FerroxLauncherCIntegration in = {};
    in.title = "Test Cart";
    in.system_name = "SEGA GENESIS";
    // Runs after the common fields are set, so a case can replace them, as the PlayStation cases
    // do with the system name.
    c.host(in);
    c.check(set_up(&in));
  }
}

TEST(LauncherModelSetUp, NullRecordsAreAccepted) {
  // The fill is neither zero nor a default, so a checked field that the set-up failed to write
  // would show up as garbage.
  memset(&s_model, 0x5A, sizeof s_model);  // nothing of an earlier session survives
  const LauncherModel& m = set_up(nullptr, nullptr);
  EXPECT_STREQ(m.title, "Unknown Game");
  EXPECT_STREQ(m.region, "");
  EXPECT_EQ(m.system_name, nullptr);
  EXPECT_STREQ(m.media_label, "ROM");
  EXPECT_EQ(m.players, 2);
  EXPECT_EQ(m.assist_pad_index, -1);
  EXPECT_EQ(m.fast_forward_scale, 1);
  EXPECT_EQ(m.profile, &kSystemProfileSnes);
  // Empty settings with the set-up's repairs.
  FerroxLauncherCSettings zero = {};
  // These three are the only fields that the set-up changes in all-zero settings. The whole
  // structure is compared, so a repair added for another field needs its value here as well.
  zero.RewindDepth = 50;
  zero.RewindInterval = 15;
  zero.fast_forward_speed = 2;
  EXPECT_EQ(memcmp(&m.settings, &zero, sizeof zero), 0);
  EXPECT_EQ(m.known_dumps, nullptr);

  launcher_model_init(nullptr, nullptr, nullptr, nullptr);
  FerroxLauncherCSettings untouched;
  // A recognizable fill shows whether commit wrote anything without a model: the four bytes of
  // OutputMethod must still read 0x33333333.
  memset(&untouched, 0x33, sizeof untouched);
  launcher_model_commit(nullptr, &untouched);
  EXPECT_EQ(untouched.OutputMethod, 0x33333333);
  launcher_model_commit(&s_model, nullptr);
}

TEST(LauncherModelSetUp, CommitGivesTheWorkingSettingsBackByteForByte) {
  FerroxLauncherCSettings given;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&given);
  // Neighbouring bytes differ, 11, 48, 85 and so on, and since 37 is odd the values repeat only
  // after 256 bytes. For example, byte 7 is 270, stored as 14. A shifted or partial copy would
  // therefore not match.
  for (size_t i = 0; i < sizeof given; ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
  FerroxLauncherCIntegration in = {};
  in.system_name = "SEGA GENESIS";
  set_up(&in, &given);
  // Makes sure the set-up really changed something. Otherwise the last check could not tell the
  // working settings from the ones first given.
  EXPECT_NE(memcmp(&s_model.settings, &given, sizeof given), 0);  // repaired
  FerroxLauncherCSettings back = {};
  launcher_model_commit(&s_model, &back);
  EXPECT_EQ(memcmp(&back, &s_model.settings, sizeof back), 0);
}

// Going back inside a host's own view: on the dashboard and on the view the
// run opened on it ends the run as closed; elsewhere, over a game and
// outside a host's view it changes nothing.
TEST(LauncherModelViews, BackToTheHost) {
  // The last two cases stand on the dashboard, which would normally end the run, so their 0 comes
  // from in_game and from the missing host_home alone.
  const struct {
    const char* name;
    uint8_t host_home, in_game;
    int32_t first_view, view;
    int answer;
  } cases[] = {
      {"the dashboard", 1, 0, LAUNCHER_VIEW_SETTINGS, LAUNCHER_VIEW_DASHBOARD, 1},
      {"the first view", 1, 0, LAUNCHER_VIEW_SETTINGS, LAUNCHER_VIEW_SETTINGS, 1},
      {"another view", 1, 0, LAUNCHER_VIEW_SETTINGS, LAUNCHER_VIEW_CREDITS, 0},
      {"over a game", 1, 1, LAUNCHER_VIEW_DASHBOARD, LAUNCHER_VIEW_DASHBOARD, 0},
      {"no host view", 0, 0, LAUNCHER_VIEW_DASHBOARD, LAUNCHER_VIEW_DASHBOARD, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    static LauncherModel m;
    // The model is static and reused, so a request left by one case must be cleared before the
    // next. Only the four fields below are set, without the normal set-up.
    memset(&m, 0, sizeof m);
    m.host_home = c.host_home;
    m.in_game = c.in_game;
    m.first_view = c.first_view;
    m.view = c.view;
    EXPECT_EQ(launcher_model_back_to_host(&m), c.answer);
    // Going back is recorded as request 2, and a refusal leaves the request at 0. The view stays
    // where it was in both cases, as the next line checks.
    EXPECT_EQ(m.result_request, c.answer ? 2 : 0);
    EXPECT_EQ(m.view, c.view);
  }
  EXPECT_EQ(launcher_model_back_to_host(nullptr), 0);
}

}  // namespace
