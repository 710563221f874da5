// The launcher's window frame: its layout rules and PLAY's reasons as
// tables, then draw_ui on a Dear ImGui context over SDL's software renderer
// at 1100 x 620, driven by mouse input and read back by pixel (pictures in
// frame_shots beside the test).
#include <SDL.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/screens/fui_frame.h"
#include "launcher/screens/fui_frame_internal.h"
#include "launcher/screens/fui_look.h"
#include "launcher/screens/fui_mod_prep.h"
#include "launcher/screens/launcher_backend_state.h"
#include "tests/launcher/fake_features.h"
#include "tests/launcher/screens_test_support.h"
#include "tests/support/fake_mod_provider.h"

namespace {

// The model is large: one per test program.
LauncherModel s_model;

void set_up_model(const char* system = "SEGA GENESIS") {
  FerroxLauncherCIntegration host = {};
  host.title = "Frame Test";
  host.system_name = system;
  launcher_model_init(&s_model, nullptr, &host, nullptr);
  // A readable ROM without fingerprints: PLAY is enabled.
  s_model.rom_selected = 1;
  std::snprintf(s_model.rom_path, sizeof s_model.rom_path, "%s", "/tmp/frame_test.bin");
  std::snprintf(s_model.rom_size_text, sizeof s_model.rom_size_text, "%s", "0.50 MB");
  s_model.rom_status = 1;
}

// ---- Layout rules ----------------------------------------------------------------------

TEST(FrameRules, BrandBoxFitsThePicture) {
  set_up_model();
  struct Case {
    const char* brand_path;        // the host's
    const char* profile_mark;      // the profile's brand mark
    int w, h;
    float box_w, box_h, drawn_w, drawn_h;
  };
  const Case cases[] = {
      {"host.png", "brand_genesis.tga", 400, 100, 180, 62, 180, 45},  // width capped at 180
      {"host.png", "", 100, 100, 62, 62, 62, 62},
      {"host.png", "", 100, 0, 44, 33, 44, 33},
      {nullptr, "brand_genesis.tga", 64, 64, 32, 32, 32, 32},  // the profile's mark, no host path
      {nullptr, "brand_genesis.tga", 640, 64, 130, 32, 130, 13},
      {"", "brand_genesis.tga", 64, 64, 62, 62, 62, 62},  // a present but empty path: the large mark
      {nullptr, "", 64, 64, 44, 33, 33, 33},
  };
  for (const Case& c : cases) {
    LauncherSystemProfile profile = *s_model.profile;
    profile.brand_image = c.profile_mark;
    s_model.profile = &profile;
    s_model.brand_path = c.brand_path;
    const ImVec2 box = frame_brand_box(&s_model, c.w, c.h);
    const ImVec2 drawn = frame_fit_size(box, c.w, c.h);
    const std::string what = std::string(c.brand_path ? c.brand_path : "(none)") + " " + c.profile_mark + " " +
                             std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_FLOAT_EQ(box.x, c.box_w) << what;
    EXPECT_FLOAT_EQ(box.y, c.box_h) << what;
    EXPECT_FLOAT_EQ(drawn.x, c.drawn_w) << what;
    EXPECT_FLOAT_EQ(drawn.y, c.drawn_h) << what;
  }
  s_model.profile = &kSystemProfileGenesis;
}

TEST(FrameRules, SecondaryButtonsShrinkNeverBelowOne) {
  const float cases[][2] = {{300, 37}, {100, 1}, {226, 1}, {566, 170}, {1052, 170}, {500, 137}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(frame_secondary_width(c[0]), c[1]) << c[0];
}

TEST(FrameRules, BackLeadsToTheModePageFromNetplayPages) {
  const int32_t expect[10] = {0, 0, 0, 8, 0, 0, 0, 0, 0, 8};
  for (int32_t v = 0; v < 10; ++v) EXPECT_EQ(frame_back_view(v), expect[v]) << v;
}

TEST(FrameRules, DashboardButtonsEndAtTheRightEdge) {
  set_up_model();
  FakeMods fake;
  struct Case {
    bool provider, assist, credits, host_home;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {false, false, false, false, {"Settings"}},
      {true, false, false, false, {"Settings", "Mods"}},
      {false, true, true, false, {"Settings", "Assist Tools", "Credits"}},
      {true, true, true, false, {"Settings", "Mods", "Assist Tools", "Credits"}},
      // Inside a host's view, the way back to it comes last.
      {true, false, false, true, {"Settings", "Mods", "< Back"}},
      {true, true, true, true, {"Settings", "Mods", "Assist Tools", "Credits", "< Back"}},
  };
  for (const Case& c : cases) {
    s_model.mods = c.provider ? fake.build() : nullptr;
    s_model.assist_offered = c.assist;
    s_model.credits_text = c.credits ? "Someone" : nullptr;
    s_model.host_home = c.host_home;
    FrameHeaderButton b[kFrameHeaderButtons];
    const int n = frame_dashboard_buttons(&s_model, 1076.0f, b);
    ASSERT_EQ(n, int(c.labels.size()));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(b[i].label, c.labels[size_t(i)]);
      if (i) {
        EXPECT_FLOAT_EQ(b[i].x - b[i - 1].x, kFrameButtonW + kFrameButtonGap);
      }
    }
    EXPECT_FLOAT_EQ(b[n - 1].x + kFrameButtonW, 1076.0f);
    EXPECT_EQ(b[n - 1].view == kFrameViewHostHome, c.host_home);
  }
  s_model.host_home = 0;
  // The Mods button waits for a usable disc on disc profiles, and says why.
  s_model.mods = fake.build();
  s_model.profile = &kSystemProfilePsx;
  s_model.disc_verdict = 0;
  FrameHeaderButton b[kFrameHeaderButtons];
  frame_dashboard_buttons(&s_model, 1076.0f, b);
  EXPECT_FALSE(b[1].enabled);
  EXPECT_STREQ(b[1].hover, "Please select a valid game disc first.");
  s_model.profile = &kSystemProfileGenesis;
  s_model.mods = nullptr;
}

TEST(FrameRules, PlayExplainsTheFirstReason) {
  struct Case {
    const char* what;
    void (*arrange)(LauncherModel&);
    const char* reason;
    bool wrapped;
  };
  const Case cases[] = {
      {"BIOS missing, with its label",
       [](LauncherModel& m) {
         m.media_setup = 1;
         m.bios_not_required = 0;
         m.bios_ok = 0;
         m.bios_label = "BIOS image";
       },
       "Select the BIOS image first", false},
      {"BIOS not accepted, no label",
       [](LauncherModel& m) {
         m.media_setup = 1;
         m.bios_not_required = 0;
         m.bios_ok = 0;
         m.bios_label = nullptr;
       },
       "Select a valid BIOS first (or Use OpenBIOS when this build allows it).", false},
      {"no ROM", [](LauncherModel& m) { m.rom_selected = 0; }, "Select a valid ROM first", false},
      {"unreadable ROM", [](LauncherModel& m) { std::strcpy(m.rom_size_text, "--"); }, "Select a valid ROM first",
       false},
      {"the host's noun",
       [](LauncherModel& m) {
         m.rom_selected = 0;
         m.media_label = "cartridge";
       },
       "Select a valid cartridge first", false},
      {"verified media required",
       [](LauncherModel& m) {
         m.profile = &kSystemProfilePsx;
         m.rom_status = 3;
       },
       "Select a verified ROM first", false},
      {"a job runs", [](LauncherModel& m) { m.job_running = 1; }, "Wait for the current setup job to finish", false},
      {"a ROM problem",
       [](LauncherModel& m) {
         m.rom_status = 3;
         std::strcpy(m.rom_note, "This is another game.");
       },
       "Wrong ROM\nThis is another game.", true},
      {"nothing else applies", [](LauncherModel&) {}, "Select a valid ROM first", false},
  };
  for (const Case& c : cases) {
    set_up_model();
    c.arrange(s_model);
    char reason[1200];
    EXPECT_EQ(frame_play_reason(&s_model, reason, sizeof reason), c.wrapped) << c.what;
    EXPECT_STREQ(reason, c.reason) << c.what;
  }
}

// ---- Notices -----------------------------------------------------------------------------

// Two notices: one with attention, one filling its 512-byte message (and
// the next field) without a terminator.
struct Notices {
  static int32_t count(void*) { return 2; }
  static int32_t get(void*, int32_t index, FerroxLauncherCModDiagnostic* out) {
    if (index == 0) {
      out->severity = 2;
      std::snprintf(out->message, sizeof out->message, "%s", "Patch file is missing");
      std::snprintf(out->id, sizeof out->id, "%s", "patches/hd.genmod");
      return 1;
    }
    if (index != 1) return 0;
    std::memset(out->message, 'M', sizeof out->message);
    std::memset(out->detail, 'X', sizeof out->detail);
    std::memset(out->id, 'D', sizeof out->id);
    return 1;
  }
};

FerroxLauncherCModProvider with_notices(const FerroxLauncherCModProvider* below) {
  FerroxLauncherCModProvider p = *below;
  p.notice_count = Notices::count;
  p.notice_get = Notices::get;
  return p;
}

TEST(FrameNotices, TextsAreCutAtTheirFields) {
  FakeMods fake;
  const FerroxLauncherCModProvider p = with_notices(fake.build());
  FrameNotice n;
  ASSERT_TRUE(frame_read_notice(&p, 0, &n));
  EXPECT_EQ(n.attention, 2);
  EXPECT_STREQ(n.message, "Patch file is missing");
  EXPECT_STREQ(n.detail, "patches/hd.genmod");
  ASSERT_TRUE(frame_read_notice(&p, 1, &n));
  EXPECT_EQ(n.attention, 0);
  EXPECT_EQ(std::string(n.message), std::string(512, 'M'));
  EXPECT_EQ(std::string(n.detail), std::string(192, 'D'));
  EXPECT_FALSE(frame_read_notice(&p, 2, &n));
  EXPECT_EQ(n.message[0], 0);
}

// ---- The window ------------------------------------------------------------------------

struct Rgb {
  int r, g, b;
};

class Frame : public ImguiContext {
 protected:
  static constexpr int kW = 1100;
  static constexpr int kH = 620;

  void SetUp() override {
    ImguiContext::SetUp();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(surface_, nullptr);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr);
    ASSERT_TRUE(fui_imgui_sdlrenderer_init(renderer_));
    s_renderer_surface = true;
    ImGui::GetIO().DisplaySize = ImVec2(float(kW), float(kH));
    screens_apply(&theme_, 1.0f);
    set_up_model();
    mouse(-100, -100);
  }
  void TearDown() override {
    s_launch_commit = nullptr;
    fui_imgui_sdlrenderer_shutdown();
    s_renderer_surface = false;
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    ImguiContext::TearDown();
  }
  void mouse(float x, float y) { fui_imgui_mouse_pos(ImGui::GetIO(), x, y); }
  // Frames of draw_ui, the last one rendered into the surface.
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) {
      fui_imgui_sdlrenderer_new_frame();
      fui_imgui_accept_focused();  // as the run loop does
      ImGui::NewFrame();
      if (keep_nav_) fui_imgui_keep_nav_cursor_visible();
      draw_ui(&s_model, &theme_, width_ > 0 ? width_ : int(ImGui::GetIO().DisplaySize.x));
      ImGui::Render();
      SDL_SetRenderDrawColor(renderer_, 255, 0, 255, 255);
      SDL_RenderClear(renderer_);
      fui_imgui_sdlrenderer_draw(ImGui::GetDrawData(), renderer_);
    }
  }
  void click(float x, float y) {
    ImGuiIO& io = ImGui::GetIO();
    mouse(x, y);
    frames();
    fui_imgui_mouse_button(io, 0, true);
    frames();
    fui_imgui_mouse_button(io, 0, false);
    frames();
    mouse(-100, -100);
    frames(2);
  }
  // The centre of a labelled button at the row of the window named window
  // (a modal), the n-th button of that row.
  ImVec2 modal_button(const char* window, int n) {
    ImGuiWindow* w = ImGui::FindWindowByName(window);
    EXPECT_NE(w, nullptr) << window;
    if (!w) return ImVec2(-100, -100);
    const ImGuiStyle& st = ImGui::GetStyle();
    const float line = ImGui::GetFontSize();
    const char* labels[] = {"Cancel", "Confirm"};
    float x = w->DC.CursorStartPos.x;
    for (int i = 0; i < n; ++i)
      x += ImGui::CalcTextSize(labels[i]).x + 2.0f * st.FramePadding.x + st.ItemSpacing.x;
    const float y = w->DC.CursorStartPos.y + line + st.ItemSpacing.y + line * 0.5f + st.FramePadding.y;
    return ImVec2(x + ImGui::CalcTextSize(labels[n]).x * 0.5f + st.FramePadding.x, y);
  }
  std::vector<uint8_t> pixels() const {
    const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels);
    return std::vector<uint8_t>(p, p + size_t(surface_->pitch) * kH);
  }
  void shot(const char* name) const {
    mkdir(VASK_FRAME_SHOT_DIR, 0755);
    const std::string path = std::string(VASK_FRAME_SHOT_DIR) + "/" + name + ".png";
    stbi_write_png(path.c_str(), kW, kH, 4, surface_->pixels, surface_->pitch);
  }
  Rgb at(int x, int y) const {
    const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }
  static Rgb rgb(const LauncherThemeColor& c) {
    return {int(std::lround(c.r * 255.0f)), int(std::lround(c.g * 255.0f)), int(std::lround(c.b * 255.0f))};
  }
  static bool near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
  }
  // Pixels near colour c in the box.
  int count(int x0, int y0, int x1, int y1, Rgb c, int tol = 24) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += near(at(x, y), c, tol);
    return n;
  }

  // Header: content right edge 1100 - 24, buttons from y 30, 34 high.
  static constexpr float kRight = 1076.0f;
  static constexpr float kButtonY = 47.0f;
  static constexpr float kBackX = kRight - 55.0f;
  // Footer: the row 46 high from y 620 - 24 - 92 + 8 + 1.5 + 22.25.
  static constexpr float kRowY = 535.75f + 23.0f;
  static constexpr float kPlayX = kRight - 105.0f;
  // A key pressed for one frame.
  void tap(FuiImguiKey key) {
    ImGuiIO& io = ImGui::GetIO();
    fui_imgui_key_event(io, key, true);
    frames();
    fui_imgui_key_event(io, key, false);
    frames(2);
  }
  static ImGuiWindow* window_named(const char* part) {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (std::strstr(w->Name, part)) return w;
    return nullptr;
  }
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool keep_nav_ = false;
  int width_ = 0;  // the logical width draw_ui is given, when not the display's
};

TEST_F(Frame, HeaderAndFooterOfTheDashboard) {
  frames(3);
  shot("dashboard");
  // PLAY's fill at its place (flat theme: the accent fill), the accent rule
  // under the header, the footer's rule colour at its left end.
  EXPECT_TRUE(near(at(int(kPlayX), int(kRowY) - 15), rgb(theme_.accent), 12));
  EXPECT_GT(count(24, 60, 400, 100, rgb(theme_.highlight), 40), 300);
  // The title in the text colour, 1.55 times the font size high.
  EXPECT_GT(count(24, 24, 300, 60, rgb(theme_.text), 60), 50);
  // "Settings" is the only header button and ends at the right edge.
  EXPECT_TRUE(near(at(int(kRight) - 3, int(kButtonY)), rgb(theme_.control), 8));
  EXPECT_FALSE(near(at(int(kRight) - 3 - 116, int(kButtonY)), rgb(theme_.control), 8));
}

TEST_F(Frame, SettingsThenBackGivesTheSameFrame) {
  frames(3);
  const std::vector<uint8_t> first = pixels();
  click(kBackX, kButtonY);  // "Settings" sits where "< Back" will be
  EXPECT_EQ(s_model.view, LAUNCHER_VIEW_SETTINGS);
  shot("settings");
  EXPECT_NE(pixels(), first);
  click(kBackX, kButtonY);
  EXPECT_EQ(s_model.view, LAUNCHER_VIEW_DASHBOARD);
  shot("settings_back");
  const std::vector<uint8_t> back = pixels();
  size_t diff = 0;
  for (size_t i = 0; i < back.size(); ++i) diff += back[i] != first[i];
  EXPECT_EQ(diff, 0u);
  for (size_t i = 0; i < back.size() && diff; ++i)
    if (back[i] != first[i]) {
      ADD_FAILURE() << "first difference at " << (i / 4) % kW << "," << (i / 4) / kW;
      break;
    }
}

TEST_F(Frame, BackFromEveryView) {
  const int32_t from[] = {1, 2, 3, 4, 5, 6, 8, 9};
  for (int32_t v : from) {
    launcher_model_set_view(&s_model, v);
    frames(2);
    click(kBackX, kButtonY);
    EXPECT_EQ(s_model.view, frame_back_view(v)) << "from " << v;
  }
  // The lobby room has no "< Back", only its label.
  launcher_model_set_view(&s_model, LAUNCHER_VIEW_LOBBY);
  frames(2);
  click(kBackX, kButtonY);
  EXPECT_EQ(s_model.view, LAUNCHER_VIEW_LOBBY);
}

TEST_F(Frame, QuitInGameWithoutTheReturnFlagEndsAtOnce) {
  s_model.in_game = 1;
  frames(2);
  click(kPlayX - 105 - 178 + 85, kRowY);
  EXPECT_EQ(s_model.result_request, 2);
}

TEST_F(Frame, InGameEndsAskFirst) {
  s_model.in_game = 1;
  s_model.title_return = 1;
  frames(2);
  shot("in_game");
  const float g = kRight - 210.0f;
  click(g - 178 + 85, kRowY);  // "QUIT GAME"
  EXPECT_EQ(s_model.result_request, 0);
  shot("quit_game_modal");
  click(modal_button("Quit Game?", 0).x, modal_button("Quit Game?", 0).y);  // "Cancel"
  EXPECT_EQ(s_model.result_request, 0);
  EXPECT_EQ(ImGui::FindWindowByName("Quit Game?")->Active, false);
  click(g - 356 + 85, kRowY);  // "Return to Title"
  EXPECT_EQ(s_model.result_request, 0);
  const ImVec2 confirm = modal_button("Return to Title?", 1);
  click(confirm.x, confirm.y);
  EXPECT_EQ(s_model.result_request, 4);
}

TEST_F(Frame, NarrowFooterDropsRestoreDefaultsInGame) {
  FerroxLauncherCSettings defaults = {};
  s_model.restore_defaults_offered = 1;
  s_model.defaults = defaults;
  launcher_model_set_view(&s_model, LAUNCHER_VIEW_SETTINGS);
  struct Case {
    float width;
    bool title_return, shown;
  };
  const Case cases[] = {{1100, true, true}, {600, false, true}, {600, true, false}};
  for (const Case& c : cases) {
    s_model.in_game = c.title_return;
    s_model.title_return = c.title_return;
    ImGui::GetIO().DisplaySize = ImVec2(c.width, float(kH));
    frames(2);
    shot(("restore_" + std::to_string(int(c.width)) + (c.title_return ? "_flag" : "")).c_str());
    // "Restore Defaults" at the footer's left, 150 x 34 from the row's top + 6;
    // at 600 the in-game "Return to Title" covers the same place.
    click(24 + 6, 535.75f + 6 + 8);
    EXPECT_EQ(s_model.restore_defaults_confirm, c.shown ? 1 : 0) << c.width << " " << c.title_return;
    s_model.restore_defaults_confirm = 0;
    frames(2);
  }
}

TEST_F(Frame, PlayStartsTheGameThroughTheCommit) {
  FakeMods fake;
  s_model.mods = fake.build();
  frames(2);
  click(kPlayX, kRowY);
  EXPECT_EQ(s_model.result_request, 1);
  EXPECT_EQ(fake.seen().back(), "commit /tmp/frame_test.bin");

  set_up_model();
  fake.commit_result = 0;
  fake.error = "fake commit refused";
  s_model.mods = fake.build();
  frames(2);
  click(kPlayX, kRowY);
  EXPECT_EQ(s_model.result_request, 0);
  EXPECT_EQ(s_model.view, LAUNCHER_VIEW_MODS);
  EXPECT_STREQ(s_model.mod_status, "fake commit refused");
  s_model.mods = nullptr;
}

TEST_F(Frame, DisabledPlayIgnoresPresses) {
  s_model.rom_selected = 0;
  frames(2);
  click(kPlayX, kRowY);
  EXPECT_EQ(s_model.result_request, 0);
  mouse(kPlayX, kRowY);
  frames(30);  // the tooltip shows
  shot("play_disabled");
  EXPECT_NE(ImGui::FindWindowByName("##Tooltip_00"), nullptr);
}

TEST_F(Frame, DisabledPlayLooksDisabled) {
  frames(3);
  shot("play_enabled");
  const Rgb live = at(int(kPlayX), int(kRowY) - 15);
  s_model.rom_selected = 0;
  frames(3);
  shot("play_dimmed");
  const Rgb dimmed = at(int(kPlayX), int(kRowY) - 15);
  EXPECT_TRUE(near(live, rgb(theme_.accent), 12));
  // Dimmed by the disabled alpha over the backdrop: no longer the accent fill.
  EXPECT_FALSE(near(dimmed, rgb(theme_.accent), 40));
  EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, live.r + live.g + live.b - 120);
}

TEST_F(Frame, EnterPressesTheDefaultFocusFromTheFirstFrame) {
  struct Case {
    bool enabled;
    int32_t result;
  };
  const Case cases[] = {{true, 1}, {false, 0}};
  for (const Case& c : cases) {
    set_up_model();
    s_model.rom_selected = c.enabled ? 1 : 0;
    frames(1);
    tap(FUI_IMGUI_KEY_ENTER);
    EXPECT_EQ(s_model.result_request, c.result) << "enabled " << c.enabled;
  }
}

TEST_F(Frame, FocusedPlayShowsItsRingOnTheFill) {
  frames(3);
  // Inside PLAY's left edge: the fill without focus, the label's ink with it.
  const int x = int(kRight - kFramePlayW + 4.5f), y = int(kRowY);
  EXPECT_TRUE(near(at(x, y), rgb(theme_.accent), 12));
  keep_nav_ = true;
  frames(3);
  shot("play_focused");
  EXPECT_TRUE(near(at(x, y), rgb(theme_.on_accent), 40));
}

TEST_F(Frame, EveryViewOpensAtItsTop) {
  // Both views scroll: settings at 420 high, the dashboard in one column.
  ImGui::GetIO().DisplaySize = ImVec2(float(kW), 420.0f);
  width_ = 700;
  // Panels under the fold are measured too: one frame per level of panels.
  frames(6);
  shot("scroll_first");
  const std::vector<uint8_t> first = pixels();
  launcher_model_set_view(&s_model, LAUNCHER_VIEW_SETTINGS);
  frames(3);
  ImGuiWindow* body = window_named("/body");
  ASSERT_NE(body, nullptr);

  ASSERT_GT(body->ScrollMax.y, 0.0f) << "the settings page fits: nothing to scroll";
  ImGui::SetScrollY(body, body->ScrollMax.y);
  frames(2);
  EXPECT_GT(body->Scroll.y, 0.0f);
  click(kBackX, kButtonY);
  ASSERT_EQ(s_model.view, LAUNCHER_VIEW_DASHBOARD);
  EXPECT_EQ(body->Scroll.y, 0.0f);
  shot("scrolled_back");
  // The game panel with its ROM headline as at first.
  size_t diff = 0;
  const std::vector<uint8_t> back = pixels();
  for (int y = 100; y < 310; ++y)
    for (int x = 24; x < 1076; ++x)
      for (int k = 0; k < 4; ++k) {
        const size_t i = size_t(y) * size_t(surface_->pitch) + size_t(x) * 4 + size_t(k);
        diff += back[i] != first[i];
      }
  EXPECT_EQ(diff, 0u) << "the dashboard opens scrolled";
  ImGui::GetIO().DisplaySize = ImVec2(float(kW), float(kH));
  width_ = 0;
}

TEST_F(Frame, APlayerCardWithoutItsPadPictureDrawsAPad) {
  frames(3);
  shot("pad_stand_in");
  // No pictures in this program: the card's 120 x 78 picture box, centred in
  // its card right of the 400-wide game column, holds the pad drawn by code.
  const float card_centre = (24.0f + 400.0f + 16.0f + kRight) * 0.5f;
  const int x0 = int(card_centre - 60.0f), x1 = int(card_centre + 60.0f);
  EXPECT_GT(count(x0, 200, x1, 300, rgb(theme_.text_muted), 30), 200);
}

TEST_F(Frame, ModalTextsWrapAtTheViewport) {
  struct Case {
    const char* title;
    void (*ask)(LauncherModel&);
  };
  const Case cases[] = {
      {"Skip the launcher on boot?", [](LauncherModel& m) { m.skip_confirm = 1; }},
      {"Restore default settings?",
       [](LauncherModel& m) {
         m.restore_defaults_offered = 1;
         m.restore_defaults_confirm = 1;
       }},
  };
  for (const Case& c : cases) {
    for (float width : {1100.0f, 600.0f, 420.0f}) {
      set_up_model();
      ImGui::GetIO().DisplaySize = ImVec2(width, float(kH));
      c.ask(s_model);
      frames(4);
      ImGuiWindow* modal = ImGui::FindWindowByName(c.title);
      ASSERT_NE(modal, nullptr) << c.title;
      EXPECT_TRUE(modal->Active) << c.title;
      EXPECT_GE(modal->Pos.x, 0.0f) << c.title << " at " << width;
      EXPECT_LE(modal->Pos.x + modal->Size.x, width) << c.title << " at " << width;
      // Its text wrapped inside it, not cut at its edge.
      EXPECT_LE(modal->ContentSize.x, modal->Size.x - 2.0f * modal->WindowPadding.x + 0.5f) << c.title << " at "
                                                                                          << width;
      s_model.skip_confirm = 0;
      s_model.restore_defaults_confirm = 0;
      frames(2);
    }
  }
  ImGui::GetIO().DisplaySize = ImVec2(float(kW), float(kH));
}

// A button lower than a frame keeps its label in its middle.
TEST_F(Frame, ShortButtonsCentreTheirLabels) {
  for (float h : {26.0f, 30.0f, 46.0f}) {
    float top = 0.0f;
    fui_imgui_sdlrenderer_new_frame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(float(kW), float(kH)));
    ImGui::Begin("buttons", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetCursorScreenPos(ImVec2(100.0f, 100.0f));
    button_fit("Remove", ImVec2(200.0f, h));
    top = ImGui::GetItemRectMin().y;
    ImGui::End();
    ImGui::Render();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    fui_imgui_sdlrenderer_draw(ImGui::GetDrawData(), renderer_);
    // The label's ink rows (text colour) lie about the button's middle.
    int first = -1, last = -1;
    for (int y = int(top); y < int(top + h); ++y)
      if (count(110, y, 290, y + 1, rgb(theme_.text), 60) > 0) {
        if (first < 0) first = y;
        last = y;
      }
    ASSERT_GE(first, 0) << h;
    EXPECT_LE(std::abs((first + last) * 0.5f - (top + h * 0.5f)), 1.5f) << "height " << h << ": ink " << first
                                                                          << ".." << last;
    EXPECT_LT(last, int(top + h) - 1) << h;
  }
}

TEST_F(Frame, FastForwardShowsTheSpeedInBaseUnits) {
  struct Case {
    int32_t scale, speed;
    const char* shown;
  };
  const Case cases[] = {{10, 20, "2.0x"}, {10, 35, "3.5x"}, {100, 250, "2.5x"}, {1, 4, "%dx"}, {0, 4, "%dx"}};
  for (const Case& c : cases) {
    s_model.fast_forward_scale = c.scale;
    char shown[32];
    frame_fast_forward_format(&s_model, c.speed, shown, sizeof shown);
    EXPECT_STREQ(shown, c.shown) << c.scale << " " << c.speed;
  }
}

// At every window size the launcher allows, the header's and the footer's
// controls lie inside the display, apart from each other, each label inside
// its control.
TEST_F(Frame, HeaderAndFooterFitAtEverySize) {
  FakeMods fake;
  struct Mode {
    const char* what;
    bool in_game, title_return, buttons;
    int32_t view;
  };
  const Mode modes[] = {{"dashboard, four buttons", false, false, true, LAUNCHER_VIEW_DASHBOARD},
                        {"in game, title return", true, true, true, LAUNCHER_VIEW_DASHBOARD},
                        {"in-game settings", true, false, false, LAUNCHER_VIEW_SETTINGS},
                        {"in-game settings, title return", true, true, false, LAUNCHER_VIEW_SETTINGS}};
  const ImVec2 sizes[] = {{200, 200}, {320, 240}, {700, 420}, {1100, 620}, {1920, 1080}};
  for (const Mode& mode : modes) {
    for (const ImVec2& size : sizes) {
      set_up_model();
      s_model.in_game = mode.in_game;
      s_model.title_return = mode.title_return;
      s_model.restore_defaults_offered = 1;
      if (mode.buttons) {
        s_model.mods = fake.build();
        s_model.assist_offered = 1;
        s_model.credits_text = "Someone";
      }
      launcher_model_set_view(&s_model, mode.view);
      const ImVec2 min = frame_min_size(&s_model);
      const float f = std::max(1.0f, std::max(min.x / size.x, min.y / size.y));
      const ImVec2 shown(size.x * f, size.y * f);
      ImGui::GetIO().DisplaySize = shown;
      frames(3);
      const std::string what = std::string(mode.what) + " at " + std::to_string(int(size.x)) + "x" +
                               std::to_string(int(size.y));
      const FrameLayout& l = g_frame_layout;
      ASSERT_GE(l.count, 3) << what;
      for (int i = 0; i < l.count; ++i) {
        const FrameControlBox& b = l.boxes[i];
        EXPECT_GE(b.min.x, 0.0f) << what << ": " << b.name;
        EXPECT_GE(b.min.y, 0.0f) << what << ": " << b.name;
        EXPECT_LE(b.max.x, shown.x) << what << ": " << b.name;
        EXPECT_LE(b.max.y, shown.y) << what << ": " << b.name;
        EXPECT_GE(b.label_min.x, b.min.x - 0.5f) << what << ": " << b.name << "'s label";
        EXPECT_LE(b.label_max.x, b.max.x + 0.5f) << what << ": " << b.name << "'s label";
        EXPECT_GE(b.label_min.y, b.min.y - 0.5f) << what << ": " << b.name << "'s label";
        EXPECT_LE(b.label_max.y, b.max.y + 0.5f) << what << ": " << b.name << "'s label";
        for (int j = 0; j < i; ++j) {
          const FrameControlBox& o = l.boxes[j];
          const bool apart = b.max.x <= o.min.x || o.max.x <= b.min.x || b.max.y <= o.min.y || o.max.y <= b.min.y;
          EXPECT_TRUE(apart) << what << ": " << b.name << " over " << o.name;
        }
      }
    }
  }
  s_model.mods = nullptr;
  s_model.credits_text = nullptr;
  ImGui::GetIO().DisplaySize = ImVec2(float(kW), float(kH));
}

// At the smallest sizes a player meets (a 700 x 420 launcher window, the
// in-game launcher at the frame's least size over a game at Window scale
// 1x) no label of any view is cut by its control's edge: a label that does
// not fit ends in an ellipsis.
TEST_F(Frame, NoLabelIsCutAtTheSmallSizes) {
  ImGui::GetStyle().AntiAliasedLinesUseTex = false;
  FakeMods fake;
  const int32_t views[] = {LAUNCHER_VIEW_DASHBOARD, LAUNCHER_VIEW_SETTINGS, LAUNCHER_VIEW_CONTROLLER,
                           LAUNCHER_VIEW_MODS,      LAUNCHER_VIEW_ASSIST,   LAUNCHER_VIEW_CREDITS};
  const ImVec2 sizes[] = {{700, 420}, {640, 420}};
  for (bool in_game : {false, true})
    for (const ImVec2& size : sizes)
      for (int32_t view : views) {
        set_up_model();
        s_model.in_game = in_game;
        s_model.title_return = in_game;
        s_model.mods = fake.build();
        s_model.assist_offered = 1;
        s_model.credits_text = "Someone";
        // A wrong ROM: the game panel's note and its small "Copy details".
        s_model.rom_status = 3;
        std::snprintf(s_model.rom_note, sizeof s_model.rom_note, "%s", "This is not the expected game.");
        launcher_model_set_view(&s_model, view);
        ImGui::GetIO().DisplaySize = size;
        frames(3);
        std::vector<ImVec2> at;
        EXPECT_EQ(cut_glyphs(&at), 0) << "view " << view << (in_game ? " in game" : "") << " at " << size.x << "x"
                                      << size.y << (at.empty() ? "" : ": first at ") << (at.empty() ? 0.0f : at[0].x)
                                      << "," << (at.empty() ? 0.0f : at[0].y);
      }
  s_model.mods = nullptr;
  s_model.credits_text = nullptr;
  ImGui::GetIO().DisplaySize = ImVec2(float(kW), float(kH));
}

// The features page at the small sizes (its list pane beside the page's
// controls at 700 x 420) and at the default size, in and out of a game: no
// label is cut by its control's edge.
TEST_F(Frame, FeaturesPageCutsNoLabelAtEverySize) {
  ImGui::GetStyle().AntiAliasedLinesUseTex = false;
  const ImVec2 sizes[] = {{700, 420}, {640, 420}, {1100, 620}};
  for (bool in_game : {false, true})
    for (const ImVec2& size : sizes) {
      FakeFeatures features;
      features.add_all_options();
      set_up_model();
      s_model.in_game = in_game;
      s_model.mods = features.table();
      launcher_model_set_view(&s_model, LAUNCHER_VIEW_MODS);
      ImGui::GetIO().DisplaySize = size;
      frames(3);
      if (size.x == 700 && !in_game) shot("features_700x420");
      const std::string what = std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)) +
                               (in_game ? " in game" : "");
      std::vector<ImVec2> at;
      EXPECT_EQ(cut_glyphs(&at), 0) << what << (at.empty() ? "" : ": first at ") << (at.empty() ? 0.0f : at[0].x)
                                    << "," << (at.empty() ? 0.0f : at[0].y);
      s_model.mods = nullptr;
    }
  ImGui::GetIO().DisplaySize = ImVec2(float(kW), float(kH));
}

TEST_F(Frame, ModsFrameShowsTheNotices) {
  FakeMods fake;
  const FerroxLauncherCModProvider p = with_notices(fake.build());
  s_model.mods = &p;
  launcher_model_set_view(&s_model, LAUNCHER_VIEW_MODS);
  frames(3);
  shot("mods_notices");
  // Open by default: the warning line, then the muted 512 M's wrapped over
  // several lines and the detail in the text colour.
  EXPECT_GT(count(24, 110, 600, 260, rgb(theme_.warn)), 30);
  EXPECT_GT(count(24, 110, 1076, 400, rgb(theme_.text_muted)), 300);
  s_model.mods = nullptr;
}

TEST_F(Frame, AssistAndCreditsPagesGrowWithTheirContent) {
  s_model.assist_offered = 1;
  s_model.fast_forward_min = 2;
  s_model.fast_forward_max = 8;
  s_model.settings.fast_forward_speed = 4;
  launcher_model_set_view(&s_model, LAUNCHER_VIEW_ASSIST);
  frames(3);
  shot("assist");
  ImGuiWindow* page = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::strstr(w->Name, "assist_tools_page")) page = w;
  ASSERT_NE(page, nullptr);
  const float assist_h = page->Size.y;
  EXPECT_GT(assist_h, 150.0f);
  EXPECT_LT(assist_h, 330.0f);  // not the body's whole height
  // The slider writes the model's speed: a click at its right end.
  click(page->Pos.x + 24 + 355, page->Pos.y + assist_h - 24 - 12);
  EXPECT_EQ(s_model.settings.fast_forward_speed, 8);

  launcher_model_set_view(&s_model, LAUNCHER_VIEW_CREDITS);
  frames(3);
  shot("credits");
  ImGuiWindow* credits = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::strstr(w->Name, "credits_page")) credits = w;
  ASSERT_NE(credits, nullptr);
  EXPECT_LT(credits->Size.y, assist_h);
}

TEST_F(Frame, ModalsWaitForThePreparationJob) {
  LauncherModPreparation prep;
  prep.job.active = 1;
  s_launch_commit = &prep;
  s_model.skip_confirm = 1;
  frames(3);
  ImGuiWindow* modal = ImGui::FindWindowByName("Skip the launcher on boot?");
  EXPECT_TRUE(!modal || !modal->Active);
  prep.job.active = 0;
  frames(3);
  modal = ImGui::FindWindowByName("Skip the launcher on boot?");
  ASSERT_NE(modal, nullptr);
  EXPECT_TRUE(modal->Active);
  shot("skip_modal");
  // Centred on the viewport.
  EXPECT_NEAR(modal->Pos.x + modal->Size.x * 0.5f, kW * 0.5f, 1.0f);
  EXPECT_NEAR(modal->Pos.y + modal->Size.y * 0.5f, kH * 0.5f, 1.0f);
}

// Over a running game RESUME goes back to it whatever the chooser shows
// now: no ROM, or one that is not recognised, leaves it enabled.
TEST_F(Frame, ResumeStaysEnabledWhateverTheChooserShows) {
  s_model.in_game = 1;
  s_model.rom_selected = 0;
  frames(2);
  click(kPlayX, kRowY);
  EXPECT_EQ(s_model.result_request, 1);
}

// Escape with nothing to close (the run loop's s_escape_back): the view's
// "< Back", RESUME over a running game's dashboard, nothing on the lobby
// or on the dashboard before a game.
TEST_F(Frame, EscapeGoesOneStepBack) {
  struct Case {
    int32_t view;
    bool in_game;
    int32_t view_after;
    int32_t result;
  };
  const Case cases[] = {
      {LAUNCHER_VIEW_SETTINGS, false, LAUNCHER_VIEW_DASHBOARD, 0},
      {LAUNCHER_VIEW_CONTROLLER, true, LAUNCHER_VIEW_DASHBOARD, 0},
      {LAUNCHER_VIEW_CREDITS, false, LAUNCHER_VIEW_DASHBOARD, 0},
      {LAUNCHER_VIEW_NETPLAY, false, LAUNCHER_VIEW_NETPLAY_MODE, 0},
      {LAUNCHER_VIEW_NETPLAY_MODE, false, LAUNCHER_VIEW_DASHBOARD, 0},
      {LAUNCHER_VIEW_LOBBY, false, LAUNCHER_VIEW_LOBBY, 0},
      {LAUNCHER_VIEW_DASHBOARD, false, LAUNCHER_VIEW_DASHBOARD, 0},
      {LAUNCHER_VIEW_DASHBOARD, true, LAUNCHER_VIEW_DASHBOARD, 1},
  };
  for (const Case& c : cases) {
    set_up_model();
    s_model.in_game = c.in_game;
    s_model.view = c.view;
    s_escape_back = true;
    frames(1);
    EXPECT_FALSE(s_escape_back);
    EXPECT_EQ(s_model.view, c.view_after) << "view " << c.view << " in game " << c.in_game;
    EXPECT_EQ(s_model.result_request, c.result) << "view " << c.view << " in game " << c.in_game;
  }
}

TEST_F(Frame, BackspaceJumpsToTheFirstFooterButton) {
  struct Case {
    bool in_game;
    const char* target;
  };
  const Case cases[] = {{false, "##play"}, {true, "QUIT GAME"}};
  for (const Case& c : cases) {
    s_model.in_game = c.in_game;
    frames(2);
    ImGuiWindow* window = ImGui::FindWindowByName("##launcher");
    ASSERT_NE(window, nullptr);
    if (c.in_game) {
      EXPECT_NE(ImGui::GetFocusID(), window->GetID(c.target));  // PLAY has the default focus
    }
    ImGuiIO& io = ImGui::GetIO();
    fui_imgui_key_event(io, FUI_IMGUI_KEY_BACKSPACE, true);
    frames();
    fui_imgui_key_event(io, FUI_IMGUI_KEY_BACKSPACE, false);
    frames(2);
    EXPECT_EQ(ImGui::GetFocusID(), window->GetID(c.target)) << c.target;
  }
}

TEST_F(Frame, SkipCheckboxAsksFirst) {
  frames(2);
  click(24 + 10, kRowY);
  EXPECT_EQ(s_model.skip_confirm, 1);
  EXPECT_EQ(s_model.settings.SkipLauncher, 0);
  s_model.skip_confirm = 0;
  s_model.settings.SkipLauncher = 1;
  frames(2);
  click(24 + 10, kRowY);
  EXPECT_EQ(s_model.settings.SkipLauncher, 0);
  EXPECT_EQ(s_model.skip_confirm, 0);
}

}  // namespace
