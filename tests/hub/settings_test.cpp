// The hub's settings run against a stand-in launcher (the records it is
// given, the write-back into a real settings.ini), the patch notices, the
// home view's pad navigation and player 1's menu buttons from an SDL virtual
// controller.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hub/hub_host.h"
#include "hub/hub_mod_inventory.h"
#include "hub/hub_pad.h"
#include "hub/hub_settings_run.h"
#include "hub/hub_settings_run_internal.h"
#include "hub/launcher_discovery.h"
#include "launcher/core/ferrox_mod_provider.h"
#include "runtime/host/app_config.h"
#include "runtime/host/gamepad.h"
#include "runtime/host/input_map.h"
#include "tests/host/virtual_pad.h"

namespace {

// An unset variable and an empty one both fall back to /tmp. The result carries no trailing slash,
// so callers add "/" before the file name.
std::string user_dir(void) {
  const char* dir = std::getenv("GENESIS_USER_DIR");
  return dir && dir[0] ? dir : "/tmp";
}

// Binary mode keeps the bytes as they are on disk, so two reads can be compared for an untouched
// file. A file that cannot be opened gives "", the same as an empty one.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value of key in [section] of an INI text; "" when absent.
std::string ini_value(const std::string& text, const std::string& section, const std::string& key) {
  // Walks the text line by line and remembers the last section header. A key therefore counts only
  // below its own header, and the first match wins.
  std::istringstream in(text);
  std::string line, current;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      // Takes what stands between the brackets: in "[input.p1]" the "]" is at index 9, so 8
      // characters from index 1 give "input.p1".
      current = line.substr(1, line.find(']') - 1);
      continue;
    }
    // The " = " belongs to the comparison, so asking for "widescreen" does not match the line
    // "widescreen_cells = 5". The 3 is the length of that separator.
    if (current != section || line.compare(0, key.size() + 3, key + " = ") != 0) continue;
    std::string value = line.substr(key.size() + 3);
    // The value ends at the first space or semicolon, which drops a comment behind it: "2 ; text"
    // gives "2". A value that itself holds a space would come back cut, so this suits numbers and
    // single words only.
    const size_t cut = value.find_first_of(" ;");
    return cut == std::string::npos ? value : value.substr(0, cut);
  }
  return "";
}

// What the stand-in launcher saw and does.
struct Seen {
  // Counts the launcher's calls since SetUp; 0 proves that a run ended before it reached the
  // launcher.
  int calls = 0;
  // The settings as the run passed them, copied before the change below is applied to the
  // launcher's record.
  FerroxLauncherCSettings settings{};
  std::string title, region, system, theme, settings_path, binds_path, media, boxart, cache, filter, logo, start,
      assets, rom;
  uint32_t crc = 0;
  int32_t has_crc = 0, players = 0, pad_modes = 0, per_player = 0, integer_offered = 0;
  std::vector<std::string> patterns;
  std::vector<std::pair<std::string, std::string>> dumps;  // label, CRC text
  std::vector<int32_t> dump_flags;
  // Stays -1 when the run gave no mod table or one without a notice_count, which keeps that case
  // apart from a table with 0 notices.
  int32_t notices = -1;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  FerroxLauncherCBindingSnapshot snapshot = nullptr;
  // The stand-in's doings.
  FerroxLauncherCResult result = FERROX_LAUNCHER_CLOSED;
  const char* chosen = nullptr;
  // Plays the player's edits on the record the run reads back. A plain function pointer, so the
  // lambdas given to it cannot capture anything.
  void (*change)(FerroxLauncherCSettings*) = nullptr;
};
Seen s_seen;

// A std::string must not be built from a null pointer; the marker also keeps a missing text apart
// from an empty one in the comparisons.
std::string text(const char* t) { return t ? t : "(null)"; }

// Called through hub_launcher_entry in place of the real launcher. It first copies all it is to
// record, with texts as strings so the checks do not depend on how long the caller's records live,
// then applies the test's change, writes the chosen ROM and returns the prepared result.
FerroxLauncherCResult stand_in(const char* title, FerroxLauncherCSettings* settings,
                               const FerroxLauncherCIntegration* in, const char* assets, const char* rom, char* out,
                               size_t out_size) {
  Seen& s = s_seen;
  ++s.calls;
  // Must come before s.change, or the tests would see the launcher's edits instead of what was
  // read from the file.
  s.settings = *settings;
  s.title = text(title);
  s.region = text(in->region);
  s.system = text(in->system_name);
  s.theme = text(in->theme);
  s.settings_path = text(in->settings_path);
  s.binds_path = text(in->binds_path);
  s.media = text(in->media_label);
  s.boxart = text(in->boxart_path);
  s.cache = text(in->rom_cache_path);
  s.filter = text(in->rom_filter_text);
  s.logo = text(in->logo_path);
  s.start = text(in->start_page);
  s.assets = text(assets);
  s.rom = text(rom);
  s.crc = in->expected_crc32;
  s.has_crc = in->has_expected_crc32;
  s.players = in->players;
  s.pad_modes = in->pad_modes_offered;
  s.per_player = in->per_player_pad_modes;
  s.integer_offered = in->integer_scale_offered;
  s.patterns.assign(in->rom_patterns, in->rom_patterns + in->rom_pattern_count);
  // One test can run the launcher more than once, as the loop over both games does; without
  // clearing, the second game's dumps would be appended to the first one's.
  s.dumps.clear();
  s.dump_flags.clear();
  for (int32_t i = 0; i < in->known_dump_count; ++i) {
    s.dumps.emplace_back(in->known_dumps[i].name, in->known_dumps[i].crc32);
    s.dump_flags.push_back(in->known_dumps[i].accepted);
  }
  // Asks through the table with its own user pointer, as a launcher would, so the count covers the
  // whole chain of tables behind it.
  s.notices = in->mods && in->mods->notice_count ? in->mods->notice_count(in->mods->user) : -1;
  s.window = in->sdl_window;
  s.renderer = in->sdl_renderer;
  s.snapshot = in->binding_snapshot;
  if (s.change) s.change(settings);
  if (s.chosen) std::snprintf(out, out_size, "%s", s.chosen);
  return s.result;
}

// Stand-ins for the hub's window and renderer: the settings run only hands
// them to the launcher.
int s_window_token, s_renderer_token;
// The addresses of two separate ints are non-null and differ, so a check for null passes and a
// swap of window and renderer would show. They must not be dereferenced as SDL objects.
SDL_Window* const kWindow = reinterpret_cast<SDL_Window*>(&s_window_token);
SDL_Renderer* const kRenderer = reinterpret_cast<SDL_Renderer*>(&s_renderer_token);

// Runs the real settings code with only the launcher replaced. Each test starts without a
// settings.ini, may write one with store, calls run, and then compares s_seen, the output buffer
// and the saved file.
class HubSettingsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    hub_launcher_entry = stand_in;
    s_seen = Seen{};
    settings = user_dir() + "/settings.ini";
    cache = user_dir() + "/rom-Vaskorin1AOT.cfg";
    // A file left by an earlier test would be loaded as stored choices. The result is ignored
    // because the file may well not exist.
    std::remove(settings.c_str());
  }
  void TearDown() override { hub_launcher_entry = ferrox_launcher_run_window; }

  // A settings.ini as the games write it, with these changes.
  void store(void (*edit)(void)) {
    // The configuration and the input map are globals that keep the values of the last run, so
    // both are set to defaults before the edit; the edit must come after, or it would be
    // overwritten. The ASSERT below ends only this helper on failure, not the calling test.
    app_config_defaults();
    input_map_init_defaults();
    if (edit) edit();
    ASSERT_EQ(app_config_save(settings.c_str()), 1);
  }
  int run(int game, const char* rom = "", DiscoveryResult* found = nullptr) {
    return vask_hub_settings_run(kWindow, kRenderer, game, settings.c_str(), cache.c_str(), rom, out, sizeof out,
                                 found);
  }

  std::string settings, cache;
  // Filled beforehand so that an empty string after a close shows that the run cleared it and did
  // not merely leave it alone.
  char out[8192] = "untouched";
};

// Each row spoils one argument and keeps the others valid, so a 2 can be laid to that argument
// alone. The flags choose between a good pointer and null. A capacity of 1 is refused too, since
// it has room for the terminator only.
TEST_F(HubSettingsRun, ArgumentsThatAreMissingOrOutOfRangeGiveTwoWithoutALauncher) {
  struct Case {
    SDL_Window* window;
    SDL_Renderer* renderer;
    int game;
    bool settings, cache, rom, out;
    size_t cap;
  } cases[] = {
      {nullptr, kRenderer, 1, true, true, true, true, 64}, {kWindow, nullptr, 1, true, true, true, true, 64},
      {kWindow, kRenderer, 0, true, true, true, true, 64}, {kWindow, kRenderer, 3, true, true, true, true, 64},
      {kWindow, kRenderer, 1, false, true, true, true, 64}, {kWindow, kRenderer, 1, true, false, true, true, 64},
      {kWindow, kRenderer, 1, true, true, false, true, 64}, {kWindow, kRenderer, 1, true, true, true, false, 64},
      {kWindow, kRenderer, 1, true, true, true, true, 1},   {kWindow, kRenderer, 2, true, true, true, true, 0},
  };
  for (const Case& c : cases) {
    // Always 64 bytes, whatever capacity the row claims; the small capacities are only told to the
    // run.
    char buffer[64] = "x";
    EXPECT_EQ(vask_hub_settings_run(c.window, c.renderer, c.game, c.settings ? settings.c_str() : nullptr,
                                    c.cache ? cache.c_str() : nullptr, c.rom ? "" : nullptr, c.out ? buffer : nullptr,
                                    c.cap, nullptr),
              2);
  }
  // Shows that the arguments are checked before the launcher is called, for all rows together.
  EXPECT_EQ(s_seen.calls, 0);
}

// The records for each game: titles, the fixed texts and offers, the
// build's known dumps of that game with their labels, the hub's window.
TEST_F(HubSettingsRun, TheRecordsDescribeTheGameAndTheHubsWindow) {
  store(nullptr);
  for (int game = 1; game <= 2; ++game) {
    ASSERT_EQ(run(game, "/roms/selected.bin"), 1);
    const Seen& s = s_seen;
    EXPECT_EQ(s.title, game == 1 ? "Vaskorin" : "Vaskorin 2 Special");
    EXPECT_EQ(s.region, "NTSC-J");
    EXPECT_EQ(s.system, "SEGA GENESIS");
    EXPECT_EQ(s.theme, "vask");
    EXPECT_EQ(s.settings_path, settings);
    EXPECT_EQ(s.binds_path, settings);
    EXPECT_EQ(s.cache, cache);
    EXPECT_EQ(s.media, "ROM");
    EXPECT_EQ(s.filter, "Vaskorin ROM");
    EXPECT_EQ(s.start, "settings");
    EXPECT_EQ(s.rom, "/roms/selected.bin");
    EXPECT_EQ(s.patterns, (std::vector<std::string>{"*.md", "*.bin", "*.gen", "*.68k"}));
    EXPECT_EQ(s.players, 2);
    EXPECT_EQ(s.pad_modes, 1);
    EXPECT_EQ(s.per_player, 1);
    EXPECT_EQ(s.integer_offered, 1);
    EXPECT_EQ(s.window, kWindow);
    EXPECT_EQ(s.renderer, kRenderer);
    EXPECT_EQ(s.snapshot, bindings);
    // Over the program's folder (SDL's base path).
    const std::string base = s.assets.substr(0, s.assets.size() - 6);
    // The base was found by cutting the 6 letters of "assets" off the end, so this check confirms
    // that the path really ended in them before the two image paths below rely on it.
    EXPECT_EQ(s.assets, base + "assets");
    EXPECT_EQ(s.boxart, base + "assets/img/kd" + std::to_string(game) + "-gameplay.png");
    EXPECT_EQ(s.logo, base + "assets/img/vask-logo-1plus2-v1.png");

    // The fixture table: game 1's own image and its Japanese original, game
    // 2's own image and the English variant.
    std::vector<std::pair<std::string, std::string>> want;
    // Becomes the CRC-32 of the row with the own role; the launcher is expected to get this one,
    // not the original's, as its expected CRC.
    uint32_t own = 0;
    for (uint64_t i = 0; i < revisions_count; ++i) {
      // The expected list is built from the same table the program uses, in table order, so the
      // comparison below also fixes the order of the dumps. Row i of revisions and entry i of
      // revision_roles describe the same dump.
      if (revisions[i].game != game) continue;
      char crc[9];
      // Eight digits, padded with zeros, and the terminator fill the 9 bytes: 0xC0FFEE becomes
      // "00C0FFEE".
      std::snprintf(crc, sizeof crc, "%08X", unsigned(revisions[i].crc32));
      const int32_t role = revision_roles[i];
      if (role == LD_ROLE_OWN) own = revisions[i].crc32;
      want.emplace_back(role == LD_ROLE_OWN      ? s.title
                        : role == LD_ROLE_ORIGINAL ? "Japanese original"
                                                   : "English gameplay prompts (partial)",
                        crc);
    }
    // Guards the comparison: with an empty table both lists could be empty and agree without
    // proving anything.
    ASSERT_EQ(want.size(), 2u) << "game " << game;
    EXPECT_EQ(s.dumps, want);
    EXPECT_EQ(s.dump_flags, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(s.has_crc, 1);
    EXPECT_EQ(s.crc, own);
    // The CRC text must be upper-case hexadecimal without a prefix such as "0x".
    EXPECT_EQ(std::string(s.dumps[0].second).find_first_not_of("0123456789ABCDEF"), std::string::npos);
  }
}

// What is passed from the file and what comes back: devices outside 1..3 as
// none both ways, skip-launcher 1, the widescreen choices passed but not
// copied back, the chosen ROM in the output.
TEST_F(HubSettingsRun, StoredChoicesArePassedAndTheLaunchersAreSaved) {
  // 4 and -1 lie just outside the device range on either side. The other values are chosen so that
  // a field taken from the wrong place or player would show.
  store([] {
    g_input_map[0].device = 4;
    g_input_map[1].device = -1;
    g_input_map[0].deadzone = 40;
    g_input_map[0].pad_type = 1;
    g_input_map[1].pad_type = 0;
    g_app_config.widescreen = 1;
    g_app_config.widescreen_cells = 5;
    g_app_config.volume = 70;
    g_app_config.skip_launcher = 0;
  });
  s_seen.result = FERROX_LAUNCHER_PLAY;
  s_seen.chosen = "/roms/chosen game.md";
  // Edits both kinds of fields: volume, devices, pad mode, dead zone and integer scaling should
  // reach the file, the two widescreen fields should not. Device 9 and pad mode 5 are out of range
  // on purpose.
  s_seen.change = [](FerroxLauncherCSettings* s) {
    s->Volume = 35;
    s->widescreen = 0;
    s->widescreen_cells = 2;
    s->SourceP1[0] = 2;
    s->SourceP1[1] = 9;
    s->pad_mode[1] = 5;
    s->Deadzone[1] = 12;
    s->integer_scale = 0;
  };
  ASSERT_EQ(run(1), 0);
  EXPECT_STREQ(out, "/roms/chosen game.md");
  // These are the values before the change above ran, so the volume is still the file's 70 and not
  // 35.
  const FerroxLauncherCSettings& passed = s_seen.settings;
  EXPECT_EQ(passed.SourceP1[0], 0);
  EXPECT_EQ(passed.SourceP1[1], 0);
  EXPECT_EQ(passed.Deadzone[0], 40);
  EXPECT_EQ(passed.pad_mode[0], 1);
  EXPECT_EQ(passed.pad_mode[1], 0);
  EXPECT_EQ(passed.widescreen, 1);
  EXPECT_EQ(passed.widescreen_cells, 5);
  EXPECT_EQ(passed.Volume, 70);
  // The file says 0 here, yet the launcher is handed 1.
  EXPECT_EQ(passed.SkipLauncher, 1);
  EXPECT_EQ(passed.EnableAudio, 1);
  EXPECT_EQ(passed.integer_scale, 0);  // the file's value wins over the default

  const std::string saved = read_text(settings);
  EXPECT_EQ(ini_value(saved, "launcher", "skip_launcher"), "1");
  EXPECT_EQ(ini_value(saved, "audio", "volume"), "35");
  // The launcher set 0 and 2, but the file keeps the 1 and 5 it had; a copy back of the whole
  // record would break this.
  EXPECT_EQ(ini_value(saved, "video", "widescreen"), "1");
  EXPECT_EQ(ini_value(saved, "video", "widescreen_cells"), "5");
  EXPECT_EQ(ini_value(saved, "video", "integer_scale"), "0");
  EXPECT_EQ(ini_value(saved, "input.p1", "device"), "2");
  // Player 2's device 9 is saved as none, and below the pad mode 5 is saved as 1.
  EXPECT_EQ(ini_value(saved, "input.p2", "device"), "0");
  EXPECT_EQ(ini_value(saved, "input.p2", "pad_type"), "1");
  EXPECT_EQ(ini_value(saved, "input.p2", "deadzone"), "12");
}

// Without a file, integer scaling starts on; a close saves the file too.
TEST_F(HubSettingsRun, ClosingWithoutAFileStartsFromTheDefaultsAndSaves) {
  // SetUp removed the file and nothing is stored here, so the run meets a missing settings.ini.
  ASSERT_EQ(run(2), 1);
  EXPECT_EQ(s_seen.settings.integer_scale, 1);
  EXPECT_STREQ(out, "");
  const std::string saved = read_text(settings);
  EXPECT_EQ(ini_value(saved, "launcher", "skip_launcher"), "1");
  EXPECT_EQ(ini_value(saved, "video", "integer_scale"), "1");
}

// A launcher that did not run (or asked for a relaunch) leaves the file as
// it was.
TEST_F(HubSettingsRun, OtherLauncherResultsPassThroughWithTheFileUntouched) {
  store(nullptr);
  const std::string before = read_text(settings);
  for (FerroxLauncherCResult r : {FERROX_LAUNCHER_FAILED, FERROX_LAUNCHER_RELAUNCH, FERROX_LAUNCHER_HOST_ENDED,
                                  FERROX_LAUNCHER_RETURN_TO_TITLE}) {
    s_seen.result = r;
    // Without an edit a save might write the same text again and go unnoticed; a volume of 1 would
    // make it visible in the file.
    s_seen.change = [](FerroxLauncherCSettings* s) { s->Volume = 1; };
    // The launcher's code comes back unchanged as a number, so the caller can tell these ends
    // apart.
    EXPECT_EQ(run(1), int(r));
    EXPECT_EQ(read_text(settings), before) << r;
  }
}

// The chain ends in the notices: two IPS files after the base's none.
TEST_F(HubSettingsRun, TheModChainCarriesThePatchNotices) {
  static DiscoveryResult found;
  // A static keeps its content when the test is repeated in one process, so it is emptied first;
  // otherwise the count would go on from 3.
  found = DiscoveryResult{};
  for (int i = 0; i < 3; ++i) {
    // Appends by raising the count: files 0 and 2 are IPS patches and file 1 is a ROM, which must
    // give no notice.
    DiscoveredFile& f = found.files[found.count++];
    std::snprintf(f.path, sizeof f.path, "/mods/patch%d.%s", i, i == 1 ? "bin" : "ips");
    f.kind = i == 1 ? LD_KIND_ROM : LD_KIND_IPS;
  }
  ASSERT_EQ(run(1, "", &found), 1);
  EXPECT_EQ(s_seen.notices, 2);
}

// ---- The patch notices ---------------------------------------------------------

// A base table with its own notices ("base N") and a count to choose.
int32_t s_base_count = 0;
// Hands the number on as it is, even when negative or huge, so that the wrapper's own limits are
// put to the test.
int32_t base_count(void*) { return s_base_count; }
// Follows the table's rule for get: 0 for an index outside the count, 1 with the record filled.
// The numbered message tells which index reached the base.
int32_t base_get(void*, int32_t index, FerroxLauncherCModDiagnostic* out) {
  if (index < 0 || index >= s_base_count) return 0;
  *out = FerroxLauncherCModDiagnostic{};
  std::snprintf(out->message, sizeof out->message, "base %d", index);
  return 1;
}
// Only its address matters: finding it in the wrapped table shows that entries other than the
// notices were carried over.
int32_t base_commit(void*, const char*) { return 1; }

// With false both notice entries stay null, which is how a base without notices looks; commit is
// set either way.
FerroxLauncherCModProvider base_table(bool notices) {
  FerroxLauncherCModProvider t = {};
  t.commit = base_commit;
  if (notices) {
    t.notice_count = base_count;
    t.notice_get = base_get;
  }
  return t;
}

// Fills the next free slot and raises the count. The caller must leave room in files; a path
// longer than the slot is cut by snprintf.
void add_file(DiscoveryResult* r, const std::string& path, int32_t kind) {
  DiscoveredFile& f = r->files[r->count++];
  std::snprintf(f.path, sizeof f.path, "%s", path.c_str());
  f.kind = kind;
}

// Follows directly on "... file found.", hence the leading space. It is also what the inventory
// says when its third argument is left out.
const char kSentence[] =
    " Use the built-in English translation under Language. Extra ROM patches need a supported build of the game "
    "program; this file has not been applied.";

TEST(HubModInventory, WithoutPatchFilesTheBaseAnswersEverything) {
  s_base_count = 3;
  const FerroxLauncherCModProvider base = base_table(true);
  static DiscoveryResult found;
  found = DiscoveryResult{};
  add_file(&found, "/roms/game.md", LD_KIND_ROM);
  // No discovery result and one holding only a ROM must behave alike: neither adds a notice.
  const DiscoveryResult* results[] = {nullptr, &found};
  for (const DiscoveryResult* r : results) {
    const FerroxLauncherCModProvider* t = vask_hub_mod_inventory(&base, r);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->commit, base_commit);  // the base's other entries stay
    EXPECT_EQ(t->notice_count(t->user), 3);
    FerroxLauncherCModDiagnostic n;
    for (int32_t i = 0; i < 3; ++i) {
      ASSERT_EQ(t->notice_get(t->user, i, &n), 1);
      EXPECT_EQ(std::string(n.message), "base " + std::to_string(i));
    }
    // Index 3 is one past the base's three, and no patch notice may stand there.
    EXPECT_EQ(t->notice_get(t->user, 3, &n), 0);
  }
}

TEST(HubModInventory, PatchFilesFollowTheBasesNoticesEachNamingItsFile) {
  s_base_count = 1;
  const FerroxLauncherCModProvider base = base_table(true);
  static DiscoveryResult found;
  found = DiscoveryResult{};
  add_file(&found, "/home/p/mods/first.ips", LD_KIND_IPS);
  add_file(&found, "/home/p/roms/game.bin", LD_KIND_ROM);
  // A path with backslashes: the message must name only second.ips, while the id keeps the whole
  // path.
  add_file(&found, "C:\\mods\\second.ips", LD_KIND_IPS);
  add_file(&found, "/home/p/mods/third.bps", LD_KIND_BPS);
  const FerroxLauncherCModProvider* t = vask_hub_mod_inventory(&base, &found);
  // One base notice and three patches make 4; the ROM between them is not counted and leaves no
  // gap in the indexes.
  ASSERT_EQ(t->notice_count(t->user), 4);
  const struct {
    const char* path;
    std::string message;
  } want[] = {{"/home/p/mods/first.ips", std::string("first.ips: external IPS file found.") + kSentence},
              {"C:\\mods\\second.ips", std::string("second.ips: external IPS file found.") + kSentence},
              {"/home/p/mods/third.bps", std::string("third.bps: external BPS file found.") + kSentence}};
  for (int i = 0; i < 3; ++i) {
    FerroxLauncherCModDiagnostic n;
    // The base's single notice holds index 0, so patch i is found at i + 1.
    ASSERT_EQ(t->notice_get(t->user, i + 1, &n), 1);
    EXPECT_EQ(n.severity, 0);
    EXPECT_STREQ(n.id, want[i].path);
    EXPECT_EQ(std::string(n.message), want[i].message);
    EXPECT_STREQ(n.detail, "");
  }
  // Wrapping its own table again keeps the base and rebuilds the notices.
  static DiscoveryResult one;
  one = DiscoveryResult{};
  add_file(&one, "/m/only.ips", LD_KIND_IPS);
  // The same pointer comes back, so a table got earlier changes with the next call. The count of
  // 2, the base's one plus one new, shows that the three old notices are gone and the base is
  // still asked.
  EXPECT_EQ(vask_hub_mod_inventory(t, &one), t);
  EXPECT_EQ(t->notice_count(t->user), 2);
  EXPECT_EQ(t->commit, base_commit);
}

// Without the English patch data (this build) the notice points to no
// translation: it says there is none.
TEST(HubModInventory, ANoticeOffersEnglishOnlyWhereItCanBeHad) {
  // With no base notices the patch stands at index 0.
  s_base_count = 0;
  const FerroxLauncherCModProvider base = base_table(true);
  static DiscoveryResult found;
  found = DiscoveryResult{};
  add_file(&found, "/m/fan.ips", LD_KIND_IPS);
  const struct {
    bool english;
    const char* sentence;
  } cases[] = {
      {true, kSentence},
      {false,
       " This build does not include the English patch data. Extra ROM patches need a supported build of the "
       "game program; this file has not been applied."},
  };
  for (const auto& c : cases) {
    const FerroxLauncherCModProvider* t = vask_hub_mod_inventory(&base, &found, c.english);
    FerroxLauncherCModDiagnostic n;
    ASSERT_EQ(t->notice_get(t->user, 0, &n), 1);
    EXPECT_EQ(std::string(n.message), std::string("fan.ips: external IPS file found.") + c.sentence) << c.english;
  }
}

// The count: negative base counts as 0, a huge one capped so the sum fits;
// the index rules of get.
TEST(HubModInventory, CountsAndIndexRules) {
  static DiscoveryResult found;
  found = DiscoveryResult{};
  add_file(&found, "/a.ips", LD_KIND_IPS);
  add_file(&found, "/b.bps", LD_KIND_BPS);
  struct Case {
    bool base_notices;
    int32_t base;
    int32_t count;
  } cases[] = {{false, 0, 2}, {true, 0, 2}, {true, -5, 2}, {true, 4, 6}, {true, 2147483647, 2147483521}};
  // The last row shows the cap: 2147483647 is lowered by the 128 possible notices to 2147483519,
  // and the two patches make 2147483521, which still fits in int32_t.
  for (const Case& c : cases) {
    s_base_count = c.base;
    const FerroxLauncherCModProvider base = base_table(c.base_notices);
    const FerroxLauncherCModProvider* t = vask_hub_mod_inventory(&base, &found);
    EXPECT_EQ(t->notice_count(t->user), c.count) << c.base;
    FerroxLauncherCModDiagnostic n;
    // The index of the first patch notice, which is the base count after its limits: 0 for the row
    // with -5, 4 for the row with 4.
    const int32_t own = c.count - 2;
    EXPECT_EQ(t->notice_get(t->user, -1, &n), 0);
    // A null record is refused even where the index is valid.
    EXPECT_EQ(t->notice_get(t->user, 0, nullptr), 0);
    ASSERT_EQ(t->notice_get(t->user, own, &n), 1) << c.base;
    EXPECT_STREQ(n.id, "/a.ips");
    ASSERT_EQ(t->notice_get(t->user, own + 1, &n), 1);
    EXPECT_STREQ(n.id, "/b.bps");
    // One past the last patch, so the first index outside the list.
    EXPECT_EQ(t->notice_get(t->user, own + 2, &n), 0);
    // Below the base's count the base answers.
    if (own > 0) {
      ASSERT_EQ(t->notice_get(t->user, 0, &n), 1);
      EXPECT_STREQ(n.message, "base 0");
    }
  }
  // No table at all: the notices alone.
  const FerroxLauncherCModProvider* t = vask_hub_mod_inventory(nullptr, &found);
  // Without a base the wrapper still gives a working table, and entries it does not provide
  // itself, such as commit, stay null.
  EXPECT_EQ(t->notice_count(t->user), 2);
  EXPECT_EQ(t->commit, nullptr);
}

// Names and paths are cut at whole characters: a 300-byte name to 255 bytes
// in the message, the path to 191; a byte that starts no character is U+FFFD.
TEST(HubModInventory, LongNamesAreCutAtAWholeCharacter) {
  // Two single bytes, then 147 two-byte characters up to 296, then the 4 bytes of ".ips". Every
  // two-byte character thus starts at an even offset, so a cut at an odd length would split one.
  std::string name = "aa";
  while (name.size() < 296) name += "\xC3\xA9";  // é
  name += ".ips";
  ASSERT_EQ(name.size(), 300u);
  static DiscoveryResult found;
  found = DiscoveryResult{};
  add_file(&found, "/mods/" + name, LD_KIND_IPS);
  add_file(&found, "/mods/bad\xFF.ips", LD_KIND_IPS);
  const FerroxLauncherCModProvider* t = vask_hub_mod_inventory(nullptr, &found);
  FerroxLauncherCModDiagnostic n;
  ASSERT_EQ(t->notice_get(t->user, 0, &n), 1);
  // 255 bytes would end in the middle of a character, so the cut falls back to 254: 2 + 126 * 2.
  // The extension is lost with the rest.
  const std::string cut = name.substr(0, 254);  // "aa" and 126 whole characters
  EXPECT_EQ(std::string(n.message), cut + ": external IPS file found." + kSentence);
  const std::string path = "/mods/" + name;
  // The id is cut from the full path and by its own limit: 6 bytes of "/mods/", the 2 letters and
  // 91 characters of 2 bytes make 190.
  EXPECT_EQ(std::string(n.id), path.substr(0, 190));  // 191 would split a character
  ASSERT_EQ(t->notice_get(t->user, 1, &n), 1);
  // The one bad byte becomes the three bytes of U+FFFD in UTF-8, and the text behind it is kept.
  EXPECT_STREQ(n.id, "/mods/bad\xEF\xBF\xBD.ips");
}

// At most 128 notices.
TEST(HubModInventory, AtMostOneHundredTwentyEightNotices) {
  static DiscoveryResult found;
  found = DiscoveryResult{};
  while (found.count < LD_MAX_RESULTS) add_file(&found, "/p" + std::to_string(found.count) + ".ips", LD_KIND_IPS);
  // Following this count would read past the end of the files array.
  found.count = 500;  // a count beyond the files is not followed
  const FerroxLauncherCModProvider* t = vask_hub_mod_inventory(nullptr, &found);
  EXPECT_EQ(t->notice_count(t->user), 128);
}

// ---- Pad navigation ----------------------------------------------------------------

enum : uint32_t {
  B_BACK = VASK_MENU_BACK,
  B_UP = VASK_MENU_UP,
  B_DOWN = VASK_MENU_DOWN,
  B_LEFT = VASK_MENU_LEFT,
  B_RIGHT = VASK_MENU_RIGHT,
  B_A = VASK_MENU_A,
  B_B = VASK_MENU_B,
  B_START = VASK_MENU_START,
};

// One tick of the navigation and what it must give. The buttons are the whole set held at that
// moment, not the changes; new presses are found by comparing with the step before.
struct Step {
  uint32_t buttons;
  // A time on the running clock, not the time since the last step; the repeat rules are measured
  // from it.
  uint64_t ms;
  int32_t pressed;   // the control id returned
  int32_t position;  // afterwards
};

struct Sequence {
  const char* name;
  // Positions 0 to 5 lie in three rows of two, so up and down change the position by 2, left and
  // right by 1. From the steps below, position 0 presses 101, 2 presses 201, and 4 and 5 press 301
  // and 302.
  int32_t start;
  std::vector<Step> steps;
};

// Each sequence begins with a fresh state in which only the position is set. In the repeat case,
// down moves at 0 and again at 300; after the release, up pressed at 416 moves at once and again
// at 716, which is 416 + 300. The tick at 796 is due for a repeat, but the top row holds it at 0.
TEST(HubNavigation, TheRulesOfTheHomeView) {
  const std::vector<Sequence> sequences = {
      {"a new Start press presses the focused control", 2, {{B_START, 0, 201, 2}, {0, 16, 0, 2}}},
      {"right with Start held moves without pressing", 0, {{B_START, 0, 101, 0}, {B_START | B_RIGHT, 16, 0, 1},
                                                            {B_START, 32, 0, 1}, {0, 48, 0, 1}}},
      {"down and up with Start held stay inside the rows", 0,
       {{B_START, 0, 101, 0}, {B_START | B_DOWN, 16, 0, 2}, {B_START, 32, 0, 2}, {B_START | B_DOWN, 48, 0, 4},
        {B_START, 64, 0, 4}, {B_START | B_DOWN, 80, 0, 4}, {B_START, 96, 0, 4}, {B_START | B_UP, 112, 0, 2}}},
      {"A on the Manual buttons", 4, {{B_A, 0, 301, 4}, {0, 16, 0, 4}, {B_RIGHT, 32, 0, 5}, {0, 48, 0, 5},
                                      {B_A, 64, 302, 5}}},
      {"up on a card stays", 1, {{B_UP, 0, 0, 1}}},
      {"down on a Manual button stays", 5, {{B_DOWN, 0, 0, 5}}},
      {"left and right choose the column", 3, {{B_LEFT, 0, 0, 2}, {0, 16, 0, 2}, {B_LEFT, 32, 0, 2}, {0, 48, 0, 2},
                                               {B_RIGHT, 64, 0, 3}}},
      {"a position beyond the six is the first", 7, {{0, 0, 0, 0}, {B_A, 16, 101, 0}}},
      {"B and the Back + Start chord press nothing", 2, {{B_B, 0, 0, 2}, {0, 16, 0, 2}, {B_BACK | B_START, 32, 0, 2}}},
      {"a held direction repeats after 300 ms, then every 80 ms", 0,
       {{B_DOWN, 0, 0, 2}, {B_DOWN, 16, 0, 2}, {B_DOWN, 299, 0, 2}, {B_DOWN, 300, 0, 4}, {B_DOWN, 379, 0, 4},
        {0, 400, 0, 4}, {B_UP, 416, 0, 2}, {B_UP, 716, 0, 0}, {B_UP, 796, 0, 0}}},
  };
  for (const Sequence& s : sequences) {
    HubNavigation n{};
    n.position = s.start;
    for (size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      // The state carries the held buttons and the repeat time from one step to the next, so the
      // steps must run in order and a failed one can upset those after it.
      EXPECT_EQ(vask_hub_navigation_tick(&n, step.buttons, step.ms), step.pressed) << s.name << ", step " << i;
      EXPECT_EQ(n.position, step.position) << s.name << ", step " << i;
    }
  }
  // A missing state presses nothing, even with A newly down.
  EXPECT_EQ(vask_hub_navigation_tick(nullptr, B_A, 0), 0);
}

// ---- Player 1's menu buttons from a controller -----------------------------------------

class HubControls : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before SDL_Init so that it is in force when the joysticks start; the test has no focused
    // window, and pad input must count all the same.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  void TearDown() override {
    // The pads are closed while SDL is still up, since their handles belong to it; SDL_Quit comes
    // last.
    gamepad_shutdown();
    SDL_Quit();
  }
};

TEST_F(HubControls, PollGivesTheMenuBitsOfPlayerOnesController) {
  vask_hub_controls_start(nullptr);
  EXPECT_EQ(vask_hub_controls_poll(), 0u);  // no controller yet
  const SDL_JoystickID id = attach_pad();
  ASSERT_GE(id, 0) << SDL_GetError();
  // Polling is what takes SDL's events in, so the new pad is opened during this call; its bits do
  // not matter here.
  vask_hub_controls_poll();  // the arrival reaches the pad handler
  // SDL finds a joystick by instance id only once it is open, so a null here means that the poll
  // did not open the pad.
  SDL_Joystick* j = SDL_JoystickFromInstanceID(id);
  ASSERT_NE(j, nullptr) << "the controller was not opened";
  // The bits are written as numbers and not through the VASK_MENU names, so a changed constant
  // would be noticed. Each button has one bit of its own, from 0x001 up to 0x400.
  const struct {
    int button;
    uint32_t bit;
  } buttons[] = {{SDL_CONTROLLER_BUTTON_BACK, 0x001},          {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x002},
                 {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x004}, {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x008},
                 {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x010},     {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x020},
                 {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x040},    {SDL_CONTROLLER_BUTTON_A, 0x080},
                 {SDL_CONTROLLER_BUTTON_B, 0x100},             {SDL_CONTROLLER_BUTTON_X, 0x200},
                 {SDL_CONTROLLER_BUTTON_START, 0x400}};
  for (const auto& b : buttons) {
    SDL_JoystickSetVirtualButton(j, b.button, 1);
    // Compares the whole value, so a button that also set a foreign bit would fail.
    EXPECT_EQ(vask_hub_controls_poll(), b.bit) << "button " << b.button;
    SDL_JoystickSetVirtualButton(j, b.button, 0);
    // The release must clear the bit, or it would mix into the check of the next button.
    EXPECT_EQ(vask_hub_controls_poll(), 0u) << "button " << b.button;
  }
  // The left stick beyond the dead zone steers.
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 30000);
  // 30000 of at most 32767 is far to the right and gives the same bit as the D-pad's right.
  EXPECT_EQ(vask_hub_controls_poll(), 0x040u);
  // The stick is centred on this axis before the other one moves, so that only one direction is
  // held at the next poll.
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, -30000);
  // SDL's vertical axis is negative upwards, so -30000 gives the up bit.
  EXPECT_EQ(vask_hub_controls_poll(), 0x008u);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, 0);
  // Its removal closes it.
  detach_pad(id);
  // This poll takes in the removal; only after it can the next line find player 1, index 0,
  // without a pad.
  EXPECT_EQ(vask_hub_controls_poll(), 0u);
  EXPECT_EQ(gamepad_player_connected(0), 0);
}

}  // namespace
