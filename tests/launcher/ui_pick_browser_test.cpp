// The built-in browser: its file filter, its start location, its ordering,
// and the player's clicks, typing and Enter on a headless Dear ImGui context.
#include <SDL.h>
#include <stb/stb_image_write.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "tests/launcher/ui_pick_support.h"
#include "launcher/screens/fui_pickers_internal.h"

namespace {

// Tests the built-in file browser through its shared state g_picker: a request built here goes to
// open_builtin_picker, and the test then reads g_picker or works the drawn browser with clicks and
// typing. Mode 0 opens a file, 1 saves one and 2 picks a folder. The outcome reaches the request's
// completion, which the Answers objects record in order. Input takes effect only as frames are
// drawn, so the Browser tests step frames before they check anything. g_picker outlives a test,
// which is why the tests without a driver end with ui_pick_shutdown.
PickRequest request(int32_t mode, std::string start = "", std::vector<std::string> patterns = {},
                    std::string description = "") {
  PickRequest r;
  r.mode = mode;
  r.start_path = std::move(start);
  r.patterns = std::move(patterns);
  r.description = std::move(description);
  return r;
}

// Gives an empty string when the working folder cannot be read.
std::string cwd() {
  char out[PATH_MAX];
  return getcwd(out, sizeof out) ? out : "";
}

// A starred pattern compares the end of the name: "*md" takes game.smd while "*.md" does not.
// "*.*" also takes a name without a dot, and an empty pattern or an empty list takes everything.
TEST(BuiltinPickerMatches, PatternsIgnoreCaseAndAStarlessPatternIsAWholeName) {
  struct Case {
    std::vector<std::string> patterns;
    const char* name;
    bool matches;
  } cases[] = {
      {{"*.md", "*.BIN"}, "/r/GAME.MD", true},   {{"*.md", "*.BIN"}, "/r/game.md", true},
      {{"*.md", "*.BIN"}, "/r/game.bin", true},  {{"*.md", "*.BIN"}, "/r/GAME.BIN", true},
      {{"*.md", "*.BIN"}, "/r/game.smd", false}, {{"*md"}, "/r/game.smd", true},  {{"*.md", "*.BIN"}, "/r/game.bin.zip", false},
      {{"*.md", "*.BIN"}, "/r/md", false},       {{"hires.txt"}, "/p/HiRes.TXT", true},
      {{"hires.txt"}, "/p/my_hires.txt", false}, {{"hires.txt"}, "/p/hires.txt.bak", false},
      {{"*"}, "/p/anything", true},              {{"*.*"}, "/p/no_dot", true},
      {{""}, "/p/x", true},                      {{}, "/p/x", true},
      {{"*.cue", "disc.bin"}, "/d/DISC.BIN", true}, {{"*.cue", "disc.bin"}, "/d/track.bin", false},
  };
  for (const Case& c : cases) {
    // The matcher takes no patterns of its own. It uses those of the open request, so each case
    // opens the browser again.
    open_builtin_picker(nullptr, request(0, "", c.patterns));
    EXPECT_EQ(builtin_picker_matches(c.name), c.matches) << c.name << " against " << c.patterns.size();
  }
  ui_pick_shutdown();
}

// A mode outside 0 to 2 gets the open title, and a title in the request takes the place of the one
// for its mode.
TEST(BuiltinPickerOpen, TitlesByModeCutTo95Bytes) {
  const struct {
    int32_t mode;
    std::string title;
    std::string shown;
  } cases[] = {
      {0, "", "Select file"},          {1, "", "Save file"},     {2, "", "Select folder"},
      {7, "", "Select file"},          {1, "Export", "Export"},  {0, std::string(120, 't'), std::string(95, 't')},
  };
  for (const auto& c : cases) {
    PickRequest r = request(c.mode);
    r.title = c.title;
    open_builtin_picker(nullptr, std::move(r));
    EXPECT_TRUE(g_picker.open);
    EXPECT_EQ(g_picker.title, c.shown) << c.mode;
  }
  // Shutting down must close the browser and also put the title and the folder back to their
  // initial values.
  ui_pick_shutdown();
  EXPECT_FALSE(g_picker.open);
  EXPECT_STREQ(g_picker.title, "Select file");
  EXPECT_STREQ(g_picker.folder, "");
}

// The start is chosen in a fixed order: the requested path, the model's ROM, the AppImage's
// folder, HOME and last the working folder. A candidate that does not exist passes the choice on
// to the next one.
TEST(BuiltinPickerOpen, StartLocations) {
  TempFolder t;
  const std::string rom = t.file("rom.bin");
  const std::string sub = t.folder("sub");
  const std::string home = t.folder("home");
  t.folder("app");
  static LauncherModel model;  // large: not on the stack
  struct Case {
    const char* what;
    int32_t mode;
    std::string start;
    std::string model_rom;
    const char* appimage;  // null: unset
    const char* home;      // null: unset
    std::string folder;
    std::string selection;
  };
  // The AppImage file is not created; only its folder exists, and that is enough for the browser
  // to start there.
  const std::string appimage = t.at("app/Vask.AppImage");
  const std::string gone_appimage = t.at("gone/Vask.AppImage");
  const std::string missing = t.at("missing");
  // "folder start" sets every other source too and still opens in sub, which proves the order. A
  // ROM supplies its folder in all modes but is selected only when opening a file. For a save
  // whose target folder is gone, both the folder and the proposed name are dropped.
  const Case cases[] = {
      {"file start, open", 0, rom, "", nullptr, home.c_str(), t.path(), rom},
      {"file start, save", 1, rom, "", nullptr, home.c_str(), t.path(), rom},
      {"file start, folder", 2, rom, "", nullptr, home.c_str(), t.path(), ""},
      {"folder start", 0, sub, rom, appimage.c_str(), home.c_str(), sub, ""},
      {"missing start, ROM", 0, missing, rom, appimage.c_str(), home.c_str(), t.path(), rom},
      {"ROM in folder mode", 2, "", rom, nullptr, home.c_str(), t.path(), ""},
      {"appimage's folder", 0, "", missing, appimage.c_str(), home.c_str(), t.at("app"), ""},
      {"appimage folder gone", 0, "", "", gone_appimage.c_str(), home.c_str(), home, ""},
      {"home", 1, "", "", nullptr, home.c_str(), home, ""},
      {"home missing", 1, "", "", nullptr, missing.c_str(), cwd(), ""},
      {"no home", 0, "", "", nullptr, nullptr, cwd(), ""},
      // A save target that does not exist yet is proposed by name in its
      // folder; the ROM of the model is never proposed as a save target.
      {"new save target", 1, t.at("sub/slot.mcs"), rom, nullptr, home.c_str(), sub, t.at("sub/slot.mcs")},
      {"new save target, folder gone", 1, t.at("gone/slot.mcs"), rom, nullptr, home.c_str(), t.path(), ""},
      {"save without a start, ROM", 1, "", rom, nullptr, home.c_str(), t.path(), ""},
  };
  for (const Case& c : cases) {
    // Both variables are settled for every case, so the HOME of the machine running the tests
    // cannot decide a result.
    ScopedEnv a("FERROX_APPIMAGE_PATH", c.appimage);
    ScopedEnv h("HOME", c.home);
    // The model is shared by all cases; an empty path here clears the ROM of the case before.
    snprintf(model.rom_path, sizeof model.rom_path, "%s", c.model_rom.c_str());
    open_builtin_picker(&model, request(c.mode, c.start));
    EXPECT_EQ(g_picker.folder, c.folder) << c.what;
    EXPECT_EQ(g_picker.selection, c.selection) << c.what;
    EXPECT_TRUE(g_picker.focus_request) << c.what;
  }
  // A relative file start is selected by its full path.
  const std::string before = cwd();
  // The working folder belongs to the whole process, so it is put back below before the temporary
  // folder goes out of use.
  ASSERT_EQ(chdir(t.path().c_str()), 0);
  open_builtin_picker(nullptr, request(0, "rom.bin"));
  EXPECT_EQ(g_picker.selection, rom);
  EXPECT_EQ(g_picker.folder, t.path());
  ASSERT_EQ(chdir(before.c_str()), 0);
  ui_pick_shutdown();
}

// A link counts as what it points to: link_to_zeta is listed with the folders and link.bin with
// the files, while the dangling one is left out. notes.txt is dropped by the filter.
TEST(BuiltinPickerList, FoldersFirstThenLowerCasedNames) {
  TempFolder t;
  for (const char* name : {"b.bin", "B2.bin", "a.MD", "ab.bin", "A.bin", "notes.txt", "_x.bin"}) t.file(name);
  for (const char* name : {"zeta", "Alpha", "alpha2"}) t.folder(name);
  symlink(t.at("zeta").c_str(), t.at("link_to_zeta").c_str());
  symlink(t.at("b.bin").c_str(), t.at("link.bin").c_str());
  symlink(t.at("nowhere").c_str(), t.at("dangling.bin").c_str());
  // Opening supplies the patterns that the listing filters by; the folder to list is passed
  // separately.
  open_builtin_picker(nullptr, request(0, "", {"*.bin", "*.md"}));
  std::vector<PickerEntry> entries;
  ASSERT_TRUE(builtin_picker_list(t.path().c_str(), 0, &entries));
  std::vector<std::string> names;
  // Cuts the temporary folder and the slash after it from each path, so the names can be compared.
  for (const PickerEntry& e : entries) names.push_back((e.folder ? "[F]" : "") + e.path.substr(t.path().size() + 1));
  // '_' (0x5F) sorts before the lower-case letters; "a" before "ab".
  EXPECT_EQ(names, (std::vector<std::string>{"[F]Alpha", "[F]alpha2", "[F]link_to_zeta", "[F]zeta", "_x.bin",
                                             "A.bin", "a.MD", "ab.bin", "b.bin", "B2.bin", "link.bin"}));
  ASSERT_TRUE(builtin_picker_list(t.path().c_str(), 2, &entries));
  // The three folders and the link to one of them.
  EXPECT_EQ(entries.size(), 4u) << "folder mode lists folders only";
  // A failed listing must also empty the vector, which still holds the four folders at this point.
  EXPECT_FALSE(builtin_picker_list(t.at("missing").c_str(), 0, &entries));
  EXPECT_TRUE(entries.empty());
  ui_pick_shutdown();
}

// A trailing or doubled slash does not count as a level, so "/home/" gives "/" and "/a//b" gives
// "/a". The root is its own parent, and a bare name has none.
TEST(BuiltinPickerParent, LinuxPaths) {
  const struct {
    const char* path;
    const char* parent;
  } cases[] = {{"/", "/"}, {"/home", "/"}, {"/home/", "/"}, {"/a/b", "/a"}, {"/a//b", "/a"},
               {"rom.bin", ""}, {"", ""}, {"saves/x.sav", "saves"}, {"//", "/"}};
  for (const auto& c : cases) EXPECT_EQ(builtin_picker_parent(c.path), c.parent) << c.path;
}

using Browser = BrowserDriver;

// The first press on an existing file only warns and turns the button into "Overwrite"; the second
// press answers. The confirmation belongs to the text as it stood, so any edit withdraws it.
TEST_F(Browser, SaveUnderABareNameJoinsTheFolderAndOverwriteTakesASecondPress) {
  TempFolder t;
  t.file("old.sav");
  t.file("old.sav2");
  Answers answers;
  // The start ends in a slash, yet the answer below contains just one between folder and name.
  PickRequest r = request(1, t.path() + "/");
  r.completion = answers.take();
  open_builtin_picker(nullptr, std::move(r));
  step();
  step();  // the selection field has the keyboard focus now
  type("old.sav");
  EXPECT_STREQ(g_picker.selection, "old.sav");
  ASSERT_TRUE(click("Save here", left_x()));
  EXPECT_TRUE(answers.paths.empty());
  EXPECT_STREQ(g_picker.error, "That file already exists. Press Overwrite to replace it.");
  EXPECT_TRUE(g_picker.overwrite_confirmed);
  // An edit asks again, also for another existing file.
  ASSERT_TRUE(click("selected", 400.0f));
  type("2");
  EXPECT_STREQ(g_picker.selection, "old.sav2");
  EXPECT_FALSE(g_picker.overwrite_confirmed);
  // The edit has brought the label "Save here" back. old.sav2 exists as well, so this press warns
  // again and gives no answer.
  ASSERT_TRUE(click("Save here", left_x()));
  EXPECT_TRUE(answers.paths.empty());
  ASSERT_TRUE(click("Overwrite", left_x()));
  EXPECT_EQ(answers.paths, std::vector<std::string>{t.path() + "/old.sav2"});
  EXPECT_FALSE(g_picker.open);

  // A name that does not exist yet finishes at the first press.
  r = request(1, t.path());
  r.completion = answers.take();
  open_builtin_picker(nullptr, std::move(r));
  step();
  step();
  type("new.sav");
  ASSERT_TRUE(click("Save here", left_x()));
  // The same Answers object is used for both halves, so the new path is the last entry.
  EXPECT_EQ(answers.paths.back(), t.path() + "/new.sav");
}

// A text ending in a slash names no file and is refused like an empty one. A path into a missing
// folder gets its own message, as the browser does not create folders.
TEST_F(Browser, SaveRefusals) {
  TempFolder t;
  const struct {
    const char* typed;
    std::string error;
  } cases[] = {
      {"", "Type a file name to save as."},
      {"sub/", "Type a file name to save as."},
      {"nowhere/x.sav", "That folder does not exist."},
  };
  for (const auto& c : cases) {
    Answers answers;
    PickRequest r = request(1, t.path());
    r.completion = answers.take();
    open_builtin_picker(nullptr, std::move(r));
    step();
    step();
    // For the empty case nothing is typed, so the press meets an untouched field.
    if (c.typed[0]) type(c.typed);
    ASSERT_TRUE(click("Save here", left_x())) << c.typed;
    EXPECT_EQ(g_picker.error, c.error) << c.typed;
    EXPECT_TRUE(answers.paths.empty()) << c.typed;
  }
}

// The filter applies to the answer as well as to the listing: notes.txt exists and is selected,
// but cannot be used.
TEST_F(Browser, OpenTakesOnlyAnExistingMatchingFile) {
  TempFolder t;
  const std::string rom = t.file("game.bin");
  const std::string notes = t.file("notes.txt");
  t.folder("sub");
  t.file("sub/inner.md");
  Answers answers;
  PickRequest r = request(0, notes, {"*.bin", "*.md"}, "Test ROM");
  r.completion = answers.take();
  open_builtin_picker(nullptr, std::move(r));
  step();
  EXPECT_EQ(g_picker.selection, notes) << "a file start is selected even when the filter hides it";
  ASSERT_TRUE(click("Use selected file", left_x()));
  EXPECT_STREQ(g_picker.error, "Select an existing file matching: Test ROM");
  // The rows: "[Folder] sub", then game.bin (notes.txt is filtered out).
  std::vector<float> list = rows(left_x());
  ASSERT_EQ(list.size(), 2u);
  // A single click on a file selects it and clears the earlier error.
  click_at(left_x(), list[1]);
  EXPECT_EQ(g_picker.selection, rom);
  EXPECT_STREQ(g_picker.error, "");
  // A single click on a folder enters it and drops the selection, which belonged to the old
  // folder.
  click_at(left_x(), list[0]);
  EXPECT_EQ(g_picker.folder, t.at("sub"));
  EXPECT_STREQ(g_picker.selection, "");
  // The row positions have to be measured again, because the list now shows another folder.
  list = rows(left_x());
  ASSERT_EQ(list.size(), 1u);
  click_at(left_x(), list[0]);
  ASSERT_TRUE(click("Use selected file", left_x()));
  EXPECT_EQ(answers.paths, std::vector<std::string>{t.at("sub/inner.md")});

  // Without a description the refusal says so plainly.
  r = request(0, t.path(), {"*.bin"});
  r.completion = answers.take();
  open_builtin_picker(nullptr, std::move(r));
  // The start was a folder, so nothing is selected and the press is refused.
  ASSERT_TRUE(click("Use selected file", left_x()));
  EXPECT_STREQ(g_picker.error, "Select an existing file of the right type.");
  ASSERT_TRUE(click("Cancel", cancel_x()));
  // Cancelling calls the completion as well; "(none)" is how the missing path is recorded.
  EXPECT_EQ(answers.paths.back(), "(none)");
  EXPECT_FALSE(g_picker.open);
}

TEST_F(Browser, FolderModeUpHomeAndTheRoot) {
  TempFolder t;
  const std::string home = t.folder("home");
  t.folder("home/games");
  // Must be set before the browser opens, because a request without a start takes its folder from
  // HOME.
  ScopedEnv h("HOME", home.c_str());
  Answers answers;
  PickRequest r = request(2);
  r.completion = answers.take();
  open_builtin_picker(nullptr, std::move(r));
  step();
  EXPECT_EQ(g_picker.folder, home);
  ASSERT_TRUE(click("Up", left_x()));
  EXPECT_EQ(g_picker.folder, t.path());
  ASSERT_TRUE(click("Home", home_x()));
  EXPECT_EQ(g_picker.folder, home);
  std::vector<float> list = rows(left_x());
  ASSERT_EQ(list.size(), 1u);
  click_at(left_x(), list[0]);
  EXPECT_EQ(g_picker.folder, home + "/games");
  ASSERT_TRUE(click("Use this folder", left_x()));
  EXPECT_EQ(answers.paths, std::vector<std::string>{home + "/games"});

  r = request(2, "/");
  r.completion = answers.take();
  open_builtin_picker(nullptr, std::move(r));
  ASSERT_TRUE(click("Up", left_x()));
  EXPECT_STREQ(g_picker.folder, "/") << "Up at the root stays there";
  // Writes the field directly to imitate a folder that is not there when the button is pressed.
  // The press has to check it again.
  snprintf(g_picker.folder, sizeof g_picker.folder, "%s", t.at("gone").c_str());
  ASSERT_TRUE(click("Use this folder", left_x()));
  EXPECT_STREQ(g_picker.error, "Open an existing folder first.");
  // The one answer is from the first browser; the refused press added none.
  EXPECT_EQ(answers.paths.size(), 1u);
}

// The listing follows the folder field with every character typed and reports a failure in general
// words. Enter on the same text gives a more exact message.
TEST_F(Browser, ATypedMissingFolderListsNothingAndEnterNamesIt) {
  TempFolder t;
  t.file("a.bin");
  PickRequest r = request(0, t.path());
  open_builtin_picker(nullptr, std::move(r));
  step();
  ASSERT_EQ(rows(left_x()).size(), 1u);
  ASSERT_TRUE(click("folder", 560.0f));  // past the text's end: the caret goes to the end
  type("/missing");
  EXPECT_EQ(g_picker.folder, t.path() + "/missing") << "the listing follows the text as typed";
  EXPECT_TRUE(rows(left_x()).empty());
  EXPECT_STREQ(g_picker.error, "Unable to open this folder.");
  ASSERT_TRUE(click("folder", 560.0f));
  enter();
  EXPECT_STREQ(g_picker.error, "That folder does not exist or cannot be opened.");
  // The next frame still shows a folder that cannot be listed, and its general message must not
  // replace the one from Enter.
  step();
  EXPECT_STREQ(g_picker.error, "That folder does not exist or cannot be opened.");
}

// The replaced request is dropped without a call, not even one that reports a cancel; only the
// visible browser answers.
TEST_F(Browser, ASecondBrowserDropsTheFirstCompletion) {
  Answers first, second;
  PickRequest a = request(0);
  a.completion = first.take();
  open_builtin_picker(nullptr, std::move(a));
  step();
  PickRequest b = request(1);
  b.title = "Second";
  b.completion = second.take();
  open_builtin_picker(nullptr, std::move(b));
  step();
  EXPECT_STREQ(g_picker.title, "Second");
  ASSERT_TRUE(click("Cancel", cancel_x()));
  EXPECT_TRUE(first.paths.empty());
  EXPECT_EQ(second.paths, std::vector<std::string>{"(none)"});
}

// Passes only if the browser is finished with the old request before it calls the completion.
// Closing or clearing g_picker afterwards would wipe out the picker just opened.
TEST_F(Browser, ACompletionMayOpenTheNextPicker) {
  Answers answers;
  PickRequest a = request(2, "/");
  a.completion = [&](const char* path) {
    answers.paths.push_back(path ? path : "(none)");
    PickRequest next = request(0);
    next.title = "Next";
    next.completion = answers.take();
    open_builtin_picker(nullptr, std::move(next));
  };
  open_builtin_picker(nullptr, std::move(a));
  ASSERT_TRUE(click("Use this folder", left_x()));
  EXPECT_EQ(answers.paths, std::vector<std::string>{"/"});
  EXPECT_TRUE(g_picker.open);
  EXPECT_STREQ(g_picker.title, "Next");
}

// The popup is opened by the caller's frame while the browser only draws its contents, so
// finishing has to close both. A popup left open would go on blocking the window behind it.
TEST_F(Browser, FinishingInAPopupClosesIt) {
  open_builtin_picker(nullptr, request(0));
  bool shown = false;
  ImGuiID cancel = 0;
  // Runs one frame the way a host of the popup would: input first, then opening the popup if the
  // browser is open and the popup is not yet, then the contents.
  auto popup_frame = [&](const std::function<void(ImGuiIO&)>& input) {
    if (input) input(ImGui::GetIO());
    frame([&] {
      if (g_picker.open && !ImGui::IsPopupOpen("##builtin_picker_modal")) ImGui::OpenPopup("##builtin_picker_modal");
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      shown = ImGui::BeginPopupModal("##builtin_picker_modal", nullptr,
                                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize);
      if (shown) {
        // Dear ImGui derives an ID from the window it is asked in, so this must be read inside the
        // popup to equal the button's own ID.
        cancel = ImGui::GetID("Cancel");
        draw_builtin_rom_picker_contents(nullptr, &theme_, true);
        // EndPopup may only follow a BeginPopupModal that returned true.
        ImGui::EndPopup();
      }
    });
  };
  // Two frames let the self-sizing popup settle before positions in it are searched.
  popup_frame(nullptr);
  popup_frame(nullptr);
  ASSERT_TRUE(shown);
  float y = -1;
  // Moves the mouse down the Cancel column in steps of 3 pixels until the button is the hovered
  // item. y stays -1 if it is never met.
  for (float probe = 0; probe < 720 && y < 0; probe += 3) {
    popup_frame([&](ImGuiIO& io) { fui_imgui_mouse_pos(io, cancel_x(), probe); });
    if (hovered() == cancel) y = probe;
  }
  ASSERT_GT(y, 0);
  // Goes a little below the first hit, so that the click lands inside the button and not on its
  // edge.
  popup_frame([&](ImGuiIO& io) { fui_imgui_mouse_pos(io, cancel_x(), y + 4); });
  // Press and release need separate frames, because the button acts on the release after it has
  // seen the press.
  popup_frame([](ImGuiIO& io) { fui_imgui_mouse_button(io, 0, true); });
  popup_frame([](ImGuiIO& io) { fui_imgui_mouse_button(io, 0, false); });
  // One more frame without input, so that shown reflects the popup after it was closed.
  popup_frame(nullptr);
  EXPECT_FALSE(g_picker.open);
  EXPECT_FALSE(shown) << "the popup closed with the browser";
}

// The browser's picture through SDL's software renderer: the title in the
// accent colour, the error line in the warning colour, a highlighted row.
// The text lines a frame of the browser writes, as Dear ImGui's log takes them.
std::string logged_text(const std::function<void()>& draw) {
  std::string out;
  ImGui::NewFrame();
  // The contents are drawn into a window of their own, since widgets and the log both need a
  // current window.
  ImGui::Begin("log", nullptr, ImGuiWindowFlags_NoSavedSettings);
  ImGui::LogToBuffer();
  draw();
  // Copied before LogFinish, which empties the buffer.
  out = ImGui::GetCurrentContext()->LogBuffer.c_str();
  ImGui::LogFinish();
  ImGui::End();
  // Ends the frame without rendering; only the text is wanted.
  ImGui::EndFrame();
  return out;
}

// The mods view's install request: its label with its pattern on the filter
// line, the package listed and taken, anything else refused by the label.
TEST_F(Browser, TheFilterLineShowsTheLabelWithItsPatterns) {
  // notes.txt is there to be filtered out, so the single row found later must be the package.
  TempFolder t;
  const std::string package = t.file("speed.genmod");
  t.file("notes.txt");
  Answers answers;
  PickRequest r = request(0, t.path(), {"*.genmod"}, "VurezudOvazed mod package");
  r.title = "Install Mod Package";
  r.completion = answers.take();
  open_builtin_picker(nullptr, std::move(r));
  step();
  // The log collects the text of the whole frame, so the filter line is searched for within it.
  const std::string text = logged_text([&] { draw_builtin_rom_picker_contents(nullptr, &theme_, false); });
  EXPECT_NE(text.find("Showing: VurezudOvazed mod package (*.genmod)"), std::string::npos) << text;
  // Nothing has been selected yet, and the refusal uses the label alone, without the pattern shown
  // on the filter line.
  ASSERT_TRUE(click("Use selected file", left_x()));
  EXPECT_STREQ(g_picker.error, "Select an existing file matching: VurezudOvazed mod package");
  const std::vector<float> list = rows(left_x());
  ASSERT_EQ(list.size(), 1u) << "only the package";
  click_at(left_x(), list[0]);
  ASSERT_TRUE(click("Use selected file", left_x()));
  EXPECT_EQ(answers.paths, std::vector<std::string>{package});
}

TEST_F(Browser, Picture) {
  constexpr int kW = 760, kH = 640;
  // On a little-endian machine this format stores the bytes as red, green, blue, alpha, the order
  // that both the PNG writer and the pixel count below read.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ABGR8888);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  ASSERT_TRUE(fui_imgui_sdlrenderer_init(renderer));
  // Set only while the SDL renderer backend is running, and cleared again after its shutdown
  // below.
  s_renderer_surface = true;
  ImGui::GetIO().DisplaySize = ImVec2(float(kW), float(kH));
  launcher_theme_genesis(&theme_);  // its accent and warning colours differ
  screens_apply(&theme_, 1.0f);
  TempFolder t;
  t.folder("saves");
  const std::string rom = t.file("game.bin");
  t.file("other.md");
  PickRequest r = request(0, rom, {"*.bin", "*.md"}, "Genesis ROM (.bin .md)");
  r.title = "Select ROM";
  open_builtin_picker(nullptr, std::move(r));
  // Written after opening, so the error line appears without a refused press.
  snprintf(g_picker.error, sizeof g_picker.error, "Select an existing file matching: Genesis ROM (.bin .md)");
  // Only the last of the three frames is examined; the earlier ones let the layout and the
  // selected row settle. Each frame clears the surface first, so nothing of an older one shows
  // through.
  for (int i = 0; i < 3; ++i) {
    fui_imgui_sdlrenderer_new_frame();
    frame([&] { draw_builtin_rom_picker_contents(nullptr, &theme_, false); });
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    fui_imgui_sdlrenderer_draw(ImGui::GetDrawData(), renderer);
  }
  // The result is ignored because the folder may exist from an earlier run.
  mkdir(VASK_UI_PICK_SHOT_DIR, 0755);
  const std::string shot = std::string(VASK_UI_PICK_SHOT_DIR) + "/browser.png";
  stbi_write_png(shot.c_str(), kW, kH, 4, surface->pixels, surface->pitch);
  // Counts the pixels from row y0 up to but not including y1 whose red, green and blue each differ
  // from the colour by less than 24. The margin allows for rounding and for the soft edges of
  // letters.
  auto near_count = [&](const LauncherThemeColor& c, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < kW; ++x) {
        // Rows are pitch bytes apart, which need not equal the width times 4.
        const uint8_t* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
        n += std::abs(p[0] - int(c.r * 255)) < 24 && std::abs(p[1] - int(c.g * 255)) < 24 &&
             std::abs(p[2] - int(c.b * 255)) < 24;
      }
    return n;
  };
  const float pad = ImGui::GetStyle().WindowPadding.y;
  const int line = int(ImGui::GetTextLineHeight());
  // The title is the first line below the window padding, so a band one text line high is
  // searched.
  EXPECT_GT(near_count(theme_.accent, int(pad), int(pad) + line), 20) << "the title in the accent colour";
  // With none of the warning colour in the upper half, the pixels counted in the lower half cannot
  // come from something else that is spread over the whole window.
  EXPECT_EQ(near_count(theme_.warn, 0, kH / 2), 0);
  EXPECT_GT(near_count(theme_.warn, kH / 2, kH), 20) << "the error line in the warning colour";
  // The search starts eight text lines down, below the title and the fields, so the colour found
  // there belongs to the list.
  EXPECT_GT(near_count(theme_.control_hover, int(pad) + 8 * line, kH / 2), 200) << "the selected row";
  // Taken down in reverse order: the backend uses the renderer, and the renderer draws into the
  // surface.
  fui_imgui_sdlrenderer_shutdown();
  s_renderer_surface = false;
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

}  // namespace
