// The game-1 descriptor: what its function slots do, each value (texts byte
// for byte), its alias rows, its language record and identities, and
// the two step modules made from the synthetic images.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "games/common/game_entries.h"
#include "games/features/achievement_session.h"
#include "games/features/display_options.h"
#include "games/features/language_options.h"
#include "games/features/game_ui_routes.h"
#include "games/kd1/kd1.h"
#include "games/kd1/kd1_internal.h"
#include "games/kd1/kd1_video.h"
#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/ferrox_runtime_ui.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/generated/step_modules.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/game_video.h"
#include "runtime/host/controller_profiles.h"
#include "tests/host/host_test_files.h"
#include "tests/support/image_file.h"

namespace {

// What the game-UI slots do, called through the descriptor: the menu's
// Extras row opens the game's own screen, which the slots then report as
// open and showing, draw into the picture and take the keys for, until Back
// closes it; a row that is not the game's opens nothing.
TEST(Kd1Descriptor, TheGameUiSlotsRunExtrasFromTheMenuRowToItsClose) {
  const GameSpec& s = g_game_spec;
  ASSERT_EQ(s.game_ui_open(), 0);
  EXPECT_EQ(s.game_ui_action("vask.unknown"), 0);
  EXPECT_EQ(s.game_ui_open(), 0);
  ASSERT_EQ(s.game_ui_action("vask.extras"), 1);
  EXPECT_EQ(s.game_ui_open(), 1);
  EXPECT_EQ(s.game_ui_active(), 1);
  std::vector<uint32_t> picture(320 * 224, 0xFF000000u);
  s.game_ui_render(picture.data(), 320, 224, 320 * 4);
  size_t drawn = 0;
  for (uint32_t p : picture) drawn += p != 0xFF000000u;
  EXPECT_GT(drawn, 1000u) << "the Extras screen is drawn over the picture";
  s.game_ui_input(FERROX_UI_BACK, 1, 0);
  s.game_ui_input(FERROX_UI_BACK, 0, 0);
  EXPECT_EQ(s.game_ui_open(), 0) << "Back closes it";
  EXPECT_EQ(s.game_ui_active(), 0);
}

// Each player's controller slots: a pad without a known profile keeps its
// buttons, and a removed pad's player goes back to that.
TEST(Kd1Descriptor, TheControllerSlotsLeaveAPlainPadAsItIs) {
  const GameSpec& s = g_game_spec;
  for (const uint16_t mask : {uint16_t(0), uint16_t(0x0081), uint16_t(0x0FFF)}) {
    EXPECT_EQ(s.controller_mask(0, nullptr, mask), mask);
    EXPECT_EQ(s.controller_mask(1, nullptr, mask), mask);
  }
  s.controller_removed(0);
  EXPECT_EQ(s.controller_mask(0, nullptr, 0x0081), 0x0081);
}

// The values the descriptor's table gives game 1, as written there; the
// function slots answer in the tests of what they do (above, the shared
// slots below, kd1_hooks_test, kd1_video_test).
TEST(Kd1Descriptor, Values) {
  const GameSpec& s = g_game_spec;
  ASSERT_NE(s.video, nullptr);
  EXPECT_NE(s.video->configure, nullptr) << "a complete video table: configure, enabled, width";
  EXPECT_NE(s.video->enabled, nullptr);
  EXPECT_NE(s.video->width, nullptr);
  EXPECT_STREQ(s.video_default, "16:9");
  EXPECT_EQ(s.aspect_w, 4u);
  EXPECT_EQ(s.aspect_h, 3u);
  EXPECT_EQ(s.players, 0);
  ASSERT_NE(s.snapshot_reason, nullptr);
  EXPECT_STREQ(s.snapshot_reason(),
               "Mid-battle save states and rewind are unavailable. Save Game stores native progress codes.");
  EXPECT_STREQ(s.title, "Vaskorin");
  EXPECT_STREQ(s.region, "NTSC-J (Japan)");
  // The ten rows of the runtime settings catalogue, in this order.
  const char* const keys[] = {"host.settings",     "vask.english",      "controls.p1_profile", "controls.p2_profile",
                              "vask.save",         "vask.extras",       "vask.achievements",   "vask.return_to_title",
                              "vask.quit_game",    "system.quit"};
  ASSERT_EQ(s.runtime_item_count, 10u);
  for (size_t i = 0; i < 10; ++i) EXPECT_STREQ(s.runtime_items[i].key, keys[i]) << i;
  // English is offered only with the language record's spans; game 1's
  // record has none, so the player sees the row with the reason and one
  // caption that Left, Right and Enter cannot change.
  EXPECT_EQ(kd1_language_has_spans(), kd1_language_image.span_count != 0 ? 1 : 0);
  const FerroxRuntimeUiItem& english = s.runtime_items[1];
  EXPECT_STREQ(english.label, "English translation");
  EXPECT_STREQ(english.description, "No English patch data in this build.");
  EXPECT_EQ(english.kind, uint32_t(FERROX_RUNTIME_UI_CHOICE));
  EXPECT_EQ(english.min, english.max);
  ASSERT_EQ(english.choice_count, 1u);
  EXPECT_STREQ(english.choices[0], "Not in this build");
  EXPECT_STREQ(s.exe_id, "Vaskorin1AOT");
  EXPECT_EQ(s.rom_size, 0x100000u);
  EXPECT_STREQ(s.pacing_default, "accurate");
  EXPECT_EQ(s.master_clock_hz, 53693175u);
  EXPECT_EQ(s.cycles_per_frame, 896040u);
}

// The shared slots over the real stores, as game 2's answer: the language
// row, both controller layout rows and the game's own visor offset (game 2's
// free HUD is not game 1's); the mod table gains the language and controller
// packages; the menu controls keep the pad from the game while a menu is
// open.
TEST(Kd1Descriptor, TheSharedSlotsAnswerGameTwosKeys) {
  const GameSpec& s = g_game_spec;
  TempDir dir;
  const std::string settings = dir.file("settings.ini");
  vask_language_settings_load(settings.c_str());
  vask_visor_settings_load(settings.c_str(), 1);
  const struct Key {
    const char* key;
    int handled;
  } keys[] = {{"vask.english", 1},     {"controls.p1_profile", 1}, {"controls.p2_profile", 1},
              {"kd1.visor_offset_tiles", 1}, {"kd2.free_hud", 0},  {"kd2.visor_offset_tiles", 0},
              {"vask.unknown", 0}};
  for (const Key& k : keys) {
    int32_t value = -99;
    EXPECT_EQ(s.game_runtime_get(k.key, &value), k.handled) << k.key;
  }
  EXPECT_EQ(s.game_runtime_set("vask.english", 0), 1);
  EXPECT_EQ(read_file(dir.file("vaskorin-language.ini")), "english=0\n");
  EXPECT_EQ(s.game_runtime_set("vask.english", 2), 0);
  EXPECT_EQ(s.game_runtime_set("kd1.visor_offset_tiles", 3), 1);
  int32_t value = 0;
  EXPECT_EQ(s.game_runtime_get("kd1.visor_offset_tiles", &value), 1);
  EXPECT_EQ(value, 3);
  EXPECT_NE(read_file(dir.file("vaskorin-display.ini")).find("kd1.visor_offset_tiles=3"), std::string::npos);
  EXPECT_EQ(s.game_runtime_set("kd2.free_hud", 0), 0);

  FerroxLauncherCModProvider runner{};
  const FerroxLauncherCModProvider* mods = s.game_mods(&runner);
  ASSERT_NE(mods, nullptr);
  ASSERT_NE(mods->package_count, nullptr);
  EXPECT_EQ(mods->package_count(mods->user), 2);
  FerroxLauncherCModPackage package{};
  ASSERT_EQ(mods->package_get(mods->user, 0, &package), 1);
  EXPECT_STREQ(package.id, "vask-language");
  ASSERT_EQ(mods->package_get(mods->user, 1, &package), 1);
  EXPECT_STREQ(package.id, "vask-controls");

  int32_t blocked = -1;
  s.menu_tick(0, 0, 1000, &blocked);
  EXPECT_EQ(blocked, 0);
  s.menu_tick(0, 1, 1016, &blocked);
  EXPECT_EQ(blocked, 1);
  vask_language_settings_load(nullptr);
  vask_visor_settings_load(nullptr, 1);
}

// The expected CRC-32 is the translated image's; of the five alias rows only
// the Japanese original's CRC-32 is known (its image is configured).
TEST(Kd1Descriptor, IdentityIsTheTranslatedImageAndTheJapaneseOriginal) {
  const std::vector<uint8_t> image = read_image_file(VASK_KD1_SYNTH_IMAGE);
  const std::vector<uint8_t> japanese = read_image_file(VASK_KD1_SYNTH_JP);
  ASSERT_EQ(image.size(), 0x100000u);
  ASSERT_EQ(japanese.size(), 0x100000u);
  EXPECT_EQ(g_game_spec.rom_crc32, zlib_crc32(image));
  EXPECT_EQ(g_game_spec.rom_crc32, kd1step_module.rom_crc);
  ASSERT_EQ(g_game_spec.rom_alias_count, 1u);
  ASSERT_NE(g_game_spec.rom_aliases, nullptr);
  const GameRomAlias& alias = g_game_spec.rom_aliases[0];
  EXPECT_STREQ(alias.label, "Japanese original");
  EXPECT_EQ(alias.crc32, zlib_crc32(japanese));
  EXPECT_EQ(alias.crc32, kd1jp_module.rom_crc);
  EXPECT_NE(alias.crc32, g_game_spec.rom_crc32);
  EXPECT_EQ(alias.zero, 0u);
  EXPECT_EQ(kd1_translated_code_present(), 1);
}

// Six variants: 0 the Japanese original, 2 the translated image, the others
// unknown; no spans. The identities: the two images' SHA-256, in that order
// of configuration (translated, Japanese).
TEST(Kd1Descriptor, LanguageRecordAndIdentities) {
  const LanguageImage& l = kd1_language_image;
  EXPECT_EQ(l.image_size, 0x100000u);
  EXPECT_EQ(l.variant_count, 6u);
  const uint32_t want[8] = {kd1jp_module.rom_crc, 0, kd1step_module.rom_crc, 0, 0, 0, 0, 0};
  for (int v = 0; v < 8; ++v) EXPECT_EQ(l.variant_crc32[v], want[v]) << "variant " << v;
  EXPECT_EQ(l.spans, nullptr);
  EXPECT_EQ(l.span_count, 0u);

  ASSERT_EQ(kd1_language_sha256_count, 2u);
  for (uint32_t i = 0; i < kd1::LANGUAGE_VARIANTS; ++i) {
    SCOPED_TRACE(i);
    if (i >= kd1_language_sha256_count) {
      EXPECT_EQ(kd1_language_sha256[i], nullptr);
      continue;
    }
    ASSERT_NE(kd1_language_sha256[i], nullptr);
    const std::string text = kd1_language_sha256[i];
    EXPECT_EQ(text.size(), 64u);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
  }
  EXPECT_STRNE(kd1_language_sha256[0], kd1_language_sha256[1]);
}

TEST(Kd1Descriptor, LayoutHasOnlyTheStackTops) {
  const GameLayout& l = g_game_layout;
  EXPECT_EQ(l.game_mode_addr, 0u);
  EXPECT_EQ(l.frame_counter_addr, 0u);
  EXPECT_EQ(l.ws_enable, 0u);
  EXPECT_EQ(l.resume_stack_top, 0xFFFFFEu);
  EXPECT_EQ(l.second_stack_top, 0xFFFFFEu);
  EXPECT_EQ(l.irq_stack_top, 0xFFFFFEu);
}

uint16_t word_at(const std::vector<uint8_t>& image, uint32_t pc) {
  return uint16_t((image[pc] << 8) | image[pc + 1]);
}

// kd1step: a row at every even address of $000200-$02FFFE, then forward
// runs; kd1jp: a row exactly where a kd1step row's words differ in the
// Japanese image, holding that image's words.
TEST(Kd1Descriptor, ModulesFollowTheGameModulesRules) {
  const std::vector<uint8_t> image = read_image_file(VASK_KD1_SYNTH_IMAGE);
  const std::vector<uint8_t> japanese = read_image_file(VASK_KD1_SYNTH_JP);
  ASSERT_EQ(image.size(), 0x100000u);
  ASSERT_EQ(memcmp(&image[0x100], "SEGA", 4), 0);

  const StepModule& step = kd1step_module;
  EXPECT_STREQ(step.name, "kd1step");
  EXPECT_EQ(m68k_step_module_valid(&step), 1);
  EXPECT_EQ(step.code_base, 0u);
  EXPECT_EQ(step.code_size, 0x100000u);
  ASSERT_GT(step.row_count, (0x030000u - 0x200u) / 2);
  for (uint32_t i = 0; i < (0x030000u - 0x200u) / 2; ++i) ASSERT_EQ(step.rows[i].pc, 0x200u + 2 * i);
  const StepOperation& run = step.rows[(0x030000u - 0x200u) / 2];
  EXPECT_EQ(run.pc, 0x030000u);
  EXPECT_EQ(step.rows[step.row_count - 1].pc < 0x03518Cu, true);

  std::set<uint32_t> differing;
  for (uint64_t i = 0; i < step.row_count; ++i) {
    const StepOperation& row = step.rows[i];
    for (uint32_t w = 0; w < row.word_count; ++w)
      if (word_at(japanese, row.pc + 2 * w) != row.words[w]) {
        differing.insert(row.pc);
        break;
      }
  }
  // The language code at $030000 and the two checks of the routine's answer.
  ASSERT_GE(differing.size(), 3u);
  EXPECT_EQ(differing.count(0x030000u), 1u);

  const StepModule& jp = kd1jp_module;
  EXPECT_STREQ(jp.name, "kd1jp");
  EXPECT_EQ(m68k_step_module_valid(&jp), 1);
  EXPECT_EQ(jp.code_size, 0x100000u);
  std::set<uint32_t> rows;
  for (uint64_t i = 0; i < jp.row_count; ++i) {
    const StepOperation& row = jp.rows[i];
    rows.insert(row.pc);
    for (uint32_t w = 0; w < row.word_count; ++w) EXPECT_EQ(row.words[w], word_at(japanese, row.pc + 2 * w));
  }
  EXPECT_EQ(rows, differing);
}

}  // namespace
