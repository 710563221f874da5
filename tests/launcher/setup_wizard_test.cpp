// The first-run setup wizard and its progress modal, headless over the
// model: the console classes, the status cut and its fixed area, the warning
// colour and the moving bar (software renderer, probed by pixel), "Find other
// discs" clicked through Dear ImGui's mouse input, the PSX track-image
// warning, the finish reasons and the finish that follows a generation.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "imgui_internal.h"
#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_setup_wizard.h"
#include "tests/launcher/screens_test_support.h"

namespace {

// The model is large: one per test program.
LauncherModel s_model;

// Three bytes in UTF-8, which is why the cut test splits exactly three bytes off the end of a
// shortened message.
const char kEllipsis[] = "\xE2\x80\xA6";

// A build host that offers the setup and asks for it; media are remembered
// by the host (no files written).
FerroxLauncherCIntegration setup_host(const char* system) {
  // Everything not set here stays null or zero, so a test sees only the steps it adds to the
  // returned copy. The strings are kept as pointers, so system must outlive the host; the callers
  // pass literals.
  FerroxLauncherCIntegration host = {};
  host.title = "Wizard Test";
  host.system_name = system;
  host.build_offered = 1;
  host.setup_wizard = 1;
  host.force_setup = 1;
  host.host_saves_media = 1;
  return host;
}

// A disc_prepare callback that succeeds at once: it reports one half-way step, hands the input
// path back as the prepared file and returns 1. RequiredGenerationFinishesByItself uses it to run
// a whole job without a real conversion.
int32_t instant_prepare(const char* input, char* out, size_t out_size, char* message, size_t message_size,
                        FerroxLauncherCProgress progress, void* job) {
  if (progress) progress(job, 0.5f, "Halfway");
  std::snprintf(out, out_size, "%s", input);
  std::snprintf(message, message_size, "done");
  return 1;
}

// Wanted for its address: FinishReasonsInTheirOrder sets bios_prepare to it or to null to switch
// the prepare offer on and off.
int32_t instant_bios_prepare(const char*, char*, size_t, FerroxLauncherCProgress, void*) { return 1; }

TEST(SetupPlatform, ContainsIgnoresAsciiCaseOnly) {
  // The edge cases carry the rules. An empty needle is not found in an empty text, unlike with
  // strstr, and a null text finds nothing. The last pair differs only in its second byte, 0xA9
  // against 0x89, which is the same 0x20 apart as ASCII upper and lower case, so folding that bit
  // on every byte would wrongly match.
  const struct {
    const char* text;
    const char* needle;
    bool found;
  } cases[] = {{"Sony PlayStation", "PLAYSTATION", true}, {"super nintendo", "SUPER NINTENDO", true},
               {"SNES", "snes", true},                    {"SEGA GENESIS", "PSX", false},
               {"", "", false},                           {nullptr, "PSX", false},
               {"PS", "PSX", false},                      {"\xC3\xA9tude", "\xC3\x89TUDE", false}};
  for (const auto& c : cases)
    EXPECT_EQ(setup_plat_contains_ci(c.text, c.needle), c.found) << (c.text ? c.text : "(null)") << " / " << c.needle;
}

TEST(SetupPlatform, ClassesInTheirOrder) {
  // The names that fit two classes fix the precedence: "PS1 GBA" must give PSX and "GBA SNES" must
  // give GBA, so PSX is tested before GBA and GBA before SNES. Null, empty and unknown names fall
  // to the generic class.
  const struct {
    const char* name;
    SetupPlatform plat;
  } cases[] = {{"Sony PlayStation", SETUP_PLAT_PSX},  {"psx", SETUP_PLAT_PSX},
               {"PS1 GBA", SETUP_PLAT_PSX},           {"Game Boy Advance", SETUP_PLAT_GBA},
               {"gba", SETUP_PLAT_GBA},               {"super nintendo", SETUP_PLAT_SNES},
               {"SNES", SETUP_PLAT_SNES},             {"GBA SNES", SETUP_PLAT_GBA},
               {"SEGA GENESIS", SETUP_PLAT_GENERIC},  {"", SETUP_PLAT_GENERIC},
               {nullptr, SETUP_PLAT_GENERIC}};
  for (const auto& c : cases) EXPECT_EQ(setup_platform_class(c.name), c.plat) << (c.name ? c.name : "(null)");
}

// ---- The progress modal ----------------------------------------------------------------

class SetupProgress : public RendererContext {
 protected:
  void SetUp() override {
    RendererContext::SetUp();
    // A theme whose warning colour is not its accent.
    launcher_theme_psx(&theme_);
    screens_apply(&theme_, 1.0f);
    open_renderer(800, 600);
    FerroxLauncherCIntegration host = {};
    host.title = "Progress Test";
    host.system_name = "SEGA GENESIS";
    launcher_model_init(&s_model, nullptr, &host, nullptr);
    s_model.job_running = 1;  // no worker: the poll only moves the phase
    // Negative means that no fraction is reported, so the bar shows the moving phase. The bar test
    // later sets 0 to leave that mode.
    s_model.job_progress = -1.0f;
    std::snprintf(s_model.job_title, sizeof s_model.job_title, "Importing");
  }
  void TearDown() override {
    // The model outlives the fixture, and with no worker behind the job nothing else would end
    // this hand-set flag.
    s_model.job_running = 0;
    RendererContext::TearDown();
  }
  // Draws the progress modal directly, without the wizard entry that polls the model, so the phase
  // stands still here. Only the last frame is given the screenshot folder, once the layout has
  // settled.
  void draw(int frames, const char* name = nullptr) {
    for (int i = 0; i < frames; ++i)
      render([&] { draw_setup_progress_modal(&s_model, &theme_); }, 0, 0, 0,
             i + 1 == frames ? VASK_SETUP_WIZARD_SHOT_DIR : nullptr, name);
  }
  // Null until the modal has been drawn once, so a test must call draw() or render the wizard
  // entry before count().
  ImGuiWindow* modal() const { return ImGui::FindWindowByName("Setup progress"); }
  // Pixels of the modal within tol of colour.
  int count(const ImVec4& colour, int tol = 10) const {
    const ImGuiWindow* w = modal();
    int n = 0;
    for (int y = int(w->Pos.y); y < int(w->Pos.y + w->Size.y) && y < h_; ++y)
      for (int x = int(w->Pos.x); x < int(w->Pos.x + w->Size.x) && x < w_; ++x) {
        const uint8_t* p = at(x, y);
        // Turns the 0 to 1 channels into rounded bytes, so 0.5 becomes 128. A pixel counts only if
        // red, green and blue are each within tol.
        const int want[3] = {int(colour.x * 255.0f + 0.5f), int(colour.y * 255.0f + 0.5f), int(colour.z * 255.0f + 0.5f)};
        if (std::abs(p[0] - want[0]) <= tol && std::abs(p[1] - want[1]) <= tol && std::abs(p[2] - want[2]) <= tol) ++n;
      }
    return n;
  }
};

// 600 characters of two-byte letters, three-byte dashes and spaces.
std::string long_status() {
  // The size counts bytes, not characters: each round adds 18, so 34 rounds end at 612. The
  // literals are split because a hex escape takes in every hex digit after it, and "b" and "f" are
  // hex digits.
  std::string s;
  while (s.size() < 600) s += "\xC3\x9C" "berpr\xC3\xBC" "fung \xE2\x80\x94 ";
  return s;
}

// Walks the text by the length that utf8_decode reports for each character and takes U+FFFD as its
// mark for a bad sequence. A genuine U+FFFD in the text would therefore also count as invalid; the
// test message has none.
bool valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = 0;
    if (utf8_decode(s.data() + i, s.size() - i, &n) == 0xFFFD) return false;
    i += n;
  }
  return true;
}

TEST_F(SetupProgress, LongStatusIsCutOnACharacterToTwoLines) {
  const std::string text = long_status();
  ASSERT_GE(text.size(), 600u);
  ImGui::NewFrame();  // a current font to measure with
  const float width = 432.0f;
  // Room for two lines plus one pixel of slack against rounding. With a 20 pixel font that is 41,
  // so two lines (40) fit and three (60) do not.
  const float area = 2.0f * ImGui::GetFontSize() + 1.0f;
  const std::string cut = setup_status_fit(text.c_str(), width, area);
  // Must stop the test here, since the size minus 3 below would wrap round for a shorter string.
  ASSERT_GT(cut.size(), 3u);
  const std::string prefix = cut.substr(0, cut.size() - 3);
  EXPECT_EQ(cut.substr(cut.size() - 3), kEllipsis);
  EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << "a prefix of the message";
  EXPECT_TRUE(valid_utf8(prefix)) << "never a split character";
  EXPECT_LE(ImGui::CalcTextSize(cut.c_str(), nullptr, false, width).y, area);
  // The longest such prefix: one character more no longer fits.
  size_t next = prefix.size() + 1;
  while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
  // The loop above moved next past the continuation bytes (10xxxxxx), so the longer text gains one
  // whole character. For a three-byte dash it starts one byte in, skips two and stops three bytes
  // after the prefix.
  const std::string longer = text.substr(0, next) + kEllipsis;
  EXPECT_GT(ImGui::CalcTextSize(longer.c_str(), nullptr, false, width).y, area);
  // A message that fits comes back whole.
  EXPECT_EQ(setup_status_fit("Short", width, area), "Short");
  // An empty message stays empty and gets no ellipsis.
  EXPECT_EQ(setup_status_fit("", width, area), "");
  // Closes the frame opened by hand above; Dear ImGui expects each NewFrame to be ended before the
  // next begins.
  ImGui::EndFrame();
}

TEST_F(SetupProgress, StatusAreaKeepsOneHeightWhateverTheMessage) {
  const std::string text = long_status();
  float heights[3] = {};
  // No text, one line, and more than the area holds: the three cases in which a height taken from
  // the text would differ.
  const char* messages[3] = {"", "One line.", text.c_str()};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(s_model.status_text, sizeof s_model.status_text, "%s", messages[i]);
    draw(4);
    ASSERT_NE(modal(), nullptr);
    heights[i] = modal()->Size.y;
  }
  // Compared exactly, because the modal must not jump by even a fraction when the message changes.
  EXPECT_EQ(heights[0], heights[1]);
  EXPECT_EQ(heights[1], heights[2]);
  EXPECT_FLOAT_EQ(modal()->Size.x, 480.0f);
}

TEST_F(SetupProgress, WarningsShowWholeInTheWarningColour) {
  // "WARNING" counts at the start of the message, as the last case has it further on and is plain.
  // "Do not" also counts in the middle of a message, and in capitals.
  const struct {
    const char* status;
    bool warning;
  } cases[] = {{"WARNING: the cache folder is almost full.", true},
               {"Copying files. Do not close the launcher.", true},
               {"DO NOT unplug the drive.", true},
               {"Copying files.", false},
               {"A warning later: WARNING", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(setup_status_is_warning(c.status), c.warning) << c.status;
    std::snprintf(s_model.status_text, sizeof s_model.status_text, "%s", c.status);
    draw(4, c.warning ? "progress_warning" : "progress_plain");
    // The tight tolerance keeps other colours out. It works because SetUp chose a theme whose
    // warning colour differs from its accent, so a plain message can be held to exactly zero such
    // pixels.
    const int warn = count(fui_col(theme_.warn), 4);
    if (c.warning)
      EXPECT_GT(warn, 20) << c.status;
    else
      EXPECT_EQ(warn, 0) << c.status;
  }
  ImGui::NewFrame();
  EXPECT_EQ(setup_status_fit(cases[0].status, 432.0f, 2.0f * ImGui::GetFontSize() + 1.0f), cases[0].status);
  ImGui::EndFrame();
}

TEST_F(SetupProgress, BarMovesThroughTheIndeterminatePhase) {
  // The entry polls the model each frame, which moves the phase.
  s_model.job_spinner = 0.0f;
  int filled[3] = {};
  // Three samples, ten frames apart. The phase ends near 0.6 after 30 frames, or 0.02 a frame, so
  // the samples fall at about 0.2, 0.4 and 0.6 and the filled part has to grow each time.
  for (int i = 0; i < 3; ++i) {
    for (int f = 0; f < 10; ++f)
      render([&] { draw_setup_wizard_modal(&s_model, &theme_); }, 0, 0, 0, i == 2 && f == 9 ? VASK_SETUP_WIZARD_SHOT_DIR : nullptr,
             "progress_bar");
    filled[i] = count(ImGui::GetStyleColorVec4(ImGuiCol_PlotHistogram), 4);
  }
  // The tolerance allows for the rounding that builds up over 30 float additions.
  EXPECT_NEAR(s_model.job_spinner, 0.6f, 0.001f);
  EXPECT_LT(filled[0], filled[1]);
  EXPECT_LT(filled[1], filled[2]);
  // A reported fraction replaces the phase.
  s_model.job_progress = 0.0f;
  // Uses draw(), which does not poll. A fraction of 0 must fill less than even the first sample,
  // which shows that the fraction and not the leftover phase of 0.6 sets the bar.
  draw(2);
  EXPECT_LT(count(ImGui::GetStyleColorVec4(ImGuiCol_PlotHistogram), 4), filled[0]);
}

// ---- The wizard ------------------------------------------------------------------------

class SetupWizard : public ImguiContext {
 protected:
  void SetUp() override {
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
    // There is no window to supply a size, so the tests set one large enough for the wizard and
    // for the mouse positions searched below.
    ImGui::GetIO().DisplaySize = ImVec2(1100.0f, 720.0f);
  }
  // Goes through the wizard entry, which also polls the model. The loops that wait for a job
  // depend on this: the job's end is taken up while drawing.
  void draw(int frames = 1) {
    for (int i = 0; i < frames; ++i) frame([&] { draw_setup_wizard_modal(&s_model, &theme_); });
  }
  ImGuiWindow* wizard() const { return ImGui::FindWindowByName("First-run setup"); }
  // Only hands the input over; Dear ImGui acts on it in the next draw().
  void mouse(ImVec2 at, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    fui_imgui_mouse_pos(io, at.x, at.y);
    fui_imgui_mouse_button(io, 0, down);
  }
  // A point of the wizard's item label in its left column, found by moving
  // the mouse down it; disabled_ tells whether the item is disabled.
  bool find(const char* label, ImVec2* out) {
    ImGuiWindow* w = wizard();
    if (!w) return false;
    // The ID is hashed from the label and the window's own seed, so this matches only items placed
    // directly in the wizard window, not in a child window or under a pushed ID.
    const ImGuiID id = w->GetID(label);
    const float x = w->Pos.x + ImGui::GetStyle().WindowPadding.x + 12.0f;
    // Steps of 3 pixels with one frame each are finer than a button's height, so no item in the
    // column is stepped over. The button is up all the while, so the search presses nothing.
    for (float y = w->Pos.y; y < w->Pos.y + w->Size.y; y += 3.0f) {
      mouse(ImVec2(x, y), false);
      draw();
      if (GImGui->HoveredId == id) {
        *out = ImVec2(x, y);
        // Dear ImGui sets the hovered ID for disabled items too, so finding an item does not mean
        // that it can be pressed.
        disabled_ = GImGui->HoveredIdDisabled;
        return true;
      }
    }
    // On failure out and disabled_ keep their earlier values.
    return false;
  }
  bool disabled_ = false;
  void click(ImVec2 at) {
    // Press and release go in separate frames, because a Dear ImGui button fires on the release
    // after a press it has seen.
    mouse(at, true);
    draw();
    mouse(at, false);
    draw();
  }
  bool tooltip_shown() const {
    // This is Dear ImGui's own name for its first tooltip window. The window object remains after
    // the tooltip goes, so Active has to be checked as well.
    const ImGuiWindow* t = ImGui::FindWindowByName("##Tooltip_00");
    return t && t->Active;
  }
};

TEST_F(SetupWizard, FindOtherDiscsNeedsSomeButNotAllDiscs) {
  TempFolder dir;
  const std::string disc1 = dir.file("Quest (Disc 1).cue", "FILE");
  dir.file("Quest (Disc 2).cue", "FILE");
  dir.file("Quest (Disc 3).cue", "FILE");
  // The host's suggested images lie elsewhere and do not exist.
  const FerroxLauncherCDisc discs[3] = {{1, "Disc 1", "/nonexistent/Quest (Disc 1).cue"},
                                        {2, "Disc 2", "/nonexistent/Quest (Disc 2).cue"},
                                        {3, "Disc 3", "/nonexistent/Quest (Disc 3).cue"}};
  FerroxLauncherCIntegration host = setup_host("PLAYSTATION");
  // The host holds a pointer to the local array, which has to stay alive for as long as the model
  // uses this host.
  host.discs = discs;
  host.disc_count = 3;

  // One of three: enabled, and pressing it finds the other two.
  launcher_model_init(&s_model, nullptr, &host, nullptr);
  launcher_model_set_disc_path(&s_model, 0, disc1.c_str());
  ASSERT_EQ(launcher_model_discs_ready_count(&s_model), 1);
  EXPECT_TRUE(setup_find_discs_enabled(&s_model));
  draw(3);
  ImVec2 at;
  ASSERT_TRUE(find("Find other discs", &at));
  EXPECT_FALSE(disabled_) << "enabled with one disc located";
  click(at);
  // Two, not three: the disc that was set by hand is not counted as newly located.
  EXPECT_STREQ(s_model.status_text, "Located 2 more disc image(s).");
  EXPECT_EQ(launcher_model_discs_ready_count(&s_model), 3);

  // All three: disabled; a press does nothing and hovering explains nothing.
  EXPECT_FALSE(setup_find_discs_enabled(&s_model));
  // Cleared so that a press which wrongly got through would leave a message to be seen.
  s_model.status_text[0] = 0;
  draw(2);
  ImVec2 again;
  ASSERT_TRUE(find("Find other discs", &again));
  EXPECT_TRUE(disabled_);
  click(at);
  EXPECT_STREQ(s_model.status_text, "");
  EXPECT_FALSE(tooltip_shown());

  // None: disabled, and hovering says to pick one first.
  launcher_model_init(&s_model, nullptr, &host, nullptr);
  EXPECT_FALSE(setup_find_discs_enabled(&s_model));
  draw(3);
  // Reuses the point found in the first part, which relies on the button standing in the same
  // place with no disc chosen. The tooltip check below also confirms that the pointer is still
  // over it.
  click(at);
  draw(2);
  EXPECT_STREQ(s_model.status_text, "");
  EXPECT_TRUE(tooltip_shown());
}

TEST_F(SetupWizard, TrackImageExtensionAsWritten) {
  TempFolder dir;
  // The extension comes back with its letters as the file name has them. Only the last one counts,
  // so "quest.bin.cue" is a cue sheet and gives no warning.
  const struct {
    const char* name;
    const char* ext;
  } cases[] = {{"Quest (Track 1).BIN", ".BIN"}, {"quest.Img", ".Img"}, {"quest.bin", ".bin"},
               {"quest.cue", ""},               {"quest.chd", ""},     {"quest.bin.cue", ""}};
  const FerroxLauncherCIntegration host = setup_host("PLAYSTATION");
  for (const auto& c : cases) {
    launcher_model_init(&s_model, nullptr, &host, nullptr);
    launcher_model_set_rom(&s_model, dir.file(c.name, "FILE").c_str());
    EXPECT_EQ(setup_track_image_extension(&s_model), c.ext) << c.name;
    draw(2);  // the warning is drawn without fault
  }
  launcher_model_init(&s_model, nullptr, &host, nullptr);
  EXPECT_EQ(setup_track_image_extension(&s_model), "") << "nothing selected";
}

TEST_F(SetupWizard, FinishReasonsInTheirOrder) {
  TempFolder dir;
  const std::string rom = dir.file("game.cue", "FILE");
  struct Case {
    const char* name;
    bool media, job, regen, prepare_offer, bios_bad, netplay_tracks_bad;
    const char* reason;
  };
  // Nearly every row leaves the later problems set as well, so the expected text proves the order
  // and not just the message. The two regen rows differ only in the prepare offer, which alone
  // changes the wording.
  const Case cases[] = {
      {"no media", false, true, true, false, true, true, "Select a Disc first"},
      {"job", true, true, true, false, true, true, "Wait for the current job to finish"},
      {"regen", true, false, true, false, true, true, "Generate & rebuild with this BIOS first, or switch to OpenBIOS"},
      {"regen with prepare", true, false, true, true, true, true, "Prepare this BIOS first, or switch to OpenBIOS"},
      {"bios", true, false, false, false, true, true, "BIOS check required"},
      {"tracks", true, false, false, false, false, true, "Disc mount / track layout not accepted"},
      {"none", true, false, false, false, false, false, ""},
  };
  FerroxLauncherCIntegration host = setup_host("PLAYSTATION");
  host.media_label = "Disc";
  host.media_setup = 1;
  for (const Case& c : cases) {
    launcher_model_init(&s_model, nullptr, &host, nullptr);
    if (c.media) launcher_model_set_rom(&s_model, rom.c_str());
    // These fields are written after the media is selected, so the row's values stand whatever the
    // selection did to them.
    s_model.job_running = c.job;
    // The disc file doubles as the BIOS path; the regeneration rows need a path set along with the
    // flag.
    std::snprintf(s_model.settings.bios_path, sizeof s_model.settings.bios_path, "%s", c.regen ? rom.c_str() : "");
    s_model.bios_needs_generation = c.regen;
    s_model.bios_prepare = c.prepare_offer ? instant_bios_prepare : nullptr;
    s_model.bios_ok = !c.bios_bad;
    // One column drives both fields, because the track reason is expected with netplay available
    // and the tracks not accepted.
    s_model.netplay_available = c.netplay_tracks_bad;
    s_model.disc_tracks_ok = !c.netplay_tracks_bad;
    EXPECT_EQ(setup_finish_reason(&s_model), c.reason) << c.name;
    // No worker runs behind this flag, so it is cleared before the model is set up again for the
    // next row.
    s_model.job_running = 0;
  }
}

TEST_F(SetupWizard, RequiredGenerationFinishesByItself) {
  TempFolder dir;
  const std::string rom = dir.file("game.bin", "FILE");
  FerroxLauncherCIntegration host = setup_host("SEGA GENESIS");
  host.bios_regen = 1;  // the setup needs a build before it can finish
  host.disc_prepare = instant_prepare;
  launcher_model_init(&s_model, nullptr, &host, nullptr);
  launcher_model_set_rom(&s_model, rom.c_str());
  draw(5);
  ASSERT_NE(wizard(), nullptr);
  EXPECT_TRUE(s_model.setup_active) << "not before the generation";

  launcher_model_start_prepare_disc(&s_model, rom.c_str());
  ASSERT_TRUE(s_model.job_running);
  // Each round draws, which polls the job, and then waits at least 1 ms. A job that hangs
  // therefore fails the assertion below after 20 seconds or more instead of blocking the test
  // program.
  for (int i = 0; i < 20000 && s_model.job_running; ++i) {
    draw();
    SDL_Delay(1);
  }
  ASSERT_FALSE(s_model.job_running);
  draw(2);
  EXPECT_FALSE(s_model.setup_active);
  // Finishing by itself leaves no request behind, whereas pressing Quit sets 2.
  EXPECT_EQ(s_model.result_request, 0);
}

// Links the two callbacks below: toolchain_ensure sets it, and from then on toolchain_present
// reports an installed toolchain. It is a global because plain function pointers cannot capture
// state.
int32_t g_toolchain = 0;
int32_t toolchain_present() { return g_toolchain; }
int32_t toolchain_ensure(int32_t, const char*, char* message, size_t size, FerroxLauncherCProgress, void*) {
  g_toolchain = 1;
  std::snprintf(message, size, "installed");
  return 1;
}

TEST_F(SetupWizard, ToolchainNextGivesWayToTheProgressThenTheMediaPage) {
  // Reset because the global would keep the installed state if the test were repeated in one
  // process.
  g_toolchain = 0;
  FerroxLauncherCIntegration host = setup_host("SEGA GENESIS");
  host.toolchain_offered = 1;
  host.toolchain_present = toolchain_present;
  host.toolchain_ensure = toolchain_ensure;
  launcher_model_init(&s_model, nullptr, &host, nullptr);
  draw(3);
  ImVec2 at;
  // Dear ImGui does not display the part from "##" on, but it is hashed into the ID, so the search
  // needs the full label.
  ASSERT_TRUE(find("Next##tc_next", &at));
  EXPECT_TRUE(disabled_) << "without a download or a zip";
  click(at);
  EXPECT_FALSE(s_model.job_running);
  s_model.toolchain_auto_download = 1;
  draw(2);
  ASSERT_TRUE(find("Next##tc_next", &at));
  EXPECT_FALSE(disabled_);
  mouse(at, true);
  draw();
  mouse(at, false);
  draw();  // the press: the job starts and the progress shows in the same frame
  // The instant callback may already be done by now, so either a running job or the step it leads
  // to is accepted. The progress window is checked only in the first case.
  ASSERT_TRUE(s_model.job_running || s_model.setup_step == 1);
  if (s_model.job_running) {
    const ImGuiWindow* progress = ImGui::FindWindowByName("Setup progress");
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->Active);
  }
  for (int i = 0; i < 20000 && s_model.job_running; ++i) {
    draw();
    SDL_Delay(1);
  }
  ASSERT_FALSE(s_model.job_running);
  draw(3);
  EXPECT_EQ(s_model.setup_step, 1);
  EXPECT_TRUE(s_model.toolchain_ready);
  EXPECT_TRUE(s_model.setup_active) << "the media page is still to come";
  // A false result means that the whole column was searched without a hit, and it leaves the point
  // unchanged.
  EXPECT_FALSE(find("Next##tc_next", &at)) << "the toolchain page is done";
  EXPECT_TRUE(find("Back", &at)) << "the media page of a host with a toolchain step";
  click(at);
  EXPECT_EQ(s_model.setup_step, 0) << "Back returns to the toolchain page";
}

TEST_F(SetupWizard, QuitAsksToQuitOnBothPages) {
  int32_t (*present)() = [] { return int32_t(0); };
  // Without the toolchain offer the wizard opens on the media page; with it, and with present
  // reporting 0, it opens on the toolchain page.
  for (int toolchain = 0; toolchain < 2; ++toolchain) {
    FerroxLauncherCIntegration host = setup_host("SEGA GENESIS");
    host.toolchain_offered = toolchain;
    host.toolchain_present = present;
    launcher_model_init(&s_model, nullptr, &host, nullptr);
    draw(3);
    ImVec2 at;
    // Quit sits after the page's other footer buttons: found along its row.
    ImGuiWindow* w = wizard();
    ASSERT_NE(w, nullptr);
    const ImGuiID id = w->GetID("Quit");
    bool found = false;
    // Searches the bottom 80 pixels in steps of 4 down and 20 across, one frame per point. The
    // steps are smaller than the button, so it cannot fall between them, and found ends both loops
    // at once.
    for (float y = w->Pos.y + w->Size.y - 80.0f; y < w->Pos.y + w->Size.y && !found; y += 4.0f)
      for (float x = w->Pos.x; x < w->Pos.x + w->Size.x && !found; x += 20.0f) {
        mouse(ImVec2(x, y), false);
        draw();
        if (GImGui->HoveredId == id) {
          at = ImVec2(x, y);
          found = true;
        }
      }
    // Ends the test if the search failed; otherwise the click would go to the default point (0,
    // 0).
    ASSERT_TRUE(found) << "toolchain page " << toolchain;
    click(at);
    EXPECT_EQ(s_model.result_request, 2) << "toolchain page " << toolchain;
  }
}

}  // namespace
