// The shader preset row over temporary preset trees: which files are
// listed and how they are labelled, the matching of the stored path, the
// stored form of a chosen preset, the open list's items and "Folder".
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_shaders.h"
#include "tests/launcher/audio_panel_support.h"

namespace fs = std::filesystem;

namespace {

// Builds a small preset tree in a new temporary folder for each test, then checks the shader
// functions both by direct calls and through the drawn row. Files made by touch reach the global
// g_shader_presets through refresh_shader_presets, and clicks on the row show up in s_model or,
// for the folder button, in s_opened. Both variables outlive a test, so SetUp empties s_opened and
// initialises s_model again. An item's id can be worked out only after a draw, because it is
// seeded with the id of the live "row" window.
LauncherModel s_model;
std::vector<std::string> s_opened;

// Takes the place of the folder opener, so a click leaves a record here and starts no file
// browser.
int record_open(const char* url) {
  s_opened.push_back(url);
  return 0;
}

class ShaderRow : public PanelContext {
 protected:
  void SetUp() override {
    PanelContext::SetUp();
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/shader_presets_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    work_ = folder;
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    // Only the path is chosen here. The folder itself appears with the first touch, which lets a
    // test begin without any preset folder.
    root_ = work_ + "/assets/shaders";
    shader_presets_use_root(root_);
    g_shader_folder_opener = record_open;
    s_opened.clear();
    set_up("SEGA GENESIS");
    body_ = [this] {
      if (fui_imgui_begin_child("row", ImVec2(600.0f, 60.0f), false, 0)) draw_shader_row(&s_model, &theme_);
      // Dear ImGui wants EndChild after every begin, even when begin returns false, so it stays
      // outside the if.
      ImGui::EndChild();
    };
  }
  void TearDown() override {
    // Several tests move into work_, so the process returns before the tree is removed. Otherwise
    // the next SetUp would ask for the name of a deleted working folder.
    EXPECT_EQ(chdir(old_cwd_), 0);
    std::error_code ignored;
    fs::remove_all(work_, ignored);
    PanelContext::TearDown();
  }
  void set_up(const char* system) {
    FerroxLauncherCIntegration host = {};
    host.title = "Shader Test";
    host.system_name = system;
    host.shader_offered = 1;
    launcher_model_init(&s_model, nullptr, &host, nullptr);
  }
  void touch(const std::string& rel) {
    const fs::path p = fs::path(root_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "void main() {}\n";
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const ShaderPresetEntry& e : g_shader_presets) out.push_back(e.label);
    return out;
  }
  // With no scopes the label is hashed straight onto the window's id. Call it after a draw or a
  // sweep: without an active "row" window the seed is 0 and the id matches nothing.
  ImGuiID id(const char* label) { return panel_item(panel_child("row"), {}, label); }
  std::string work_, root_;
  char old_cwd_[4096] = {};
};

// Five of the eleven files are listed. A leading dot or underscore hides a file, and on a folder
// it hides what is inside; the extension must come last but may be in any case, as in
// "LOUD.GLSLP". Two files share the label "Zz Top" and both stay in the list.
TEST_F(ShaderRow, WalkListsVisibleGlslFilesSortedByLabel) {
  const char* const files[] = {
      "crt/royale-fast.glslp", "_private/secret.glsl", ".hidden.glsl", "crt/.cache/x.glsl", "crt/_wip.glsl",
      "LOUD.GLSLP",            "notes.txt",            "plain.glsl.bak", "zz_top.glsl",     "zz top.glsl",
      "a/b_c-d.Glsl",
  };
  for (const char* f : files) touch(f);
  fs::create_directories(fs::path(root_) / "folder.glsl");  // a folder is not a preset
  refresh_shader_presets();
  const std::vector<std::string> want = {"A B C D", "Crt Royale Fast", "LOUD", "Zz Top", "Zz Top"};
  EXPECT_EQ(labels(), want);
  for (const ShaderPresetEntry& e : g_shader_presets) {
    // rfind with position 0 can match only at the very start, so this says that the path begins
    // with the preset root.
    EXPECT_EQ(e.path.rfind(root_ + "/", 0), 0u) << e.path;
    EXPECT_EQ(e.path.find('\\'), std::string::npos) << e.path;
  }
}

// Each slash, dash or underscore turns into one space, so "x--y" keeps two. Only the first letter
// of a word is raised and the rest is left alone: "mIxed" becomes "MIxed", and "2x" has no letter
// in front to raise.
TEST_F(ShaderRow, LabelsCapitaliseEveryWord) {
  struct Case {
    const char* rel;
    const char* label;
  };
  const Case cases[] = {{"crt/royale-fast.glslp", "Crt Royale Fast"},
                        {"simple.glsl", "Simple"},
                        {"keep-CAPS_and/mIxed.glsl", "Keep CAPS And MIxed"},
                        {"x--y.glsl", "X  Y"},
                        {"2x/sai.glsl", "2x Sai"}};
  for (const Case& c : cases) EXPECT_EQ(shader_preset_label(c.rel), c.label) << c.rel;
}

TEST_F(ShaderRow, NoFolderListsNothingAndFolderCreatesIt) {
  refresh_shader_presets();
  EXPECT_TRUE(g_shader_presets.empty());
  // Listing must not create the folder as a side effect; that is left to the button.
  EXPECT_FALSE(fs::exists(root_));
  const auto found = sweep("row");
  const auto folder = found.find(id("Folder##shader_folder"));
  ASSERT_NE(folder, found.end());
  click(folder->second.centre());
  EXPECT_TRUE(fs::is_directory(root_));
  ASSERT_EQ(s_opened.size(), 1u);
  EXPECT_EQ(s_opened[0], "file://" + root_);
}

TEST_F(ShaderRow, StoredPathMatchesTheSameFileOnly) {
  touch("crt/royale.glslp");
  touch("other.glsl");
  refresh_shader_presets();
  const std::string preset = root_ + "/crt/royale.glslp";
  // Needed for the relative case: "assets/shaders/crt/royale.glslp" names the preset only when
  // seen from work_.
  ASSERT_EQ(chdir(work_.c_str()), 0);
  struct Case {
    std::string stored;
    bool match;
  };
  const Case cases[] = {{preset, true},
                        {"assets/shaders/crt/royale.glslp", true},  // relative to the working folder
                        {root_ + "/crt/../crt/royale.glslp", true},
                        {root_ + "/other.glsl", false},
                        {"", false},
                        {root_ + "/missing.glsl", false}};
  for (const Case& c : cases) EXPECT_EQ(shader_path_matches(preset, c.stored.c_str()), c.match) << c.stored;
}

// The system decides the base of the stored path. For "SEGA GENESIS" it follows the working
// folder, so starting in root_ shortens it to "crt/royale.glslp". For "SUPER NINTENDO" the working
// folder is root_/crt, yet the result still starts at "assets".
TEST_F(ShaderRow, ChosenPresetIsStoredRelative) {
  touch("crt/royale.glslp");
  ASSERT_EQ(chdir(work_.c_str()), 0);
  const std::string preset = root_ + "/crt/royale.glslp";
  struct Case {
    const char* system;
    std::string cwd;
    std::string stored;
  };
  const Case cases[] = {{"SEGA GENESIS", work_, "assets/shaders/crt/royale.glslp"},
                        {"SEGA GENESIS", root_, "crt/royale.glslp"},
                        {"SUPER NINTENDO", root_ + "/crt", "assets/shaders/crt/royale.glslp"}};
  for (const Case& c : cases) {
    set_up(c.system);
    ASSERT_EQ(chdir(c.cwd.c_str()), 0);
    EXPECT_EQ(shader_stored_path(&s_model, preset), c.stored) << c.system << " " << c.cwd;
  }
}

TEST_F(ShaderRow, PreviewAndListFollowTheStoredPath) {
  touch("crt/royale.glslp");
  touch("sharp.glsl");
  // Lies beside the assets folder and not under root_, so it is a real file that the preset list
  // does not hold.
  std::ofstream(work_ + "/outside.glsl") << "\n";
  struct Case {
    std::string stored;
    const char* preview;
    bool custom_item;
  };
  const Case cases[] = {{"", "None", false},
                        {root_ + "/sharp.glsl", "Sharp", false},
                        {work_ + "/outside.glsl", "Custom", true}};
  for (const Case& c : cases) {
    launcher_model_set_shader_path(&s_model, c.stored.c_str());
    if (c.stored.empty()) launcher_model_clear_shader_path(&s_model);
    refresh_shader_presets();
    EXPECT_EQ(shader_preview(&s_model), c.preview) << c.stored;
    const auto found = sweep("row");
    const auto combo = found.find(id("##shader_preset"));
    ASSERT_NE(combo, found.end());
    const auto clear = found.find(id("Clear##shader_clear"));
    ASSERT_NE(clear, found.end());
    EXPECT_EQ(clear->second.disabled, c.stored.empty()) << c.stored;
    click(combo->second.centre());
    // The open list's items top to bottom: None, the presets, and a
    // disabled "Custom" when no preset matches a stored path.
    std::vector<bool> disabled;
    for (ImGuiWindow* w : GImGui->Windows) {
      if (!w->WasActive || !std::strstr(w->Name, "##Combo_")) continue;
      ImGuiID last = 0;
      for (float y = w->Pos.y + 2.0f; y < w->Pos.y + w->Size.y - 2.0f; y += 2.0f) {
        fui_imgui_mouse_pos(ImGui::GetIO(), w->Pos.x + w->Size.x * 0.5f, y);
        draw(1);
        // Counts an item once although the 2 px steps hit it several times. last is kept across
        // gaps where nothing is hovered, so a gap inside an item does not count it twice.
        if (GImGui->HoveredId && GImGui->HoveredId != last) disabled.push_back(GImGui->HoveredIdDisabled);
        if (GImGui->HoveredId) last = GImGui->HoveredId;
      }
    }
    // The three enabled entries are None, Crt Royale and Sharp.
    const std::vector<bool> want = c.custom_item ? std::vector<bool>{false, false, false, true}
                                                 : std::vector<bool>{false, false, false};
    EXPECT_EQ(disabled, want) << c.stored;
    // The list would otherwise still be open when the next case sweeps the row.
    click(ImVec2(2.0f, ImGui::GetIO().DisplaySize.y - 2.0f));  // closes the list
  }
}

// The test never calls refresh_shader_presets, so the new file can only show up if the row reads
// the folder itself.
TEST_F(ShaderRow, ChoosingFromTheListStoresThePreset) {
  touch("sharp.glsl");
  ASSERT_EQ(chdir(work_.c_str()), 0);
  const auto found = sweep("row");
  const auto combo = found.find(id("##shader_preset"));
  ASSERT_NE(combo, found.end());
  click(combo->second.centre());
  ImGuiWindow* popup = nullptr;
  for (ImGuiWindow* w : GImGui->Windows)
    if (w->WasActive && std::strstr(w->Name, "##Combo_")) popup = w;
  ASSERT_NE(popup, nullptr);
  // The last row of the list is the preset.
  click(ImVec2(popup->Pos.x + popup->Size.x * 0.5f, popup->Pos.y + popup->Size.y - ImGui::GetStyle().WindowPadding.y -
                                                        ImGui::GetTextLineHeight() * 0.5f));
  EXPECT_STREQ(s_model.settings.Shader, "assets/shaders/sharp.glsl");
  EXPECT_EQ(shader_preview(&s_model), "Sharp");
}

// shader_offered stays 0 in the zeroed host. The "row" child is still begun by body_, so the empty
// sweep means that it holds no item to hover.
TEST_F(ShaderRow, WithoutTheOfferNothingIsDrawn) {
  FerroxLauncherCIntegration host = {};
  host.system_name = "SEGA GENESIS";
  launcher_model_init(&s_model, nullptr, &host, nullptr);
  EXPECT_TRUE(sweep("row").empty());
}

}  // namespace
