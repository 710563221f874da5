// The twelve system profile rows and the choice among them.
//
// Sections: shared names; buttons, pad modes, panels and patterns; the rows;
// the choice.
#include "launcher/core/launcher_profiles.h"

#include "launcher/core/ferrox_launcher.h"

// ---- Shared names -----------------------------------------------------------------

const char* const kHotkeyNames[LAUNCHER_HOTKEYS] = {
    "Fullscreen",      "Reset",          "Pause",            "Pause (dimmed)",      "Fast-forward",
    "Window bigger",   "Window smaller", "Volume up",        "Volume down",         "FPS readout",
    "Toggle renderer", "Solar level up", "Solar level down", "Resume live solar",   "Rewind",
    "Save states menu", "Open launcher", "Fast-forward toggle", "Quick save",        "Quick load",
};

// A screen kind is stored as an index into such a list, so inserting a name in the middle would
// shift the names after it.
const char* const kScreenKindNames[LAUNCHER_SCREEN_KINDS] = {"Raw", "CRT", "Composite", "Trinitron"};

// The two Game Boy rows give LAUNCHER_GB_SCREEN_KINDS as their count. A list shorter than that
// constant would still compile and leave null names at its end.
const char* const kGbScreenKindNames[LAUNCHER_GB_SCREEN_KINDS] = {
    "DMG",           "Game Boy Pocket", "Game Boy Light",           "Black & White",
    "Amber (Phosphor)", "Super Game Boy", "Super Game Boy (No Border)",
};

// ---- Buttons, pad modes, panels and patterns ------------------------------------

namespace {

// Both ends are included: hotkeys(0, 10) sets eleven bits, 0x7FF, and hotkeys(4, 9) gives 0x3F0.
// The indices must stay within 0..31 for the shift to be defined; a first above last gives 0.
constexpr uint32_t hotkeys(int first, int last) {
  uint32_t mask = 0;
  for (int i = first; i <= last; ++i) mask |= 1u << i;
  return mask;
}
// Adds single hotkeys to a range; n must lie within 0..31.
constexpr uint32_t bit(int n) { return 1u << n; }

// The length is deduced from the array's type, so a row's button_count follows its table when
// entries are added. A plain pointer does not compile here.
template <int N>
constexpr int32_t count(const LauncherPadButton (&)[N]) {
  return N;
}
// Counts every element, a closing null included: kPatCdi gives 2, but kDashGame would give 3. Use
// it for the lists that have no terminator.
template <int N>
constexpr int32_t count(const char* const (&)[N]) {
  return N;
}

// Up, Down, Left, Right, A, B, X, Y, L, R, Start, Select: Master System,
// Nintendo DS and SUPER NINTENDO.
const LauncherPadButton kButtons12[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},      {"B", 5},
    {"X", 6},  {"Y", 7},    {"L", 8},    {"R", 9},     {"Start", 10}, {"Select", 11},
};
// The directions run Left, Up, Right, Down here, unlike the Up, Down, Left, Right of the other
// pads, so direction ids cannot be carried over between tables.
const LauncherPadButton kButtonsCdi[] = {
    {"Left", 0}, {"Up", 1}, {"Right", 2}, {"Down", 3}, {"Button 1", 4}, {"Button 2", 5},
};
// Two direction pads: ids 0..3 are the left one, 4..7 the right one, both in the order Up, Down,
// Left, Right.
const LauncherPadButton kButtonsVb[] = {
    {"Left Up", 0},   {"Left Down", 1},   {"Left Left", 2},   {"Left Right", 3}, {"Right Up", 4},
    {"Right Down", 5}, {"Right Left", 6}, {"Right Right", 7}, {"A", 8},          {"B", 9},
    {"L", 10},        {"R", 11},          {"Start", 12},      {"Select", 13},
};
// Up, Down, Left, Right, A, B, Start, Select: Game Boy, Game Boy Color, NES.
const LauncherPadButton kButtons8[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4}, {"B", 5}, {"Start", 6}, {"Select", 7},
};
// The eight buttons of the 3-button pad come first and X, Y, Z and Mode follow Start. That lets
// the 3-button mode describe its pad by the count 8 alone, as ids 0..7.
const LauncherPadButton kButtonsGenesis[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},  {"B", 5},
    {"C", 6},  {"Start", 7}, {"X", 8},   {"Y", 9},     {"Z", 10}, {"Mode", 11},
};
// The analog stick's directions are bound like buttons, ids 14..17, after the C buttons at 10..13.
const LauncherPadButton kButtonsN64[] = {
    {"A", 0},        {"B", 1},           {"Z", 2},           {"Start", 3},      {"D-Pad Up", 4},
    {"D-Pad Down", 5}, {"D-Pad Left", 6}, {"D-Pad Right", 7}, {"L", 8},          {"R", 9},
    {"C-Up", 10},    {"C-Down", 11},     {"C-Left", 12},     {"C-Right", 13},   {"Stick Up", 14},
    {"Stick Down", 15}, {"Stick Left", 16}, {"Stick Right", 17},
};
// With no X and Y, L is 6 and Start is 8 here, while kButtons12 has them at 8 and 10. An id has a
// meaning only together with its row's table.
const LauncherPadButton kButtonsGba[] = {
    {"Up", 0}, {"Down", 1}, {"Left", 2}, {"Right", 3}, {"A", 4},
    {"B", 5},  {"L", 6},    {"R", 7},    {"Start", 8}, {"Select", 9},
};
// Ids 0..15 are the digital buttons and 16..23 the directions of the two sticks, 24 in total,
// which is the count kModesPsx gives.
const LauncherPadButton kButtonsPsx[] = {
    {"Up", 0},             {"Down", 1},            {"Left", 2},           {"Right", 3},
    {"Triangle", 4},       {"Circle", 5},          {"Cross", 6},          {"Square", 7},
    {"L1", 8},             {"L2", 9},              {"R1", 10},            {"R2", 11},
    {"L3", 12},            {"R3", 13},             {"Start", 14},         {"Select", 15},
    {"L-Stick Up", 16},    {"L-Stick Down", 17},   {"L-Stick Left", 18},  {"L-Stick Right", 19},
    {"R-Stick Up", 20},    {"R-Stick Down", 21},   {"R-Stick Left", 22},  {"R-Stick Right", 23},
};

// The second count equals the length of kButtonsGenesis; a button added there needs a new count
// here too.
const LauncherPadMode kModesGenesis[] = {{0, "3-Button", 8}, {1, "6-Button", 12}};
// The single mode has the stored value 1, not 0, so a mode's id must not be taken for its position
// in the list.
const LauncherPadMode kModesPsx[] = {{1, "Auto", 24}};

// The panel lists carry no count in the row, so the closing null is what ends a walk over them.
// New panel ids go before it.
const char* const kDashGame[] = {"game", "controller", nullptr};
const char* const kDashNds[] = {"game", "controller", "identity", nullptr};
const char* const kDashN64[] = {"game", "controller", "tpak", nullptr};
const char* const kDashPsx[] = {"game", "controller", "save", nullptr};
// The "hotkeys" panel appears in the settings lists of exactly those rows whose hotkey mask is not
// 0. Giving a row its first hotkey means changing its settings list as well.
const char* const kSetHotkeys[] = {"video", "audio", "hotkeys", nullptr};
const char* const kSetSystem[] = {"video", "audio", "system", nullptr};
const char* const kSetInput[] = {"video", "audio", "input", nullptr};
const char* const kSetPlain[] = {"video", "audio", nullptr};
// The one settings list with the "solar" panel; it belongs to the Game Boy Advance row.
const char* const kSetGba[] = {"video", "audio", "system", "solar", "hotkeys", nullptr};
const char* const kSetPsx[] = {"video", "audio", "input", "system", "hotkeys", nullptr};
const char* const kControllerPage[] = {"controller_config", nullptr};

// Replaces the shared screen kinds for the Game Boy Advance row, which takes the length through
// count().
const char* const kGbaScreenKinds[] = {"Raw", "Unlit", "Frontlit", "Backlit", "Classic"};

// Unlike the panel lists, the pattern lists have no closing null; the row's pattern_count bounds
// them.
const char* const kPatCdi[] = {"*.cue", "*.bin"};
const char* const kPatVb[] = {"*.vb", "*.vboy", "*.bin"};
const char* const kPatNds[] = {"*.nds", "*.srl"};
const char* const kPatGb[] = {"*.gb", "*.gbc", "*.sgb"};
const char* const kPatGenesis[] = {"*.bin", "*.md", "*.gen", "*.smd"};
const char* const kPatNes[] = {"*.nes"};
const char* const kPatN64[] = {"*.z64", "*.n64", "*.v64"};
const char* const kPatGba[] = {"*.gba", "*.agb", "*.bin"};
const char* const kPatPsx[] = {"*.cue", "*.bin", "*.car", "*.sbi", "*.chd"};
const char* const kPatSnes[] = {"*.sfc", "*.smc", "*.fig", "*.swc"};

}  // namespace

// ---- The rows ---------------------------------------------------------------------
//
// Columns after the button table: pictures, players, pad modes, paks on
// every port, save kind, card preview, widescreen cells, disc with BIOS,
// disc check, hotkeys, panels, screen kinds, patterns, renderer labels,
// audio extra, brand and wordmark; then media noun, media kind, checklist,
// verified media, card slots, key slots, pad bindings, grid, sample rate
// hidden.

const LauncherSystemProfile kSystemProfile_smsgg = {
    "smsgg", "MASTER SYSTEM", kButtons12, count(kButtons12), "pad.tga", "", "", 2, nullptr, 0, 0,
    LAUNCHER_SAVE_NONE, nullptr, 0, 0, nullptr, hotkeys(0, 10), kDashGame, kSetHotkeys, kControllerPage,
    nullptr, 0, nullptr, 0, "", {nullptr, nullptr}, 0, "", "",
    "ROM", LAUNCHER_MEDIA_CARTRIDGE, 0, 0, 0, 1, 0, nullptr, 0,
};

// A disc row: the BIOS flag, the verdict's region and disc-image rows and the verified-media rule
// are all 1. It has no pad picture and no hotkeys.
const LauncherSystemProfile kSystemProfileCdi = {
    "cdi", "PHILIPS CD-I", kButtonsCdi, count(kButtonsCdi), "", "", "", 1, nullptr, 0, 0,
    LAUNCHER_SAVE_NONE, nullptr, 0, 1, nullptr, 0, kDashGame, kSetSystem, kControllerPage,
    nullptr, 0, kPatCdi, count(kPatCdi), "CD-i disc (.cue .bin)", {nullptr, nullptr}, 1, "", "",
    "disc", LAUNCHER_MEDIA_DISC, 1, 1, 0, 1, 0, nullptr, 0,
};

// The null screen kind list selects the shared kScreenKindNames, although the count beside it is
// 0.
const LauncherSystemProfile kSystemProfile_vb = {
    "vb", "VIRTUAL BOY", kButtonsVb, count(kButtonsVb), "pad.tga", "", "", 4, nullptr, 0, 0,
    LAUNCHER_SAVE_CARTRIDGE, nullptr, 0, 0, nullptr, hotkeys(0, 10), kDashGame, kSetHotkeys, kControllerPage,
    nullptr, 0, kPatVb, count(kPatVb), "Virtual Boy ROM (.vb .vboy .bin)", {nullptr, nullptr}, 0, "", "",
    "ROM", LAUNCHER_MEDIA_CARTRIDGE, 0, 0, 0, 1, 0, nullptr, 0,
};

// Uses the twelve-button table but its own pad picture, and adds the "identity" panel to the
// dashboard.
const LauncherSystemProfile kSystemProfileNds = {
    "nds", "NINTENDO DS", kButtons12, count(kButtons12), "pad_nds.tga", "", "", 1, nullptr, 0, 0,
    LAUNCHER_SAVE_NONE, nullptr, 0, 0, nullptr, 0, kDashNds, kSetInput, kControllerPage,
    nullptr, 0, kPatNds, count(kPatNds), "Nintendo DS ROM (.nds .srl)", {nullptr, nullptr}, 1, "brand_nds.tga", "",
    "ROM", LAUNCHER_MEDIA_CARTRIDGE, 0, 0, 0, 1, 0, nullptr, 0,
};

// Differs from the Game Boy row just in its names, pictures and dialog text. Buttons, patterns,
// screen kinds and the two key slots per button are the same, so a change to one usually concerns
// both.
const LauncherSystemProfile kSystemProfileGbc = {
    "gbc", "GAME BOY COLOR", kButtons8, count(kButtons8), "pad_gbc.tga", "", "", 1, nullptr, 0, 0,
    LAUNCHER_SAVE_CARTRIDGE, nullptr, 0, 0, nullptr, 0, kDashGame, kSetSystem, kControllerPage,
    kGbScreenKindNames, LAUNCHER_GB_SCREEN_KINDS, kPatGb, count(kPatGb), "Game Boy Color ROM (.gbc/.gb)",
    {nullptr, nullptr}, 0, "brand_gbc.tga", "",
    "ROM", LAUNCHER_MEDIA_CARTRIDGE, 0, 0, 0, 2, 0, nullptr, 0,
};

const LauncherSystemProfile kSystemProfileGb = {
    "gb", "GAME BOY", kButtons8, count(kButtons8), "pad_gb.tga", "", "", 1, nullptr, 0, 0,
    LAUNCHER_SAVE_CARTRIDGE, nullptr, 0, 0, nullptr, 0, kDashGame, kSetSystem, kControllerPage,
    kGbScreenKindNames, LAUNCHER_GB_SCREEN_KINDS, kPatGb, count(kPatGb), "Game Boy ROM (.gb/.gbc)",
    {nullptr, nullptr}, 0, "brand_gb.tga", "",
    "ROM", LAUNCHER_MEDIA_CARTRIDGE, 0, 0, 0, 2, 0, nullptr, 0,
};

// The mode count 2 is written by hand and must follow kModesGenesis. This is the one row that
// offers a widescreen cell.
const LauncherSystemProfile kSystemProfileGenesis = {
    "genesis", "SEGA GENESIS", kButtonsGenesis, count(kButtonsGenesis), "pad_genesis.tga", "", "", 4,
    kModesGenesis, 2, 0, LAUNCHER_SAVE_CARTRIDGE, nullptr, 1, 0, nullptr, 0, kDashGame, kSetPlain,
    kControllerPage, nullptr, 0, kPatGenesis, count(kPatGenesis), "Sega Genesis ROM (.bin/.md/.gen/.smd)",
    {nullptr, nullptr}, 0, "brand_genesis.tga", "",
    "ROM", LAUNCHER_MEDIA_CARTRIDGE, 0, 0, 0, 1, 1, nullptr, 0,
};

// The one row with renderer labels of its own; the others leave both null.
const LauncherSystemProfile kSystemProfileNes = {
    "nes", "NINTENDO ENTERTAINMENT SYSTEM", kButtons8, count(kButtons8), "pad_nes.tga", "", "", 4, nullptr, 0, 0,
    LAUNCHER_SAVE_CARTRIDGE, nullptr, 0, 0, nullptr, 0, kDashGame, kSetSystem, kControllerPage,
    nullptr, 0, kPatNes, count(kPatNes), "NES ROM (.nes)", {"Accelerated", "Software"}, 1, "brand_nes.tga", "",
    "ROM", LAUNCHER_MEDIA_CARTRIDGE, 0, 0, 0, 1, 0, nullptr, 0,
};

// The one row with paks on every port, so the host's tpak_ports does not limit it, and the one
// with a wordmark picture.
const LauncherSystemProfile kSystemProfileN64 = {
    "n64", "NINTENDO 64", kButtonsN64, count(kButtonsN64), "pad_n64.tga", "", "", 4, nullptr, 0, 1,
    LAUNCHER_SAVE_CARTRIDGE, nullptr, 0, 0, nullptr, 0, kDashN64, kSetPlain, kControllerPage,
    nullptr, 0, kPatN64, count(kPatN64), "N64 ROM (.z64 .n64 .v64)", {nullptr, nullptr}, 0, "", "wordmark_n64.tga",
    "ROM", LAUNCHER_MEDIA_CARTRIDGE, 0, 0, 0, 1, 1, nullptr, 0,
};

// The mask is 0x3F5: Fullscreen, Pause and indices 4 to 9, Fast-forward to FPS readout. Reset (1)
// and Pause (dimmed) (3) are left out.
const LauncherSystemProfile kSystemProfileGba = {
    "gba", "GAME BOY ADVANCE", kButtonsGba, count(kButtonsGba), "pad_gba.tga", "", "", 1, nullptr, 0, 0,
    LAUNCHER_SAVE_CARTRIDGE, nullptr, 0, 0, nullptr, bit(0) | bit(2) | hotkeys(4, 9), kDashGame, kSetGba,
    kControllerPage, kGbaScreenKinds, count(kGbaScreenKinds), kPatGba, count(kPatGba),
    "Game Boy Advance ROM (.gba)", {nullptr, nullptr}, 0, "", "",
    "ROM", LAUNCHER_MEDIA_CARTRIDGE, 0, 0, 0, 1, 1, nullptr, 0,
};

// Memory card saves are shown even when the host gives no save path, with two card slots. The mask
// skips the window size keys (5 and 6) and takes in Rewind, the save states menu, the fast-forward
// toggle and the quick save keys.
const LauncherSystemProfile kSystemProfilePsx = {
    "psx", "PLAYSTATION", kButtonsPsx, count(kButtonsPsx), "pad.tga", "pad_analog.tga", "pad_digital.tga", 8,
    kModesPsx, 1, 0, LAUNCHER_SAVE_MEMCARD, nullptr, 0, 1, nullptr,
    bit(0) | bit(4) | bit(7) | bit(8) | bit(9) | bit(14) | bit(15) | bit(17) | bit(18) | bit(19), kDashPsx, kSetPsx,
    kControllerPage, nullptr, 0, kPatPsx, count(kPatPsx), "PlayStation disc / SBI (.cue/.bin/.car/.sbi/.chd)",
    {nullptr, nullptr}, 1, "brand_psx.tga", "",
    "disc", LAUNCHER_MEDIA_DISC, 0, 1, 2, 2, 1, nullptr, 0,
};

// Also the row for a missing host record and for an unknown name without further hints. Its mask
// is 0xC7FF: indices 0 to 10 plus Rewind and the save states menu.
const LauncherSystemProfile kSystemProfileSnes = {
    "snes", "SUPER NINTENDO", kButtons12, count(kButtons12), "pad.tga", "", "", 8, nullptr, 0, 0,
    LAUNCHER_SAVE_CARTRIDGE, nullptr, 0, 0, nullptr, hotkeys(0, 10) | bit(14) | bit(15), kDashGame, kSetHotkeys,
    kControllerPage, nullptr, 0, kPatSnes, count(kPatSnes), "SNES ROM (.sfc .smc .fig .swc)", {nullptr, nullptr}, 0,
    "", "",
    "ROM", LAUNCHER_MEDIA_CARTRIDGE, 0, 0, 0, 1, 1, nullptr, 0,
};

// ---- The choice -------------------------------------------------------------------

int lps_streq_ci(const char* text, const char* word) {
  // Two null texts do not count as equal either.
  if (!text || !word) return 0;
  for (;; ++text, ++word) {
    char a = *text, b = *word;
    // Folds by plain comparison instead of the C library's tolower, so the result does not depend
    // on the locale.
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    // A shorter text stops here too, because its terminator differs from the other's next
    // character. "GAME BOY" against "GAME BOY COLOR" ends at the ninth character, and neither text
    // is read past its end.
    if (a != b) return 0;
    if (!a) return 1;
  }
}

namespace {

// Several names may lead to one row: four reach the NES row and two the Genesis row.
struct ProfileName {
  const char* name;
  const LauncherSystemProfile* row;
};

// Tried in this order.
const ProfileName kProfileNames[] = {
    {"PHILIPS CD-I", &kSystemProfileCdi},
    {"PLAYSTATION", &kSystemProfilePsx},
    {"SUPER NINTENDO", &kSystemProfileSnes},
    {"NINTENDO 64", &kSystemProfileN64},
    {"SEGA GENESIS", &kSystemProfileGenesis},
    {"genesis", &kSystemProfileGenesis},
    {"GAME BOY ADVANCE", &kSystemProfileGba},
    {"NINTENDO ENTERTAINMENT SYSTEM", &kSystemProfileNes},
    {"nintendo", &kSystemProfileNes},
    {"FAMICOM", &kSystemProfileNes},
    {"FAMICOM DISK SYSTEM", &kSystemProfileNes},
    {"GAME BOY COLOR", &kSystemProfileGbc},
    {"GAME BOY", &kSystemProfileGb},
    {"NINTENDO DS", &kSystemProfileNds},
    {"MASTER SYSTEM", &kSystemProfile_smsgg},
    {"VIRTUAL BOY", &kSystemProfile_vb},
};

}  // namespace

// Names are compared whole, so "GAME BOY" cannot catch "GAME BOY COLOR" whatever the order of the
// table. The returned row is static and must not be freed.
const LauncherSystemProfile* launcher_profile_choose(const FerroxLauncherCIntegration* in) {
  if (!in) return &kSystemProfileSnes;
  // A name that matches nothing drops through to the hints below, just as a missing one does.
  if (in->system_name)
    for (const ProfileName& n : kProfileNames)
      if (lps_streq_ci(in->system_name, n.name)) return n.row;
  // One nonzero hint is enough. These are read after the names, so a known name wins over whatever
  // the host offers.
  if (in->pad_modes_offered || in->window_size_offered || in->renderer_offered || in->media_setup)
    return &kSystemProfilePsx;
  return in->supersampling_offered ? &kSystemProfilePsx : &kSystemProfileSnes;
}
