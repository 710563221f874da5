// Asset paths, the font atlas at the window's scale, the themed style and the
// shared widgets' geometry on a headless Dear ImGui context.
#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>

#include "launcher/core/fui_imgui_compat.h"
#include "tests/launcher/screens_test_support.h"

namespace {

// The table fixes how asset_in joins a base and a path. Backslashes become slashes in both, one
// slash is added only when a non-empty base lacks it, and a null base or path counts as an empty
// one. An absolute path drops the base: that means a leading slash of either kind or a drive
// followed by one. "C:" with nothing after it is still relative, and an empty path gives the base
// back without an added slash.
TEST(AssetPaths, ResolveAgainstTheProgramFolder) {
  struct Case {
    const char* base;
    const char* path;
    const char* expected;
  } cases[] = {
      {"/opt/vask/", "assets\\img\\pad.tga", "/opt/vask/assets/img/pad.tga"},
      {"/opt/vask", "assets\\img\\pad.tga", "/opt/vask/assets/img/pad.tga"},
      {"/opt/vask/", "C:/data/x.png", "C:/data/x.png"},
      {"/opt/vask/", "C:\\data\\x.png", "C:/data/x.png"},
      {"/opt/vask/", "C:", "/opt/vask/C:"},
      {"/opt/vask/", "/abs/x", "/abs/x"},
      {"/opt/vask/", "\\abs\\x", "/abs/x"},
      {"/opt/vask/", "", "/opt/vask/"},
      {"/opt/vask", "", "/opt/vask"},
      {"/opt/vask", nullptr, "/opt/vask"},
      {"C:\\Games\\Vask\\", "assets\\a.png", "C:/Games/Vask/assets/a.png"},
      {"", "assets/a.png", "assets/a.png"},
      {nullptr, "assets/a.png", "assets/a.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(asset_in(c.base, c.path), c.expected) << (c.base ? c.base : "(null)") << " + "
                                                    << (c.path ? c.path : "(null)");
  // SDL allocates this string and leaves the caller to free it with SDL_free. It ends in a
  // separator, so the expected path is a plain concatenation.
  char* base = SDL_GetBasePath();
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(asset("assets\\fonts\\x.ttf"), std::string(base) + "assets/fonts/x.ttf");
  SDL_free(base);
}

using ApplyScale = ImguiContext;

// A scale of 0 or -2 must give the same font as 1: baked at 18 and shown with a global scale of 1.
TEST_F(ApplyScale, ScaleNotAboveZeroBuildsAsOne) {
  for (float scale : {0.0f, -2.0f, 1.0f}) {
    screens_apply(&theme_, scale);
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    EXPECT_FLOAT_EQ(font->FontSize, 18.0f) << scale;
    EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale, 1.0f) << scale;
  }
}

// The font is baked larger by the scale and shown smaller by the same factor. At scale 2 it is
// baked at 36 and FontGlobalScale is 0.5, so the product stays 18 while the glyph has twice the
// texels.
TEST_F(ApplyScale, GlyphsAreBakedAtTheScaleAndShownAtTheLogicalSize) {
  float texels[2] = {0, 0};
  float logical[2] = {0, 0};
  const float scales[2] = {1.0f, 2.0f};
  for (int i = 0; i < 2; ++i) {
    screens_apply(&theme_, scales[i]);
    ImGuiIO& io = ImGui::GetIO();
    ImFont* font = io.Fonts->Fonts[0];
    const ImFontGlyph* a = font->FindGlyphNoFallback('A');
    ASSERT_NE(a, nullptr);
    // V0 and V1 are fractions of the atlas height, which can differ between the two builds, so
    // they are turned into texels before the scales are compared.
    texels[i] = (a->V1 - a->V0) * float(io.Fonts->TexHeight);
    // Y0 and Y1 are measured at the baked font size; the global scale brings them back to the size
    // seen on screen.
    logical[i] = (a->Y1 - a->Y0) * io.FontGlobalScale;
    EXPECT_FLOAT_EQ(font->FontSize * io.FontGlobalScale, 18.0f);
    EXPECT_EQ(font->ConfigData[0].OversampleH, 2);
    EXPECT_EQ(font->ConfigData[0].OversampleV, 2);
  }
  // Glyph boxes are rounded to the pixel grid, so the doubling and the equal logical height hold
  // only roughly; hence the tolerances.
  EXPECT_NEAR(texels[1] / texels[0], 2.0f, 0.15f);
  EXPECT_NEAR(logical[1], logical[0], 1.0f);
}

// A font that can't be loaded is left out without losing the others. A missing, empty or null base
// is replaced by the built-in font, so the Japanese and symbol fonts still have something to merge
// into and the count stays 3. A missing Japanese font leaves 2 sources, and three null paths leave
// the built-in font alone.
TEST_F(ApplyScale, MergedFontsAttachToTheBaseOrTheBuiltInFont) {
  const std::string lato = screens_base_font();
  const std::string jp = screens_japanese_font();
  const std::string sym = screens_symbol_font();
  struct Case {
    const char* base;
    const char* japanese;
    const char* symbols;
    int sources;
    bool builtin;
  } cases[] = {
      {lato.c_str(), jp.c_str(), sym.c_str(), 3, false},
      {"/nonexistent/LatoLatin-Regular.ttf", jp.c_str(), sym.c_str(), 3, true},
      {"", jp.c_str(), sym.c_str(), 3, true},
      {lato.c_str(), "/nonexistent/jp.ttf", sym.c_str(), 2, false},
      {nullptr, nullptr, nullptr, 1, true},
  };
  for (const Case& c : cases) {
    apply_scale(&theme_, 1.0f, c.base, c.japanese, c.symbols, "");
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ASSERT_EQ(atlas->Fonts.Size, 1);
    ImFont* font = atlas->Fonts[0];
    // Merged sources share one ImFont, so the atlas has a single font and the number of files
    // behind it shows only in ConfigDataCount.
    EXPECT_EQ(font->ConfigDataCount, c.sources) << (c.base ? c.base : "(null)");
    // The base is added before the merged fonts, so it is source 0. ProggyClean is the name Dear
    // ImGui gives its built-in font.
    EXPECT_EQ(std::strstr(font->ConfigData[0].Name, "ProggyClean") != nullptr, c.builtin);
    EXPECT_FLOAT_EQ(font->FontSize, 18.0f);
    // The NoFallback lookup returns null for an absent glyph instead of the replacement character,
    // so a hit shows that the merged font really supplied it. These glyphs are only looked for
    // when both extra fonts were attached.
    if (c.sources == 3) {
      EXPECT_NE(font->FindGlyphNoFallback(0x3042), nullptr);  // hiragana a
      EXPECT_NE(font->FindGlyphNoFallback(0x2192), nullptr);  // rightwards arrow
    }
  }
}

TEST_F(ApplyScale, StyleFollowsTheTheme) {
  LauncherTheme themes[2];
  launcher_theme_vask(&themes[0]);
  launcher_theme_vask_ember(&themes[1]);
  // This is the stock dark style, the reference for the colour slots that the theme leaves alone.
  ImGuiStyle dark;
  ImGui::StyleColorsDark(&dark);
  for (const LauncherTheme& th : themes) {
    // TitleBg is not a themed slot, so this magenta, like the halved alpha, must be gone after
    // screens_apply. That shows the style is rebuilt from the defaults rather than patched over
    // what was there, which matters when themes are switched at run time.
    ImGui::GetStyle().Colors[ImGuiCol_TitleBg] = ImVec4(1, 0, 1, 1);
    ImGui::GetStyle().Alpha = 0.5f;
    // The scale of 2 is deliberate: paddings, roundings and borders below are still expected at
    // the theme's own values, because the scale goes into the font baking and not into the layout.
    screens_apply(&th, 2.0f);
    const ImGuiStyle& st = ImGui::GetStyle();
    EXPECT_EQ(st.WindowPadding.x, th.space_lg);
    EXPECT_EQ(st.WindowPadding.y, th.space_lg);
    EXPECT_EQ(st.FramePadding.x, th.space_md);
    EXPECT_EQ(st.FramePadding.y, th.space_sm);
    EXPECT_EQ(st.ItemSpacing.x, th.space_md);
    EXPECT_EQ(st.ItemSpacing.y, th.space_sm);
    EXPECT_EQ(st.WindowRounding, th.panel_rounding);
    EXPECT_EQ(st.ChildRounding, th.panel_rounding);
    EXPECT_EQ(st.FrameRounding, th.frame_rounding);
    EXPECT_EQ(st.GrabRounding, th.frame_rounding);
    EXPECT_EQ(st.ChildBorderSize, 1.0f);
    EXPECT_EQ(st.FrameBorderSize, 1.0f);
    EXPECT_EQ(st.WindowBorderSize, 1.0f);
    EXPECT_EQ(st.Alpha, 1.0f);
    // These pairs are the full mapping from style slots to theme colours. A slot newly themed in
    // screens_apply has to be added here, or the comparison with the dark style further down fails
    // for it. The last slot's index comes from a helper in the compat header instead of an
    // ImGuiCol_ name.
    const struct {
      int slot;
      LauncherThemeColor colour;
    } colours[] = {
        {ImGuiCol_Text, th.text},
        {ImGuiCol_TextDisabled, th.text_muted},
        {ImGuiCol_WindowBg, th.bg},
        {ImGuiCol_ChildBg, th.panel},
        {ImGuiCol_PopupBg, th.panel},
        {ImGuiCol_ScrollbarBg, th.panel},
        {ImGuiCol_Border, th.border},
        {ImGuiCol_FrameBg, th.control},
        {ImGuiCol_FrameBgHovered, th.control_hover},
        {ImGuiCol_FrameBgActive, th.control_hover},
        {ImGuiCol_ScrollbarGrab, th.border},
        {ImGuiCol_ScrollbarGrabHovered, th.control_hover},
        {ImGuiCol_CheckMark, th.accent},
        {ImGuiCol_Button, th.control},
        {ImGuiCol_ButtonHovered, th.control_hover},
        {ImGuiCol_ButtonActive, th.accent},
        {ImGuiCol_Header, th.control_hover},
        {ImGuiCol_HeaderHovered, th.control_hover},
        {ImGuiCol_HeaderActive, th.accent},
        {ImGuiCol_Separator, th.border},
        {fui_imgui_nav_cursor_colour(), th.focus},
    };
    bool themed[ImGuiCol_COUNT] = {};
    for (const auto& c : colours) {
      themed[c.slot] = true;
      const ImVec4 v = st.Colors[c.slot];
      EXPECT_EQ(v.x, c.colour.r) << ImGui::GetStyleColorName(c.slot);
      EXPECT_EQ(v.y, c.colour.g) << ImGui::GetStyleColorName(c.slot);
      EXPECT_EQ(v.z, c.colour.b) << ImGui::GetStyleColorName(c.slot);
      EXPECT_EQ(v.w, c.colour.a) << ImGui::GetStyleColorName(c.slot);
    }
    // The slots not marked above must match the stock dark colours byte for byte, so a stray write
    // to another slot is caught.
    for (int i = 0; i < ImGuiCol_COUNT; ++i) {
      if (themed[i]) continue;
      EXPECT_EQ(std::memcmp(&st.Colors[i], &dark.Colors[i], sizeof(ImVec4)), 0) << ImGui::GetStyleColorName(i);
    }
  }
}

using Widgets = ImguiContext;

// The usable room is the available width less 16, and the content gets 32 of padding. Content of
// 40 needs 72 and is raised to the minimum of 150; content of 500 needs 532 and is held to the 300
// left of 316. With 136 the room is only 120, yet the minimum wins and the control is wider than
// its room. A frame adds 34 more, so 200 becomes 266.
TEST_F(Widgets, ControlWidthsFitTheRoom) {
  screens_apply(&theme_, 1.0f);
  struct Case {
    float room_with_gap;
    float content;
    bool with_frame;
    float expected;
  } cases[] = {
      {316.0f, 40.0f, false, 150.0f},   // content plus padding under the minimum
      {316.0f, 500.0f, false, 300.0f},  // shrunk to the room
      {136.0f, 500.0f, false, 150.0f},  // room under the minimum: the minimum
      {616.0f, 200.0f, false, 232.0f},  // padding on both sides
      {616.0f, 200.0f, true, 232.0f + 18.0f + 16.0f},
  };
  for (const Case& c : cases) {
    float got = 0.0f;
    float avail = 0.0f;
    frame([&] {
      // A child without a border has no window padding, so its content region is as wide as the
      // child. The ASSERT on avail below checks this, since the expected widths depend on it.
      fui_imgui_begin_child("row", ImVec2(c.room_with_gap, 100.0f), false);
      avail = ImGui::GetContentRegionAvail().x;
      got = settings_fit_w("", &theme_, c.content, c.with_frame);
      ImGui::EndChild();
    });
    ASSERT_EQ(avail, c.room_with_gap);
    EXPECT_FLOAT_EQ(got, c.expected) << c.content << " in " << c.room_with_gap;
  }
}

// The smaller of the two ratios sets the size. For 200 x 100 in a 120 x 78 box these are 0.6 and
// 0.78, giving 120 x 60; for 100 x 200 they are 1.2 and 0.39, giving 39 x 78. With a zero first
// field or a zero width there is no picture to fit, and the item takes up the whole box so that
// the layout keeps its place.
TEST_F(Widgets, ImageFitKeepsTheAspect) {
  screens_apply(&theme_, 1.0f);
  struct Case {
    LauncherTexture texture;
    ImVec2 expected;
  } cases[] = {
      {{1, 200, 100, nullptr}, ImVec2(120.0f, 60.0f)},
      {{1, 100, 200, nullptr}, ImVec2(39.0f, 78.0f)},
      {{0, 200, 100, nullptr}, ImVec2(120.0f, 78.0f)},
      {{1, 0, 100, nullptr}, ImVec2(120.0f, 78.0f)},
  };
  for (const Case& c : cases) {
    ImVec2 size;
    frame([&] {
      image_fit(&c.texture, 120.0f, 78.0f);
      // The item rectangle is that of the last item submitted, so it has to be read straight after
      // image_fit.
      size = ImGui::GetItemRectSize();
    });
    EXPECT_FLOAT_EQ(size.x, c.expected.x);
    EXPECT_FLOAT_EQ(size.y, c.expected.y);
  }
}

// True when s is whole UTF-8 characters.
bool whole_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte tells the length: 0xE3 gives 3. A byte from 0x80 to 0xBF can't start a
    // character and gives 0, which is how a cut that left trailing bytes at the front is found.
    const size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    // The second test catches a character whose last bytes were cut off, and keeps the loop below
    // inside the string.
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST_F(Widgets, ElideLeftDropsWholeCharacters) {
  screens_apply(&theme_, 1.0f);
  // The checks run inside a frame because CalcTextSize measures with the current font, which Dear
  // ImGui sets when a frame begins.
  frame([&] {
    char out[64];
    const float three = ImGui::CalcTextSize("\xE2\x80\xA6" "def").x;
    elide_left("abcdef", three, out, sizeof out);
    EXPECT_STREQ(out, "\xE2\x80\xA6" "def");
    elide_left("abcdef", ImGui::CalcTextSize("abcdef").x, out, sizeof out);
    EXPECT_STREQ(out, "abcdef");
    // Not even the ellipsis fits in a width of 1, but it is still written, so the result may be
    // wider than asked.
    elide_left("abcdef", 1.0f, out, sizeof out);
    EXPECT_STREQ(out, "\xE2\x80\xA6");
    // Five bytes hold the three of the ellipsis, one letter and the terminator. The tail chosen by
    // width is "def", and the capacity then cuts it from its end, leaving "d".
    elide_left("abcdef", three, out, 5);  // cut to the capacity
    EXPECT_STREQ(out, "\xE2\x80\xA6" "d");
    // Three bytes leave two beside the terminator, too few for the three-byte ellipsis, so nothing
    // is written but the terminator.
    elide_left("abcdef", 1.0f, out, 3);  // no half ellipsis
    EXPECT_STREQ(out, "");

    const std::string jp = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A.png";  // aiueo.png
    std::string long_jp;
    // With "end" this makes 453 bytes, more than the 400-byte buffer used below.
    for (int i = 0; i < 150; ++i) long_jp += "\xE3\x81\x82";
    long_jp += "end";
    for (const std::string& text : {jp, long_jp}) {
      const float full = ImGui::CalcTextSize(text.c_str()).x;
      // The widths stay below the full one, so the text never fits whole and each result has to
      // start with the ellipsis.
      for (float w = 20.0f; w < full; w += 7.0f) {
        char o[400];
        elide_left(text.c_str(), w, o, sizeof o);
        const std::string got = o;
        ASSERT_TRUE(whole_utf8(got)) << w;
        ASSERT_EQ(got.compare(0, 3, "\xE2\x80\xA6"), 0) << w;
        const std::string rest = got.substr(3);
        // What follows the ellipsis must be the very end of the text; an empty rest passes too.
        ASSERT_EQ(text.compare(text.size() - rest.size(), rest.size(), rest), 0) << w;
        EXPECT_LE(ImGui::CalcTextSize(o).x, w);
      }
    }
  });
}

// The longest start of whole characters that fits with "…", tried at every
// width across a name of three-byte characters.
TEST_F(Widgets, ElideEndKeepsWholeCharacters) {
  screens_apply(&theme_, 1.0f);
  frame([&] {
    const std::string dots = "\xE2\x80\xA6";
    const std::string name = "Memory card \xE3\x81\x82\xE3\x81\x84\xE3\x81\x86 final.mcd";
    const float whole = ImGui::CalcTextSize(name.c_str()).x;
    const float dots_w = ImGui::CalcTextSize(dots.c_str()).x;
    EXPECT_EQ(elide_end(name.c_str(), whole), name);  // exactly fitting: whole
    EXPECT_EQ(elide_end(name.c_str(), whole + 50.0f), name);
    EXPECT_EQ(elide_end("", 0.0f), "");
    EXPECT_EQ(elide_end(nullptr, 10.0f), "");
    EXPECT_EQ(elide_end(name.c_str(), dots_w - 1.0f), dots);  // below any character
    EXPECT_EQ(elide_end(name.c_str(), dots_w), dots);
    // The loop starts at the width of the ellipsis, because below it the bare ellipsis is returned
    // although it is wider than w, and the width check would fail.
    for (float w = dots_w; w < whole; w += 1.0f) {
      const std::string cut = elide_end(name.c_str(), w);
      ASSERT_GE(cut.size(), dots.size());
      ASSERT_EQ(cut.substr(cut.size() - dots.size()), dots);
      const std::string prefix = cut.substr(0, cut.size() - dots.size());
      EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0);
      EXPECT_LE(ImGui::CalcTextSize(cut.c_str()).x, w);
      EXPECT_TRUE(whole_utf8(prefix)) << prefix;
      // The longest such start: one more character would not fit.
      if (prefix.size() < name.size()) {
        // Finds the end of the next whole character by stepping over continuation bytes
        // (10xxxxxx). After the 12 bytes of "Memory card ", next goes from 13 to 15, past the
        // first three-byte character.
        size_t next = prefix.size() + 1;
        while (next < name.size() && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
        EXPECT_GT(ImGui::CalcTextSize((name.substr(0, next) + dots).c_str()).x, w);
      }
    }
  });
}

TEST_F(Widgets, GlowOnlyOnThemesWithDepth) {
  screens_apply(&theme_, 1.0f);
  LauncherTheme genesis;
  launcher_theme_genesis(&genesis);
  for (const LauncherTheme* th : {&theme_, &genesis}) {
    // glow_rect takes no theme argument, so the theme under test is handed over through g_th.
    g_th = th;
    // Neither branch below accepts -1, so the test also fails if the frame's body never ran.
    int added = -1;
    frame([&] {
      ImDrawList* dl = ImGui::GetWindowDrawList();
      const int before = dl->VtxBuffer.Size;
      glow_rect(dl, ImVec2(50, 50), ImVec2(150, 90), 6.0f, ImVec4(1, 0, 0, 1), 1.0f, 6);
      added = dl->VtxBuffer.Size - before;
    });
    if (th->flat)
      EXPECT_EQ(added, 0);
    else
      EXPECT_GT(added, 0);
  }
}

// The mouse hovers for one frame, presses, releases and rests for one more. The point (100, 50)
// lies within the button, which spans (40, 30) to (240, 78). The results are gathered with |=, so
// it doesn't matter in which frame the press is reported, and the disabled button gets the same
// input.
TEST_F(Widgets, CallToActionPressesOnlyWhenEnabled) {
  screens_apply(&theme_, 1.0f);
  for (bool enabled : {true, false}) {
    bool pressed = false;
    const bool down[] = {false, true, false, false};
    for (bool d : down) {
      ImGuiIO& io = ImGui::GetIO();
      fui_imgui_mouse_pos(io, 100.0f, 50.0f);
      fui_imgui_mouse_button(io, 0, d);
      frame([&] {
        ImGui::SetCursorScreenPos(ImVec2(40.0f, 30.0f));
        pressed |= neon_cta("##play", "PLAY", ImVec2(200.0f, 48.0f), enabled, true);
      });
    }
    EXPECT_EQ(pressed, enabled);
  }
}

// The lookup needs the whole label: "Volume level" has no tooltip although it starts with
// "Volume".
TEST_F(Widgets, RowLabelTooltipsAfterTheHoverDelay) {
  screens_apply(&theme_, 1.0f);
  EXPECT_STREQ(row_label_tooltip("Volume"), "Adjust output volume without changing game speed.");
  EXPECT_NE(row_label_tooltip("Language"), nullptr);
  EXPECT_EQ(row_label_tooltip("Volume level"), nullptr);
  EXPECT_EQ(row_label_tooltip(nullptr), nullptr);

  // Hovering "Volume": no tooltip before 0.4 s, one after; none away from it.
  auto tooltip_shown = [&](float x, float y, int frames) {
    bool shown = false;
    for (int i = 0; i < frames; ++i) {
      fui_imgui_mouse_pos(ImGui::GetIO(), x, y);
      frame([&] {
        ImGui::SetCursorScreenPos(ImVec2(30.0f, 30.0f));
        row_label_right("Volume", &theme_, 200.0f);
        ImGui::Button("##control", ImVec2(200.0f, 0.0f));
      });
      shown = false;
      // Dear ImGui keeps a window in this list after it stops being drawn, so the flag alone isn't
      // enough; Active says that it was submitted in this frame.
      for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if ((w->Flags & ImGuiWindowFlags_Tooltip) && w->Active) shown = true;
    }
    return shown;
  };
  EXPECT_FALSE(tooltip_shown(34.0f, 40.0f, 10));  // 1/6 s
  EXPECT_TRUE(tooltip_shown(34.0f, 40.0f, 30));   // 2/3 s in all
  // Forty frames are longer than the delay, so the missing tooltip comes from the mouse being
  // elsewhere and not from too short a wait.
  EXPECT_FALSE(tooltip_shown(600.0f, 500.0f, 40));
}

TEST_F(Widgets, RowLabelRightPutsTheControlAtTheRightEdge) {
  screens_apply(&theme_, 1.0f);
  float control_right = 0.0f;
  float right_edge = 0.0f;
  frame([&] {
    // The available width counts from the cursor, so the edge is taken before the row moves it.
    right_edge = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    row_label_right("Volume", &theme_, 200.0f);
    ImGui::Button("##control", ImVec2(200.0f, 0.0f));
    control_right = ImGui::GetItemRectMax().x;
  });
  EXPECT_FLOAT_EQ(control_right, right_edge);
}

// The running maximum lives in the caller's variable: "abc", measured after the longest label,
// must not lower it. A null output is allowed and only has to be survived.
TEST_F(Widgets, CycleWidthMeasuresEveryLabel) {
  screens_apply(&theme_, 1.0f);
  float widest = 0.0f;
  frame([&] {
    settings_measure_label("ab", &widest);
    settings_measure_label("a much longer label", &widest);
    settings_measure_label("abc", &widest);
    EXPECT_FLOAT_EQ(widest, ImGui::CalcTextSize("a much longer label").x);
    settings_measure_label("x", nullptr);
  });
}

const char* const kCycleTexts[3] = {"Off", "A rather long choice", "Mid"};
// Volume merely serves as storage for a made-up choice with three values; cycling goes 0, 1, 2 and
// back to 0.
void cycle_three(LauncherModel* m) { m->settings.Volume = (m->settings.Volume + 1) % 3; }
const char* three_label(const LauncherModel* m) { return kCycleTexts[m->settings.Volume % 3]; }

// settings_cycle_w knows the choices only through the two callbacks. With 616 the widest label
// plus 32 of padding fits; with 136 the room is 120, below the minimum, so the width is 150
// whatever the labels need.
TEST_F(Widgets, CycleWidthFitsTheWidestChoice) {
  screens_apply(&theme_, 1.0f);
  std::unique_ptr<LauncherModel> model(new LauncherModel());
  struct Case {
    float room_with_gap;
    float expected_extra;  // over the widest label; negative: the width itself
  } cases[] = {{616.0f, 32.0f}, {136.0f, -150.0f}};
  for (const Case& c : cases) {
    float got = 0.0f, widest = 0.0f;
    frame([&] {
      widest = ImGui::CalcTextSize("A rather long choice").x;
      fui_imgui_begin_child("row", ImVec2(c.room_with_gap, 100.0f), false);
      got = settings_cycle_w(model.get(), "", &theme_, cycle_three, three_label);
      ImGui::EndChild();
    });
    EXPECT_FLOAT_EQ(got, c.expected_extra < 0 ? -c.expected_extra : widest + c.expected_extra);
  }
  // The width is measured on a model that the cycle callback can change, so the setting must be
  // back at its first value afterwards; otherwise drawing the row would alter it.
  EXPECT_EQ(model->settings.Volume, 0);
}

}  // namespace

namespace {

// The glyph quads' corners the last widget added to the window's draw list
// from vertex index from on: every vertex that samples the atlas away from
// its white pixel.
struct Ink {
  int vertices = 0;
  // The bounds start inside out so that the first vertex sets both corners. Without glyphs they
  // stay that way and would pass the "inside the button" checks, which is why callers first assert
  // that vertices is above zero.
  ImVec2 min = ImVec2(FLT_MAX, FLT_MAX);
  ImVec2 max = ImVec2(-FLT_MAX, -FLT_MAX);
};
// Call after screens_apply: lines are drawn without the atlas, so that only
// glyphs sample it.
void untextured_lines() { ImGui::GetStyle().AntiAliasedLinesUseTex = false; }
// Reads the current window's draw list, so it must be called within the frame and in the same
// window in which from was taken.
Ink ink_since(int from) {
  Ink ink;
  const ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
  for (int i = from; i < dl->VtxBuffer.Size; ++i) {
    const ImDrawVert& v = dl->VtxBuffer[i];
    // Solid fills such as the button's background sample the white pixel; skipping them leaves the
    // label alone.
    if (v.uv.x == white.x && v.uv.y == white.y) continue;
    ++ink.vertices;
    ink.min = ImVec2(std::min(ink.min.x, v.pos.x), std::min(ink.min.y, v.pos.y));
    ink.max = ImVec2(std::max(ink.max.x, v.pos.x), std::max(ink.max.y, v.pos.y));
  }
  return ink;
}

}  // namespace

// A small button is only as high as its label needs, and its label's caps and
// descenders (the glyph boxes) stay inside its one-pixel border.
TEST_F(Widgets, SmallButtonHoldsItsLabelInsideItsBorder) {
  // Item and glyph positions are in logical units, so the same bounds apply at both scales.
  for (float scale : {1.0f, 2.0f}) {
    screens_apply(&theme_, scale);
    untextured_lines();
    for (const char* label : {"Copy details", "Reset", "gjpqy", "OK##swapres"}) {
      frame([&] {
        const int from = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        small_button(label);
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        const Ink ink = ink_since(from);
        ASSERT_GT(ink.vertices, 0) << label;
        EXPECT_GE(max.y - min.y, ImGui::GetFontSize()) << label;
        EXPECT_LE(max.y - min.y, ImGui::GetFrameHeight()) << "no taller than a framed button: " << label;
        // Top and bottom must clear the one-pixel border, while the sides further down need only
        // stay within the item.
        EXPECT_GE(ink.min.y, min.y + 1.0f) << label << " at " << scale;
        EXPECT_LE(ink.max.y, max.y - 1.0f) << label << " at " << scale;
        EXPECT_GE(ink.min.x, min.x) << label;
        EXPECT_LE(ink.max.x, max.x) << label;
      });
    }
  }
}

// A label wider than its button ends in an ellipsis inside the button; one
// that fits is drawn whole; either keeps the label's id.
TEST_F(Widgets, ElidedButtonCutsItsLabelWithAnEllipsis) {
  screens_apply(&theme_, 1.0f);
  untextured_lines();
  struct Case {
    const char* label;
    float width;
    bool cut;
  } cases[] = {
      {"Right Shift##key1", 67.0f, true},
      {"(unbound)##pad3", 60.0f, true},
      {"Left mouse###slot0", 70.0f, true},
      {"Up##key0", 67.0f, false},
      {"Add...###slot1", 120.0f, false},
  };
  for (const Case& c : cases) {
    frame([&] {
      const ImGuiStyle& st = ImGui::GetStyle();
      const char* end = ImGui::FindRenderedTextEnd(c.label);
      int glyphs = 0;
      // Counts the glyphs the whole label would draw: the text ends at "##", and a space adds no
      // quad. "Right Shift##key1" gives 10.
      for (const char* s = c.label; s < end; ++s) glyphs += *s != ' ';
      const int from = ImGui::GetWindowDrawList()->VtxBuffer.Size;
      button_elided(c.label, ImVec2(c.width, 0.0f));
      // The id comes from the full label with its hidden suffix, so cutting the visible text must
      // not change it; otherwise two buttons cut to the same text could clash.
      EXPECT_EQ(ImGui::GetItemID(), ImGui::GetID(c.label)) << c.label;
      const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
      EXPECT_FLOAT_EQ(max.x - min.x, c.width);
      const Ink ink = ink_since(from);
      ASSERT_GT(ink.vertices, 0) << c.label;
      // The label keeps to the frame padding on both sides, with one pixel allowed for glyph boxes
      // that reach past their advance.
      EXPECT_GE(ink.min.x, min.x + st.FramePadding.x - 1.0f) << c.label;
      EXPECT_LE(ink.max.x, max.x - st.FramePadding.x + 1.0f) << c.label;
      EXPECT_GE(ink.min.y, min.y) << c.label;
      EXPECT_LE(ink.max.y, max.y) << c.label;
      // Four corners a glyph: a cut label shows fewer glyphs than it has
      // (the ellipsis counted), one that fits all of them.
      if (c.cut)
        EXPECT_LT(ink.vertices / 4, glyphs) << c.label;
      else
        EXPECT_EQ(ink.vertices / 4, glyphs) << c.label;
    });
  }
}

// Hovering a cut label shows it whole.
TEST_F(Widgets, ElidedButtonShowsItsWholeLabelOnHover) {
  screens_apply(&theme_, 1.0f);
  ImGuiIO& io = ImGui::GetIO();
  bool tip = false;
  ImVec2 centre;
  // The first frame only finds the button's centre; the mouse moves there after it, so hovering
  // starts in the second. The frames after that give the tooltip time to be submitted and
  // measured.
  for (int i = 0; i < 4; ++i) {
    frame([&] {
      button_elided("Right Shift##key1", ImVec2(60.0f, 0.0f));
      tip = ImGui::IsItemHovered();
      centre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                      (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
    });
    fui_imgui_mouse_pos(io, centre.x, centre.y);
  }
  ASSERT_TRUE(tip);
  // This is the name Dear ImGui itself gives the first tooltip window, so the lookup depends on
  // the library's internals.
  const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
  ASSERT_NE(tooltip, nullptr);
  EXPECT_TRUE(tooltip->WasActive);
  // The tooltip must be at least as wide as the whole visible label, which the cut text on a
  // 60-pixel button would not be.
  EXPECT_GE(tooltip->ContentSize.x, ImGui::CalcTextSize("Right Shift").x);
}
