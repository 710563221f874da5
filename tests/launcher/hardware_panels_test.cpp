// The hardware panels on a headless Dear ImGui context against the model:
// the BIOS row in its named and profile forms, the BIOS pick request, the
// transfer-pak cards, their cartridge buttons and columns, the solar sensor's
// sliders and location editors and the identity field. What the panels show
// is read from Dear ImGui's text log; buttons, captions and pick requests are
// recorded through linker wraps and clicked through Dear ImGui's mouse input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"
#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_panel_hardware.h"
#include "launcher/screens/fui_pickers.h"
#include "tests/launcher/screens_test_support.h"
#include "tests/launcher/ui_pick_support.h"

// ---- What the panels drew, recorded (linker --wrap) ------------------------------------

namespace {

// One widget as it stood in the frame that drew it. The label is the full string passed to Dear
// ImGui, including a part after ## that the screen does not show, so tests have to look it up in
// that form.
struct Drawn {
  std::string label;
  ImRect rect;
  bool disabled;
};
// Refilled from scratch in each frame that draw() runs, so they describe the last frame only. A
// pointer into either list stops being valid at the next draw.
std::vector<Drawn> g_buttons, g_inputs;
std::vector<std::string> g_captions;

// A pick request held instead of a dialog. The test plays the user by calling completion with a
// path, or with null for a cancel, and may call it more than once on the same record.
struct Picked {
  int mode = -1;
  std::string title, description, start;
  std::vector<std::string> patterns;
  bool in_setup = false;
  PickCompletion completion;
};
// Unlike the widget lists this survives draw(): requests pile up in order until SetUp or the test
// clears them, so a second request in one test is g_picks[1].
std::vector<Picked> g_picks;

// Has to run straight after the real widget call, because LastItemData describes the most recently
// submitted item and the next item overwrites it.
void record(std::vector<Drawn>* list, const char* label) {
  const ImGuiLastItemData& item = GImGui->LastItemData;
  list->push_back({label, item.Rect, (item.InFlags & ImGuiItemFlags_Disabled) != 0});
}

}  // namespace

// With the linker's --wrap, calls to the symbol land in the __wrap_ name and __real_ reaches the
// library's own function. The asm labels spell out the mangled C++ names, so a changed Dear ImGui
// signature needs new labels here and in the linker options.
bool real_button(const char* label, const ImVec2& size) __asm__("__real__ZN5ImGui6ButtonEPKcRK6ImVec2");
bool wrap_button(const char* label, const ImVec2& size) __asm__("__wrap__ZN5ImGui6ButtonEPKcRK6ImVec2");
bool wrap_button(const char* label, const ImVec2& size) {
  const bool pressed = real_button(label, size);
  record(&g_buttons, label);
  return pressed;
}

// The mangled name encodes size_t as unsigned long and the callback as a plain function pointer,
// so it fits only platforms where size_t has that type.
bool real_input(const char* label, char* buf, size_t size, ImGuiInputTextFlags flags, ImGuiInputTextCallback cb,
                void* user) __asm__("__real__ZN5ImGui9InputTextEPKcPcmiPFiP26ImGuiInputTextCallbackDataEPv");
bool wrap_input(const char* label, char* buf, size_t size, ImGuiInputTextFlags flags, ImGuiInputTextCallback cb,
                void* user) __asm__("__wrap__ZN5ImGui9InputTextEPKcPcmiPFiP26ImGuiInputTextCallbackDataEPv");
bool wrap_input(const char* label, char* buf, size_t size, ImGuiInputTextFlags flags, ImGuiInputTextCallback cb,
                void* user) {
  const bool done = real_input(label, buf, size, flags, cb, user);
  record(&g_inputs, label);
  return done;
}

// Fields with and without a hint go into the same list, so a test finds a field by its label
// whichever call the panel uses.
bool real_hint_input(const char* label, const char* hint, char* buf, size_t size, ImGuiInputTextFlags flags,
                     ImGuiInputTextCallback cb, void* user)
    __asm__("__real__ZN5ImGui17InputTextWithHintEPKcS1_PcmiPFiP26ImGuiInputTextCallbackDataEPv");
bool wrap_hint_input(const char* label, const char* hint, char* buf, size_t size, ImGuiInputTextFlags flags,
                     ImGuiInputTextCallback cb, void* user)
    __asm__("__wrap__ZN5ImGui17InputTextWithHintEPKcS1_PcmiPFiP26ImGuiInputTextCallbackDataEPv");
bool wrap_hint_input(const char* label, const char* hint, char* buf, size_t size, ImGuiInputTextFlags flags,
                     ImGuiInputTextCallback cb, void* user) {
  const bool done = real_hint_input(label, hint, buf, size, flags, cb, user);
  record(&g_inputs, label);
  return done;
}

// Selectables are recorded with the buttons.
bool real_selectable(const char* label, bool selected, ImGuiSelectableFlags flags, const ImVec2& size)
    __asm__("__real__ZN5ImGui10SelectableEPKcbiRK6ImVec2");
bool wrap_selectable(const char* label, bool selected, ImGuiSelectableFlags flags, const ImVec2& size)
    __asm__("__wrap__ZN5ImGui10SelectableEPKcbiRK6ImVec2");
// The entries of an open combo are selectables too. Since they are drawn only while the list is
// open, finding one through button() also shows that the list is open.
bool wrap_selectable(const char* label, bool selected, ImGuiSelectableFlags flags, const ImVec2& size) {
  const bool pressed = real_selectable(label, selected, flags, size);
  record(&g_buttons, label);
  return pressed;
}

// Ending a tooltip or a combo's list ends Dear ImGui's text log (it ends
// with any window that is not a child): what was logged is kept and the log
// starts again.
std::string g_log_kept;
// The order matters: the buffer is copied before end() because finishing the log empties it, and
// logging restarts only afterwards. The state is read first as well, since end() switches it off.
// When no log was running, only end() is called.
void keep_log(void (*end)()) {
  const bool logging = GImGui->LogEnabled;
  if (logging) g_log_kept += GImGui->LogBuffer.c_str();
  end();
  if (logging) ImGui::LogToBuffer();
}
void real_end_tooltip() __asm__("__real__ZN5ImGui10EndTooltipEv");
void wrap_end_tooltip() __asm__("__wrap__ZN5ImGui10EndTooltipEv");
void wrap_end_tooltip() { keep_log(real_end_tooltip); }
void real_end_combo() __asm__("__real__ZN5ImGui8EndComboEv");
void wrap_end_combo() __asm__("__wrap__ZN5ImGui8EndComboEv");
void wrap_end_combo() { keep_log(real_end_combo); }

void real_eyebrow(const char* text) __asm__("__real__Z15eyebrow_trackedPKc");
void wrap_eyebrow(const char* text) __asm__("__wrap__Z15eyebrow_trackedPKc");
// A null caption is stored as an empty string, because building a std::string from null is
// undefined. The caption needs no item rectangle, so it can be recorded before the real call.
void wrap_eyebrow(const char* text) {
  g_captions.push_back(text ? text : "");
  real_eyebrow(text);
}

void wrap_ui_pick(LauncherModel*, PickRequest request) __asm__("__wrap__Z7ui_pickP13LauncherModel11PickRequest");
// Does not pass the request on: no dialog opens, and the completion runs only when a test calls
// it. The model is unaffected until then.
void wrap_ui_pick(LauncherModel*, PickRequest request) {
  Picked p;
  p.mode = request.mode;
  p.title = request.title;
  p.description = request.description;
  p.start = request.start_path;
  p.patterns = request.patterns;
  p.in_setup = request.in_setup;
  p.completion = request.completion;
  g_picks.push_back(std::move(p));
}

void wrap_ui_pick_file(LauncherModel*, const char* title, std::vector<std::string> patterns, const char* description,
                       PickCompletion completion)
    __asm__("__wrap__Z12ui_pick_fileP13LauncherModelPKcSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS9_EES2_St8functionIFvS2_EE");
// This entry point has no mode, start path or setup flag, so mode is set to 0 and the other two
// keep their defaults. Tests can then read both kinds of request in the same way. The mangled name
// contains libstdc++'s std::string, which ties the wrap to that library.
void wrap_ui_pick_file(LauncherModel*, const char* title, std::vector<std::string> patterns, const char* description,
                       PickCompletion completion) {
  Picked p;
  p.mode = 0;
  p.title = title ? title : "";
  p.description = description ? description : "";
  p.patterns = patterns;
  p.completion = completion;
  g_picks.push_back(std::move(p));
}

namespace {

// Shared by the tests and kept in static storage rather than on the stack. It outlives each test,
// so a test starts with init() before it sets fields by hand.
LauncherModel s_model;  // large: one per program

using Strings = std::vector<std::string>;

// The tests' BIOS check: a chosen file is usable when it exists; without one,
// "scph.bin" beside the game.
int32_t bios_check(void*, const char* bios_path, const char* rom_path, FerroxLauncherCBiosCheck* result) {
  std::string file = bios_path && bios_path[0] ? bios_path : "";
  if (file.empty() && rom_path && rom_path[0]) {
    const std::string rom = rom_path;
    // Swaps the game's file name for the BIOS name: "/tmp/x/game.cue" gives "/tmp/x/scph.bin". The
    // game path needs a slash for this to work.
    file = rom.substr(0, rom.find_last_of('/')) + "/scph.bin";
  }
  result->usable = !file.empty() && access(file.c_str(), R_OK) == 0;
  return 1;
}

// The tests' cartridge inspection: "zelda.gbc" is a known cartridge of kind 2.
int32_t tpak_inspect(const char* rom, const char*, FerroxLauncherCTpakInfo* info, LauncherModel*) {
  if (!std::strstr(rom, "zelda.gbc")) return 0;
  std::snprintf(info->title, sizeof info->title, "ZELDA DX");
  std::snprintf(info->name, sizeof info->name, "Link");
  std::snprintf(info->id, sizeof info->id, "AZLE");
  info->kind = 2;
  return 1;
}

// Does no work. Its presence in the integration is what makes the host offer the optimize build;
// the tests look at the confirmation flag rather than at a finished job.
int32_t pgo_job(const char*, char*, size_t, char*, size_t, FerroxLauncherCProgress, void*) { return 0; }

// What a test wants its host to offer; init() turns it into the integration struct. One test fills
// it by position with {"PLAYSTATION", "scph.bin"}, so system and bios_name have to stay the first
// two members.
struct Host {
  const char* system = "PLAYSTATION";
  const char* bios_name = nullptr;
  bool pgo = false;
  const char* const* bios_patterns = nullptr;
  // Counts the array's entries including null ones, so {"*.bin", nullptr, "*.img"} has a count of
  // 3.
  int32_t bios_pattern_count = 0;
  const char* bios_filter = nullptr;
  int32_t players = 0;
  bool tpak = false;
  const char* identity_note = nullptr;
};

class HardwarePanels : public ImguiContext {
 protected:
  // The base SetUp comes first because the theme and the display size are written into the Dear
  // ImGui context. The two editing flags live outside the model and would carry an open editor
  // over from an earlier test, so they are cleared here.
  void SetUp() override {
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
    ImGui::GetIO().DisplaySize = ImVec2(900.0f, 700.0f);
    s_zip_editing = s_cc_editing = false;
    g_picks.clear();
  }
  void init(const Host& h, const FerroxLauncherCSettings* settings = nullptr) {
    FerroxLauncherCIntegration in = {};
    in.title = "Hardware Test";
    in.host_saves_media = 1;  // no remembered-media files beside the test
    in.system_name = h.system;
    in.players = h.players;
    // Media setup and the BIOS check are installed only for hosts with a BIOS name, an optimize
    // job or patterns. Tests of the profile form have none of these and set s_model.media_setup
    // themselves after init().
    if (h.bios_name || h.pgo || h.bios_patterns) {
      in.media_setup = 1;
      in.bios_label = h.bios_name;
      in.bios_check = bios_check;
    }
    if (h.pgo) in.pgo = pgo_job;
    in.bios_patterns = h.bios_patterns;
    in.bios_pattern_count = h.bios_pattern_count;
    in.bios_filter_text = h.bios_filter;
    in.tpak_offered = h.tpak;
    // A host that offers transfer paks gets four ports whatever its player count, so tests with
    // two players still have four pak states.
    in.tpak_ports = h.tpak ? 4 : 0;
    in.tpak_inspect = tpak_inspect;
    in.solar_offered = 1;
    in.identity_offered = 1;
    in.identity_note = h.identity_note;
    launcher_model_init(&s_model, settings, &in, nullptr);
  }
  // Draws body for a few frames (the panels' boxes take their content's
  // height on the second); the last frame's texts, buttons and captions are
  // kept.
  void draw(const std::function<void()>& body, int frames = 3) {
    // Clearing inside the loop leaves only the last frame's records. Input steps pass a frame
    // count of 1, so that a press and its release are seen in different frames.
    for (int i = 0; i < frames; ++i) {
      g_buttons.clear();
      g_inputs.clear();
      g_captions.clear();
      g_log_kept.clear();
      frame([&] {
        ImGui::LogToBuffer();
        body();
        // The text kept from closed tooltips and lists comes first, then what was logged since. It
        // has to be copied before LogFinish, which empties the buffer.
        text_ = g_log_kept + GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
      });
    }
  }
  // A plain substring search over the whole frame's text. An empty string is found in every text,
  // so a test that passes a computed string has to check separately that it is not empty.
  bool shows(const char* text) const { return text_.find(text) != std::string::npos; }
  // Compares the full label, so "Edit" and "Edit##cc" are different buttons, and returns the first
  // match. Null means that the last frame drew no such button or selectable.
  const Drawn* button(const std::string& label) const {
    for (const Drawn& b : g_buttons)
      if (b.label == label) return &b;
    return nullptr;
  }
  const Drawn* input(const std::string& label) const {
    for (const Drawn& b : g_inputs)
      if (b.label == label) return &b;
    return nullptr;
  }
  // Leaves the pointer on the item, so the tooltip is in text_ afterwards; keep_log is what
  // carries the tooltip's text across its closing window.
  void hover(const Drawn& item, const std::function<void()>& body) {
    fui_imgui_mouse_pos(ImGui::GetIO(), item.rect.GetCenter().x, item.rect.GetCenter().y);
    draw(body, 2);
  }
  // Takes four steps in separate frames: move, press, release, move away. Dear ImGui buttons
  // normally fire on release over the item that was pressed. The final move off the window keeps a
  // tooltip out of text_, and its two frames show the state after the click.
  void click(const Drawn& item, const std::function<void()>& body) {
    ImGuiIO& io = ImGui::GetIO();
    // The item may lie in g_buttons or g_inputs, which the first draw clears, so its rectangle is
    // read only here, before drawing.
    fui_imgui_mouse_pos(io, item.rect.GetCenter().x, item.rect.GetCenter().y);
    draw(body, 1);
    fui_imgui_mouse_button(io, 0, true);
    draw(body, 1);
    fui_imgui_mouse_button(io, 0, false);
    draw(body, 1);
    fui_imgui_mouse_pos(io, -100.0f, -100.0f);
    draw(body, 2);
  }
  void press_enter(const std::function<void()>& body) {
    ImGuiIO& io = ImGui::GetIO();
    fui_imgui_key_event(io, FUI_IMGUI_KEY_ENTER, true);
    draw(body, 1);
    fui_imgui_key_event(io, FUI_IMGUI_KEY_ENTER, false);
    draw(body, 2);
  }
  // Queues the characters and draws one frame to take them in. The field must already be active,
  // usually through click(). Plain ASCII only, since each char is passed on as one character code.
  void type(const char* text, const std::function<void()>& body) {
    for (const char* c = text; *c; ++c) ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(*c));
    draw(body, 1);
  }
  // The returned closures hold the fixture's this pointer and are meant to be used within the test
  // that made them.
  std::function<void()> system() {
    return [this] { panel_system_draw(&s_model, &theme_); };
  }
  std::function<void()> paks() {
    return [this] { panel_tpak_draw(&s_model, &theme_); };
  }
  std::function<void()> solar() {
    return [this] { panel_solar_draw(&s_model, &theme_); };
  }
  std::string text_;
};

// ---- The BIOS row ------------------------------------------------------------------------

TEST_F(HardwarePanels, NamedBiosIsNotSelectedUntilTheCheckFindsOneBesideTheGame) {
  // file() creates the file it names, while at(), used further down, only builds a path with
  // nothing behind it.
  TempFolder dir;
  const std::string game = dir.file("game.cue");
  init({"PLAYSTATION", "scph.bin"});
  launcher_model_set_rom(&s_model, game.c_str());
  draw(system());
  EXPECT_TRUE(shows("Not selected")) << text_;
  EXPECT_TRUE(shows("scph.bin required")) << text_;
  EXPECT_FALSE(button("Clear")) << "no file is chosen";

  dir.file("scph.bin");
  // The BIOS status was worked out before scph.bin existed, so it is refreshed before the row is
  // drawn again.
  launcher_model_refresh_bios_status(&s_model);
  draw(system());
  EXPECT_TRUE(shows("Found automatically")) << text_;
  EXPECT_TRUE(shows("scph.bin OK")) << text_;
  EXPECT_FALSE(shows("Not selected"));

  const Drawn* select = button("Select BIOS...");
  ASSERT_NE(select, nullptr);
  click(*select, system());
  ASSERT_EQ(g_picks.size(), 1u);
  EXPECT_EQ(g_picks[0].title, "Select scph.bin");
  EXPECT_FALSE(g_picks[0].in_setup);

  // A file the check refuses keeps the automatic BIOS; the status line says why.
  g_picks[0].completion(dir.at("missing.bin").c_str());
  EXPECT_STREQ(s_model.settings.bios_path, "");
  draw(system());
  EXPECT_TRUE(shows("Found automatically")) << text_;
  EXPECT_TRUE(shows(s_model.bios_status)) << text_;
  // Guards the check above it: an empty status would be found in every text and prove nothing.
  EXPECT_NE(s_model.bios_status[0], 0);
  EXPECT_FALSE(shows("scph.bin OK")) << "the model's text replaces the summary";

  // A chosen file shows its path and can be forgotten again.
  const std::string own = dir.file("own.bin");
  g_picks[0].completion(own.c_str());
  EXPECT_STREQ(s_model.settings.bios_path, own.c_str());
  draw(system());
  EXPECT_TRUE(shows("own.bin")) << text_;
  const Drawn* clear = button("Clear");
  ASSERT_NE(clear, nullptr);
  hover(*clear, system());
  EXPECT_TRUE(shows("Forget this file and look for scph.bin automatically (beside the game, then in bios/).")) << text_;
  click(*clear, system());
  EXPECT_STREQ(s_model.settings.bios_path, "");
}

// Covers the row for hosts that give no BIOS name, where the console decides the wording. Without
// a path the value column must be set; with one the file path is expected instead, so value may be
// null.
TEST_F(HardwarePanels, ProfileBiosRowsByConsoleAndPath) {
  TempFolder dir;
  const std::string file = dir.file("bios.bin");
  struct Case {
    const char* system;
    bool path;
    const char* value;   // shown without a path
    const char* second;  // the second line's button, null for none
    bool disabled;
    const char* tooltip;
  };
  const Case cases[] = {
      {"PLAYSTATION", false, "OpenBIOS", "Use OpenBIOS", true, "OpenBIOS is already selected."},
      {"PLAYSTATION", true, nullptr, "Use OpenBIOS", false, "Switch to bundled OpenBIOS (no rebuild)."},
      {"GAME BOY ADVANCE", false, "Retail GBA BIOS required", nullptr, false, nullptr},
      {"GAME BOY ADVANCE", true, nullptr, "Clear", false,
       "Remove this selection. A retail GBA BIOS is required before the game can launch."},
      {"NINTENDO DS", true, nullptr, "Clear", false,
       "Stop using this BIOS and go back to the one included with this build."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + (c.path ? " with a path" : " without a path"));
    FerroxLauncherCSettings settings = {};
    if (c.path) std::snprintf(settings.bios_path, sizeof settings.bios_path, "%s", file.c_str());
    Host h;
    h.system = c.system;
    h.bios_patterns = nullptr;
    init(h, &settings);
    // The host names no BIOS, so init() left media setup off and installed no check; switching it
    // on by hand gives the profile form of the row.
    s_model.media_setup = 1;
    launcher_model_refresh_bios_status(&s_model);
    draw(system());
    EXPECT_TRUE(shows(c.path ? file.c_str() : c.value)) << text_;
    ASSERT_NE(button("Browse"), nullptr);
    // Both possible second buttons are tested for absence, apart from the expected one. For the
    // Game Boy Advance without a path that means neither may appear, as there is nothing to go
    // back to.
    for (const char* other : {"Use OpenBIOS", "Clear"})
      if (!c.second || std::strcmp(other, c.second) != 0) {
        EXPECT_EQ(button(other), nullptr) << other;
      }
    if (!c.second) continue;
    const Drawn* second = button(c.second);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->disabled, c.disabled);
    EXPECT_GT(second->rect.Min.y, button("Browse")->rect.Max.y) << "on a line of its own";
    hover(*second, system());
    EXPECT_TRUE(shows(c.tooltip)) << text_;
    // Looked up again because hover() redrew the lists. In the disabled case the click does
    // nothing and the path was empty already, so the same expectation holds for each row that has
    // a second button.
    click(*button(c.second), system());
    EXPECT_STREQ(s_model.settings.bios_path, "") << "back to the built-in BIOS";
  }
}

TEST_F(HardwarePanels, BrowseTitleByConsole) {
  struct Case {
    const char* system;
    const char* title;
  };
  const Case cases[] = {{"GAME BOY ADVANCE", "Select Game Boy Advance BIOS (gba_bios.bin)"},
                        {"PLAYSTATION", "Select BIOS file"}};
  for (const Case& c : cases) {
    Host h;
    h.system = c.system;
    init(h);
    s_model.media_setup = 1;
    draw(system());
    g_picks.clear();
    ASSERT_NE(button("Browse"), nullptr) << c.system;
    click(*button("Browse"), system());
    ASSERT_EQ(g_picks.size(), 1u) << c.system;
    EXPECT_EQ(g_picks[0].title, c.title);
  }
}

// The button needs three things at once: a selected disc, a size text other than "--", and no
// running job. Each of the first three cases breaks one of these, and its tooltip has to show
// although the button is disabled.
TEST_F(HardwarePanels, OptimizeButtonNeedsReadableMediaAndNoJob) {
  struct Case {
    const char* what;
    bool media;
    const char* size;
    bool job;
    bool enabled;
    const char* tooltip;
  };
  const Case cases[] = {
      {"no media", false, "", false, false, "Select a disc image first."},
      {"unreadable media", true, "--", false, false, "Select a disc image first."},
      {"a job running", true, "1.00 MB", true, false, "A build job is already running."},
      {"ready", true, "1.00 MB", false, true,
       "Instrument \xE2\x86\x92 play intro (~3 min) \xE2\x86\x92 rebuild with PGO. Uses existing generated C (no setup "
       "wizard)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host h;
    h.pgo = true;
    init(h);
    s_model.rom_selected = c.media;
    std::snprintf(s_model.rom_path, sizeof s_model.rom_path, "%s", c.media ? "/games/disc.cue" : "");
    std::snprintf(s_model.rom_size_text, sizeof s_model.rom_size_text, "%s", c.size);
    s_model.job_running = c.job;
    draw(system());
    EXPECT_TRUE(shows("Train this PC on the intro FMV")) << text_;
    const Drawn* optimize = button("Optimize FMV Playback");
    ASSERT_NE(optimize, nullptr);
    EXPECT_EQ(optimize->disabled, !c.enabled);
    hover(*optimize, system());
    EXPECT_TRUE(shows(c.tooltip)) << text_;
    click(*button("Optimize FMV Playback"), system());
    // A click only asks for confirmation by setting pgo_confirm; on a disabled button the flag has
    // to stay 0.
    EXPECT_EQ(s_model.pgo_confirm != 0, c.enabled);
  }
  Host plain;
  init(plain);
  // Set by hand because init() leaves it off without an optimize job; the absent job is then what
  // has to remove the button.
  s_model.media_setup = 1;
  draw(system());
  EXPECT_EQ(button("Optimize FMV Playback"), nullptr) << "only when the host offers the build";
}

TEST_F(HardwarePanels, BiosPickRequestPatternsAndStart) {
  const char* const host_patterns[] = {"*.bin", nullptr, "*.img"};
  const char* const null_only[] = {nullptr};
  struct Case {
    const char* what;
    const char* const* patterns;
    int32_t count;
    const char* filter;
    const char* title;
    Strings want_patterns;
    const char* want_description;
    const char* want_title;
  };
  // Null entries are skipped: three host patterns with a null in the middle give two. If none is
  // left, the built-in patterns and description apply and the host's filter text is dropped, as
  // "ignored" shows. A null title and an empty one both give the default title.
  const Case cases[] = {
      {"host patterns and text", host_patterns, 3, "Console BIOS", "Pick one", {"*.bin", "*.img"}, "Console BIOS",
       "Pick one"},
      {"host patterns alone", host_patterns, 3, nullptr, nullptr, {"*.bin", "*.img"}, "BIOS image",
       "Select BIOS file"},
      {"no patterns", nullptr, 0, "ignored", "", {"*.bin", "*.rom"}, "BIOS image (.bin .rom)", "Select BIOS file"},
      {"only null patterns", null_only, 1, nullptr, nullptr, {"*.bin", "*.rom"}, "BIOS image (.bin .rom)",
       "Select BIOS file"},
  };
  TempFolder dir;
  // Both files are really created, because the last case leaves bios_check installed and a path it
  // cannot read would be refused.
  const std::string current = dir.file("current.bin");
  const std::string chosen = dir.file("chosen.bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host h;
    h.bios_patterns = c.patterns;
    h.bios_pattern_count = c.count;
    h.bios_filter = c.filter;
    init(h);
    g_picks.clear();
    request_bios_picker(&s_model, c.title, true);
    ASSERT_EQ(g_picks.size(), 1u);
    EXPECT_EQ(g_picks[0].mode, 0);
    EXPECT_EQ(g_picks[0].patterns, c.want_patterns);
    EXPECT_EQ(g_picks[0].description, c.want_description);
    EXPECT_EQ(g_picks[0].title, c.want_title);
    EXPECT_TRUE(g_picks[0].in_setup);
    EXPECT_EQ(g_picks[0].start, "") << "no BIOS chosen yet";
  }
  // The current BIOS is the start; a cancel keeps it, a choice replaces it.
  launcher_model_request_bios_path(&s_model, current.c_str());
  g_picks.clear();
  request_bios_picker(&s_model, nullptr, false);
  ASSERT_EQ(g_picks.size(), 1u);
  EXPECT_EQ(g_picks[0].start, current);
  EXPECT_FALSE(g_picks[0].in_setup);
  g_picks[0].completion(nullptr);
  EXPECT_EQ(std::string(s_model.settings.bios_path), current);
  g_picks[0].completion(chosen.c_str());
  EXPECT_EQ(std::string(s_model.settings.bios_path), chosen);
}

// ---- Transfer paks -------------------------------------------------------------------------

// Four N64 ports; states 1 on, -1 off.
void n64_paks(FerroxLauncherCSettings* s, std::initializer_list<int32_t> states) {
  // The states go to consecutive ports from port 0 without a bounds check, so pass no more than
  // there are ports. A third value, 0, lets the cartridge decide, as the removal test below uses.
  int port = 0;
  for (int32_t state : states) s->tpak_state[port++] = state;
}

// Ports count from 0 and captions from 1: states {-1, 1, -1, 1} switch on ports 1 and 3, shown as
// players 2 and 4.
TEST_F(HardwarePanels, CardsOnlyForPortsWithAPak) {
  FerroxLauncherCSettings settings = {};
  n64_paks(&settings, {-1, 1, -1, 1});
  Host h;
  h.system = "NINTENDO 64";
  h.players = 4;
  h.tpak = true;
  init(h, &settings);
  draw(paks());
  EXPECT_EQ(g_captions, (Strings{"PLAYER 2 - TRANSFER PAK", "PLAYER 4 - TRANSFER PAK"}));
  for (const char* id : {"pk0", "pk2"}) {
    const std::string name = std::string("screen/") + id;
    // Dear ImGui keeps windows that are no longer drawn in this list, so WasActive filters out the
    // old ones. A child window's name is its parent's name, a slash, its id and an underscore with
    // a hash, hence the "_" in the search.
    for (ImGuiWindow* w : GImGui->Windows)
      if (w->WasActive) {
        EXPECT_EQ(std::string(w->Name).find(name + "_"), std::string::npos) << id;
      }
  }

  n64_paks(&s_model.settings, {-1, -1, -1, -1});
  draw(paks());
  EXPECT_TRUE(g_captions.empty()) << "no pak, no cards";
}

// The column count depends on the width and on the number of cards: 1000 pixels hold three columns
// for four paks, with the fourth card on a second row, but two paks share the same width in two
// columns.
TEST_F(HardwarePanels, ColumnsFollowTheWidth) {
  struct Case {
    float avail;
    std::initializer_list<int32_t> states;
    int columns;
  };
  const Case cases[] = {{600.0f, {1, 1, 1, 1}, 1}, {1000.0f, {1, 1, 1, 1}, 3}, {1000.0f, {-1, 1, -1, 1}, 2},
                        {200.0f, {1, 1, -1, -1}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.avail);
    FerroxLauncherCSettings settings = {};
    n64_paks(&settings, c.states);
    Host h;
    h.system = "NINTENDO 64";
    h.players = 4;
    h.tpak = true;
    init(h, &settings);
    const float pad = ImGui::GetStyle().WindowPadding.x;
    // The window's padding is added on both sides so that the width left for the cards is exactly
    // avail.
    ImGui::GetIO().DisplaySize = ImVec2(c.avail + 2.0f * pad, 1400.0f);
    draw(paks());
    std::vector<ImGuiWindow*> cards;
    // The prefix "screen/pk" is nine characters long, and Name + 7 skips "screen/". A further
    // slash in the rest marks a window nested inside a card, which is not counted.
    for (ImGuiWindow* w : GImGui->Windows)
      if (w->WasActive && std::strncmp(w->Name, "screen/pk", 9) == 0 && !std::strchr(w->Name + 7, '/'))
        cards.push_back(w);
    ASSERT_FALSE(cards.empty());
    int first_row = 0;
    // Cards at the same height as the first one form its row, so their number is the column count.
    for (ImGuiWindow* w : cards) first_row += w->Pos.y == cards[0]->Pos.y;
    EXPECT_EQ(first_row, c.columns);
    const float gap = theme_.space_md;
    // The gaps lie only between columns. Two columns in 1000 pixels give (1000 - gap) / 2 each,
    // and a single column gets the full width.
    const float want_w = (c.avail - float(c.columns - 1) * gap) / float(c.columns);
    EXPECT_NEAR(cards[0]->Size.x, want_w, 1.0f);
  }
}

TEST_F(HardwarePanels, RemoveKeepsThePakAndEmptiesIt) {
  TempFolder dir;
  const std::string plain = dir.file("tetris.gb");
  const std::string known = dir.file("zelda.gbc");
  struct Case {
    const char* what;
    int32_t state;  // 0: the pak is on because a cartridge is in it
    const std::string* rom;
    const char* title;
    const char* line;
  };
  const Case cases[] = {{"switched on, unknown cartridge", 1, &plain, "tetris.gb", "No save data"},
                        {"on by its cartridge, known cartridge", 0, &known, "ZELDA DX",
                         "Link  \xC2\xB7  ID AZLE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FerroxLauncherCSettings settings = {};
    n64_paks(&settings, {c.state, -1, -1, -1});
    std::snprintf(settings.tpak_rom[0], sizeof settings.tpak_rom[0], "%s", c.rom->c_str());
    Host h;
    h.system = "NINTENDO 64";
    h.players = 4;
    h.tpak = true;
    init(h, &settings);
    // The cartridge came in through the settings and not through a pick, so port 0 is inspected
    // here before its title and save line are drawn. The unknown one keeps its file name.
    lm_inspect_tpak(&s_model, 0);
    draw(paks());
    EXPECT_TRUE(shows(c.title)) << text_;
    EXPECT_TRUE(shows(c.line)) << text_;
    EXPECT_TRUE(shows("Default (runtime chooses)")) << text_;
    ASSERT_NE(button("Change cartridge..."), nullptr);
    ASSERT_NE(button("Remove"), nullptr);
    click(*button("Remove"), paks());
    // With state 0 the pak was on only because of its cartridge, so removing that cartridge must
    // not switch the port off and make the card vanish.
    EXPECT_TRUE(launcher_model_tpak_enabled(&s_model, 0)) << "removing the cartridge keeps the pak";
    EXPECT_STREQ(s_model.settings.tpak_rom[0], "");
    draw(paks());
    EXPECT_EQ(g_captions, Strings{"PLAYER 1 - TRANSFER PAK"});
    for (const char* text : {"Empty", "No cartridge", "Insert cartridge..."}) EXPECT_TRUE(shows(text)) << text;
    EXPECT_EQ(button("Remove"), nullptr);
    EXPECT_EQ(button("Browse save..."), nullptr) << "no battery save without a cartridge";
  }
}

// Uses port 1 rather than 0, so a panel that always wrote to the first port would fail here.
TEST_F(HardwarePanels, CartridgeAndSavePickers) {
  TempFolder dir;
  const std::string rom = dir.file("zelda.gbc");
  const std::string save = dir.file("zelda.srm");
  FerroxLauncherCSettings settings = {};
  n64_paks(&settings, {-1, 1, -1, -1});
  Host h;
  h.system = "NINTENDO 64";
  h.players = 2;
  h.tpak = true;
  init(h, &settings);
  draw(paks());
  ASSERT_NE(button("Insert cartridge..."), nullptr);
  click(*button("Insert cartridge..."), paks());
  ASSERT_EQ(g_picks.size(), 1u);
  EXPECT_EQ(g_picks[0].title, "Select Game Boy cartridge");
  EXPECT_EQ(g_picks[0].patterns, (Strings{"*.gb", "*.gbc"}));
  EXPECT_EQ(g_picks[0].description, "Game Boy cartridge (.gb .gbc)");
  g_picks[0].completion(nullptr);
  EXPECT_STREQ(s_model.settings.tpak_rom[1], "") << "a cancel changes nothing";
  g_picks[0].completion(rom.c_str());
  EXPECT_EQ(std::string(s_model.settings.tpak_rom[1]), rom);

  draw(paks());
  ASSERT_NE(button("Browse save..."), nullptr);
  click(*button("Browse save..."), paks());
  ASSERT_EQ(g_picks.size(), 2u);
  EXPECT_EQ(g_picks[1].title, "Select battery save");
  EXPECT_EQ(g_picks[1].patterns, Strings{"*.srm"});
  EXPECT_EQ(g_picks[1].description, "Game Boy battery save (.srm)");
  g_picks[1].completion(save.c_str());
  EXPECT_EQ(std::string(s_model.settings.tpak_save[1]), save);
  draw(paks());
  EXPECT_TRUE(shows("zelda.srm")) << text_;
  click(*button("Use default"), paks());
  EXPECT_STREQ(s_model.settings.tpak_save[1], "");
  EXPECT_EQ(std::string(s_model.settings.tpak_rom[1]), rom) << "the cartridge stays";
}

TEST_F(HardwarePanels, KindPickerSwitchesThePak) {
  FerroxLauncherCSettings settings = {};
  n64_paks(&settings, {-1, -1, -1, -1});
  Host h;
  h.system = "NINTENDO 64";
  h.players = 2;
  h.tpak = true;
  init(h, &settings);
  ImRect combo_rect;
  auto picker = [&] {
    pak_kind_picker(&s_model, 1, 200.0f);
    // The combo's own box goes through none of the wraps, so its rectangle is taken from the last
    // item. While the list is open the last item may belong to the list, so the rectangle is kept
    // from the closed state.
    if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) combo_rect = GImGui->LastItemData.Rect;
  };
  draw(picker);
  EXPECT_TRUE(shows("None")) << text_;
  // Built by hand; click() uses nothing but the rectangle.
  click(Drawn{"##pakkind", combo_rect, false}, picker);
  const Drawn* none = button("None");
  const Drawn* transfer = button("Transfer Pak");
  ASSERT_NE(none, nullptr) << "the list is open";
  ASSERT_NE(transfer, nullptr);
  EXPECT_LT(none->rect.Min.y, transfer->rect.Min.y) << "in the kinds' order";
  click(*transfer, picker);
  EXPECT_TRUE(launcher_model_tpak_enabled(&s_model, 1));
  EXPECT_FALSE(launcher_model_tpak_enabled(&s_model, 0)) << "only that port";
  draw(picker);
  EXPECT_TRUE(shows("Transfer Pak")) << text_;
  EXPECT_EQ(button("None"), nullptr) << "the list closed";
}

// ---- Solar sensor and identity -------------------------------------------------------------

TEST_F(HardwarePanels, FullSunStartsAt900UntilMoved) {
  struct Case {
    int32_t stored;
    const char* shown;
  };
  // A stored value of 0 or below means the slider was never moved: both 0 and -5 are shown as 900,
  // while 1100 is shown as it is. Drawing must not write the 900 back into the settings.
  const Case cases[] = {{0, "900 W/m\xC2\xB2"}, {-5, "900 W/m\xC2\xB2"}, {1100, "1100 W/m\xC2\xB2"}};
  for (const Case& c : cases) {
    Host h;
    init(h);
    s_model.settings.solar_source = 0;
    s_model.settings.solar_full_sun = c.stored;
    draw(solar());
    EXPECT_TRUE(shows(c.shown)) << c.stored << ": " << text_;
    EXPECT_EQ(s_model.settings.solar_full_sun, c.stored) << "drawing stores nothing";
  }
}

// Source 0 is Live and 1 is Fixed, and each shows its own controls: the postal code for Live, the
// level for Fixed.
TEST_F(HardwarePanels, LightSourceMarksTheCurrentOne) {
  Host h;
  init(h);
  s_model.settings.solar_source = 0;
  draw(solar());
  EXPECT_TRUE(shows("Live \xE2\x9C\x93")) << text_;
  EXPECT_FALSE(shows("Fixed \xE2\x9C\x93")) << text_;
  EXPECT_TRUE(shows("Postal code")) << text_;
  EXPECT_TRUE(shows("(not set \xE2\x80\x94 sensor stays dark)")) << text_;
  EXPECT_TRUE(shows("us")) << text_;
  EXPECT_FALSE(shows("Level"));

  // Dear ImGui builds the id only from what follows ###, so the visible part can gain a mark
  // without becoming a different widget. The lookup still needs the whole label.
  ASSERT_NE(button("Fixed###solar_fixed"), nullptr);
  hover(*button("Fixed###solar_fixed"), solar());
  EXPECT_TRUE(shows("Hold a chosen level. Makes no network request.")) << text_;
  click(*button("Fixed###solar_fixed"), solar());
  EXPECT_EQ(s_model.settings.solar_source, 1);
  s_model.settings.solar_manual_step = 5;
  draw(solar());
  EXPECT_TRUE(shows("Fixed \xE2\x9C\x93")) << text_;
  EXPECT_FALSE(shows("Live \xE2\x9C\x93")) << text_;
  EXPECT_TRUE(shows("5 / 8")) << text_;
  EXPECT_FALSE(shows("Postal code"));
}

TEST_F(HardwarePanels, PostalCodeSavesByEnterOrSaveAndCancelKeepsIt) {
  struct Case {
    const char* how;
    const char* stored;  // afterwards
  };
  const Case cases[] = {{"enter", "90210"}, {"save", "90210"}, {"cancel", "12345"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Host h;
    init(h);
    s_model.settings.solar_source = 0;
    launcher_model_set_solar_zip(&s_model, "12345");
    // SetUp runs once for the whole test, so the flag is reset again for each case.
    s_zip_editing = false;
    draw(solar());
    EXPECT_TRUE(shows("12345")) << text_;
    ASSERT_NE(button("Edit"), nullptr);
    click(*button("Edit"), solar());
    ASSERT_TRUE(s_zip_editing);
    EXPECT_STREQ(s_zip_buf, "12345") << "editing starts from the stored code";
    const Drawn* field = input("##solarzip");
    ASSERT_NE(field, nullptr);
    click(*field, solar());
    // Five presses for the five characters of "12345". Each release gets its own frame so that the
    // next press counts as a new one.
    for (int i = 0; i < 5; ++i) {
      fui_imgui_key_event(ImGui::GetIO(), FUI_IMGUI_KEY_BACKSPACE, true);
      draw(solar(), 1);
      fui_imgui_key_event(ImGui::GetIO(), FUI_IMGUI_KEY_BACKSPACE, false);
      draw(solar(), 1);
    }
    type("90210", solar());
    // The three ways out of the editor: Enter and Save store the typed code, while Cancel drops it
    // and "12345" remains.
    if (std::strcmp(c.how, "enter") == 0)
      press_enter(solar());
    else
      click(*button(std::strcmp(c.how, "save") == 0 ? "Save" : "Cancel"), solar());
    EXPECT_FALSE(s_zip_editing);
    EXPECT_STREQ(s_model.settings.solar_zip, c.stored);
    draw(solar());
    EXPECT_TRUE(shows(c.stored)) << text_;
  }
}

// Both editors show the same button captions. The ##cc suffix gives the country's buttons ids of
// their own, so opening or saving one editor must not touch the other.
TEST_F(HardwarePanels, CountryEditorHasItsOwnButtons) {
  Host h;
  init(h);
  s_model.settings.solar_source = 0;
  draw(solar());
  ASSERT_NE(button("Edit##cc"), nullptr);
  click(*button("Edit##cc"), solar());
  EXPECT_TRUE(s_cc_editing);
  EXPECT_FALSE(s_zip_editing);
  ASSERT_NE(input("##solarcc"), nullptr);
  EXPECT_EQ(input("##solarzip"), nullptr);
  click(*input("##solarcc"), solar());
  type("de", solar());
  click(*button("Save##cc"), solar());
  EXPECT_STREQ(s_model.settings.solar_country, "de");
  EXPECT_FALSE(s_cc_editing);
}

TEST_F(HardwarePanels, IdentityEditsThePlayerNameInPlace) {
  struct Case {
    const char* note;
    bool shown;
  };
  const Case cases[] = {{"Shown to your friends list.", true}, {"", false}, {nullptr, false}};
  for (const Case& c : cases) {
    Host h;
    h.system = "NINTENDO DS";
    h.identity_note = c.note;
    init(h);
    auto panel = [this] { panel_identity_draw(&s_model, &theme_); };
    draw(panel);
    EXPECT_EQ(g_captions, Strings{"ONLINE"});
    EXPECT_TRUE(shows("Player name")) << text_;
    if (c.shown) {
      EXPECT_TRUE(shows(c.note)) << text_;
    }
    const Drawn* field = input("##identity_name");
    ASSERT_NE(field, nullptr);
    hover(*field, panel);
    EXPECT_TRUE(shows("The name other players see online (the console nickname). Leave empty for the default."))
        << text_;
    click(*field, panel);
    type("Ann", panel);
    // The name reaches the settings while typing, with no save button. Each case expects exactly
    // "Ann", so the name has to start out empty after init().
    EXPECT_STREQ(s_model.settings.identity_name, "Ann");
    // A press outside the window takes the focus off the field. The cases share one Dear ImGui
    // context, and a field still being edited would bring its text into the next case.
    fui_imgui_mouse_pos(ImGui::GetIO(), -100.0f, -100.0f);
    fui_imgui_mouse_button(ImGui::GetIO(), 0, true);
    draw(panel, 1);
    fui_imgui_mouse_button(ImGui::GetIO(), 0, false);
    draw(panel, 1);
  }
}

}  // namespace
