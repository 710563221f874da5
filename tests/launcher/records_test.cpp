// The launcher's host records as a host fills them: both records named
// field by field in the library's order (a missing or misplaced field does
// not build), a stand-in for every callback type, the text and block sizes,
// and the records the host's BIOS, disc, card and pak checks fill.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_model.h"

// ---- Sizes ------------------------------------------------------------------------

using Settings = FerroxLauncherCSettings;
using Integration = FerroxLauncherCIntegration;

// These sizes fix the room a host has for a path: 511 characters and the terminator. sizeof on a
// member named through the type needs no object, so nothing is built at run time.
static_assert(sizeof(Settings::Msu1Dir) == 512 && sizeof(Settings::bios_path) == 512 &&
                  sizeof(Settings::hdpack_dir) == 512 && sizeof(Settings::Shader) == 512 &&
                  sizeof(Settings::rom_patch_path) == 512 && sizeof(Settings::rom_patch_source) == 512,
              "path texts of 512 bytes");
// Rows of 512 bytes: two memory cards make 1024 bytes, four pak slots 2048. A table with another
// number of rows or another row length changes the product and stops the build.
static_assert(sizeof(Settings::memcard_path) == 2 * 512 && sizeof(Settings::tpak_rom) == 4 * 512 &&
                  sizeof(Settings::tpak_save) == 4 * 512,
              "path tables");
// The two digests are sized to the byte: 40 hex digits and a terminator give 41, 8 digits and a
// terminator give 9. Together they take 50 bytes, which is why the next four-byte field needs the
// two padding bytes checked further down.
static_assert(sizeof(Settings::audio_device) == 128 && sizeof(Settings::netplay_name) == 64 &&
                  sizeof(Settings::identity_name) == 64 && sizeof(Settings::Renderer) == 64 &&
                  sizeof(Settings::solar_zip) == 16 && sizeof(Settings::solar_country) == 8 &&
                  sizeof(Settings::rom_patch_sha1) == 41 && sizeof(Settings::rom_patch_crc32) == 9,
              "short texts");
static_assert(sizeof(Settings::netplay_match) == 248, "the netplay match block");
// 320 bytes in all; one row takes a text of up to 39 characters.
static_assert(sizeof(Settings::GuidP1) == 8 * 40, "eight GUIDs of 40 bytes");
// 1536 bytes: the first index picks keys (0) or pads (1), the second the player, the third the
// input. filled_settings relies on this order when it nests its braces.
static_assert(sizeof(Settings::player_bindings) == 2 * 8 * 24 * 4, "keys then pads, 8 players of 24");
// Tables of four-byte numbers, so the size gives the entry count: 32 bytes are eight players, 64
// are sixteen assist entries, 16 are four pak slots, 12 are three entries and 8 are two cards.
static_assert(sizeof(Settings::SourceP1) == 32 && sizeof(Settings::Deadzone) == 32 &&
                  sizeof(Settings::pad_mode) == 32 &&
                  sizeof(Settings::pad_index) == 32 && sizeof(Settings::assist_keys) == 64 &&
                  sizeof(Settings::assist_pads) == 64 && sizeof(Settings::mouse_binds) == 12 &&
                  sizeof(Settings::render_pipeline) == 12 && sizeof(Settings::tpak_state) == 16 &&
                  sizeof(Settings::memcard_inserted) == 8,
              "number tables");
// A float and an int32_t have the same size, so the size checks alone would accept a change from
// one to the other; the type itself has to be compared.
static_assert(std::is_same_v<decltype(Settings::mouse_sensitivity), float> &&
                  std::is_same_v<decltype(Settings::gyro_sensitivity), float>,
              "the two sensitivities are floats");
// Every field packed in order; the only gap is the two bytes after the two
// odd-sized digests.
static_assert(sizeof(Settings) == 11236, "FerroxLauncherCSettings");
// Checked apart from the total size because two opposite mistakes could cancel out there: the 50
// digest bytes end two short of a multiple of four, and RewindEnabled has to start right after
// those two.
static_assert(offsetof(Settings, RewindEnabled) == offsetof(Settings, rom_patch_crc32) + 9 + 2, "digest gap");
// The exact types matter here, not just the widths: a signed CRC of the same size would pass a
// sizeof check and still compare differently.
static_assert(std::is_same_v<decltype(Integration::expected_crc32), uint32_t> &&
                  std::is_same_v<decltype(Integration::expected_sha256_count), uint64_t> &&
                  std::is_same_v<decltype(Integration::expected_sha1_count), uint64_t>,
              "expected digests and their counts");
// The text takes 160 of the 176 bytes; the other 16 hold the remaining fields, among them the
// usable and not_required flags that the two check callbacks below set.
static_assert(sizeof(FerroxLauncherCBiosCheck::text) == 160 && sizeof(FerroxLauncherCBiosCheck) == 176,
              "FerroxLauncherCBiosCheck");
// The last condition says that abort sits in the final four bytes, so no field and no padding may
// follow it.
static_assert(offsetof(FerroxLauncherCDiscCheck, region) == 16 && offsetof(FerroxLauncherCDiscCheck, title) == 40 &&
                  sizeof(FerroxLauncherCDiscCheck::note) == 160 &&
                  offsetof(FerroxLauncherCDiscCheck, abort) == sizeof(FerroxLauncherCDiscCheck) - 4,
              "FerroxLauncherCDiscCheck");
// A disc row is a number padded to eight bytes and two pointers, 8 + 8 + 8 = 24, so this holds
// only where pointers are eight bytes wide.
static_assert(sizeof(FerroxLauncherCDisc) == 24 && sizeof(FerroxLauncherCTpakInfo) == 152,
              "disc rows and the pak record");

// ---- Stand-ins for the host's callbacks ---------------------------------------------

namespace {

// Only the address is used: it is the user pointer of several callbacks and the address behind the
// opaque pointers below.
int s_user;

// snprintf is bounded by size, so a short buffer receives a cut but terminated text. The return
// value of 1 reports that a text was written.
int32_t describe_rom(void*, const uint8_t*, size_t, char* text, size_t size) {
  snprintf(text, size, "a described ROM");
  return 1;
}
// The bodies of this and the next callback are empty because the signature is what counts:
// assigning the function to its field compiles only while the parameter types agree with the
// record.
void media_saved(void*, const char*, const char*) {}
void discs_saved(void*, const char* const*, int32_t, const char*) {}
// Both outputs are set before the failure is returned, so a caller that looks at them after a 0
// finds null and zero rather than whatever its variables held.
int32_t rom_load(void*, const char*, uint8_t** image, size_t* size, char*, size_t) {
  *image = nullptr;
  *size = 0;
  return 0;
}
// It has nothing to release, since rom_load above hands out no memory.
void rom_free(void*, uint8_t*) {}
// The assignment is also the returned value, so one statement fills the record and reports 1.
// Naming a field of the record proves that the callback gets the right record type.
int32_t bios_check(void*, const char*, const char*, FerroxLauncherCBiosCheck* r) { return r->usable = 1; }
// This form has no user pointer and sets another flag than bios_check. The two signatures differ,
// so swapping them in the integration record does not compile.
int32_t bios_check_simple(const char*, FerroxLauncherCBiosCheck* r) { return r->not_required = 1; }
int32_t disc_identify(const char*, FerroxLauncherCDiscCheck* r) { return r->verdict = 1; }
// Returns 0 and leaves both text buffers unwritten, unlike most of its neighbours, so their
// contents mean nothing after the call.
int32_t sbi_merge(const char*, const char*, char*, size_t, char*, size_t) { return 0; }
// One function serves four fields of the integration record: disc_prepare, rebuild, pgo and
// fmv_timing. They share a signature, and a change to one of them alone would break the build
// here.
int32_t build_job(const char*, char*, size_t, char*, size_t, FerroxLauncherCProgress progress, void* job) {
  // The job pointer goes back unchanged as the first argument, which is how a progress function
  // finds its own state. There is no null test, so a caller has to pass a progress function.
  progress(job, 0.5f, "half");
  return 1;
}
int32_t setup_prepare(const char*, char*, size_t, char*, size_t) { return 1; }
// Differs from bios_prepare below by its leading int32_t, so the two cannot stand in each other's
// field.
int32_t toolchain_ensure(int32_t, const char*, char*, size_t, FerroxLauncherCProgress, void*) { return 1; }
int32_t bios_prepare(const char*, char*, size_t, FerroxLauncherCProgress, void*) { return 1; }
int32_t toolchain_present(void) { return 1; }
int32_t toolchain_versions(char*, size_t, char*, size_t) { return 1; }
// A string literal lives as long as the program, so the returned pointer stays valid after the
// call.
const char* toolchain_status(void) { return "ready"; }
int32_t memcard_inspect(const char*, FerroxLauncherCMemcardInfo* r) { return r->formatted = 1; }
int32_t tpak_inspect(const char*, const char*, FerroxLauncherCTpakInfo* r, LauncherModel*) { return r->kind = 1; }
// The result is a literal, so it must not be passed to free.
const char* native_save_path(void*, const char*) { return "game.sav"; }
void view_changed(int32_t) {}
// Returns 0 without touching its four outputs; a caller must not read them after that result.
int binding_snapshot(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*) { return 0; }

// Shared by every list of texts in the integration record. The counts given there run from 1 to 3,
// so none may grow past these three entries without adding texts here.
const char* const kTexts[] = {"one", "two", "three"};
// Sixteen codes, as many as the 64-byte assist tables hold; the thirteen entries not named are
// zero. The same table gives the internal resolution and texture filter values, which use its
// first three and first two entries.
const int32_t kCodes[16] = {4, 5, 6};
// One digest of 32 bytes: the first is 0xAB, the other 31 are zero. The expected_sha256_count of 1
// has to agree with the single row.
const uint8_t kSha256[1][32] = {{0xAB}};
// Only the CRC-32 text is given, and it spells the same number as expected_crc32 in the
// integration record, 0x1234ABCD. The two SHA texts are empty rather than null.
const FerroxLauncherCKnownDump kDumps[] = {
    {.name = "Original", .sha256 = "", .sha1 = "", .crc32 = "1234ABCD", .accepted = 1, .note = ""},
};
// The numbers start at 1 and the second row has an empty label, so both a named and an unnamed
// disc pass through the set-up. disc_count has to stay at 2.
const FerroxLauncherCDisc kDiscs[] = {
    {.number = 1, .label = "Disc 1", .default_path = "disc1.cue"},
    {.number = 2, .label = "", .default_path = "disc2.cue"},
};
// All entries are zero; the test compares its address with the one the model keeps.
const FerroxLauncherCModProvider kMods = {};
const Settings kDefaults = {};
// Tables the library only carries: any address stands for them.
const FerroxLauncherCNetplayCallbacks kNetplayTable = {};  // the set-up reads entries: none given
const auto* const kNetplay = &kNetplayTable;
// These pointers lead to a plain int and must not be dereferenced. All three hold the same
// address, so a mix-up between the window and the renderer is caught by their types when the
// record is built, not by comparing values.
const auto* const kCards = reinterpret_cast<const CardServiceApi*>(&s_user);
auto* const kWindow = reinterpret_cast<SDL_Window*>(&s_user);
auto* const kRenderer = reinterpret_cast<SDL_Renderer*>(&s_user);

// Designated initialisers have to follow the declaration order in C++, so moving a field in the
// library's record stops this from compiling. Most values are not zero, which sets them apart from
// a field nobody filled.
Settings filled_settings() {
  // Tables named in part are completed with zeros: two GUIDs leave six empty rows, and the
  // bindings fill the first keys and pads of the first player. A literal too long for its array
  // does not compile, so the 40-digit SHA-1 also shows that its terminator fits.
  return Settings{
      .OutputMethod = 2,
      .WindowScale = 3,
      .Fullscreen = 1,
      .IgnoreAspectRatio = 1,
      .LinearFiltering = 1,
      .widescreen = 1,
      .EnableAudio = 1,
      .AudioFreq = 48000,
      .Volume = 80,
      .SourceP1 = {1, 2, 3, 0, 1, 2, 3, 0},
      .Deadzone = {5, 10, 15, 20, 25, 30, 35, 40},
      .SkipLauncher = 1,
      .Msu1Enabled = 1,
      .Msu1Dir = "Msu1Dir",
      .pad_mode = {1, 0, 1, 0, 1, 0, 1, 0},
      .DisplayAspect = 1,
      .window_width = 1280,
      .renderer_index = 1,
      .supersampling = 2,
      .msaa = 4,
      .texture_filter = 1,
      .screen_kind = 1,
      .frame_interp = 1,
      .interp_fps = 120,
      .spu_hq = 1,
      .skip_fmv = 1,
      .turbo_loads = 1,
      .language = 2,
      .bios_path = "bios_path",
      .memcard_path = {"card1.mcd", "card2.mcd"},
      .memcard_inserted = {1, 0},
      .audio_device = "Speakers",
      .tpak_rom = {"a.gb", "b.gb", "c.gb", "d.gb"},
      .tpak_save = {"a.sav", "", "", "d.sav"},
      .tpak_state = {1, -1, 0, 1},
      .mouse_source = 1,
      .mouse_sensitivity = 0.06f,
      .mouse_invert_x = 1,
      .mouse_invert_y = 1,
      .mouse_binds = {0, 2, -1},
      .integer_scale = 1,
      .hdpack_enabled = 1,
      .hdpack_dir = "hdpack_dir",
      .widescreen_cells = 8,
      .adaptive_view = 1,
      .netplay_name = "Player",
      .netplay_match = {7, 0, 0, 9},
      .GuidP1 = {"guid1", "guid2"},
      .gyro_sensitivity = 1.5f,
      .sharp_fractional = 1,
      .affine_filter = 1,
      .solar_zip = "90210",
      .solar_country = "US",
      .solar_source = 1,
      .solar_manual_step = 4,
      .solar_full_sun = 900,
      .display_layout = 1,
      .multitap = 1,
      .multitap_analog = 1,
      .assist_enabled = 1,
      .player_bindings = {{{4, 5, 6}}, {{0, 1}}},
      .fast_forward_speed = 25,
      .assist_keys = {30, 31},
      .assist_pads = {1001},
      .RewindDepth = 100,
      .RewindInterval = 4,
      .identity_name = "Ident",
      .Shader = "Shader",
      .fmv_filter = 4,
      .VSync = 1,
      .rom_patch_enabled = 1,
      .rom_patch_path = "rom_patch_path",
      .rom_patch_source = "rom_patch_source",
      .rom_patch_sha1 = "0123456789abcdef0123456789abcdef01234567",
      .rom_patch_crc32 = "89abcdef",
      .RewindEnabled = 1,
      .disc_number = 1,
      .virtual_stylus = 1,
      .FrameBlend = 1,
      .RunAhead = 2,
      .Renderer = "gl",
      .pad_index = {1, 2},
      .scanlines = 1,
      .scanline_strength = 50,
      .netplay_view = 1,
      .internal_resolution = 2,
      .zapper_mouse = -1,
      .zapper_crosshair = 1,
      .render_pipeline = {1, 1, 0},
      .fast_forward_mode = 1,
  };
}

// Fills the host's side with the tables and callbacks above. Each count has to stay within its
// table, and most texts repeat the name of their field, so a text that lands in the wrong place
// names its origin in the failure message.
Integration filled_integration() {
  // system_name picks the console profile and with it the player limit, which is why 6 players are
  // offered here and 4 are expected in the test.
  return Integration{
      .title = "title",
      .region = "region",
      .expected_crc32 = 0x1234ABCDu,
      .has_expected_crc32 = 1,
      .expected_sha256 = kSha256,
      .expected_sha256_count = 1,
      .expected_sha1 = kTexts,
      .expected_sha1_count = 2,
      .widescreen_offered = 1,
      .players = 6,
      .msu1_offered = 1,
      .msu1_note = "msu1_note",
      .msu1_patch_path = "msu1_patch_path",
      .save_path = "save_path",
      .system_name = "SEGA GENESIS",
      .theme = "theme",
      .settings_path = "settings_path",
      .binds_path = "binds_path",
      .pad_modes_offered = 1,
      .per_player_pad_modes = 1,
      .default_pad_mode = 1,
      .tpak_offered = 1,
      .aspect_mask = 3,
      .window_size_offered = 1,
      .renderer_offered = 1,
      .supersampling_offered = 1,
      .aa_offered = 1,
      .texture_filter_offered = 1,
      .screen_kind_offered = 1,
      .frame_interp_offered = 1,
      .spu_hq_offered = 1,
      .skip_fmv_offered = 1,
      .media_setup = 1,
      .deadzone_offered = 1,
      .media_label = "media_label",
      .language_names = kTexts,
      .language_count = 3,
      .disc_identify = disc_identify,
      .memcard_inspect = memcard_inspect,
      .boxart_path = "boxart_path",
      .aspect_names = kTexts,
      .aspect_count = 2,
      .aspect_row = 1,
      .audio_device_names = kTexts,
      .audio_device_count = 1,
      .renderer_names = kTexts,
      .renderer_count = 2,
      .renderer_ids = kTexts,
      .renderer_note = "renderer_note",
      .tpak_ports = 3,
      .tpak_inspect = tpak_inspect,
      .mouse_offered = 1,
      .mouse_source_offered = 1,
      .integer_scale_offered = 1,
      .hdpack_offered = 1,
      .password_file = "password_file",
      .password_label = "password_label",
      .password_save_file = "password_save_file",
      .password_note = "password_note",
      .password_save_size = 2048,
      .password_offset = 16,
      .light_gun_offered = 1,
      .solar_offered = 1,
      .adaptive_view_offered = 1,
      .netplay_offered = 1,
      .netplay = kNetplay,
      .netplay_autojoin = 1,
      .netplay_room_name = "netplay_room_name",
      .force_setup = 1,
      .bios_check_simple = bios_check_simple,
      .setup_prepare = setup_prepare,
      .setup_action_label = "setup_action_label",
      .rom_cache_path = "rom_cache_path",
      .media_saved = media_saved,
      .media_saved_user = &s_user,
      .mods = &kMods,
      .gyro_offered = 1,
      .linear_filter_offered = 1,
      .affine_filter_offered = 1,
      .display_layout_names = kTexts,
      .display_layout_count = 2,
      .setup_wizard = 1,
      .disc_prepare_text = "disc_prepare_text",
      .disc_prepare_done_text = "disc_prepare_done_text",
      .disc_prepare = build_job,
      .rebuild = build_job,
      .disc_prepare_restart = 1,
      .disc_prepare_flag = 1,
      .rebuild_text = "rebuild_text",
      .build_complete_text = "build_complete_text",
      .pgo = build_job,
      .pgo_text = "pgo_text",
      .pgo_done_text = "pgo_done_text",
      .fmv_timing = build_job,
      .fmv_timing_text = "fmv_timing_text",
      .fmv_timing_done_text = "fmv_timing_done_text",
      .bios_regen = 1,
      .toolchain_offered = 1,
      .toolchain_present = toolchain_present,
      .toolchain_ensure = toolchain_ensure,
      .rewind_offered = 1,
      .vsync_offered = 1,
      .build_offered = 1,
      .toolchain_versions = toolchain_versions,
      .toolchain_status = toolchain_status,
      .aspect_label = "aspect_label",
      .aspect_value_text = "aspect_value_text",
      .default_settings = &kDefaults,
      .assist_offered = 1,
      .assist_text = "assist_text",
      .credits_text = "credits_text",
      .host_bindings = 1,
      .assist_names = kTexts,
      .assist_count = 3,
      .identity_offered = 1,
      .identity_note = "identity_note",
      .shader_offered = 1,
      .fmv_filter_offered = 1,
      .assist_default_keys = kCodes,
      .assist_default_pads = kCodes,
      .fast_forward_min = 2,
      .fast_forward_max = 8,
      .rom_patch_offered = 1,
      .rom_patch_label = "rom_patch_label",
      .rom_patch_cache_dir = "rom_patch_cache_dir",
      .rom_patch_expected_sha1 = "rom_patch_expected_sha1",
      .discs = kDiscs,
      .disc_count = 2,
      .icon = "icon.png",
      .discs_saved = discs_saved,
      .stylus_offered = 1,
      .sbi_merge = sbi_merge,
      .frame_blend_offered = 1,
      .run_ahead_offered = 1,
      .display_aspect_offered = 1,
      .in_game = 1,
      .title_return = 1,
      .hotkeys_offered = 1,
      .scanlines_offered = 1,
      .netplay_view_names = kTexts,
      .netplay_view_count = 2,
      .rom_patterns = kTexts,
      .rom_pattern_count = 3,
      .rom_filter_text = "rom_filter_text",
      .bios_label = "bios_label",
      .bios_patterns = kTexts,
      .bios_pattern_count = 1,
      .bios_filter_text = "bios_filter_text",
      .bios_check = bios_check,
      .bios_check_user = &s_user,
      .host_saves_media = 1,
      .internal_res_labels = kTexts,
      .internal_res_values = kCodes,
      .internal_res_count = 3,
      .internal_res_note = "internal_res_note",
      .render_pipeline_offered = 1,
      .view_changed = view_changed,
      .bios_prepare = bios_prepare,
      .bios_prepare_title = "bios_prepare_title",
      .bios_prepare_note = "bios_prepare_note",
      .bios_prepare_button = "bios_prepare_button",
      .bios_prepare_status = "bios_prepare_status",
      .bios_ready_text = "bios_ready_text",
      .assist_pad_index = 2,
      .texture_filter_names = kTexts,
      .texture_filter_values = kCodes,
      .texture_filter_count = 2,
      .known_dumps = kDumps,
      .known_dump_count = 1,
      .rom_hint = "rom_hint",
      .describe_rom = describe_rom,
      .describe_rom_user = &s_user,
      .fast_forward_scale = 10,
      .host_rom = 1,
      .host_rom_text = "host_rom_text",
      .quick_mods_offered = 1,
      .display_layout_offered = 1,
      .card_service = kCards,
      .vrr_offered = 1,
      .presentation_offered = 1,
      .memcard_slots = 2,
      .native_save_path = native_save_path,
      .native_save_user = &s_user,
      .rom_load = rom_load,
      .rom_free = rom_free,
      .rom_load_user = &s_user,
      .binding_snapshot = binding_snapshot,
      .sdl_window = kWindow,
      .sdl_renderer = kRenderer,
      .logo_path = "logo_path",
      .start_page = "mods",
      .host_home = 0,
  };
}

}  // namespace

// ---- The records through the model --------------------------------------------------

// The full records go through the set-up and back: every text, list and
// callback reaches the model under its own name, and the settings come back
// byte for byte.
TEST(LauncherRecords, FullRecordsReachTheModelAndComeBack) {
  const Settings settings = filled_settings();
  // The record holds addresses of the namespace tables, not copies, so those tables have to
  // outlive the model that receives them.
  const Integration in = filled_integration();
  // Static storage keeps the large model off the stack and starts it zeroed. It is used by this
  // test alone.
  static LauncherModel m;
  // The set-up has to come first: the checks below read what it stored, and the commit at the end
  // writes from it.
  launcher_model_init(&m, &settings, &in, nullptr);

  // Texts are compared by content, since the model may keep them in a buffer of its own; the lists
  // further down are compared by address.
  EXPECT_STREQ(m.title, "title");
  EXPECT_STREQ(m.region, "region");
  EXPECT_STREQ(m.media_label, "media_label");
  EXPECT_STREQ(m.rom_cache_path, "rom_cache_path");
  // The name "SEGA GENESIS" has to resolve to the library's own profile object, so the addresses
  // are compared.
  EXPECT_EQ(m.profile, &kSystemProfileGenesis);
  EXPECT_EQ(m.players, 4);  // 6 offered, the profile's 4
  // Two of the three texts in kTexts were offered; the count, not the table's length, sets how
  // many the model uses.
  EXPECT_EQ(m.expected_sha1_count, 2u);
  EXPECT_EQ(m.language_count, 3);
  // Equal addresses prove that the model refers to the host's list instead of copying it, so a
  // host must keep such a list alive as long as the model.
  EXPECT_EQ(m.renderer_ids, kTexts);
  EXPECT_EQ(m.internal_res_values, kCodes);
  EXPECT_EQ(m.texture_filter_count, 2);
  EXPECT_EQ(m.known_dumps, kDumps);
  EXPECT_EQ(m.netplay, kNetplay);
  // The table given has no entries, and that still counts as available: being offered with a table
  // is enough.
  EXPECT_TRUE(m.netplay_available);
  EXPECT_EQ(m.netplay_view_choice_count, 2);
  EXPECT_EQ(m.mods, &kMods);
  EXPECT_EQ(m.card_service, kCards);
  // Functions are compared by address. rom_load and rom_free belong together, because memory from
  // one has to go back through the other.
  EXPECT_EQ(m.rom_load, rom_load);
  EXPECT_EQ(m.rom_free, rom_free);
  EXPECT_EQ(m.toolchain_versions, toolchain_versions);
  EXPECT_EQ(m.bios_prepare, bios_prepare);
  EXPECT_EQ(m.disc_count, 2);
  // The host gave 2 and the model holds 1: this index is converted on the way in, so it cannot be
  // compared with the host's value as the neighbouring fields are.
  EXPECT_EQ(m.assist_pad_index, 1);
  EXPECT_EQ(m.fast_forward_scale, 10);
  EXPECT_EQ(m.fast_forward_max, 8);
  EXPECT_EQ(m.tpak_ports, 3);
  EXPECT_EQ(m.sdl_window, kWindow);
  EXPECT_STREQ(m.start_page, "mods");
  // Four flags in one check; when it fails, the message does not say which of them was lost.
  EXPECT_TRUE(m.rewind_offered && m.in_game && m.title_return && m.host_rom);

  Settings back;
  // Every byte gets a value first, so a part of the record that the commit does not write keeps
  // 0x5A and shows up in the comparison, the two padding bytes after the digests included.
  memset(&back, 0x5A, sizeof back);
  launcher_model_commit(&m, &back);
  // The reference is the model's own settings, not the record given to the set-up, so a value the
  // set-up adjusts does not count as a difference. What is checked is that the commit copies the
  // whole record.
  EXPECT_EQ(memcmp(&back, &m.settings, sizeof back), 0);
}
