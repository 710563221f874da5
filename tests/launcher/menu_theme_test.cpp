// Launcher themes: the choice by name, spot checks of the tables and the
// shared values, and that a record is the same each time it is built.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/core/launcher_theme.h"

namespace {

LauncherTheme by_name(const char* name) {
  // The fill differs from the one in built(), so a byte that the theme code leaves unwritten holds
  // 0xAB here and 0xCD there, and same() reports the two records as different.
  LauncherTheme t;
  memset(&t, 0xAB, sizeof t);
  launcher_theme_by_name(&t, name);
  return t;
}

// Takes the builder as a function pointer and calls it directly, which gives the expected record
// without going through the lookup by name.
LauncherTheme built(LauncherTheme* (*builder)(LauncherTheme*)) {
  LauncherTheme t;
  memset(&t, 0xCD, sizeof t);
  builder(&t);
  return t;
}

// A null name selects the default theme. Rows that expect this record show only that a name is
// treated like null; the default's own values are checked through def in the next test.
LauncherTheme fallback() { return by_name(nullptr); }

// Compares raw bytes, padding included, so it holds only when both records were written in full.
bool same(const LauncherTheme& a, const LauncherTheme& b) { return memcmp(&a, &b, sizeof a) == 0; }

TEST(MenuTheme, ChoiceByName) {
  // The product names match in exact case: "vask" is found, "VASK" falls back. Console names
  // ignore case, and some need only their first letters: "Ge" is enough for genesis and "GBX"
  // gives gb, while "CD", "CDi2", "N6" and "N65" fall back.
  const struct {
    const char* name;
    LauncherTheme want;
  } cases[] = {
      {"vask", built(launcher_theme_vask)},       {"vask-ember", built(launcher_theme_vask_ember)},
      {"VASK", fallback()},                       {"Vask-Ember", fallback()},
      {"genesis", built(launcher_theme_genesis)}, {"GENESIS", built(launcher_theme_genesis)},
      {"Ge", built(launcher_theme_genesis)},      {"CDI", built(launcher_theme_cdi)},
      {"cdi", built(launcher_theme_cdi)},         {"CDi2", fallback()},
      {"CD", fallback()},                         {"PS1", built(launcher_theme_psx)},
      {"ps", built(launcher_theme_psx)},          {"GBA", built(launcher_theme_gba)},
      {"gbc", built(launcher_theme_gbc)},         {"GBX", built(launcher_theme_gb)},
      {"GB", built(launcher_theme_gb)},           {"nds", built(launcher_theme_nds)},
      {"N64", built(launcher_theme_n64)},         {"N6", fallback()},
      {"N65", fallback()},                        {"NES", built(launcher_theme_nes)},
      {"SEGA GENESIS", fallback()},               {"", fallback()},
      {"snes", fallback()},
  };
  for (const auto& c : cases) EXPECT_TRUE(same(by_name(c.name), c.want)) << c.name;
  // Without these two checks the table could pass even if the builders all filled in the same
  // record.
  EXPECT_FALSE(same(built(launcher_theme_vask), fallback()));
  EXPECT_FALSE(same(built(launcher_theme_gba), built(launcher_theme_gbc)));
}

TEST(MenuTheme, ColoursAndSizes) {
  const LauncherTheme ember = by_name("vask-ember"), vask = by_name("vask"), def = fallback();
  const LauncherTheme cdi = by_name("cdi"), genesis = by_name("genesis"), nes = by_name("nes"), gb = by_name("gb");
  // The product themes from their integers.
  EXPECT_EQ(ember.panel.r, 117.0f / 255.0f);
  EXPECT_EQ(ember.panel.g, 31.0f / 255.0f);
  EXPECT_EQ(ember.highlight.b, 105.0f / 255.0f);
  EXPECT_EQ(ember.border.r, 230.0f / 255.0f);
  EXPECT_EQ(vask.text_muted.g, 219.0f / 255.0f);
  EXPECT_EQ(vask.focus.r, 1.0f);
  // The console tables and their shared state colours.
  EXPECT_EQ(genesis.accent.g, 0.635f);
  EXPECT_EQ(def.highlight.r, 0.604f);
  EXPECT_EQ(gb.on_accent.b, 0.031f);
  EXPECT_EQ(cdi.focus.r, 0.941f);
  EXPECT_EQ(genesis.focus.g, 0.882f);
  EXPECT_EQ(nes.good.b, 0.608f);
  EXPECT_EQ(gb.warn.r, 0.961f);
  for (const LauncherTheme* t : {&ember, &vask, &def, &cdi, &genesis, &nes, &gb}) {
    // Walks the colours as an array from bg, so the 16 opaque roles must stay adjacent in the
    // record. scanline has alpha 0.18 and must stay outside that run.
    const LauncherThemeColor* roles = &t->bg;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(roles[i].a, 1.0f) << i;
    EXPECT_EQ(t->scanline.r, 0.0f);
    EXPECT_EQ(t->scanline.a, 0.18f);
    EXPECT_EQ(t->space_xs, 4.0f);
    EXPECT_EQ(t->space_lg, 24.0f);
    EXPECT_EQ(t->row_height, 44.0f);
    EXPECT_EQ(t->font_size, 18.0f);
    EXPECT_EQ(t->focus_width, 2.5f);
  }
  // The two product themes are flat with their own roundings; the others share 6 and 14 and differ
  // in scanlines, which gb and cdi lack.
  const struct {
    const LauncherTheme* theme;
    float frame, panel;
    int flat, scanlines;
  } looks[] = {{&vask, 10, 18, 1, 0}, {&ember, 3, 6, 1, 0},    {&def, 6, 14, 0, 1},
               {&genesis, 6, 14, 0, 1}, {&nes, 6, 14, 0, 1}, {&gb, 6, 14, 0, 0}, {&cdi, 6, 14, 0, 0}};
  for (const auto& l : looks) {
    EXPECT_EQ(l.theme->frame_rounding, l.frame);
    EXPECT_EQ(l.theme->panel_rounding, l.panel);
    EXPECT_EQ(l.theme->flat, l.flat);
    EXPECT_EQ(l.theme->scanlines, l.scanlines);
  }
}

// Every field is written: records built over different old contents agree.
TEST(MenuTheme, EachBuildIsByteIdentical) {
  for (const char* name : {"vask", "vask-ember", "genesis", "cdi", "n64", "x"}) {
    LauncherTheme a, b;
    // 0x00 and 0xFF differ in every bit, so even a partly written byte would show.
    memset(&a, 0x00, sizeof a);
    memset(&b, 0xFF, sizeof b);
    launcher_theme_by_name(&a, name);
    launcher_theme_by_name(&b, name);
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0) << name;
  }
}

}  // namespace
