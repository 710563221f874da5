// The packages page of the mods view, the author links, the ROM patch panel
// and the resources of mod features, in process over the tests' package
// provider. The pickers are answered by the test and the system's URL opener
// is recorded (linker wraps); the buttons, selectables and checkboxes a
// frame draws are recorded with their rectangles so the tests click them
// with the mouse, and the frame's texts are read through ImGui's log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_mod_features.h"
#include "launcher/screens/fui_mod_resources.h"
#include "launcher/screens/fui_mods.h"
#include "launcher/screens/fui_pickers.h"
#include "tests/launcher/mod_packages_fake.h"
#include "tests/launcher/screens_test_support.h"

namespace {

// One widget as drawn in the latest frame, with its rectangle in the screen coordinates the mouse
// uses.
struct Item {
  std::string kind;  // "button", "selectable", "checkbox"
  std::string label;
  ImVec2 min, max;
};
// Emptied at the start of each draw(), so it describes one frame only. The picks and URLs below
// pile up until SetUp or a test clears them.
std::vector<Item> g_items;
// The requests are kept whole, so that a test can run their completion later, as a picker would on
// an answer.
std::vector<PickRequest> g_picks;
std::vector<std::string> g_urls;
// What the wrapped SDL_OpenURL returns: 0 for success, anything else for a failure that sets
// g_url_error as SDL's error.
int g_url_result = 0;
const char* g_url_error = "";

// Has to run straight after the widget's own call, because ImGui's item rectangle belongs to the
// last item submitted.
void record(const char* kind, const char* label) {
  g_items.push_back({kind, label ? label : "", ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
}

}  // namespace

// The linker's wrap option sends calls of the mangled name to the __wrap_ symbol and leaves the
// original under __real_. The asm labels give these plain functions those names. The mangled text
// encodes the parameter types, so a changed ImGui signature needs new names here and in the link
// options, or the calls are no longer caught.
bool real_button(const char*, const ImVec2&) __asm__("__real__ZN5ImGui6ButtonEPKcRK6ImVec2");
bool wrap_button(const char* label, const ImVec2& size) __asm__("__wrap__ZN5ImGui6ButtonEPKcRK6ImVec2");
bool wrap_button(const char* label, const ImVec2& size) {
  const bool pressed = real_button(label, size);
  record("button", label);
  return pressed;
}
// The flags are a plain int, matching the "i" in the mangled name; ImGui's flag types are typedefs
// of int.
bool real_selectable(const char*, bool, int, const ImVec2&) __asm__("__real__ZN5ImGui10SelectableEPKcbiRK6ImVec2");
bool wrap_selectable(const char* label, bool selected, int flags, const ImVec2& size)
    __asm__("__wrap__ZN5ImGui10SelectableEPKcbiRK6ImVec2");
bool wrap_selectable(const char* label, bool selected, int flags, const ImVec2& size) {
  const bool pressed = real_selectable(label, selected, flags, size);
  record("selectable", label);
  return pressed;
}
bool real_checkbox(const char*, bool*) __asm__("__real__ZN5ImGui8CheckboxEPKcPb");
bool wrap_checkbox(const char* label, bool* value) __asm__("__wrap__ZN5ImGui8CheckboxEPKcPb");
bool wrap_checkbox(const char* label, bool* value) {
  const bool pressed = real_checkbox(label, value);
  record("checkbox", label);
  return pressed;
}
bool real_begin_combo(const char*, const char*, int) __asm__("__real__ZN5ImGui10BeginComboEPKcS1_i");
bool wrap_begin_combo(const char* label, const char* preview, int flags) __asm__("__wrap__ZN5ImGui10BeginComboEPKcS1_i");
bool wrap_begin_combo(const char* label, const char* preview, int flags) {
  // An open combo has begun its popup: the rectangle is the closed one's.
  const bool open = real_begin_combo(label, preview, flags);
  // While the popup is open the combo is missing from g_items, so a test has to look for "combo"
  // before it opens the list and for the entries as selectables afterwards.
  if (!open) record("combo", label);
  return open;
}
void wrap_ui_pick(LauncherModel*, PickRequest request) __asm__("__wrap__Z7ui_pickP13LauncherModel11PickRequest");
// No dialog opens and no completion runs by itself; the code under test waits until the test calls
// it.
void wrap_ui_pick(LauncherModel*, PickRequest request) { g_picks.push_back(std::move(request)); }
// A C function has no mangled name, so extern "C" alone gives the symbol the linker looks for.
extern "C" int __wrap_SDL_OpenURL(const char* url) {
  g_urls.push_back(url ? url : "");
  // SDL's error is set on failure only, for the caller to read back in its message.
  if (g_url_result != 0) SDL_SetError("%s", g_url_error);
  return g_url_result;
}

namespace {

// The model is large: one per test program.
LauncherModel s_model;

using Texts = std::vector<std::string>;

// Draws launcher panels in a headless ImGui context and clicks them through recorded rectangles.
// The model is shared by all tests of the program, so each SetUp initialises it again with this
// fixture's own provider.
class ModPackages : public ImguiContext {
 protected:
  void SetUp() override {
    // The base goes first: the style and GetIO() below need a current ImGui context.
    ImguiContext::SetUp();
    screens_apply(&theme_, 1.0f);
    // A fixed size keeps the layout, and with it clipping and elision, the same in each run.
    ImGui::GetIO().DisplaySize = ImVec2(1100.0f, 620.0f);
    g_items.clear();
    g_picks.clear();
    g_urls.clear();
    g_url_result = 0;
    init();
  }
  // Calls table() anew, so the provider's flags must be set before it. A test that needs another
  // flag or the ROM patch offer changes that and calls init again.
  void init(bool rom_patch = false) {
    FerroxLauncherCIntegration host = {};
    host.title = "Packages Test";
    host.system_name = "SEGA GENESIS";
    host.mods = fake_.table();
    host.rom_patch_offered = rom_patch;
    host.rom_patch_label = "Patches are applied when you press PLAY.";
    launcher_model_init(&s_model, nullptr, &host, nullptr);
  }
  // One frame of body; the frame's texts (ImGui's log) into log_.
  void draw(const std::function<void()>& body) {
    // Pointers that item() returned for the previous frame dangle from here on.
    g_items.clear();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    // ImGui takes a plain function pointer, which a capturing lambda cannot become. The static
    // pointer leads it to the log of the fixture that is drawing, and is set in each frame because
    // every test has its own fixture object.
    static std::string* s_log = nullptr;
    s_log = &log_;
    // ImGui need not call the clipboard function when a frame logs nothing, and the old text would
    // then pass for this frame's.
    log_.clear();
    ImGui::GetIO().SetClipboardTextFn = [](void*, const char* text) { *s_log = text; };
    // Logging has to start before the body and finish after it: ImGui collects the texts in
    // between and hands them to the clipboard function in LogFinish.
    ImGui::LogToClipboard();
    body();
    ImGui::LogFinish();
    ImGui::End();
    // Completes the frame and leaves the draw data that the colour test reads.
    ImGui::Render();
  }
  void page() {
    draw([&] { draw_mod_packages(&s_model, &theme_); });
  }
  // A plain substring search over the whole frame, so a text has to be distinct from everything
  // else the frame shows.
  bool logged(const std::string& text) const { return log_.find(text) != std::string::npos; }
  // Returns the first match, or the last one when asked, and null when nothing matches. The
  // pointer is good until the next draw().
  const Item* item(const std::string& kind, const std::string& label, bool last = false) const {
    const Item* found = nullptr;
    for (const Item& i : g_items)
      if (i.kind == kind && i.label == label) {
        found = &i;
        if (!last) break;
      }
    return found;
  }
  // The labels of one kind of item this frame, in order.
  Texts labels(const std::string& kind) const {
    Texts out;
    for (const Item& i : g_items)
      if (i.kind == kind) out.push_back(i.label);
    return out;
  }
  // The list's rows this frame: the first line of each two-line selectable.
  Texts rows() const {
    Texts out;
    for (const Item& i : g_items)
      if (i.kind == "selectable" && i.label.find('\n') != std::string::npos)
        out.push_back(i.label.substr(0, i.label.find('\n')));
    return out;
  }
  // Clicks the middle of the item drawn by body (its first or last one of
  // that label); false when body does not draw it.
  bool click(const std::function<void()>& body, const std::string& kind, const std::string& label,
             bool last = false) {
    // The first frame only finds out where the item is.
    draw(body);
    const Item* i = item(kind, label, last);
    if (!i) return false;
    // The centre is worked out before the next draw, which empties the vector that i points into.
    const float x = (i->min.x + i->max.x) * 0.5f, y = (i->min.y + i->max.y) * 0.5f;
    ImGuiIO& io = ImGui::GetIO();
    // Moving, pressing and releasing each get their own frame: ImGui has to see the pointer over
    // the item before the press, and an ordinary button acts on the release.
    fui_imgui_mouse_pos(io, x, y);
    draw(body);
    fui_imgui_mouse_button(io, 0, true);
    draw(body);
    fui_imgui_mouse_button(io, 0, false);
    draw(body);
    // Parks the pointer off the window and draws once more, so that g_items and log_ show the
    // state after the click without hover. The result true only says that the item was drawn, not
    // that it reacted.
    fui_imgui_mouse_pos(io, -100.0f, -100.0f);
    draw(body);
    return true;
  }
  bool click_page(const std::string& kind, const std::string& label, bool last = false) {
    return click([&] { draw_mod_packages(&s_model, &theme_); }, kind, label, last);
  }
  // Compares the whole noted text, arguments included; part of a call does not match.
  bool called(const std::string& call) const {
    return std::find(fake_.calls.begin(), fake_.calls.end(), call) != fake_.calls.end();
  }
  FakePackages fake_;
  std::string log_;
};

// ---- The packages page ------------------------------------------------------------------

TEST_F(ModPackages, FeatureProvidersGetPackagesWithoutSwitchesOrOptions) {
  struct Case {
    bool features;
    bool marks;  // "[enabled]" / "[disabled]", the "Enabled" switch and the options
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    // The flag comes before init, which builds the table from it. The calls are cleared after
    // init, so only those of the page are judged.
    fake_.with_features = c.features;
    init();
    fake_.calls.clear();
    page();
    SCOPED_TRACE(c.features ? "feature mode" : "package mode");
    EXPECT_EQ(rows(), (Texts{"Wide Screen", "Palette Fix", "Extra Sprites"}));
    EXPECT_EQ(logged("[enabled]"), c.marks);
    EXPECT_EQ(logged("[disabled]"), c.marks);
    EXPECT_EQ(item("checkbox", "Enabled") != nullptr, c.marks);
    // In feature mode the page must not even ask for a package's options, which the record shows
    // better than the missing widgets do.
    EXPECT_EQ(called("option_get widescreen 0"), c.marks);
    EXPECT_EQ(item("checkbox", "Centre the HUD") != nullptr, c.marks);
    // Both modes show the details.
    EXPECT_TRUE(logged("License: MIT"));
    EXPECT_TRUE(logged("Shows more of the playfield on both sides."));
    EXPECT_NE(item("selectable", "Project site"), nullptr) << "the source link";
    EXPECT_TRUE(logged("Needs the original ROM")) << "the attention status in the list";
  }
}

TEST_F(ModPackages, SearchCoversTitleIdAuthorsAndDescriptionButNeverTheLicence) {
  struct Case {
    const char* search;
    Texts shown;
  };
  const Case cases[] = {
      {"", {"Wide Screen", "Palette Fix", "Extra Sprites"}},
      {"MIT", {}},
      {"gpl-3.0", {}},
      {"BOB", {"Wide Screen"}},
      {"widescreen", {"Wide Screen"}},
      {"palette FIX", {"Palette Fix"}},
      {"original colours", {"Palette Fix"}},
      {"e s", {"Wide Screen"}},
  };
  // Extra Sprites is hidden by all but the first search, so the loop also shows that filtering
  // leaves the selection alone.
  s_model.mod_selected_package = 2;
  for (const Case& c : cases) {
    // Each text is matched as a substring without regard to case. "e s" finds only Wide Screen,
    // across the space in its title, while "MIT" finds nothing although that is the package's
    // licence.
    std::snprintf(s_model.mod_search, sizeof s_model.mod_search, "%s", c.search);
    page();
    EXPECT_EQ(rows(), c.shown) << c.search;
    EXPECT_EQ(logged("No matching packages."), c.shown.empty()) << c.search;
    EXPECT_EQ(s_model.mod_selected_package, 2) << "a listed package hidden by the search stays selected";
  }
  // The record holds a licence and nothing else, so a match on "zlib" could only come from the
  // licence. An empty search matches every record.
  FerroxLauncherCModPackage pkg{};
  std::snprintf(pkg.license, sizeof pkg.license, "%s", "Zlib");
  EXPECT_TRUE(mod_text_matches("", &pkg));
  EXPECT_FALSE(mod_text_matches("zlib", &pkg));
}

TEST_F(ModPackages, SelectionMovesOffPackagesThatCannotBeRead) {
  // The flags follow the package order. With only index 1 unreadable and selected, the selection
  // goes to 0, the first readable one; with only 0 unreadable it goes to 1. An index of 7 lies
  // past the list and becomes 0, and with nothing readable 2 stays.
  struct Case {
    std::vector<bool> unreadable;
    int32_t selected, want;
    bool detail;
  };
  const Case cases[] = {
      {{false, false, false}, 1, 1, true},
      {{false, true, false}, 1, 0, true},
      {{true, false, false}, 0, 1, true},
      {{false, false, false}, 7, 0, true},
      {{true, true, true}, 2, 2, false},
  };
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.unreadable.size(); ++i) fake_.packages[i].unreadable = c.unreadable[i];
    s_model.mod_selected_package = c.selected;
    page();
    // The second frame is drawn from the selection as the first one left it, so the check of the
    // detail pane does not depend on when in a frame the selection moves.
    page();
    EXPECT_EQ(s_model.mod_selected_package, c.want) << c.selected;
    EXPECT_EQ(logged("Install or select a package to configure it."), !c.detail) << c.selected;
  }
  // The last case left the selection at 2, which an empty list must not turn into 0.
  fake_.packages.clear();
  page();
  EXPECT_TRUE(logged("No matching packages."));
  EXPECT_EQ(s_model.mod_selected_package, 2) << "no packages: the selection is left alone";
  // Nothing at all while a job runs or without the package entries.
  fake_.calls.clear();
  s_model.job_running = 1;
  page();
  // The count is noted whenever it is asked for, so an empty record means that the page stopped
  // before its first question.
  EXPECT_TRUE(fake_.calls.empty());
  s_model.job_running = 0;
  // A copy without package_get stands for a provider that lacks the package entries. It lives on
  // this test's stack, and the model points to it until the next init.
  FerroxLauncherCModProvider bare = *fake_.table();
  bare.package_get = nullptr;
  s_model.mods = &bare;
  page();
  EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(ModPackages, ClickingARowSelectsItAndTheSwitchesReachTheProvider) {
  // The row's label has two lines, the name and then the version with the state, and the click has
  // to name both.
  ASSERT_TRUE(click_page("selectable", "Extra Sprites\n0.3  [disabled]"));
  EXPECT_EQ(s_model.mod_selected_package, 2);
  ASSERT_TRUE(click_page("checkbox", "Enabled"));
  EXPECT_TRUE(called("enable extra 1"));
  page();
  // The new frame reads the package again, so the row shows what the provider stored and not what
  // the checkbox was set to.
  EXPECT_NE(item("selectable", "Extra Sprites\n0.3  [enabled]"), nullptr);
  // From here the provider answers 0, and the status must take the text of last_error.
  fake_.refuse = 1;
  ASSERT_TRUE(click_page("checkbox", "Enabled"));
  EXPECT_STREQ(s_model.mod_status, "fake refusal");
  EXPECT_TRUE(logged("fake refusal")) << "the status follows the search field";
}

TEST_F(ModPackages, VersionComboSelectsAnInstalledVersion) {
  page();
  ASSERT_NE(item("combo", "##mod_version"), nullptr) << "three installed versions";
  // Opens the popup; the versions are then drawn as selectables in the same frame as the page.
  ASSERT_TRUE(click_page("combo", "##mod_version"));
  for (const char* version : {"1.0", "1.5", "2.0"}) EXPECT_NE(item("selectable", version), nullptr) << version;
  ASSERT_TRUE(click_page("selectable", "1.5"));
  EXPECT_TRUE(called("version widescreen 1.5"));
  EXPECT_EQ(fake_.packages[0].version, "1.5");
  // A refusal is reported; one installed version shows no combo.
  fake_.refuse = 1;
  ASSERT_TRUE(click_page("combo", "##mod_version"));
  ASSERT_TRUE(click_page("selectable", "2.0"));
  EXPECT_STREQ(s_model.mod_status, "fake refusal");
  // The refused choice left the version at 1.5. A list of that one version gives nothing to
  // choose, so the combo goes.
  fake_.packages[0].versions = {"1.5"};
  page();
  EXPECT_EQ(item("combo", "##mod_version"), nullptr);
}

TEST_F(ModPackages, RemovingAPackageAsksFirstAndMovesTheSelectionUp) {
  // Only Extra Sprites is removable at first, and the other cases need the button too.
  for (FakePackages::Package& p : fake_.packages) p.removable = 1;
  // One removal with its selection before and after. Removing index 2 leaves 1 selected, removing
  // 0 stays at 0 because there is nothing above it, and a refusal leaves 1 where it was.
  struct Case {
    int32_t selected;
    int32_t refuse;
    int32_t want;
    const char* question;
    const char* call;
    const char* status;
  };
  const Case cases[] = {
      {2, 0, 1, "Remove Extra Sprites 0.3 from this installation?", "remove extra 0.3", ""},
      {0, 0, 0, "Remove Wide Screen 2.0 from this installation?", "remove widescreen 2.0", ""},
      {1, 1, 1, "Remove Palette Fix 1.0 from this installation?", "remove palette 1.0", "fake refusal"},
  };
  // Removal erases from the provider's list, so each case starts from this copy.
  const std::vector<FakePackages::Package> all = fake_.packages;
  for (const Case& c : cases) {
    fake_.packages = all;
    fake_.refuse = c.refuse;
    fake_.calls.clear();
    // Cleared so that an empty status is this case's own result and not left from the one before.
    s_model.mod_status[0] = 0;
    s_model.mod_selected_package = c.selected;
    // The first click only opens the question; its last frame already shows the text checked
    // below.
    ASSERT_TRUE(click_page("button", "Remove"));
    EXPECT_TRUE(logged(c.question)) << c.question;
    EXPECT_FALSE(called(c.call)) << "nothing is removed before the answer";
    ASSERT_NE(item("button", "Cancel"), nullptr);
    // The modal's "Remove" is the later of the two.
    ASSERT_TRUE(click_page("button", "Remove", true));
    EXPECT_TRUE(called(c.call)) << c.call;
    EXPECT_EQ(s_model.mod_selected_package, c.want) << c.call;
    EXPECT_STREQ(s_model.mod_status, c.status);
    EXPECT_FALSE(logged(c.question)) << "the question closes";
  }
  // Cancel removes nothing.
  fake_.packages = all;
  fake_.refuse = 0;
  fake_.calls.clear();
  s_model.mod_selected_package = 1;
  // Palette Fix is selected and the provider would accept, so only the Cancel can explain the
  // missing call.
  ASSERT_TRUE(click_page("button", "Remove"));
  ASSERT_TRUE(click_page("button", "Cancel"));
  EXPECT_FALSE(called("remove palette 1.0"));
  EXPECT_EQ(s_model.mod_selected_package, 1);
}

TEST_F(ModPackages, OptionsAreGroupedAndAnEmptySectionAfterANamedOneIsGeneral) {
  using O = FakePackages::Option;
  fake_.packages[0].options = {O{"a", "", FERROX_MOD_OPTION_FLAG, "false", "First", ""},
                               O{"b", "Display", FERROX_MOD_OPTION_FLAG, "false", "Second", ""},
                               O{"c", "", FERROX_MOD_OPTION_FLAG, "true", "Third", "Only here."},
                               O{"d", "Sound", FERROX_MOD_OPTION_CHOICE, "c1", "Fourth", ""}};
  page();
  // The log holds the texts in drawing order, so comparing their positions checks both the
  // grouping and the headings.
  const size_t first = log_.find("First"), display = log_.find("Display"), second = log_.find("Second"),
               general = log_.find("General"), third = log_.find("Third"), sound = log_.find("Sound");
  ASSERT_NE(general, std::string::npos) << log_;
  EXPECT_LT(first, display) << "no heading before the first, empty section";
  // First and last find agree, so the heading appears once: the empty section before "Display"
  // gets none, the one after it does.
  EXPECT_EQ(log_.find("General"), log_.rfind("General"));
  EXPECT_TRUE(first < display && display < second && second < general && general < third && third < sound) << log_;
  EXPECT_TRUE(logged("Choice 1")) << "the choice's preview, read with package_choice_get";
  // The search keeps the options whose label, description or section hold it.
  struct Case {
    const char* search;
    Texts options;
  };
  const Case cases[] = {{"only here", {"Third"}},
                        {"sound", {"Fourth"}},
                        {"SECOND", {"Second"}},
                        {"", {"First", "Second", "Third", "Fourth"}}};
  // "only here" matches no package, yet Third is still shown: the hidden package stays selected
  // and its options are filtered by themselves. "sound" finds Fourth through its section alone.
  for (const Case& c : cases) {
    std::snprintf(s_model.mod_search, sizeof s_model.mod_search, "%s", c.search);
    page();
    for (const char* label : {"First", "Second", "Third", "Fourth"})
      EXPECT_EQ(logged(label), std::find(c.options.begin(), c.options.end(), label) != c.options.end())
          << c.search << ": " << label;
  }
  // A change goes to set_package_option.
  s_model.mod_search[0] = 0;
  // The option starts as "false", so one click has to send "true".
  ASSERT_TRUE(click_page("checkbox", "Second"));
  EXPECT_TRUE(called("option_set widescreen/b=true"));
}

// ---- Author links -----------------------------------------------------------------------

// The schemes a link from outside input may open.
TEST(WebLinks, OnlyHttpAndHttpsOpen) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://example.invalid/", true}, {"https://example.invalid/a?b", true}, {"HtTpS://x", true},
      {"http:", true},                   {"file:///etc/passwd", false},         {"javascript:alert(1)", false},
      {"ftp://x", false},                {"mailto:a@b", false},                 {" https://x", false},
      {"httpx://x", false},              {"https", false},                      {"--help", false},
      {"", false},                       {nullptr, false},
  };
  for (const auto& c : cases) {
    g_urls.clear();
    // A refused link is reported on stderr; capturing it lets the test demand a message for each
    // refusal and silence for each link that opens.
    testing::internal::CaptureStderr();
    EXPECT_EQ(fui_web_link_allowed(c.url), c.allowed) << (c.url ? c.url : "(null)");
    EXPECT_EQ(fui_open_web_link(c.url), c.allowed) << (c.url ? c.url : "(null)");
    const std::string err = testing::internal::GetCapturedStderr();
    // Both functions have run by now, so a count of one also shows that asking whether a link is
    // allowed opens nothing.
    EXPECT_EQ(g_urls.size(), c.allowed ? 1u : 0u) << (c.url ? c.url : "(null)");
    EXPECT_EQ(err.empty(), c.allowed) << err;
  }
  g_urls.clear();
}

TEST_F(ModPackages, AuthorNamesWithLinksBecomeLinksAndTheRestStaysText) {
  using L = FakePackages::Link;
  // The links come out in the order of the authors' text, not of the list: "Ann and Bob" with Bob
  // listed first still gives Ann, Bob. An entry without a name or URL makes no link. Where two
  // names fit at the same place the earlier entry wins, so "Ann Lee" becomes one link or just
  // "Ann" depending on the list. One entry serves each occurrence of its name.
  struct Case {
    const char* authors;
    std::vector<L> links;
    Texts want;  // the links drawn, in order
  };
  const Case cases[] = {
      {"Ann and Bob", {{"Bob", "u:bob"}, {"Ann", "u:ann"}}, {"Ann", "Bob"}},
      {"Ann and Bob", {{"Bob", "u:bob"}, {"and", ""}, {"Ann", "u:ann"}}, {"Ann", "Bob"}},
      {"Ann and Bob", {{"", "u:none"}, {"Bob", "u:bob"}}, {"Bob"}},
      {"Ann Lee", {{"Ann Lee", "u:1"}, {"Ann", "u:2"}}, {"Ann Lee"}},
      {"Ann Lee", {{"Ann", "u:2"}, {"Ann Lee", "u:1"}}, {"Ann"}},
      {"Bob and Bob", {{"Bob", "u:bob"}}, {"Bob", "Bob"}},
      {"Ann and Bob", {}, {}},
      {"Nobody", {{"Bob", "u:bob"}}, {}},
  };
  for (const Case& c : cases) {
    // Zeroed for every case, so entries past the count are empty and not left from the case
    // before.
    FerroxLauncherCModAuthorLink links[8] = {};
    for (size_t i = 0; i < c.links.size(); ++i) {
      std::snprintf(links[i].name, sizeof links[i].name, "%s", c.links[i].name.c_str());
      std::snprintf(links[i].url, sizeof links[i].url, "%s", c.links[i].url.c_str());
    }
    draw([&] { draw_linkified_mod_author(c.authors, links, int32_t(c.links.size()), &theme_); });
    EXPECT_EQ(labels("selectable"), c.want) << c.authors;
    EXPECT_TRUE(logged("by:")) << c.authors;
  }
  // The joining word is plain text between the two links, on one line.
  FerroxLauncherCModAuthorLink links[2] = {};
  std::snprintf(links[0].name, sizeof links[0].name, "Bob");
  std::snprintf(links[0].url, sizeof links[0].url, "HTTPS://example.invalid/bob");
  std::snprintf(links[1].name, sizeof links[1].name, "Ann");
  std::snprintf(links[1].url, sizeof links[1].url, "file:///etc/passwd");
  const auto line = [&] { draw_linkified_mod_author("Ann and Bob", links, 2, &theme_); };
  draw(line);
  const Item* ann = item("selectable", "Ann");
  const Item* bob = item("selectable", "Bob");
  ASSERT_TRUE(ann && bob);
  // The same top edge means one line, and the distance between the left edges must be the width of
  // "Ann and ". A gap added by the item spacing would show as a difference of more than a pixel.
  EXPECT_EQ(ann->min.y, bob->min.y);
  EXPECT_NEAR(bob->min.x - ann->min.x, ImGui::CalcTextSize("Ann and ").x, 1.0f) << "the text between the links";
  ASSERT_TRUE(click(line, "selectable", "Bob"));
  // The address is passed on as written: the scheme is compared without case but not rewritten.
  EXPECT_EQ(g_urls, (Texts{"HTTPS://example.invalid/bob"}));
  // Only web links open; any other is shown as a link and told, never opened.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(click(line, "selectable", "Ann"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[fui] link not opened (only http and https links open): file:///etc/passwd\n");
  // Still only Bob's address, so the second click did not reach the opener.
  EXPECT_EQ(g_urls, (Texts{"HTTPS://example.invalid/bob"}));
  // A count above the record's eight links reads the eight.
  FerroxLauncherCModAuthorLink many[8] = {};
  for (int i = 0; i < 8; ++i) std::snprintf(many[i].name, sizeof many[i].name, "N%d", i);
  for (int i = 0; i < 8; ++i) std::snprintf(many[i].url, sizeof many[i].url, "u:%d", i);
  // The count says 40 while the array holds eight. N7 being found shows that the last real entry
  // is used, and the reader must stop there to stay inside the array.
  draw([&] { draw_linkified_mod_author("N7 N0", many, 40, &theme_); });
  EXPECT_EQ(labels("selectable"), (Texts{"N7", "N0"}));
}

// ---- The ROM patch panel ----------------------------------------------------------------

TEST_F(ModPackages, RomPatchPanelPicksTogglesAndClearsThePatch) {
  // SetUp initialised the model without the patch offer, so it is done again with it.
  init(true);
  const auto panel = [&] { draw_rom_patch(&s_model, &theme_); };
  draw(panel);
  EXPECT_TRUE(logged("No patch selected"));
  EXPECT_TRUE(logged("Patches are applied when you press PLAY."));
  // Without a path the switch stays off and says why; Clear is disabled.
  ASSERT_TRUE(click(panel, "checkbox", "Enable ROM patch"));
  // The click would have switched it on; without a path the panel has to put it back to 0.
  EXPECT_EQ(s_model.settings.rom_patch_enabled, 0);
  EXPECT_TRUE(logged("Select a patch file first."));
  // A disabled button is still drawn and recorded, so click() returns true. The unchanged status
  // shows that the press had no effect.
  ASSERT_TRUE(click(panel, "button", "Clear"));
  EXPECT_STREQ(s_model.rom_patch_status, "Select a patch file first.");
  // Browse asks for a patch file.
  ASSERT_TRUE(click(panel, "button", "Browse..."));
  ASSERT_EQ(g_picks.size(), 1u);
  EXPECT_EQ(g_picks[0].mode, 0);
  EXPECT_EQ(g_picks[0].title, "Select ROM patch");
  EXPECT_EQ(g_picks[0].patterns, (Texts{"*.ips", "*.ips32", "*.bps"}));
  EXPECT_EQ(g_picks[0].description, "ROM patches");
  // The 300 letters make the path wider than the panel, so the full text cannot appear and the end
  // with the file name must. The setting has to keep the path whole all the same.
  const std::string path = "/patches/" + std::string(300, 'd') + "/hack.ips";
  // Answers the picker by hand. A chosen file both stores the path and switches the patch on.
  g_picks[0].completion(path.c_str());
  EXPECT_EQ(std::string(s_model.settings.rom_patch_path), path);
  EXPECT_EQ(s_model.settings.rom_patch_enabled, 1);
  EXPECT_EQ(s_model.rom_patch_status[0], 0) << "a new patch clears the old status";
  draw(panel);
  EXPECT_FALSE(logged("Select a patch file first."));
  EXPECT_TRUE(logged("hack.ips"));
  EXPECT_FALSE(logged(path)) << "the long path is elided from the left";
  // Switching off keeps the path, so Clear is still enabled for the next step.
  ASSERT_TRUE(click(panel, "checkbox", "Enable ROM patch"));
  EXPECT_EQ(s_model.settings.rom_patch_enabled, 0);
  ASSERT_TRUE(click(panel, "button", "Clear"));
  EXPECT_EQ(s_model.settings.rom_patch_path[0], 0);
  // A cancelled pick changes nothing.
  ASSERT_TRUE(click(panel, "button", "Browse..."));
  ASSERT_EQ(g_picks.size(), 2u);
  // Null is the picker's answer for a cancelled dialog.
  g_picks[1].completion(nullptr);
  EXPECT_EQ(s_model.settings.rom_patch_path[0], 0);
  // The status is shown.
  std::snprintf(s_model.rom_patch_status, sizeof s_model.rom_patch_status, "%s",
                "Patch prepared and checksum-verified.");
  draw(panel);
  EXPECT_TRUE(logged("Patch prepared and checksum-verified."));
}

TEST_F(ModPackages, InstallButtonAsksForThePackageFile) {
  // Draws one frame and copies its labels before a later click fills g_items anew.
  const Texts buttons = [&] {
    page();
    return labels("button");
  }();
  ASSERT_FALSE(buttons.empty());
  EXPECT_EQ(buttons[0], "Install .fakepkg");
  ASSERT_TRUE(click_page("button", "Install .fakepkg"));
  ASSERT_EQ(g_picks.size(), 1u);
  EXPECT_EQ(g_picks[0].title, "Install Mod Package");
  // The pattern is made from the provider's extension ".fakepkg" by putting "*" in front, so the
  // page knows no file type of its own.
  EXPECT_EQ(g_picks[0].patterns, (Texts{"*.fakepkg"}));
  EXPECT_EQ(g_picks[0].description, "Fake package (.fakepkg)");
  // The path goes straight to the provider, and the status confirms the install because refuse is
  // 0.
  g_picks[0].completion("/tmp/a.fakepkg");
  EXPECT_TRUE(called("install /tmp/a.fakepkg"));
  EXPECT_STREQ(s_model.mod_status, "Package installed. Changes apply when you press PLAY.");
}

// ---- Mod resources ----------------------------------------------------------------------

class ModResources : public ModPackages {
 protected:
  void SetUp() override {
    // Comes before the base SetUp, which builds the provider table through init and would
    // otherwise leave the feature entries out.
    fake_.with_features = true;
    ModPackages::SetUp();
    // The member has no initialiser, so fields not written below would hold garbage.
    std::memset(&feature_, 0, sizeof feature_);
    // The two ids must be "feat" and "res": the provider has resources for that pair only.
    std::snprintf(feature_.id, sizeof feature_.id, "feat");
    std::snprintf(feature_.package_id, sizeof feature_.package_id, "res");
  }
  void files() {
    draw([&] { draw_mod_feature_files(&s_model, &feature_, &theme_); });
  }
  // Draws the section itself for every frame of the click, so the labels to click are those of the
  // current resources.
  bool click_files(const std::string& label) {
    return click([&] { draw_mod_feature_files(&s_model, &feature_, &theme_); }, "button", label);
  }
  // Builds a resource with only the fields that the tests vary; the status, kind and description
  // stay empty, so the section shows its defaults.
  static FakePackages::Resource resource(const char* id, const char* label, int32_t required, const char* path,
                                         const char* type = "file") {
    FakePackages::Resource r;
    r.id = id;
    r.label = label;
    r.required = required;
    r.path = path;
    r.type = type;
    return r;
  }
  FerroxLauncherCModFeature feature_;
};

TEST_F(ModResources, FolderPathsBecomePercentEncodedFileUrls) {
  struct Case {
    const char* path;
    const char* url;
  };
  // "." and ".." are resolved first, so "/a/./b/../c" gives "/a/c". Bytes outside letters, digits,
  // "-", "_", "." and "~" are encoded one by one, which turns the two UTF-8 bytes of one letter
  // into "%C3%A9". A drive with a slash keeps its colon, while "D:x" is no drive path and has it
  // encoded. Two leading slashes or backslashes make the server the URL's host.
  const Case cases[] = {
      {"/data/a b", "file:///data/a%20b"},
      {"/home/\xC3\xA9", "file:///home/%C3%A9"},
      {"/x/%#", "file:///x/%25%23"},
      {"/a/./b/../c", "file:///a/c"},
      {"/Keep-this_one.~/", "file:///Keep-this_one.~/"},
      {"C:/Games/My Mods/pack", "file:///C:/Games/My%20Mods/pack"},
      {"C:\\Games\\My Mods\\pack", "file:///C:/Games/My%20Mods/pack"},
      {"\\\\srv\\pub\\pack", "file://srv/pub/pack"},
      {"//srv/pub/pack", "file://srv/pub/pack"},
      {"D:x", "file:///D%3Ax"},
  };
  for (const Case& c : cases) EXPECT_EQ(launcher_directory_path_url(c.path), c.url) << c.path;
}

TEST_F(ModResources, FolderUrlsNeedAnExistingFolder) {
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char made[] = "/tmp/mod_packages_XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string dir = made;
  const std::string file = dir + "/file.txt";
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // cases run.
  std::ofstream(file) << "x";
  struct Case {
    const char* path;
    bool ok;
    const char* error;
  };
  // Named because the cases keep only its c_str(), which has to outlive them.
  const std::string missing = dir + "/gone";
  const Case cases[] = {{nullptr, false, "No folder selected."},
                        {"", false, "No folder selected."},
                        {missing.c_str(), false, "The selected folder does not exist."},
                        {file.c_str(), false, "The selected folder does not exist."},
                        {dir.c_str(), true, ""}};
  for (const Case& c : cases) {
    // Starting from "stale" shows that both outputs are written each time: the URL is emptied on
    // failure and the error on success.
    std::string url = "stale", error = "stale";
    EXPECT_EQ(launcher_directory_url(c.path, &url, &error), c.ok) << (c.path ? c.path : "(null)");
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(url, c.ok ? launcher_directory_path_url(dir) : "");
  }
  std::filesystem::remove_all(dir);
}

TEST_F(ModResources, EnablingAFeatureAsksForEachRequiredResourceInTurn) {
  // Only a required resource without a path is asked for. Extras is optional and Bank S has its
  // file, which leaves Bank A and then Bank B.
  fake_.resources = {resource("opt", "Extras", 0, ""), resource("a", "Bank A", 1, ""),
                     resource("set", "Bank S", 1, "/x/s.bin"), resource("b", "Bank B", 1, "")};
  ASSERT_TRUE(change_mod_feature(&s_model, &feature_, true));
  ASSERT_EQ(g_picks.size(), 1u);
  EXPECT_EQ(g_picks[0].title, "Bank A");
  // Storing the first file asks for the next one from inside the completion, so the second request
  // is there as soon as this call returns.
  g_picks[0].completion("/x/a.bin");
  EXPECT_TRUE(called("resource_set feat/a=/x/a.bin"));
  EXPECT_STREQ(s_model.mod_status, "Bank A verified. Changes apply on PLAY.");
  ASSERT_EQ(g_picks.size(), 2u);
  EXPECT_EQ(g_picks[1].title, "Bank B");
  // A cancelled pick ends the round; the status names the resource that is still open.
  g_picks[1].completion(nullptr);
  EXPECT_STREQ(s_model.mod_status, "Bank B not selected. Select it under Files before PLAY.");
  EXPECT_EQ(g_picks.size(), 2u);
  // A refused store asks no further and reports the provider's error.
  fake_.resources[1].path.clear();
  // The feature can still be switched on, as feature_enable ignores refuse; only storing the
  // resource fails.
  fake_.refuse = 1;
  ASSERT_TRUE(change_mod_feature(&s_model, &feature_, true));
  ASSERT_EQ(g_picks.size(), 3u);
  g_picks[2].completion("/x/a.bin");
  EXPECT_STREQ(s_model.mod_status, "fake refusal");
  EXPECT_EQ(g_picks.size(), 3u);
  // Switching off asks for nothing.
  fake_.refuse = 0;
  ASSERT_TRUE(change_mod_feature(&s_model, &feature_, false));
  EXPECT_EQ(g_picks.size(), 3u);
}

TEST_F(ModResources, FilesSectionOffersTheButtonsThatFit) {
  // "Clear selection" needs an optional resource with a path, and "Open folder" a folder type with
  // one. The select button says "Change" once a path is there, except for a texture pack, which
  // keeps its own wording.
  struct Case {
    FakePackages::Resource r;
    const char* kind;
    Texts buttons;
    const char* label;
  };
  const Case cases[] = {
      {resource("a", "Bank", 1, ""), "", {"Select file"}, "Bank"},
      {resource("a", "Bank", 1, "/x/bank.bin"), "", {"Change file"}, "Bank"},
      {resource("a", "Bank", 0, "/x/bank.bin"), "", {"Change file", "Clear selection"}, "Bank (optional)"},
      {resource("a", "Bank", 0, ""), "", {"Select file"}, "Bank (optional)"},
      {resource("a", "Art", 0, "/x/art", "folder"), "", {"Change folder", "Clear selection", "Open folder"}, "Art"},
      {resource("a", "Art", 1, "/x/art", "directory"), "", {"Change folder", "Open folder"}, "Art"},
      {resource("a", "Art", 1, "", "directory"), "", {"Select folder"}, "Art"},
      {resource("a", "Pack", 0, "/x/hd", "folder"), "HD texture pack",
       {"Select Texture Pack Folder", "Clear selection", "Open folder"}, "Pack (optional)"},
  };
  for (const Case& c : cases) {
    fake_.resources = {c.r};
    fake_.resources[0].kind = c.kind;
    files();
    EXPECT_EQ(labels("button"), c.buttons) << c.label << " " << c.r.path;
    EXPECT_TRUE(logged(c.label)) << c.label;
    EXPECT_TRUE(logged("Files"));
    EXPECT_TRUE(logged("Not selected")) << "an empty status";
    // Only the last part of the path is looked for, such as "bank.bin", since the start of a long
    // path may be elided.
    if (!c.r.path.empty()) {
      EXPECT_TRUE(logged(c.r.path.substr(c.r.path.rfind('/') + 1)));
    }
  }
  // The provider's status and description replace the defaults.
  fake_.resources = {resource("a", "Bank", 1, "/x/bank.bin")};
  fake_.resources[0].status = "Verified sound bank";
  fake_.resources[0].description = "The music of the first stage.";
  files();
  EXPECT_TRUE(logged("Verified sound bank"));
  EXPECT_TRUE(logged("The music of the first stage."));
  EXPECT_FALSE(logged("Not selected"));
  // No resources, no section.
  fake_.resources.clear();
  // Even the heading has to go, not just the rows.
  files();
  EXPECT_FALSE(logged("Files"));
}

TEST_F(ModResources, StatusColourSaysWhetherTheResourceIsReady) {
  // Role colours no other part of the section or the style uses.
  LauncherTheme th = theme_;
  th.highlight = {0.1f, 0.2f, 0.9f, 1.0f};
  th.warn = {0.9f, 0.1f, 0.1f, 1.0f};
  th.text_muted = {0.5f, 0.5f, 0.45f, 1.0f};
  // Converted to the packed form that the vertices hold, so that the colours can be compared
  // exactly.
  const ImU32 green = ImGui::ColorConvertFloat4ToU32(ImVec4(0.25f, 0.8f, 0.35f, 1.0f));
  const ImU32 highlight = ImGui::ColorConvertFloat4ToU32(fui_col(th.highlight));
  const ImU32 warn = ImGui::ColorConvertFloat4ToU32(fui_col(th.warn));
  const ImU32 muted = ImGui::ColorConvertFloat4ToU32(fui_col(th.text_muted));
  // A verified resource is highlighted, or green when it is a texture pack. An unverified one
  // warns if a file is set or a required one is missing without any status. A missing one with a
  // status text, or a missing optional one, is muted.
  struct Case {
    int32_t required, verified;
    const char* path;
    const char* kind;
    const char* status;
    ImU32 want;
  };
  const Case cases[] = {
      {0, 1, "/x/hd", "HD texture pack", "Texture pack verified", green},
      {1, 1, "/x/bank.bin", "Sound bank", "Sound bank verified", highlight},
      {1, 0, "", "", "Not installed: run the installer", muted},
      {1, 0, "", "HD texture pack", "No texture pack installed", muted},
      {1, 0, "", "", "", warn},
      {0, 0, "/x/bank.bin", "", "Unknown file", warn},
      {0, 0, "", "", "", muted},
  };
  for (const Case& c : cases) {
    FakePackages::Resource r = resource("r", "Thing", c.required, c.path);
    r.verified = c.verified;
    r.kind = c.kind;
    r.status = c.status;
    fake_.resources = {r};
    draw([&] { draw_mod_feature_files(&s_model, &feature_, &th); });
    // Text takes its colour from its vertices, so the set of all vertex colours in the frame tells
    // which roles were drawn.
    std::set<ImU32> colours;
    const ImDrawData* d = ImGui::GetDrawData();
    for (int i = 0; i < d->CmdListsCount; ++i)
      for (const ImDrawVert& v : d->CmdLists[i]->VtxBuffer) colours.insert(v.col);
    SCOPED_TRACE(std::string(c.status) + " / " + c.kind);
    // Exactly the expected role may appear: each of the other two, or all three for a muted case,
    // must be absent from the whole frame.
    for (const ImU32 colour : {green, highlight, warn}) EXPECT_EQ(colours.count(colour), colour == c.want ? 1u : 0u);
    if (c.want == muted) {
      EXPECT_EQ(colours.count(muted), 1u);
    }
  }
}

TEST_F(ModResources, ClearingAndOpeningAFolderReportInTheStatus) {
  char made[] = "/tmp/mod_packages_XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string dir = made;
  fake_.resources = {resource("art", "Artwork", 0, "/no/such/folder", "folder")};
  // Works although the folder does not exist: clearing only sends an empty path to the provider.
  ASSERT_TRUE(click_files("Clear selection"));
  EXPECT_TRUE(called("resource_set feat/art="));
  EXPECT_STREQ(s_model.mod_status, "Artwork selection cleared. Changes apply on PLAY.");
  struct Case {
    std::string path;
    int opener;
    const char* opener_error;
    std::string status;
    size_t urls;
  };
  // A folder that is missing never reaches the opener, hence no URL. When the opener fails the
  // status adds SDL's error, or a general text if that is empty; the URL has been tried in both
  // cases.
  const Case cases[] = {
      {"/no/such/folder", 0, "", "Could not open folder: The selected folder does not exist.", 0},
      {dir, 0, "", "Artwork opened.", 1},
      {dir, -1, "no opener here", "Could not open folder: no opener here", 1},
      {dir, -1, "", "Could not open folder: The system folder opener failed.", 1},
  };
  for (const Case& c : cases) {
    // The clearing above emptied the stored path, and without one the "Open folder" button is not
    // drawn.
    fake_.resources[0].path = c.path;
    g_urls.clear();
    g_url_result = c.opener;
    g_url_error = c.opener_error;
    ASSERT_TRUE(click_files("Open folder"));
    EXPECT_EQ(std::string(s_model.mod_status), c.status);
    ASSERT_EQ(g_urls.size(), c.urls);
    if (c.urls) {
      EXPECT_EQ(g_urls[0], launcher_directory_path_url(dir));
    }
  }
  std::filesystem::remove_all(dir);
}

TEST_F(ModResources, PickersFollowTheResourceAndImportsGoToTheModelsJob) {
  fake_.resources = {resource("bank", "Sound bank", 1, "")};
  // The doubled and the trailing comma leave empty parts, which must not become patterns: two
  // remain.
  fake_.resources[0].filter = "*.pak,,*.zip,";
  fake_.resources[0].kind = "Sound bank file";
  // The resource asks for an import, but the provider has no import entry yet, so the path is
  // stored like that of a plain file.
  fake_.resources[0].import = 1;
  ASSERT_TRUE(click_files("Select file"));
  ASSERT_EQ(g_picks.size(), 1u);
  EXPECT_EQ(g_picks[0].mode, 0);
  EXPECT_EQ(g_picks[0].title, "Sound bank");
  EXPECT_EQ(g_picks[0].patterns, (Texts{"*.pak", "*.zip"}));
  EXPECT_EQ(g_picks[0].description, "Sound bank file");
  // Without the provider's import entry the path is stored directly.
  g_picks[0].completion("/x/bank.pak");
  EXPECT_TRUE(called("resource_set feat/bank=/x/bank.pak"));
  // A folder resource asks for a folder.
  fake_.resources = {resource("art", "Artwork", 1, "", "directory")};
  ASSERT_TRUE(click_files("Select folder"));
  ASSERT_EQ(g_picks.size(), 2u);
  // Mode 2 asks for a folder, where the file picks above use mode 0.
  EXPECT_EQ(g_picks[1].mode, 2);
  EXPECT_EQ(g_picks[1].title, "Artwork");
  // With the import entry and a game image the model's job takes the file.
  fake_.with_import = true;
  // The table is built again because the import entry depends on the flag, and the model is
  // pointed at it without a full init.
  s_model.mods = fake_.table();
  // The import needs a selected game image as well as the provider's entry.
  s_model.rom_selected = 1;
  std::snprintf(s_model.rom_path, sizeof s_model.rom_path, "%s", "/roms/game.md");
  FakePackages::Resource bank = resource("bank", "Sound bank", 1, "");
  bank.import = 1;
  fake_.resources = {bank};
  FerroxLauncherCModResource record{};
  std::snprintf(record.id, sizeof record.id, "bank");
  std::snprintf(record.label, sizeof record.label, "Sound bank");
  record.import = 1;
  std::vector<std::string> done;
  // Called directly instead of through the button, so that the test can see what the caller's own
  // callback is told.
  pick_mod_feature_resource(&s_model, "res", "feat", &record, [&](const char* path, bool stored) {
    done.push_back(std::string(path ? path : "(null)") + (stored ? " stored" : " not stored"));
  });
  ASSERT_EQ(g_picks.size(), 3u);
  // An earlier step stored this very path for the same resource, and its note would spoil the
  // check below.
  fake_.calls.clear();
  g_picks[2].completion("/x/bank.pak");
  EXPECT_FALSE(called("resource_set feat/bank=/x/bank.pak"));
  EXPECT_EQ(s_model.job_running, 1);
  EXPECT_STREQ(s_model.job_title, "Importing game content");
  // The callback still gets the path, but with stored false: the file has only been handed to the
  // job, so the caller must not treat the resource as set.
  EXPECT_EQ(done, (Texts{"/x/bank.pak not stored"}));
  // The model outlives this test, and the packages page draws nothing while a job is marked as
  // running.
  s_model.job_running = 0;
}

}  // namespace
