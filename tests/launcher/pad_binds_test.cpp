// The gamepad mapping stores in a temporary working folder: a table of
// input.ini texts to stores and files, remembered controllers, a fifth
// spec, a read fault injected through the file layer, a file that cannot be
// written, writers killed mid-write, and the path and SNES helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "launcher/binds/fui_pad_binds.h"
#include "tests/launcher/binds_test_support.h"
#include "tests/launcher/read_fault.h"

namespace {

const char* const kFile = "input.ini";
// The length matters for the known-controller list: with no real name to show, it shortens this
// GUID to its last eight characters, 10010000.
const char* const kGuid = "030000005e0400008e02000010010000";  // 32 characters

// Expected head of a freshly written PSX file, compared byte for byte. The deadzone of 3277
// belongs to this [controller] section and is separate from the one in a controller's profile,
// which defaults to 10 for this spec.
const char* const kPsxSeedText =
    "; PSXFerrox input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";
const char* const kSnesSeedText =
    "; snesferrox input mapping. A SNES button is active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>],\n"
    "; keyed by SDL joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n";
// The bytes \xE2\x80\x94 are a UTF-8 em dash, spelled out so that the comparison does not depend
// on the encoding of this source.
const char* const kN64SeedText =
    "; n64tarn input mapping. An N64 input is active when its listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by SDL\n"
    "; joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "; Keyboard binds are NOT here \xE2\x80\x94 they stay in the runners' own input.cfg.\n"
    "\n";

// A seed after the first rewrite: its lines kept, its empty lines gone.
std::string kept(const std::string& seed) {
  // For the N64 seed this gives its five comment lines without the closing empty one. The first
  // write of a new file still has that empty line, so tests use the raw seed after init alone and
  // this form after later changes.
  std::string out;
  for (const std::string& line : lines_of_text(seed))
    if (!line.empty()) out += line + "\n";
  return out;
}

// The text from header on.
std::string from(const std::string& text, const std::string& header) {
  // A missing header gives an empty string, so a following has_line check fails as an ordinary
  // expectation. Passing npos to substr would throw instead.
  const size_t at = text.find(header);
  return at == std::string::npos ? "" : text.substr(at);
}

// Width to which key names are padded. The comparisons are exact, so a wrong width fails them even
// when the values are right.
int width_of(const FuiPadSpec* spec) { return spec == &kPsxPadSpec ? 9 : 11; }

// With the PSX width of 9, cross and b give "cross", four spaces of padding and " = b". The width
// is a minimum: name_custom has 11 characters and is written in full, without padding.
std::string key_line(const FuiPadSpec* spec, const std::string& key, const std::string& value) {
  char text[160];
  snprintf(text, sizeof text, "%-*s = %s\n", width_of(spec), key.c_str(), value.c_str());
  return text;
}

// The spec's key lines with its defaults, some replaced by key.
std::string key_lines(const FuiPadSpec* spec, const std::map<std::string, std::string>& sources) {
  // Lines follow the order of the spec's key table, not that of the map. A name in sources that
  // the spec lacks is ignored, so a misspelt key in a test yields the default line.
  std::string text;
  for (int k = 0; k < spec->key_count; ++k) {
    const auto it = sources.find(spec->keys[k]);
    const std::string source = it != sources.end() ? it->second : spec->defaults[k];
    // An unbound key still gets a line, with the word none in place of an empty source.
    text += key_line(spec, spec->keys[k], source.empty() ? "none" : source);
  }
  return text;
}

// Expected store-wide section. The closing blank line is part of it, since the store separates its
// sections that way.
std::string mapping(const FuiPadSpec* spec, const std::map<std::string, std::string>& sources = {}) {
  return "[mapping]\n" + key_lines(spec, sources) + "\n";
}

// Expected section of one controller: deadzone and name_custom come before the key lines, all
// padded to the same width. The display name is not here, because it belongs to [gamepads].
std::string profile(const FuiPadSpec* spec, const std::string& guid, int deadzone, int custom,
                    const std::map<std::string, std::string>& sources = {}) {
  return "[mapping." + guid + "]\n" + key_line(spec, "deadzone", std::to_string(deadzone)) +
         key_line(spec, "name_custom", std::to_string(custom)) + key_lines(spec, sources) + "\n";
}

std::string label(const FuiPadSpec* spec, const char* guid, int key) {
  // The question mark shows up in a failure if the call leaves the buffer untouched.
  char text[64] = "?";
  fui_pad_binds_label(spec, kFile, guid, key, text, sizeof text);
  return text;
}

// One lookup and its expected text. An empty guid asks for the store-wide mapping; key is an index
// into the spec's key table, so 6 is cross for the PSX and a for the SNES.
struct Label {
  const char* guid;
  int key;
  const char* text;
};

using PadBinds = InTempFolder;

// The cases reuse the same specs and path, so init must replace whatever the store held from the
// case before; a leftover controller would show in the known count.
TEST_F(PadBinds, FilesToStoresAndFiles) {
  // One file text with what the store must answer from it and what must be on disk after init. A
  // case without a file has to give after, because the comparison falls back to file.
  struct Case {
    const char* what;
    const FuiPadSpec* spec;
    std::optional<std::string> file;  // none: no file
    std::vector<Label> labels;
    int known;
    std::optional<std::string> after;  // none: the file as it was
  };
  const FuiPadSpec* psx = &kPsxPadSpec;
  const FuiPadSpec* snes = &kSnesPadSpec;
  const FuiPadSpec* n64 = &kN64PadSpec;
  const FuiPadSpec* gba = &kFuiGbaPadSpec;
  // Content the store does not own: a comment, a section and blank lines. It survives untouched
  // when nothing calls for a rewrite, and loses its blank lines when something does.
  const std::string foreign = "; mine\n\n[video]\nscale = 2\n\n";
  // Most cases ask whether loading rewrites the file. A PSX file without stick keys is completed,
  // while one with rs_up stays as it is. For the SNES, up = dpdown is healed to dpup while down
  // still has its default dpdown, but with down = a it is taken as a deliberate swap and kept. In
  // the last case g1 appears in [gamepads] alone, so its new profile starts from the store-wide
  // mapping and gets cross = x. The file's own comment also stands in for the seed text there.
  const std::vector<Case> cases = {
      {"a PlayStation without a file", psx, std::nullopt, {{"", 6, "a"}, {"", 23, "rightx+"}}, 0,
       kPsxSeedText + mapping(psx)},
      {"a SNES without a file", snes, std::nullopt, {{"", 6, "b"}}, 0, kSnesSeedText + mapping(snes)},
      {"a Nintendo 64 without a file", n64, std::nullopt, {{"", 2, "lefttrigger+"}}, 0, kN64SeedText + mapping(n64)},
      {"a Game Boy Advance without a file", gba, std::nullopt, {{"", 10, "(unbound)"}}, 0, mapping(gba)},
      {"an older PlayStation file", psx, "[mapping]\ncross = b\n", {{"", 6, "b"}}, 0,
       kPsxSeedText + mapping(psx, {{"cross", "b"}})},
      {"a PlayStation file with stick keys", psx, "[mapping]\ncross = b\n  rs_up = righty-\n", {{"", 6, "b"}}, 0,
       std::nullopt},
      {"a SNES file", snes, foreign + "[mapping]\na = x\n", {{"", 6, "x"}}, 0, std::nullopt},
      {"a Nintendo 64 file", n64, "[mapping]\nz = none\n", {{"", 2, "lefttrigger+"}}, 0, std::nullopt},
      {"a Game Boy Advance file", gba, "[mapping]\nup_alt = DPUP\n", {{"", 10, "dpup"}}, 0, std::nullopt},
      {"a list keeps its first source", gba, "[mapping]\nup = dpup, a\n", {{"", 0, "dpup"}}, 0, std::nullopt},
      {"a d-pad direction healed", snes, "[mapping]\nup = dpdown\n[mapping.g1]\nleft = dpright\n",
       {{"", 0, "dpup"}, {"g1", 2, "dpleft"}}, 1, kSnesSeedText + mapping(snes) + profile(snes, "g1", 10, 0)},
      {"a direction on another's default while that one moved stays", snes,
       "[mapping]\nup = dpdown\ndown = a\n", {{"", 0, "dpdown"}}, 0, std::nullopt},
      {"GUIDs differing in case are one controller", n64, "[mapping.ABCDEF]\na = x\n[mapping.abcdef]\nb = y\n",
       {{"abcdef", 0, "x"}, {"abcdef", 1, "y"}, {"ABCDEF", 1, "y"}}, 1, std::nullopt},
      {"the [gamepads] name comes first", n64, "[gamepads]\nabc = Pad One\n[mapping.abc]\nname = Other\n", {}, 1,
       std::nullopt},
      {"a header without a GUID makes none", n64, "[mapping.]\na = x\n", {{"", 0, "a"}}, 0, std::nullopt},
      {"foreign lines kept, blank lines and the store's comments not", psx,
       foreign + "[mapping]\n; inside\ncross = x\n[gamepads]\n; gone\ng1 = Pad\n[other]\nx = 1\n",
       {{"", 6, "x"}, {"g1", 6, "x"}}, 1,
       "; mine\n[video]\nscale = 2\n[other]\nx = 1\n[gamepads]\ng1 = Pad\n\n" + mapping(psx, {{"cross", "x"}}) +
           profile(psx, "g1", 10, 0, {{"cross", "x"}})},
  };
  for (const Case& c : cases) {
    // Without this, a case that has no file would load the one left by the case before.
    std::filesystem::remove(kFile);
    if (c.file) write_file(kFile, *c.file);
    fui_pad_binds_init(c.spec, kFile);
    for (const Label& l : c.labels) EXPECT_EQ(label(c.spec, l.guid, l.key), l.text) << c.what << ": key " << l.key;
    EXPECT_EQ(fui_pad_binds_known_count(c.spec, kFile), c.known) << c.what;
    // Checked after the lookups, so it also shows that reading labels and counts does not alter
    // the file.
    EXPECT_EQ(read_file(kFile), c.after ? *c.after : *c.file) << c.what;
  }

  // The [gamepads] name, and the first source alone once rewritten.
  char name[64];
  // Both places name the controller differently, which shows which one wins.
  write_file(kFile, "[gamepads]\nabc = Pad One\n[mapping.abc]\nname = Other\n");
  fui_pad_binds_init(n64, kFile);
  fui_pad_binds_name(n64, kFile, "abc", name, sizeof name);
  EXPECT_STREQ(name, "Pad One");
  write_file(kFile, "[mapping]\nup = dpup, a\n");
  fui_pad_binds_init(gba, kFile);
  // Loading left "up = dpup, a" as it was; this change forces the rewrite. Key 4 is a and button 1
  // is b, so g1 gets a = b and the GBA default deadzone of 20, while the second source of up is
  // gone from the file.
  ASSERT_EQ(fui_pad_binds_set(gba, kFile, "g1", 4, 1, 1, 0), 1);
  EXPECT_EQ(read_file(kFile), mapping(gba) + profile(gba, "g1", 20, 0, {{"a", "b"}}));
}

TEST_F(PadBinds, SourcesFromSdlNames) {
  const FuiPadSpec* psx = &kPsxPadSpec;
  fui_pad_binds_init(psx, kFile);
  // The raw input as passed to set, with the source text it must become.
  struct Case {
    int32_t kind, index, sign;
    const char* source;
  };
  // Kind 1 takes the index as a button and ignores the sign; an unknown button gives none. Kind 2
  // takes it as an axis: a negative sign gives minus, even -3, while 0 and above give plus. An
  // unknown axis keeps its direction under the plain word axis. Other kinds give none. Each of
  // these is still a successful change, so set returns 1.
  const std::vector<Case> cases = {
      {1, 0, 0, "a"},          {1, 11, -1, "dpup"}, {1, 99, 0, "none"},  {1, -1, 0, "none"},
      {2, 1, -1, "lefty-"},    {2, 5, 0, "righttrigger+"}, {2, 9, 1, "axis+"}, {2, -2, -3, "axis-"},
      {0, 3, 0, "none"},       {7, 3, 0, "none"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(fui_pad_binds_set(psx, kFile, "g1", 6, c.kind, c.index, c.sign), 1);
    const std::string line = key_line(psx, "cross", c.source);
    // The search starts at the g1 section because [mapping] has a cross line too; its default a
    // would satisfy the first case even if g1 were wrong. The substr drops the newline that
    // key_line adds, as has_line compares whole lines.
    EXPECT_TRUE(has_line(from(read_file(kFile), "[mapping.g1]"), line.substr(0, line.size() - 1)))
        << c.kind << "/" << c.index << ": " << read_file(kFile);
  }
  const std::string before = read_file(kFile);
  // Valid PSX keys run from 0 to 23, so 24 is the first one refused. These calls and those with an
  // empty or null GUID must return 0 and leave the file untouched.
  EXPECT_EQ(fui_pad_binds_set(psx, kFile, "g1", 24, 1, 0, 0), 0);
  EXPECT_EQ(fui_pad_binds_set(psx, kFile, "g1", -1, 1, 0, 0), 0);
  EXPECT_EQ(fui_pad_binds_set(psx, kFile, "", 0, 1, 0, 0), 0);
  EXPECT_EQ(fui_pad_binds_set(psx, kFile, nullptr, 0, 1, 0, 0), 0);
  EXPECT_EQ(fui_pad_binds_reset(psx, kFile, ""), 0);
  EXPECT_EQ(fui_pad_binds_remember(psx, kFile, "", "Pad", 5), 0);
  EXPECT_EQ(read_file(kFile), before);

  // Reset takes the spec's defaults, not the store-wide mapping.
  write_file(kFile, "[mapping]\ncross = x\n");
  fui_pad_binds_init(psx, kFile);
  ASSERT_EQ(fui_pad_binds_set(psx, kFile, "g1", 6, 1, 3, 0), 1);
  ASSERT_EQ(fui_pad_binds_reset(psx, kFile, "g1"), 1);
  // Copying the store-wide mapping would give x here. The controller g2 has no profile, so it does
  // read x from that mapping.
  EXPECT_EQ(label(psx, "g1", 6), "a");
  EXPECT_EQ(label(psx, "g2", 6), "x");
}

TEST_F(PadBinds, RememberedControllers) {
  const FuiPadSpec* n64 = &kN64PadSpec;
  fui_pad_binds_init(n64, kFile);
  char guid[64], name[64];
  ASSERT_EQ(fui_pad_binds_remember(n64, kFile, "g1", "Pad A", 30), 1);
  // Gamepad is a placeholder and does not replace a real name, and a deadzone of -1 keeps the
  // stored 30.
  ASSERT_EQ(fui_pad_binds_remember(n64, kFile, "g1", "Gamepad", -1), 1);
  fui_pad_binds_name(n64, kFile, "g1", name, sizeof name);
  EXPECT_STREQ(name, "Pad A");
  EXPECT_EQ(fui_pad_binds_deadzone(n64, kFile, "g1"), 30);
  ASSERT_EQ(fui_pad_binds_rename(n64, kFile, "g1", "Mine"), 1);
  // A name given by rename is custom and outlasts the pad's own name. The deadzone in the same
  // call is still taken, clamped from 150 to 100.
  ASSERT_EQ(fui_pad_binds_remember(n64, kFile, "g1", "Pad B", 150), 1);
  fui_pad_binds_name(n64, kFile, "g1", name, sizeof name);
  EXPECT_STREQ(name, "Mine");
  EXPECT_EQ(fui_pad_binds_name_is_custom(n64, kFile, "g1"), 1);
  EXPECT_EQ(fui_pad_binds_deadzone(n64, kFile, "g1"), 100);
  EXPECT_EQ(fui_pad_binds_rename(n64, kFile, "g1", ""), 0);
  EXPECT_EQ(fui_pad_binds_rename(n64, kFile, "", "Name"), 0);

  // For a controller not yet stored, -1 has nothing to keep and gives the spec's default, 15.
  ASSERT_EQ(fui_pad_binds_save_profile(n64, kFile, kGuid, "Gamepad", 0, -1), 1);
  // Saved without a name but marked custom: it gets a profile section and no line in [gamepads].
  ASSERT_EQ(fui_pad_binds_save_profile(n64, kFile, "abc", nullptr, 1, 40), 1);
  EXPECT_EQ(fui_pad_binds_deadzone(n64, kFile, kGuid), 15);
  EXPECT_EQ(fui_pad_binds_deadzone(n64, kFile, "unknown"), 15);
  EXPECT_EQ(fui_pad_binds_deadzone(n64, kFile, ""), 15);
  const std::string seed = kept(kN64SeedText);
  // Sections come in a fixed order: the kept head, [gamepads], the store-wide mapping, then the
  // profiles in the order in which the controllers were added.
  EXPECT_EQ(read_file(kFile), seed + "[gamepads]\ng1 = Mine\n" + kGuid + " = Gamepad\n\n" +
                                  mapping(n64) + profile(n64, "g1", 100, 1) + profile(n64, kGuid, 15, 0) +
                                  profile(n64, "abc", 40, 1));
  // Read back as written.
  fui_pad_binds_init(n64, kFile);
  ASSERT_EQ(fui_pad_binds_known_count(n64, kFile), 3);
  // The file keeps the placeholder Gamepad, but the list shows the tail of the GUID in its place;
  // abc, which has no name, shows plain Controller. The literal is split after \xA6 because a hex
  // escape would otherwise swallow the digits that follow.
  const std::vector<std::pair<std::string, std::string>> known = {
      {"g1", "Mine"}, {kGuid, "Controller \xE2\x80\xA6" "10010000"}, {"abc", "Controller"}};
  for (int n = 0; n < 3; ++n) {
    ASSERT_EQ(fui_pad_binds_known_at(n64, kFile, n, guid, sizeof guid, name, sizeof name), 1);
    EXPECT_EQ(guid, known[size_t(n)].first);
    EXPECT_EQ(name, known[size_t(n)].second);
  }
  // Past the last controller the call returns 0 and empties the buffer, so the GUID of the
  // previous round does not linger.
  EXPECT_EQ(fui_pad_binds_known_at(n64, kFile, 3, guid, sizeof guid, name, sizeof name), 0);
  EXPECT_STREQ(guid, "");
  // A null GUID buffer is allowed. A capacity of 4 leaves three characters and the terminator, so
  // Mine becomes Min.
  EXPECT_EQ(fui_pad_binds_known_at(n64, kFile, 0, nullptr, 0, name, 4), 1);
  EXPECT_STREQ(name, "Min");

  // Deleting: the section and the [gamepads] line go; [gamepads] with the
  // last name.
  ASSERT_EQ(fui_pad_binds_delete(n64, kFile, "g1"), 1);
  EXPECT_EQ(read_file(kFile), seed + "[gamepads]\n" + kGuid + " = Gamepad\n\n" + mapping(n64) +
                                  profile(n64, kGuid, 15, 0) + profile(n64, "abc", 40, 1));
  ASSERT_EQ(fui_pad_binds_delete(n64, kFile, kGuid), 1);
  // abc remains but has no name, so the [gamepads] header has nothing left to hold and goes too.
  EXPECT_EQ(read_file(kFile), seed + mapping(n64) + profile(n64, "abc", 40, 1));
  const std::string before = read_file(kFile);
  EXPECT_EQ(fui_pad_binds_delete(n64, kFile, "g1"), 0);
  EXPECT_EQ(read_file(kFile), before);

  // Sixteen controllers, not seventeen; a freed slot is taken first.
  for (int n = 0; n < 15; ++n)
    ASSERT_EQ(fui_pad_binds_remember(n64, kFile, ("p" + std::to_string(n)).c_str(), "", -1), 1);
  // abc and p0 to p14 already make sixteen.
  EXPECT_EQ(fui_pad_binds_remember(n64, kFile, "p15", "", -1), 0);
  EXPECT_EQ(fui_pad_binds_known_count(n64, kFile), 16);
  ASSERT_EQ(fui_pad_binds_delete(n64, kFile, "p3"), 1);
  ASSERT_EQ(fui_pad_binds_remember(n64, kFile, "p15", "", -1), 1);
  // p3 stood at index 4, and p15 now fills that place. Added at the end, it would be at index 15.
  ASSERT_EQ(fui_pad_binds_known_at(n64, kFile, 4, guid, sizeof guid, nullptr, 0), 1);
  EXPECT_STREQ(guid, "p15");
}

// A lookup goes from the controller's profile to the store-wide mapping, then to the spec's
// default, and ends at (unbound). Both none and disabled count as no source and pass the lookup
// on. A key outside the table gives (unbound) at once.
TEST_F(PadBinds, LabelsFallBack) {
  const FuiPadSpec* gba = &kFuiGbaPadSpec;
  write_file(kFile,
             "[mapping]\na = y\nb = none\n"
             "[mapping.g1]\na = none\nb = disabled\nl = rightshoulder\nup_alt = none\n");
  fui_pad_binds_init(gba, kFile);
  const std::vector<Label> labels = {
      {"g1", 6, "rightshoulder"},  // the controller's
      {"g1", 4, "y"},          // the store-wide mapping's
      {"g1", 5, "b"},          // the default
      {"g1", 10, "(unbound)"}, // none of them
      {"g2", 4, "y"},          {"g1", 20, "(unbound)"}, {"g1", -1, "(unbound)"},
  };
  for (const Label& l : labels) EXPECT_EQ(label(gba, l.guid, l.key), l.text) << l.key;
  char text[4] = "xyz";
  // Room for 3 cuts dpup to dp and its terminator. The next two calls, with no room and with no
  // buffer, must write nothing.
  fui_pad_binds_label(gba, kFile, "g1", 0, text, 3);
  EXPECT_STREQ(text, "dp");
  fui_pad_binds_label(gba, kFile, "g1", 0, text, 0);
  fui_pad_binds_label(gba, kFile, "g1", 0, nullptr, 3);
  EXPECT_STREQ(text, "dp");
}

TEST_F(PadBinds, AFifthSpecGetsNoStore) {
  // The four specs take up the stores here, so the result does not depend on which tests ran
  // earlier in the process.
  for (const FuiPadSpec* spec : {&kPsxPadSpec, &kSnesPadSpec, &kN64PadSpec, &kFuiGbaPadSpec})
    fui_pad_binds_init(spec, "bound.ini");
  const char* const keys[] = {"up"};
  const char* const defaults[] = {"dpup"};
  // A spec with a single key and a default deadzone of 33, a value that can be recognised when the
  // deadzone call falls back to it.
  const FuiPadSpec fifth = {keys, defaults, 1, 0, 33, 0, nullptr, nullptr, 0};
  char message[160];
  // The message contains the spec's address, so the expected text has to be built at run time with
  // the same %p.
  snprintf(message, sizeof message, "[pad_binds] no free store for spec %p \xE2\x80\x94 raise FUI_PAD_MAX_STORES\n",
           static_cast<const void*>(&fifth));
  char text[32] = "?", guid[32] = "?";
  // The eight calls each print the message once and answer with a neutral value: 0, the spec's own
  // deadzone, an empty GUID or (unbound).
  const std::string err = stderr_of([&] {
    fui_pad_binds_init(&fifth, kFile);
    EXPECT_EQ(fui_pad_binds_set(&fifth, kFile, "g1", 0, 1, 0, 0), 0);
    EXPECT_EQ(fui_pad_binds_remember(&fifth, kFile, "g1", "Pad", 3), 0);
    EXPECT_EQ(fui_pad_binds_known_count(&fifth, kFile), 0);
    EXPECT_EQ(fui_pad_binds_known_at(&fifth, kFile, 0, guid, sizeof guid, nullptr, 0), 0);
    EXPECT_EQ(fui_pad_binds_deadzone(&fifth, kFile, "g1"), 33);
    EXPECT_EQ(fui_pad_binds_name_is_custom(&fifth, kFile, "g1"), 0);
    fui_pad_binds_label(&fifth, kFile, "g1", 0, text, sizeof text);
  });
  EXPECT_STREQ(text, "(unbound)");
  EXPECT_STREQ(guid, "");
  std::string eight;
  for (int n = 0; n < 8; ++n) eight += message;
  EXPECT_EQ(err, eight);
  // input.ini must not appear: without a store, nothing is written.
  EXPECT_EQ(list_folder("."), (std::set<std::string>{"bound.ini"}));
}

TEST_F(PadBinds, AFileThatCannotBeReadIsKept) {
  const FuiPadSpec* psx = &kPsxPadSpec;
  const std::string text = "[mapping]\ncross = x\n";  // would be rewritten for the stick keys
  write_file(kFile, text);
  // The flag is global and affects reads through the file layer until it is cleared below, so it
  // has to be off before the later init.
  g_read_fault = true;
  const std::string err = stderr_of([&] {
    fui_pad_binds_init(psx, kFile);
    EXPECT_EQ(label(psx, "", 6), "a");  // the defaults in memory
    // The change applies in memory, as the next label shows, but 0 reports that it did not reach
    // the disk. Writing would replace a text the store has not seen with defaults.
    EXPECT_EQ(fui_pad_binds_set(psx, kFile, "g1", 6, 1, 2, 0), 0);
    EXPECT_EQ(label(psx, "g1", 6), "x");
    g_read_fault = false;
    // The store stays barred from writing although reads work again; a new init is what lifts
    // this. The refusals add no further message, so a single line is expected in total.
    EXPECT_EQ(fui_pad_binds_remember(psx, kFile, "g1", "Pad", 5), 0);  // still not read
  });
  EXPECT_EQ(err, "[pad_binds] could not read input.ini; not rewritten\n");
  EXPECT_EQ(read_file(kFile), text);
  fui_pad_binds_init(psx, kFile);
  EXPECT_EQ(label(psx, "", 6), "x");
  // The file is read now and completed with its stick keys. The g1 binding made during the fault
  // is gone, since init loads afresh.
  EXPECT_EQ(read_file(kFile), kPsxSeedText + mapping(psx, {{"cross", "x"}}));

  // A file that cannot be written: a line, 0, the change in memory.
  int result = -1;
  const std::string write_err = stderr_of([&] {
    // The folder does not exist, so the file cannot be created.
    fui_pad_binds_init(psx, "missing/input.ini");
    result = fui_pad_binds_set(psx, "missing/input.ini", "g1", 6, 1, 2, 0);
  });
  EXPECT_EQ(result, 0);
  const std::string line = "[pad_binds] could not write missing/input.ini\n";
  EXPECT_EQ(write_err, line + line);  // the rewrite on load, then the change
  char shown[16];
  fui_pad_binds_label(psx, "missing/input.ini", "g1", 6, shown, sizeof shown);
  EXPECT_STREQ(shown, "x");
}

TEST_F(PadBinds, KilledWritersLeaveAWholeFile) {
  const FuiPadSpec* snes = &kSnesPadSpec;
  write_file(kFile, "; kept\n[other]\nx = 1\n");
  fui_pad_binds_init(snes, kFile);
  ASSERT_EQ(fui_pad_binds_set(snes, kFile, kGuid, 6, 1, 0, 0), 1);
  // The names are crossed: b holds the text with button 0, whose source is a, and the other
  // variable holds the text with button 1, whose source is b. These are the two states the writer
  // below switches between, so a file found after a kill must equal one of them.
  const std::string b = read_file(kFile);
  ASSERT_EQ(fui_pad_binds_set(snes, kFile, kGuid, 6, 1, 1, 0), 1);
  const std::string a = read_file(kFile);
  expect_killed_writers_leave_whole_files(kFile, a, b, [snes] {
    // The loop has no end of its own; the writer stops when it is killed.
    for (;;) {
      fui_pad_binds_set(snes, kFile, kGuid, 6, 1, 0, 0);
      fui_pad_binds_set(snes, kFile, kGuid, 6, 1, 1, 0);
    }
  });
}

TEST(PadBindHelpers, PathsTokensAndRows) {
  // One call and its result; capacity is passed on as given and must not exceed the 64 bytes of
  // the buffer in the loop.
  struct Path {
    const char* base;
    const char* file;
    int capacity;
    const char* want;
  };
  // Everything after the last slash or backslash is replaced, whichever of the two comes later.
  // Without a base the file name stands alone, and without a file name the result is empty. A
  // capacity of 8 holds the seven characters of /games/ and the terminator.
  const std::vector<Path> paths = {
      {"/games/psx/keybinds.ini", "input.ini", 64, "/games/psx/input.ini"},
      {"C:\\games\\n64\\input.cfg", "input.ini", 64, "C:\\games\\n64\\input.ini"},
      {"a\\b/c.ini", "input.ini", 64, "a\\b/input.ini"},
      {"a/b\\c.ini", "input.ini", 64, "a/b\\input.ini"},
      {"keybinds.ini", "input.ini", 64, "input.ini"},
      {nullptr, "input.ini", 64, "input.ini"},
      {"/games/x.ini", "", 64, ""},
      {"/games/x.ini", nullptr, 64, ""},
      {"/games/x.ini", "input.ini", 8, "/games/"},
  };
  for (const Path& p : paths) {
    char out[64] = "?";
    fui_pad_binds_sibling_path(p.base, p.file, out, p.capacity);
    EXPECT_STREQ(out, p.want) << (p.base ? p.base : "(null)");
  }
  char out[64];
  fui_n64_pad_binds_path("/games/n64/input.cfg", out, sizeof out);
  EXPECT_STREQ(out, "/games/n64/input.ini");

  // A null result means that the token is not a legacy one; this includes the current name dpup,
  // an empty text and one of 24 characters. EXPECT_STREQ tells null from an empty string.
  const std::vector<std::pair<const char*, const char*>> tokens = {
      {"DPadUp", "dpup"}, {"lb", "leftshoulder"}, {"R2", "righttrigger"}, {"guide", "guide"},
      {"dpup", nullptr},  {"", nullptr},          {"l3l3l3l3l3l3l3l3l3l3l3l3", nullptr}, {nullptr, nullptr},
  };
  for (const auto& t : tokens) {
    const char* got = fui_snes_pad_binds_legacy_token(t.first);
    EXPECT_STREQ(got, t.second) << (t.first ? t.first : "(null)");
  }
  // The screen's row order differs from the key table: rows 4 to 9 are keys 6 to 11, and rows 10
  // and 11 are keys 5 and 4. Each key from 0 to 11 occurs once.
  const int rows[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
  for (int row = 0; row < 12; ++row) EXPECT_EQ(fui_snes_pad_binds_index_from_ui(row), rows[row]);
  EXPECT_EQ(fui_snes_pad_binds_index_from_ui(12), -1);
  EXPECT_EQ(fui_snes_pad_binds_index_from_ui(-1), -1);
}

}  // namespace
