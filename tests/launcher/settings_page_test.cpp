// The settings page and the video panel on a headless Dear ImGui context:
// the one- and two-column rule as a table of widths, the boxes' sizes and
// places read from ImGui's windows, and the video rows against the model,
// found by sweeping the mouse over the panel.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/screens/fui_panel_video.h"
#include "launcher/screens/fui_settings.h"
#include "tests/launcher/screens_test_support.h"
#include "tests/support/fake_mod_provider.h"

namespace {

LauncherModel s_model;  // large: one per program

// Builds the shared model anew from a small host description. offers runs before the model is
// initialised, because the model takes its offers from the host; a test that sets model fields
// directly must do so after this call.
void set_up_model(const char* system, void (*offers)(FerroxLauncherCIntegration*) = nullptr,
                  const FerroxLauncherCModProvider* mods = nullptr) {
  FerroxLauncherCIntegration host = {};
  host.title = "Settings Test";
  host.system_name = system;
  host.mods = mods;
  if (offers) offers(&host);
  launcher_model_init(&s_model, nullptr, &host, nullptr);
}

// The rewind offer is enough to select the full row order, while the integer scale offer below
// leaves the compact one in place.
void game_offers(FerroxLauncherCIntegration* in) { in->rewind_offered = 1; }
void hub_offers(FerroxLauncherCIntegration* in) { in->integer_scale_offered = 1; }

// The active window whose name ends in "/ID_xxxxxxxx", under parent when given.
ImGuiWindow* child(const char* id, const ImGuiWindow* parent = nullptr) {
  const std::string part = std::string("/") + id + "_";
  for (ImGuiWindow* w : GImGui->Windows) {
    // ImGui sets WasActive from Active when a new frame begins. A window is therefore found only
    // if it was also drawn in the frame before the latest one, and one frame after a change is not
    // enough.
    if (!w->WasActive) continue;
    const char* at = std::strstr(w->Name, part.c_str());
    // ImGui puts the parent's name in front of a child's, so the name of a box inside set_l also
    // contains /set_l_. A further slash after the match means such an inner window, and it is
    // passed over.
    if (!at || std::strchr(at + 1, '/')) continue;
    if (parent && w->ParentWindow != parent) continue;
    return w;
  }
  return nullptr;
}

class SettingsPage : public ImguiContext {
 protected:
  void SetUp() override {
    // The base class comes first, since the theme and the first frame need its ImGui context.
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
    frame([] {});  // sets the font that CalcTextSize measures with
  }
  // ImGui fits windows to the content measured in the previous frame, so sizes and places need a
  // few frames to settle before they are read.
  void draw(int frames = 3) {
    for (int i = 0; i < frames; ++i) frame([&] { draw_settings(&s_model, &theme_); });
  }
  float pad() const { return ImGui::GetStyle().WindowPadding.x; }
  float gap() const { return theme_.space_md; }
  // The page's content width at which two columns start.
  float threshold() const {
    // Each column has to hold the widest label, a control 150 wide and three gaps, with one more
    // gap between the columns. With a label 200 wide and a gap of 10, that is 2 * (200 + 150 + 30)
    // + 10 = 770.
    return 2.0f * (ImGui::CalcTextSize("Affine background smoothing").x + 150.0f + 3.0f * gap()) + gap();
  }
  // The page loses the padding on both sides, so it is added here to leave a content width of
  // exactly w.
  void set_content_width(float w) { ImGui::GetIO().DisplaySize = ImVec2(w + 2.0f * pad(), 700.0f); }

  // What the mouse finds over the video panel's right edge, top to bottom.
  struct Hit {
    float y;
    ImGuiID id;     // the item under the mouse, 0 none
    bool disabled;  // that item is disabled
  };
  // Moves the mouse down the panel in steps of 3 pixels and notes what it hovers at each one.
  // Items are found by id this way, without knowing where a row is laid out.
  std::vector<Hit> sweep() {
    draw();
    const ImGuiWindow* disp = child("disp");
    EXPECT_NE(disp, nullptr);
    // A function that returns a value cannot use ASSERT, so a missing panel is reported above and
    // then ends the sweep with an empty list.
    std::vector<Hit> hits;
    if (!disp) return hits;
    const float x = disp->Pos.x + disp->Size.x - pad() - 6.0f;
    // Copied before the loop, so that redrawing the page inside it cannot shift the bounds of the
    // sweep.
    const ImVec2 top = disp->Pos, size = disp->Size;
    for (float y = top.y + 2.0f; y < top.y + size.y - 2.0f; y += 3.0f) {
      fui_imgui_mouse_pos(ImGui::GetIO(), x, y);
      draw(2);
      hits.push_back({y, GImGui->HoveredId, GImGui->HoveredIdDisabled});
    }
    // The mouse is parked outside the display so that later frames hover nothing.
    fui_imgui_mouse_pos(ImGui::GetIO(), -100.0f, -100.0f);
    return hits;
  }
  // The id of an item in the video panel: within scope when given.
  ImGuiID item(const char* id, const char* scope = nullptr) {
    const ImGuiWindow* disp = child("disp");
    if (!disp) return 0;
    // Builds the id the way ImGui does: the label is hashed with the window's id as the seed, or
    // with the id of a pushed scope. A label starting with ### hashes the same whatever visible
    // text stands before it, which suits buttons whose text changes.
    ImGuiID seed = disp->ID;
    if (scope) seed = ImHashStr(scope, 0, seed);
    return ImHashStr(id, 0, seed);
  }
  static const Hit* find(const std::vector<Hit>& hits, ImGuiID id) {
    // The sweep runs from top to bottom, so the first match is the highest position at which the
    // item was hit. The pointer leads into hits and is valid only as long as that vector.
    for (const Hit& h : hits)
      if (h.id == id) return &h;
    return nullptr;
  }
  // Whether the item under the mouse at y is disabled.
  bool disabled_at(float y) {
    const ImGuiWindow* disp = child("disp");
    // Uses the same x as sweep, so a y taken from a Hit lands on the same item. The panel must
    // have been drawn already, because its window is used directly.
    fui_imgui_mouse_pos(ImGui::GetIO(), disp->Pos.x + disp->Size.x - pad() - 6.0f, y);
    draw(2);
    const bool off = GImGui->HoveredIdDisabled;
    fui_imgui_mouse_pos(ImGui::GetIO(), -100.0f, -100.0f);
    return off;
  }
  // Move, press and release each get a frame of their own. ImGui compares the mouse between
  // frames, and an ordinary button reacts when it is released over the item that was pressed.
  void click(float x, float y) {
    ImGuiIO& io = ImGui::GetIO();
    fui_imgui_mouse_pos(io, x, y);
    draw(1);
    fui_imgui_mouse_button(io, 0, true);
    draw(1);
    fui_imgui_mouse_button(io, 0, false);
    draw(1);
  }
};

// ---- The page rule -------------------------------------------------------------------

TEST_F(SettingsPage, ColumnsFollowTheWidthRule) {
  set_up_model("SEGA GENESIS");
  const float t = threshold();
  struct Case {
    float width;
    bool two;
  };
  // The first two widths are one pixel apart at the limit: t - 1 still gives one column, and t
  // itself gives two. The others lie well away from it on both sides.
  const Case cases[] = {{t - 1.0f, false}, {t, true}, {t + 60.0f, true}, {420.0f, false}, {1400.0f, true}};
  for (const Case& c : cases) {
    set_content_width(c.width);
    draw();
    EXPECT_EQ(g_settings_two_col, c.two) << c.width;
    const ImGuiWindow* l = child("set_l");
    const ImGuiWindow* r = child("set_r");
    ASSERT_NE(l, nullptr);
    ASSERT_NE(r, nullptr);
    // Two columns share what is left after the gap: with a gap of 10, a width of 1400 gives 695
    // each. A single column takes the full width.
    const float col = c.two ? (c.width - gap()) * 0.5f : c.width;
    EXPECT_NEAR(l->Size.x, col, 1.0f) << c.width;
    EXPECT_NEAR(r->Size.x, col, 1.0f) << c.width;
    if (c.two) {
      EXPECT_NEAR(r->Pos.x, l->Pos.x + col + gap(), 1.0f) << c.width;
      EXPECT_EQ(r->Pos.y, l->Pos.y);
    } else {
      // With one column the right box moves below the left one, at the same x and one gap down.
      EXPECT_EQ(r->Pos.x, l->Pos.x);
      EXPECT_NEAR(r->Pos.y, l->Pos.y + l->Size.y + gap(), 0.5f) << c.width;
    }
  }
}

// A host without offers has few rows, so in two columns both boxes keep the fixed height of 240.
// The next test covers the cases where the height follows the rows instead.
TEST_F(SettingsPage, PlainHostGetsFixedBoxesThatDoNotScroll) {
  set_up_model("SEGA GENESIS");
  set_content_width(threshold() + 100.0f);
  draw();
  ASSERT_TRUE(g_settings_two_col);
  const ImGuiWindow* l = child("set_l");
  const ImGuiWindow* r = child("set_r");
  ASSERT_NE(l, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(l->Size.y, 240.0f);
  EXPECT_EQ(r->Size.y, 240.0f);
  // Passing the left box as parent proves that the video panel sits inside it and not elsewhere on
  // the page.
  const ImGuiWindow* disp = child("disp", l);
  ASSERT_NE(disp, nullptr);
  EXPECT_EQ(disp->Size.y, 240.0f);
  EXPECT_GT(disp->WindowBorderSize, 0.0f);
  // The panel's height is fixed, so both the scroll bar and the mouse wheel have to be switched
  // off to keep it still.
  EXPECT_TRUE(disp->Flags & ImGuiWindowFlags_NoScrollbar);
  EXPECT_TRUE(disp->Flags & ImGuiWindowFlags_NoScrollWithMouse);
}

// Either condition alone is enough to give up the fixed height: a single column, or two columns
// with the game's additional rows.
TEST_F(SettingsPage, OneColumnVideoGrowsWithItsRows) {
  struct Case {
    const char* what;
    void (*offers)(FerroxLauncherCIntegration*);
    bool two;
  };
  const Case cases[] = {{"plain, one column", nullptr, false},
                        {"game rows, two columns", game_offers, true},
                        {"hub rows, one column", hub_offers, false}};
  for (const Case& c : cases) {
    set_up_model("SEGA GENESIS", c.offers);
    // 100 pixels on either side of the limit keep the column count clear of rounding.
    set_content_width(c.two ? threshold() + 100.0f : threshold() - 100.0f);
    draw(4);
    const ImGuiWindow* l = child("set_l");
    ASSERT_NE(l, nullptr) << c.what;
    const ImGuiWindow* disp = child("disp", l);
    ASSERT_NE(disp, nullptr) << c.what;
    EXPECT_GT(disp->WindowBorderSize, 0.0f) << c.what;
    // The box holds its rows: as tall as the panel's content plus padding.
    EXPECT_NEAR(disp->Size.y, disp->ContentSize.y + 2.0f * ImGui::GetStyle().WindowPadding.y, 2.0f) << c.what;
    EXPECT_NEAR(l->Size.y, disp->Size.y, 1.0f) << c.what;
    // The checks above would also pass if the rows happened to need 240, so that height is ruled
    // out separately.
    EXPECT_NE(l->Size.y, 240.0f) << c.what;
  }
}

TEST_F(SettingsPage, ExtraPanelsStackUnderTheRightColumn) {
  struct Case {
    const char* system;
    bool solar;
    const char* stacked;      // the panel stacked under "set_r", or null
    bool hotkeys_stacked;
  };
  const Case cases[] = {
      {"GAME BOY ADVANCE", true, "solar", false},  // column 1; "hotkeys" (column 2) comes last
      {"GAME BOY ADVANCE", false, nullptr, false},  // solar unavailable
      {"SUPER NINTENDO", false, nullptr, false},
      {"PLAYSTATION", false, nullptr, true},  // hotkeys stacked on "psx" only
  };
  for (const Case& c : cases) {
    set_up_model(c.system);
    // Set after set_up_model, which initialises the model again for each case and would overwrite
    // it.
    s_model.solar_offered = c.solar;
    set_content_width(threshold() + 100.0f);
    draw(4);
    const ImGuiWindow* l = child("set_l");
    const ImGuiWindow* r = child("set_r");
    ASSERT_NE(l, nullptr) << c.system;
    ASSERT_NE(r, nullptr) << c.system;
    // bottom follows the lower edge of the last panel in the right column. Each stacked panel must
    // start one gap below it and then becomes the new edge.
    float bottom = r->Pos.y + r->Size.y;
    if (c.stacked) {
      const ImGuiWindow* s = child((std::string("set_r_") + c.stacked).c_str());
      ASSERT_NE(s, nullptr) << c.system;
      EXPECT_EQ(s->Pos.x, r->Pos.x);
      EXPECT_NEAR(s->Pos.y, bottom + gap(), 0.5f);
      EXPECT_NEAR(s->Size.x, r->Size.x, 0.5f);
      bottom = s->Pos.y + s->Size.y;
    } else {
      EXPECT_EQ(child("set_r_solar"), nullptr) << c.system;
    }
    const ImGuiWindow* stacked_hotkeys = child("set_r_hotkeys");
    EXPECT_EQ(stacked_hotkeys != nullptr, c.hotkeys_stacked) << c.system;
    if (c.hotkeys_stacked) {
      EXPECT_EQ(stacked_hotkeys->Pos.x, r->Pos.x);
      EXPECT_NEAR(stacked_hotkeys->Pos.y, bottom + gap(), 0.5f);
      continue;
    }
    // strcmp gives 0 for equal texts, so this leaves the loop for a system that is neither of the
    // two. The full-width place of the hotkeys is checked for those two.
    if (std::strcmp(c.system, "SUPER NINTENDO") && std::strcmp(c.system, "GAME BOY ADVANCE")) continue;
    // "hotkeys" last, at the page's full width, below both columns.
    const ImGuiWindow* page = GImGui->Windows[0];
    // The page is the window named exactly screen. Using it as the parent below makes sure that
    // the hotkeys box found is a direct child of the page and not part of a column.
    for (ImGuiWindow* w : GImGui->Windows)
      if (!std::strcmp(w->Name, "screen")) page = w;
    const ImGuiWindow* hk = child("hotkeys", page);
    ASSERT_NE(hk, nullptr) << c.system;
    EXPECT_EQ(hk->Pos.x, l->Pos.x);
    EXPECT_NEAR(hk->Size.x, l->Size.x + gap() + r->Size.x, 1.0f);
    // The columns can differ in height, so the box has to clear the lower of the two edges.
    EXPECT_GE(hk->Pos.y, std::max(l->Pos.y + l->Size.y, bottom));
  }
}

TEST_F(SettingsPage, SuperNintendoHostGetsTheSavingNote) {
  struct Case {
    const char* system;
    bool note;
  };
  const Case cases[] = {{"SUPER NINTENDO", true}, {"SEGA GENESIS", false}};
  float tops[2] = {};
  // The same page is drawn with and without the note, and the top of the left column is kept for
  // each. The difference is the height that the note takes up.
  for (int i = 0; i < 2; ++i) {
    set_up_model(cases[i].system);
    s_model.snes_host = cases[i].note;  // the entry's flag for a "SUPER NINTENDO" host
    set_content_width(threshold() + 100.0f);
    draw();
    ASSERT_NE(child("set_l"), nullptr);
    tops[i] = child("set_l")->Pos.y;
  }
  // The note and its spacing push the columns down.
  EXPECT_GT(tops[0], tops[1] + ImGui::GetTextLineHeight());
}

// ---- Video rows against the model ------------------------------------------------------

TEST_F(SettingsPage, WindowScaleAndRunAheadAreWrittenBackEveryFrame) {
  // Drawing the page limits the scale to 1 to 6 and stores it back: 0 and -3 become 1, while 7 and
  // 40 become 6. Run-ahead is limited in the same way, so 9 becomes 4.
  struct Case {
    int32_t scale, stored;
  };
  const Case cases[] = {{0, 1}, {-3, 1}, {1, 1}, {4, 4}, {6, 6}, {7, 6}, {40, 6}};
  for (const Case& c : cases) {
    set_up_model("SEGA GENESIS", [](FerroxLauncherCIntegration* in) { in->run_ahead_offered = 1; });
    s_model.settings.WindowScale = c.scale;
    s_model.settings.RunAhead = 9;
    set_content_width(900.0f);
    // A single frame without any input is enough, so the correction does not depend on the user
    // touching the row.
    draw(1);
    EXPECT_EQ(s_model.settings.WindowScale, c.stored) << c.scale;
    EXPECT_EQ(s_model.settings.RunAhead, 4) << c.scale;
  }
}

// The two answers are independent. Rewind ends the compact order, while vsync together with hdpack
// keeps it and still counts as rich; a host without offers is compact and not rich.
TEST_F(SettingsPage, CompactAndFullOrdersFollowTheOffers) {
  set_up_model("SEGA GENESIS", hub_offers);
  EXPECT_TRUE(settings_video_compact(&s_model));
  set_up_model("SEGA GENESIS", game_offers);
  EXPECT_FALSE(settings_video_compact(&s_model));
  set_up_model("SEGA GENESIS", [](FerroxLauncherCIntegration* in) { in->vsync_offered = in->hdpack_offered = 1; });
  EXPECT_TRUE(settings_video_compact(&s_model));
  EXPECT_TRUE(settings_video_rich(&s_model));
  set_up_model("SEGA GENESIS");
  EXPECT_TRUE(settings_video_compact(&s_model));
  EXPECT_FALSE(settings_video_rich(&s_model));
}

TEST_F(SettingsPage, GameRowsInTheirOrderAndRewindDisablesItsChoices) {
  set_up_model("SEGA GENESIS", game_offers);
  // Rewind starts switched on so that its two choices are enabled during the sweep.
  s_model.settings.RewindEnabled = 1;
  set_content_width(900.0f);
  std::vector<Hit> hits = sweep();
  const Hit* filter = find(hits, item("##filter"));
  const Hit* rewind = find(hits, item("##rewind_enabled"));
  const Hit* depth = find(hits, item("###cycle", "rewind_depth"));
  const Hit* interval = find(hits, item("###cycle", "rewind_interval"));
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(rewind, nullptr);
  ASSERT_NE(depth, nullptr);
  ASSERT_NE(interval, nullptr);
  EXPECT_LT(filter->y, rewind->y);
  EXPECT_LT(rewind->y, depth->y);
  EXPECT_LT(depth->y, interval->y);
  // Integer scaling was not offered, so its row must be missing altogether and not merely
  // disabled.
  EXPECT_EQ(find(hits, item("##intscale")), nullptr);
  // Switching rewind off disables the two rows but leaves them where they are, so the places found
  // once serve for both states.
  const float ys[2] = {depth->y, interval->y};

  s_model.settings.RewindEnabled = 0;
  for (float y : ys) EXPECT_TRUE(disabled_at(y)) << y;
  s_model.settings.RewindEnabled = 1;
  for (float y : ys) EXPECT_FALSE(disabled_at(y)) << y;
}

// The hub offers integer scaling, whose row comes between fullscreen and the filter. The rewind
// row belongs to an offer this host does not make.
TEST_F(SettingsPage, HubRowsInTheCompactOrder) {
  set_up_model("SEGA GENESIS", hub_offers);
  set_content_width(900.0f);
  const std::vector<Hit> hits = sweep();
  const Hit* scale = find(hits, item("##window_scale"));
  const Hit* full = find(hits, item("##fullscreen"));
  const Hit* integer = find(hits, item("##intscale"));
  const Hit* filter = find(hits, item("##filter"));
  ASSERT_NE(scale, nullptr);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(integer, nullptr);
  ASSERT_NE(filter, nullptr);
  EXPECT_LT(scale->y, full->y);
  EXPECT_LT(full->y, integer->y);
  EXPECT_LT(integer->y, filter->y);
  EXPECT_EQ(find(hits, item("##rewind_enabled")), nullptr);
}

TEST_F(SettingsPage, FmvFilteringIsHardWhileAntialiasingIsOff) {
  set_up_model("SEGA GENESIS", [](FerroxLauncherCIntegration* in) { in->aa_offered = in->fmv_filter_offered = 1; });
  // With antialiasing on, the movie filter row is enabled while the sweep looks for it. Its place
  // is then used again for the disabled state.
  s_model.settings.msaa = 4;
  set_content_width(900.0f);
  const std::vector<Hit> hits = sweep();
  const Hit* fmv = find(hits, item("###cycle", "fmv_filter"));
  ASSERT_NE(fmv, nullptr);
  const float y = fmv->y;
  s_model.settings.msaa = 0;
  EXPECT_TRUE(disabled_at(y));
  // Pressing the disabled button changes nothing.
  const int32_t before = s_model.settings.fmv_filter;
  const ImGuiWindow* disp = child("disp");
  click(disp->Pos.x + disp->Size.x - pad() - 6.0f, y);
  EXPECT_EQ(s_model.settings.fmv_filter, before);
  // Any of the non-zero values used here enables the row: 4 during the sweep and 2 now. The same
  // click that changed nothing before must now change the setting, which proves that it really
  // reaches the button.
  s_model.settings.msaa = 2;
  click(disp->Pos.x + disp->Size.x - pad() - 6.0f, y);
  EXPECT_NE(s_model.settings.fmv_filter, before);
}

TEST_F(SettingsPage, VrrIsListedOnlyWithItsOffer) {
  struct Case {
    bool vrr;
    size_t choices;
  };
  // The combo has three choices without the VRR offer and a fourth one with it.
  const Case cases[] = {{false, 3}, {true, 4}};
  for (const Case& c : cases) {
    // Neither lambda captures anything, so both convert to the one function pointer type that
    // set_up_model takes.
    set_up_model("SEGA GENESIS", c.vrr ? [](FerroxLauncherCIntegration* in) {
      in->rewind_offered = in->vsync_offered = in->vrr_offered = 1;
    } : [](FerroxLauncherCIntegration* in) { in->rewind_offered = in->vsync_offered = 1; });
    set_content_width(900.0f);
    const std::vector<Hit> hits = sweep();
    const Hit* combo = find(hits, item("##vsync_mode"));
    ASSERT_NE(combo, nullptr) << c.vrr;
    EXPECT_EQ(find(hits, item("##vsync")), nullptr);
    const ImGuiWindow* disp = child("disp");
    click(disp->Pos.x + disp->Size.x - pad() - 6.0f, combo->y);
    // The release in click opens the list. One more frame is needed before its window counts as
    // active in the search below.
    draw(1);
    ImGuiWindow* popup = nullptr;
    // ImGui names the window of an open combo ##Combo_ followed by a number, so the start of the
    // name is enough to find it.
    for (ImGuiWindow* w : GImGui->Windows)
      if (w->WasActive && std::strstr(w->Name, "##Combo_")) popup = w;
    ASSERT_NE(popup, nullptr) << c.vrr;
    // A row is taller than the step of 2 pixels and is hit several times. The set keeps each id
    // once, so its size is the number of choices.
    std::set<ImGuiID> items;
    const ImVec2 at = popup->Pos, size = popup->Size;
    for (float y = at.y + 2.0f; y < at.y + size.y - 2.0f; y += 2.0f) {
      fui_imgui_mouse_pos(ImGui::GetIO(), at.x + size.x * 0.5f, y);
      draw(2);
      if (GImGui->HoveredId) items.insert(GImGui->HoveredId);
    }
    EXPECT_EQ(items.size(), c.choices) << c.vrr;
    // Close the list without choosing: a click on the empty page.
    click(2.0f, ImGui::GetIO().DisplaySize.y - 2.0f);
    // Opening the list and moving over its rows must not choose anything, so the setting still has
    // the value the model started with.
    EXPECT_EQ(s_model.settings.VSync, 1) << c.vrr;
  }
}

// The provider must live as long as the model is drawn with it, so it is declared in the test
// itself. The feature's label, not its id, is what the model reports as the cause.
TEST_F(SettingsPage, VsyncForcedOffByAModDrawsOnlyTheOverriddenRow) {
  FakeMods mods;
  mods.packages.push_back({"pack"});
  mods.features.push_back({"novsync", "pack"});
  mods.features.back().label = "Frame pacer";
  mods.features.back().forces_vsync_off = 1;
  set_up_model("SEGA GENESIS", [](FerroxLauncherCIntegration* in) { in->rewind_offered = in->vsync_offered = 1; },
               mods.build());
  ASSERT_STREQ(launcher_model_vsync_forced_off_by(&s_model), "Frame pacer");
  set_content_width(900.0f);
  const std::vector<Hit> hits = sweep();
  EXPECT_EQ(find(hits, item("##vsync_mode")), nullptr);
  EXPECT_EQ(find(hits, item("##vsync")), nullptr);
  bool drawn = false;
  // The row is drawn directly inside a frame because its return value tells whether the override
  // applies.
  frame([&] { drawn = draw_vsync_overridden_row(&s_model, &theme_); });
  EXPECT_TRUE(drawn);
  // The model is not set up again: the change in the provider is seen by the next frame, and the
  // normal vsync row returns.
  mods.features.back().enabled = 0;
  frame([&] { drawn = draw_vsync_overridden_row(&s_model, &theme_); });
  EXPECT_FALSE(drawn);
  // The vector from sweep ends with this statement, so the pointer may be compared with null but
  // not kept.
  EXPECT_NE(find(sweep(), item("##vsync_mode")), nullptr);
}

}  // namespace
