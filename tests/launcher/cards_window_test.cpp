// The memory-card manager's window and its file dialogs: fit, icon frames,
// UTF-8 paths and the dialog records as tables; the window drawn over SDL's
// software renderer against the tests' card service, driven by mouse input
// (pictures in cards_shots beside the test); the dialogs started and polled
// as the run loop does, over a stand-in zenity on a private PATH.
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imgui_internal.h"
#include "launcher/core/launcher_model.h"
#include "launcher/screens/card_manager_ui.h"
#include "launcher/screens/cardpicker.h"
#include "launcher/screens/fui_pickers.h"
#include "tests/launcher/fake_cards.h"
#include "tests/launcher/screens_test_support.h"

namespace fs = std::filesystem;
namespace cm = card_manager_ui;

namespace {

// Shared by both fixtures. CardsWindow initialises it again in SetUp, but CardDialogRun does not,
// so a dialog test that writes to it has to put the fields back itself.
LauncherModel s_model;  // large: one per program

// Returns an empty folder under the given name. A folder left by an earlier run is deleted with
// its contents first, so two fixtures that could be alive together need different names.
fs::path temp_dir(const char* name) {
  const char* user = std::getenv("GENESIS_USER_DIR");
  // The path from temp_directory_path() is a temporary, and its c_str() stays valid here because
  // the outer fs::path is built within the same full expression. An empty GENESIS_USER_DIR counts
  // as unset.
  const fs::path dir = fs::path(user && user[0] ? user : fs::temp_directory_path().c_str()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// ---- Tables

TEST(CardsIcons, FrameByTime) {
  // No frames and one frame both give index 0. Two frames switch between 0.31 s and 0.33 s and
  // have wrapped by 0.65 s; three frames switch sooner, between 0.21 s and 0.23 s. The last row is
  // 2.3 s over a step of 0.22 s, which is 10.45 steps, and 10 % 3 = 1.
  const struct {
    size_t frames;
    double time;
    size_t shown;
  } cases[] = {
      {0, 5.0, 0},   {1, 0.0, 0},  {1, 0.5, 0},  {2, 0.0, 0},  {2, 0.31, 0}, {2, 0.33, 1},
      {2, 0.65, 0},  {3, 0.21, 0}, {3, 0.23, 1}, {3, 0.45, 2}, {3, 0.67, 0}, {3, 2.3, 1},  // floor(10.45) % 3
  };
  for (const auto& c : cases) EXPECT_EQ(cm::icon_frame(c.frames, c.time), c.shown) << c.frames << " " << c.time;
}

TEST(CardsPaths, Utf8BytesChecksTheText) {
  EXPECT_EQ(cardview::utf8_bytes(fs::path("/cards/\xC3\xA9t\xC3\xA9.mcd")), "/cards/\xC3\xA9t\xC3\xA9.mcd");
  EXPECT_EQ(cardview::utf8_bytes(fs::path("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
  // The list mixes sequences cut short with ones of full length that still are not valid UTF-8, so
  // checking lengths alone would not pass. A POSIX path keeps its bytes as given, so the bad text
  // reaches utf8_bytes unchanged and has to be refused there with an exception.
  for (const char* bad : {"a\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xE3\x81", "\xF4\x90\x80\x80", "\x80"})
    EXPECT_THROW(cardview::utf8_bytes(fs::path(bad)), fs::filesystem_error) << bad;
}

TEST(CardDialogs, RecordByKind) {
  // Kinds 0 to 3 have records of their own. The last two rows, 7 and -1, lie outside that range
  // and must fall back to the Open Card record instead of reading past a table.
  const struct {
    cardpicker::Kind kind;
    const char* title;
    bool save;
    const char* first_filter;
    const char* extension;
  } cases[] = {
      {0, "Open Card", false, "PS1 memory cards", "mcd"},   {1, "Save Card As", true, "PS1 memory cards", "mcd"},
      {2, "Export PS1 save", true, "PS1 single saves", "mcs"}, {3, "Import PS1 save", false, "PS1 single saves", "mcs"},
      {7, "Open Card", false, "PS1 memory cards", "mcd"},   {-1, "Open Card", false, "PS1 memory cards", "mcd"},
  };
  for (const auto& c : cases) {
    const cardpicker::Dialog d = cardpicker::dialog_for({c.kind, "/cards/one.mcd"});
    EXPECT_STREQ(d.title, c.title);
    EXPECT_EQ(d.save, c.save);
    // An assertion that stops the test, because the lines below index filters[1].
    ASSERT_EQ(d.filter_count, 2);
    EXPECT_STREQ(d.filters[0].name, c.first_filter);
    EXPECT_STREQ(d.filters[1].name, "All files");
    // The record keeps "*.*", while the zenity command line gets a plain "*" for the same filter,
    // as ChosenPathArrivesWithTheDefaultExtension checks. As a shell-style pattern "*.*" would
    // hide names without a dot.
    EXPECT_STREQ(d.filters[1].patterns, "*.*");
    EXPECT_STREQ(d.default_extension, c.extension);
  }
  EXPECT_STREQ(cardpicker::card_filter[0].patterns, "*.mcd;*.mcr;*.mc;*.srm");
  EXPECT_STREQ(cardpicker::save_filter[0].patterns, "*.mcs");
}

TEST(CardDialogs, StartPathBecomesFolderAndName) {
  const fs::path dir = temp_dir("cards-dialog-start");
  // card.mcd does not exist in the fresh folder. A path that is not an existing folder is split at
  // its last part, and the whole path still becomes the proposed file.
  cardpicker::Dialog d = cardpicker::dialog_for({0, dir / "card.mcd"});
  EXPECT_EQ(d.folder, dir.string());
  EXPECT_EQ(d.file, (dir / "card.mcd").string());
  d = cardpicker::dialog_for({3, dir});  // an existing folder: opened, no name
  EXPECT_EQ(d.folder, dir.string());
  EXPECT_EQ(d.file, "");
  // An empty start path proposes nothing: both strings stay empty and no current directory is
  // filled in.
  d = cardpicker::dialog_for({0, {}});
  EXPECT_EQ(d.folder, "");
  EXPECT_EQ(d.file, "");
  // With "/x/" in front, the path is kNameUnits + 3 characters long and so over the limit. The
  // name is dropped whole, not cut, since a shortened name would point to a different file; the
  // folder survives.
  const std::string long_name = "/x/" + std::string(cardpicker::kNameUnits, 'a');
  d = cardpicker::dialog_for({1, long_name});
  EXPECT_EQ(d.file, "");  // too long to propose
  EXPECT_EQ(d.folder, "/x");
  // 3 + (kNameUnits - 4) makes kNameUnits - 1 characters, one below the limit, and this path is
  // still proposed in full.
  const std::string just_short = "/x/" + std::string(cardpicker::kNameUnits - 4, 'a');
  EXPECT_EQ(cardpicker::dialog_for({1, just_short}).file, just_short);
  fs::remove_all(dir);
}

TEST(CardDialogs, DefaultExtensionOnlyForSaveKindsWithoutOne) {
  // Kinds 1 and 2 save, kinds 0 and 3 open. An open kind must name the file exactly as it was
  // chosen, a save keeps another extension such as ".bin", and an empty path stays empty so that
  // it still reads as no choice.
  const struct {
    cardpicker::Kind kind;
    const char* chosen;
    const char* result;
  } cases[] = {
      {1, "/c/new", "/c/new.mcd"}, {2, "/c/save", "/c/save.mcs"}, {2, "/c/save.bin", "/c/save.bin"},
      {0, "/c/card", "/c/card"},   {3, "/c/one", "/c/one"},       {1, "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cardpicker::with_default_extension(c.chosen, c.kind).string(), c.result) << c.chosen;
}

// The override stands for the system dialog.
std::string s_answer;
// What fake_dialog returns: nonzero for a chosen file, 0 for none. With 0, s_error_code tells a
// cancel (0) from a failure (any other value).
int32_t s_dialog_return = 0;
uint32_t s_error_code = 0;
std::string s_seen_title;
// Plays the dialog as choose sees it. The record comes in as an untyped pointer, and the answer
// goes back in the same file field that carried the proposed name. Without a choice the field is
// left as it was, so choose has to go by the return value and not by the text.
int32_t fake_dialog(void* record) {
  auto* d = static_cast<cardpicker::Dialog*>(record);
  s_seen_title = d->title;
  if (s_dialog_return) d->file = s_answer;
  return s_dialog_return;
}
uint32_t fake_error() { return s_error_code; }

TEST(CardDialogs, ChooseWithOverride) {
  // The answer has no extension, so the ".mcs" in the result shows that choose passes a chosen
  // path through the default extension.
  s_answer = "/cards/out";
  s_dialog_return = 1;
  cardpicker::Result r = cardpicker::choose({2, "/cards/A.mcs"}, fake_dialog, fake_error);
  EXPECT_EQ(s_seen_title, "Export PS1 save");
  EXPECT_EQ(r.path, fs::path("/cards/out.mcs"));
  EXPECT_EQ(r.error, "");
  s_dialog_return = 0;
  s_error_code = 0;  // cancelled
  r = cardpicker::choose({0, "/cards/A.mcd"}, fake_dialog, fake_error);
  EXPECT_TRUE(r.path.empty());
  EXPECT_EQ(r.error, "");
  // s_dialog_return is still 0 from the cancelled case. The error code is the one thing that
  // differs, and it alone turns the silent empty result into a message.
  s_error_code = 5;
  r = cardpicker::choose({0, "/cards/A.mcd"}, fake_dialog, fake_error);
  EXPECT_TRUE(r.path.empty());
  EXPECT_EQ(r.error, "The file dialog failed (code 5). No card was changed.");
}

// ---- The polled dialogs over a stand-in zenity

class CardDialogRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager's state lives at namespace level and outlasts a test, so it is reset here as
    // well as in TearDown.
    cm::shutdown();
    dir_ = temp_dir("cards-dialog-run");
    const char* path = getenv("PATH");
    // Copied into a string because the pointer from getenv may no longer be valid after the setenv
    // below.
    saved_path_ = path ? path : "";
    // The test folder replaces PATH instead of being put in front of it. A zenity installed on the
    // machine is therefore out of reach, and a test that writes no script runs as if there were no
    // dialog program.
    setenv("PATH", dir_.c_str(), 1);
  }
  void TearDown() override {
    cm::shutdown();
    setenv("PATH", saved_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  // Installs a script that writes its arguments, one per line, to the file "args", prints the
  // answer and exits with the code. A second call replaces the script, and each run overwrites
  // "args". The answer sits between single quotes in the script, so it must not contain one.
  void zenity(const std::string& answer, int code) {
    const std::string path = (dir_ / "zenity").string();
    // The stream is a temporary that closes at the end of this statement, so the script is
    // completely written before chmod makes it executable. "/bin/sh" is an absolute path and
    // therefore works with the replaced PATH.
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir_ / "args").string() << "'\n"
                        << "printf '%s\\n' '" << answer << "'\nexit " << code << "\n";
    chmod(path.c_str(), 0755);
  }
  // The arguments of the latest run, or an empty string if the script has not run. Searches that
  // end in a newline match up to the end of an argument, so "--save\n" is not satisfied by a
  // longer option.
  std::string args() {
    std::ifstream in(dir_ / "args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Polls as the run loop does, frame by frame, until the dialog ended.
  void wait() {
    // At most 500 polls, 5 ms apart, which is about 2.5 s of waiting. The bound makes a dialog
    // that does not end fail the check below instead of hanging the test run.
    for (int i = 0; i < 500 && cardpicker::running(); ++i) {
      cardpicker::poll();
      usleep(5000);
    }
    EXPECT_FALSE(cardpicker::running());
  }
  fs::path dir_;
  std::string saved_path_;
};

TEST_F(CardDialogRun, ChosenPathArrivesWithTheDefaultExtension) {
  // Neither "/cards" nor the file has to exist: the script just prints the text. "/cards/A" lacks
  // an extension, so the expected ".mcs" must be added after the answer has been read.
  zenity("/cards/A", 0);
  // Collects the answers of both dialogs in this test, so its size also shows that each callback
  // ran exactly once.
  std::vector<fs::path> got;
  cardpicker::start(&s_model, {2, "/cards/A.mcs"}, [&](const fs::path& p) { got.push_back(p); });
  // start must return before the answer is delivered. The callback's turn comes while wait()
  // polls, as it would on a later pass of the run loop.
  EXPECT_TRUE(got.empty()) << "answered on a later frame";
  wait();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], fs::path("/cards/A.mcs"));
  const std::string a = args();
  EXPECT_NE(a.find("--title=Export PS1 save\n"), std::string::npos) << a;
  EXPECT_NE(a.find("--save\n"), std::string::npos) << a;
  EXPECT_NE(a.find("--filename=/cards/A.mcs\n"), std::string::npos) << a;
  EXPECT_NE(a.find("--file-filter=PS1 single saves | *.mcs\n"), std::string::npos) << a;
  EXPECT_NE(a.find("--file-filter=All files | *\n"), std::string::npos) << a;
  // Export may replace a file, so the desktop dialog has to ask about it; Save Card As below is
  // started without this option.
  EXPECT_NE(a.find("--confirm-overwrite\n"), std::string::npos) << a;
  // Save Card As never replaces a file: the dialog offers no overwrite.
  zenity("/cards/B", 0);
  cardpicker::start(&s_model, {1, "/cards/A.mcd"}, [&](const fs::path& p) { got.push_back(p); });
  wait();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], fs::path("/cards/B.mcd"));
  const std::string b = args();
  EXPECT_NE(b.find("--save\n"), std::string::npos) << b;
  EXPECT_EQ(b.find("--confirm-overwrite"), std::string::npos) << b;
}

TEST_F(CardDialogRun, WithoutADesktopDialogExportProposesTheSaveNotTheRom) {
  // No zenity in PATH: the built-in browser answers, in the card's folder.
  const fs::path rom = dir_ / "game.bin";
  std::ofstream(rom) << "rom";
  // A selected ROM gives the browser a competing start path. The checks below hold only if the
  // folder and the name come from the request and not from rom_path.
  std::snprintf(s_model.rom_path, sizeof s_model.rom_path, "%s", rom.c_str());
  s_model.rom_selected = 1;
  const fs::path cards = dir_ / "cards";
  fs::create_directories(cards);
  const fs::path proposed = cards / "BASCUS-00001GAME.mcs";
  cardpicker::start(&s_model, {cardpicker::kExportSave, proposed}, [](const fs::path&) {});
  ASSERT_TRUE(g_picker.open);
  // The value the browser has for the saving kinds; WithoutADialogProgramTheBrowserOpens expects
  // the same for Save Card As.
  EXPECT_EQ(g_picker.mode, 1);
  EXPECT_EQ(std::string(g_picker.folder), cards.string());
  EXPECT_EQ(std::string(g_picker.selection), proposed.string());
  // The browser is still open at this point. It is closed, and the model's ROM cleared, because
  // both are global and the next test would start with them.
  cardpicker::cancel();
  s_model.rom_path[0] = 0;
  s_model.rom_selected = 0;
}

TEST_F(CardDialogRun, AFolderStartOpensItWithoutAName) {
  // Exit code 1 is a cancel. No path is needed, since this test looks at the arguments alone.
  zenity("", 1);
  cardpicker::start(&s_model, {3, dir_}, [](const fs::path&) {});
  wait();
  const std::string a = args();
  // The trailing slash makes zenity open the folder. Without it, the last part of the path would
  // be taken as a file name inside the parent folder.
  EXPECT_NE(a.find("--filename=" + dir_.string() + "/\n"), std::string::npos) << a;
  EXPECT_EQ(a.find("--save"), std::string::npos) << a;
}

TEST_F(CardDialogRun, CancelledChangesNothingAndFailureNamesTheStatus) {
  // A marker text: if it is still there after the cancel, nothing wrote a notice.
  cm::notice = "before";
  int called = 0;
  // The script prints a path and still exits with 1. The exit status has to win over the output,
  // or a cancelled dialog would deliver a file.
  zenity("/cards/x.mcd", 1);
  cardpicker::start(&s_model, {0, "/cards/x.mcd"}, [&](const fs::path&) { ++called; });
  wait();
  EXPECT_EQ(called, 0);
  EXPECT_EQ(cm::notice, "before");
  // A status other than 0 and 1 is a failure, and its number appears in the notice: 5 becomes
  // "code 5". As after the cancel, the callback must not run.
  zenity("", 5);
  cardpicker::start(&s_model, {0, "/cards/x.mcd"}, [&](const fs::path&) { ++called; });
  wait();
  EXPECT_EQ(called, 0);
  EXPECT_EQ(cm::notice, "The file dialog failed (code 5). No card was changed.");
}

TEST_F(CardDialogRun, ACallbackFailureBecomesTheNotice) {
  zenity("/cards/x.mcs", 0);
  // The exception is thrown while the dialog's answer is being delivered. It has to be caught
  // there and turned into the notice, otherwise it would leave wait() and end the test.
  cardpicker::start(&s_model, {3, "/cards"}, [](const fs::path&) { throw cm::Error("No card service"); });
  wait();
  EXPECT_EQ(cm::notice, "No card service");
}

TEST_F(CardDialogRun, WithoutADialogProgramTheBrowserOpens) {
  ImGuiContext* ctx = ImGui::CreateContext();
  int called = 0;
  // The answer given below is "new" and the callback expects "new.mcd", so the built-in browser
  // goes through the same default extension as the desktop dialog.
  cardpicker::start(&s_model, {1, dir_ / "new"}, [&](const fs::path& p) {
    ++called;
    EXPECT_EQ(p, dir_ / "new.mcd");
  });
  EXPECT_TRUE(g_picker.open);
  EXPECT_TRUE(g_picker.in_setup) << "drawn inside the manager";
  EXPECT_STREQ(g_picker.title, "Save Card As");
  EXPECT_EQ(g_picker.mode, 1);
  // running() covers the built-in browser as well as a child process, so a caller can use one
  // check for both.
  EXPECT_TRUE(cardpicker::running());
  // Gives the browser's answer directly, without drawing it or clicking. The callback has run by
  // the time the call returns, unlike with the polled dialog.
  builtin_picker_finish((dir_ / "new").c_str());
  EXPECT_EQ(called, 1);
  EXPECT_FALSE(cardpicker::running());
  ImGui::DestroyContext(ctx);
}

// ---- The window against the tests' card service

class CardsWindow : public RendererContext {
 protected:
  // The size of the rendered surface. The button positions are computed from the live layout, but
  // how the rows wrap depends on this width.
  static constexpr int kW = 1100, kH = 700;
  void SetUp() override {
    RendererContext::SetUp();
    open_renderer(kW, kH);
    // A scale of 1 keeps the sizes in the tests equal to the manager's unscaled ones.
    screens_apply(&theme_, 1.0f);
    cm::shutdown();
    dir_ = temp_dir("cards-window");
    // Two saves with different properties: the first takes two blocks and has an animated icon of
    // two frames, the second has no icon frames, so one card covers both ways of drawing a row.
    FakeCards::Card card;
    FakeCards::Save a, b;
    a.file = "BASCUS-00001GAME";
    a.title = "First game";
    a.blocks = 2;
    a.frames = 2;
    b.file = "BESLES-00002SAVE";
    b.title = "Second game";
    b.frames = 0;
    card.saves = {a, b};
    ASSERT_TRUE(FakeCards::write_card((dir_ / "card1.mcd").string(), card));
    FerroxLauncherCIntegration host{};
    host.title = "Cards Window Test";
    host.system_name = "PLAYSTATION";
    // The manager's card operations go through this table to fake_, which records them in sent.
    // The tests read the operations back from there.
    host.card_service = fake_.table();
    launcher_model_init(&s_model, nullptr, &host, nullptr);
  }
  void TearDown() override {
    // Shut down first, while fake_ is still alive as a member of the fixture and the card files
    // still exist. The base class is torn down last because it was set up first.
    cm::shutdown();
    fs::remove_all(dir_);
    RendererContext::TearDown();
  }
  // Card 1 from the file, card 2 from path2 (missing: it fails to open).
  void open_cards(const std::string& path2) {
    std::snprintf(s_model.settings.memcard_path[0], sizeof s_model.settings.memcard_path[0], "%s",
                  (dir_ / "card1.mcd").c_str());
    std::snprintf(s_model.settings.memcard_path[1], sizeof s_model.settings.memcard_path[1], "%s", path2.c_str());
    // The manager takes its cards from the model's settings, so both paths have to be in place
    // before this call.
    ASSERT_TRUE(cm::open_manager(&s_model));
    // Opening the manager already talks to the card service. Those records are dropped so that a
    // test counts only what it causes itself.
    fake_.sent.clear();
    // ImGui settles window sizes over several frames, and the helpers below read positions from
    // windows that have been laid out.
    frames(3);
  }
  // Draws n frames of the manager. The optional function runs inside each frame ahead of the
  // manager, which is where drop() submits its drag source. The clear colour 20, 20, 40 is the one
  // BothPanesOverADimmedBackdrop compares against.
  void frames(int n = 1, const std::function<void()>& before = {}) {
    for (int i = 0; i < n; ++i)
      render(
          [&] {
            if (before) before();
            cm::draw(&s_model);
          },
          20, 20, 40);
  }
  void shot(const char* name) {
    render([&] { cm::draw(&s_model); }, 20, 20, 40, VASK_CARDS_SHOT_DIR, name);
  }
  void mouse(float x, float y) { fui_imgui_mouse_pos(ImGui::GetIO(), x, y); }
  // Move, press and release each get a frame of their own, because ImGui recognises a click from
  // changes between frames. Then the pointer leaves the window, so no hover effect remains, and
  // two more frames let an opened or closed popup take effect.
  void click(ImVec2 at, int button = 0) {
    ImGuiIO& io = ImGui::GetIO();
    mouse(at.x, at.y);
    frames();
    fui_imgui_mouse_button(io, button, true);
    frames();
    fui_imgui_mouse_button(io, button, false);
    frames();
    mouse(-100, -100);
    frames(2);
  }
  // The slot's card_body (or card_pane) child window.
  ImGuiWindow* child(int slot, const char* name) {
    std::vector<ImGuiWindow*> found;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      // ImGui names a child window after its parent, a slash and its own name with a suffix.
      // Comparing the start of the last part finds "card_body" without also matching the pane,
      // whose name comes earlier in the same string.
      const char* last = std::strrchr(w->Name, '/');
      // ImGui keeps windows that are no longer drawn in this list; Active leaves out those not
      // submitted in the current frame.
      if (w->Active && last && std::strncmp(last + 1, name, std::strlen(name)) == 0) found.push_back(w);
    }
    // Both slots must be present, otherwise there is no telling which one was found. Callers have
    // to expect null.
    if (found.size() != 2) return nullptr;
    // The order of ImGui's window list does not say which pane is which, so the one further left
    // becomes slot 0.
    if (found[0]->Pos.x > found[1]->Pos.x) std::swap(found[0], found[1]);
    return found[size_t(slot)];
  }
  // The centre of the n-th button of the body's row (Open Card, Refresh,
  // Save Card, Save Card As), all on one line at this width.
  ImVec2 body_button(int slot, int n) {
    ImGuiWindow* w = child(slot, "card_body");
    EXPECT_NE(w, nullptr);
    if (!w) return ImVec2(-100, -100);
    const ImGuiStyle& st = ImGui::GetStyle();
    // These must match the manager's button texts to the letter, leading spaces included, because
    // the position of a button is the sum of the widths before it.
    const char* labels[] = {"Open Card", "   Refresh", "Save Card", "Save Card As"};
    float x = w->DC.CursorStartPos.x;
    for (int i = 0; i < n; ++i) x += ImGui::CalcTextSize(labels[i]).x + 2.0f * st.FramePadding.x + st.ItemSpacing.x;
    // Two lines of text stand above the button row; half a frame height further down is the middle
    // of the buttons.
    const float y = w->DC.CursorStartPos.y + 2.0f * ImGui::GetTextLineHeightWithSpacing() + ImGui::GetFrameHeight() / 2;
    return ImVec2(x + ImGui::CalcTextSize(labels[n]).x / 2 + st.FramePadding.x, y);
  }
  // The centre of the n-th action button below the body, the row wrapped
  // when the next label no longer fits.
  ImVec2 action_button(int slot, int n) {
    ImGuiWindow* pane = child(slot, "card_pane");
    ImGuiWindow* body = child(slot, "card_body");
    EXPECT_TRUE(pane && body);
    if (!pane || !body) return ImVec2(-100, -100);
    const ImGuiStyle& st = ImGui::GetStyle();
    // The index n follows this order, 0 for Export to 4 for Details. The copy label names the
    // other card, and it differs by slot because its width counts too.
    const char* labels[] = {"Export", "Import", slot == 0 ? "Copy to Card 2" : "Copy to Card 1", "Delete", "Details"};
    const float left = pane->DC.CursorStartPos.x, right = left + pane->ContentRegionRect.GetWidth();
    float x = left, y = body->Pos.y + body->Size.y + st.ItemSpacing.y;
    // The loop has no end condition of its own and returns when it reaches n, so n must be between
    // 0 and 4.
    for (int i = 0;; ++i) {
      const float w = ImGui::CalcTextSize(labels[i]).x + 2.0f * st.FramePadding.x;
      // Repeats the manager's wrapping. With left 0, right 300, buttons 100 wide and gaps of 8,
      // the third would span 216 to 316 and so starts a second row. The test x > left keeps a
      // button wider than the pane from leaving an empty row above it.
      if (x > left && x + w > right) {
        x = left;
        y += ImGui::GetFrameHeightWithSpacing();
      }
      if (i == n) return ImVec2(x + w / 2, y + ImGui::GetFrameHeight() / 2);
      x += w + st.ItemSpacing.x;
    }
  }
  // The centre of the n-th save row of the slot's table.
  ImVec2 save_row(int slot, int n) {
    ImGuiWindow* body = child(slot, "card_body");
    EXPECT_NE(body, nullptr);
    if (!body) return ImVec2(-100, -100);
    ImGuiTable* table = nullptr;
    // ImGui's tables sit in one pool for all windows and a slot in it may be empty, hence the null
    // check. The right table is the one whose outer window is this slot's body.
    for (int i = 0; i < ImGui::GetCurrentContext()->Tables.GetMapSize(); ++i) {
      ImGuiTable* t = ImGui::GetCurrentContext()->Tables.TryGetMapData(i);
      if (t && t->OuterWindow == body) table = t;
    }
    EXPECT_NE(table, nullptr);
    if (!table) return ImVec2(-100, -100);
    // The row height has to agree with the manager's: 36 pixels or two lines of text, whichever is
    // more. With 36 and a cell padding of 2, rows are 40 apart and the middle of row 1 lies 60
    // below the header.
    const float row_h = std::max(36.0f, 2.0f * ImGui::GetTextLineHeightWithSpacing());
    const float header = ImGui::GetTextLineHeight() + 2.0f * ImGui::GetStyle().CellPadding.y;
    return ImVec2(table->OuterRect.GetCenter().x,
                  table->OuterRect.Min.y + header + (n + 0.5f) * (row_h + 2.0f * ImGui::GetStyle().CellPadding.y));
  }
  // Frames of an outside drag carrying payload, released over the slot's body.
  void drop(int slot, const void* data, int size) {
    ImGuiWindow* body = child(slot, "card_body");
    ASSERT_NE(body, nullptr);
    // Low in the body, at nine tenths of its height, and centred across it.
    const ImVec2 at(body->Pos.x + body->Size.x / 2, body->Pos.y + body->Size.y * 0.9f);
    // SourceExtern stands for a drag that no widget of the window started. It has to be submitted
    // anew in each frame of the drag, so it is passed to the release frame as well; that is the
    // frame in which ImGui delivers the payload.
    auto source = [&] {
      if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceExtern)) {
        ImGui::SetDragDropPayload("PS1_CARD_SAVE", data, size_t(size));
        ImGui::EndDragDropSource();
      }
    };
    ImGuiIO& io = ImGui::GetIO();
    mouse(at.x, at.y);
    // The button must be down while the drag lasts, since ImGui takes a released button as the
    // drop.
    fui_imgui_mouse_button(io, 0, true);
    frames(3, source);
    fui_imgui_mouse_button(io, 0, false);
    frames(1, source);
    mouse(-100, -100);
    frames(2);
  }
  // Counts the recorded operations of one kind, so a test can require exactly one, or none,
  // whatever else was sent.
  size_t sent_op(int op) const {
    size_t n = 0;
    for (const auto& s : fake_.sent) n += s.op == op;
    return n;
  }
  FakeCards fake_;
  fs::path dir_;
};

TEST_F(CardsWindow, BothPanesOverADimmedBackdrop) {
  open_cards((dir_ / "missing.mcd").string());
  shot("manager");
  ImGuiWindow* window = ImGui::FindWindowByName("Memory Card Manager");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(ImGui::GetCurrentContext()->OpenPopupStack.Size >= 1);
  EXPECT_NEAR(window->Size.x, kW - 24.0f, 1.0f);  // min(display - 24, 1280 s)
  EXPECT_NEAR(window->Size.y, kH - 24.0f, 1.0f);
  ImGuiWindow* p0 = child(0, "card_pane");
  ImGuiWindow* p1 = child(1, "card_pane");
  ASSERT_TRUE(p0 && p1);
  EXPECT_NEAR(p0->Size.x, p1->Size.x, 0.5f);
  EXPECT_LT(p0->Pos.x + p0->Size.x, p1->Pos.x);
  // The backdrop: the clear colour (20, 20, 40) covered outside the window.
  const uint8_t* corner = at(4, 4);
  EXPECT_FALSE(corner[0] == 20 && corner[1] == 20 && corner[2] == 40);
  // The block map of card 1: blocks 1 to 3 used in (60, 160, 130).
  ImGuiWindow* body = child(0, "card_body");
  bool used_colour = false;
  // Looks at the first 120 pixels from the body's left edge and stops at the first match. One
  // pixel of the exact colour is enough, so the check does not depend on the size of the map's
  // cells.
  for (int y = int(body->Pos.y); y < int(body->Pos.y + body->Size.y) && !used_colour; ++y)
    for (int x = int(body->Pos.x); x < int(body->Pos.x + 120); ++x) {
      const uint8_t* p = at(x, y);
      if (p[0] == 60 && p[1] == 160 && p[2] == 130) used_colour = true;
    }
  EXPECT_TRUE(used_colour);
}

TEST_F(CardsWindow, ANarrowWindowScrollsTheCanvas) {
  // Set before the cards are opened, so that the manager is laid out for the small display from
  // its first frame.
  ImGui::GetIO().DisplaySize = ImVec2(640.0f, 480.0f);
  open_cards((dir_ / "card1.mcd").string());
  // The panes' minimum width grows with the font: a size of 16 gives a scale of 1 and a minimum of
  // 280 pixels. The panes keep that width and the canvas around them scrolls.
  const float s = ImGui::GetFontSize() / 16.0f;
  ImGuiWindow* p0 = child(0, "card_pane");
  ImGuiWindow* p1 = child(1, "card_pane");
  ASSERT_TRUE(p0 && p1);
  EXPECT_GE(p0->Size.x, 280.0f * s);
  EXPECT_GE(p1->Size.x, 280.0f * s);
  ImGuiWindow* canvas = p0->ParentWindow;
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(canvas->ScrollbarX);
  EXPECT_GT(canvas->ScrollMax.x, 0.0f);
}

TEST_F(CardsWindow, AFailedCardKeepsOpenAndRefresh) {
  const std::string missing = (dir_ / "missing.mcd").string();
  open_cards(missing);
  ASSERT_FALSE(cm::cards[1].unavailable.empty());
  EXPECT_FALSE(cm::cards[1].loaded);
  // Save Card As, Import, copy and Delete do nothing without a card.
  click(body_button(1, 3));
  click(action_button(1, 1));
  click(action_button(1, 2));
  click(action_button(1, 3));
  // Together these three cover the four clicks: Save Card As and Import would leave a pending
  // request, Delete its prompt, and a copy a record in sent.
  EXPECT_FALSE(cm::picker.pending);
  EXPECT_FALSE(cm::delete_prompt.open);
  EXPECT_TRUE(fake_.sent.empty());
  // Open Card asks for a card starting at the slot's path.
  click(body_button(1, 0));
  ASSERT_TRUE(cm::picker.pending);
  EXPECT_EQ(cm::picker.request.kind, cardpicker::kOpenCard);
  EXPECT_EQ(cm::picker.request.path, fs::path(missing));
  // No run loop takes the request here. It is dropped by hand because a second pick throws while
  // one is pending.
  cm::picker = cm::Picker{};
  // Refresh reads the card again.
  click(body_button(1, 1));
  // Exactly one record, for slot 1: refreshing one card must not read the other one again.
  ASSERT_EQ(fake_.sent.size(), 1u);
  EXPECT_EQ(fake_.sent[0].op, FERROX_CARD_OPEN);
  EXPECT_EQ(fake_.sent[0].slot, 1);
}

TEST_F(CardsWindow, SaveRowsSelectAndTheActionsFollow) {
  open_cards((dir_ / "card1.mcd").string());
  click(save_row(0, 0));
  EXPECT_EQ(cm::cards[0].selected, 0);
  // Export proposes "<save file>.mcs" beside the card image.
  click(action_button(0, 0));
  ASSERT_TRUE(cm::picker.pending);
  EXPECT_EQ(cm::picker.request.kind, cardpicker::kExportSave);
  EXPECT_EQ(cm::picker.request.path, dir_ / "BASCUS-00001GAME.mcs");
  // A second request in the frame keeps the first.
  EXPECT_THROW(cm::pick(cardpicker::kImportSave, dir_, {}), cm::Error);
  EXPECT_EQ(cm::picker.request.kind, cardpicker::kExportSave);
  // Taken before the callback runs, to check that the export carries the revision the save was
  // selected from.
  const uint64_t revision = cm::cards[0].revision;
  // The callback is moved out before the picker is reset, because the reset destroys whatever the
  // picker still holds. Calling it afterwards gives it the path as a finished dialog would.
  cm::PathCallback export_to = std::move(cm::picker.callback);
  cm::picker = cm::Picker{};
  export_to(dir_ / "out.mcs");
  ASSERT_EQ(sent_op(FERROX_CARD_EXPORT), 1u);
  EXPECT_EQ(fake_.sent.back().slot, 0);
  EXPECT_EQ(fake_.sent.back().entry, 0u);
  EXPECT_EQ(fake_.sent.back().revision, revision);
  EXPECT_EQ(fake_.sent.back().path, (dir_ / "out.mcs").string());
  EXPECT_EQ(cm::notice, "MCS exported. No card changed and no backup created.");
  // Import starts in the card's folder.
  click(action_button(0, 1));
  ASSERT_TRUE(cm::picker.pending);
  EXPECT_EQ(cm::picker.request.kind, cardpicker::kImportSave);
  EXPECT_EQ(cm::picker.request.path, dir_);
  cm::picker = cm::Picker{};
  // Delete asks first, then deletes from the draft.
  click(action_button(0, 3));
  // The click on Delete leads to the question and sends nothing yet; the single delete record
  // counted below comes from confirm_delete.
  ASSERT_TRUE(cm::delete_prompt.open);
  EXPECT_EQ(cm::delete_prompt.file, "BASCUS-00001GAME");
  frames(2);
  shot("delete_prompt");
  cm::confirm_delete();
  frames(2);
  EXPECT_EQ(sent_op(FERROX_CARD_DELETE), 1u);
  EXPECT_EQ(cm::notice, "Save removed from the draft. Use Save Card to write changes.");
  EXPECT_TRUE(cm::cards[0].dirty);
  EXPECT_FALSE(cm::delete_prompt.shown);
}

TEST_F(CardsWindow, DropsTakeOnlyADragRecordOnALoadedCard) {
  open_cards((dir_ / "missing.mcd").string());
  ASSERT_TRUE(cm::cards[0].loaded);
  // Built with the card's current revision, so the record is up to date and the first refusal
  // comes from the slot alone.
  const cardview::Drag drag{0, 0, cm::cards[0].revision};
  // A card without a file takes no drop.
  drop(1, &drag, sizeof drag);
  EXPECT_TRUE(fake_.sent.empty());
  // A payload of another size is ignored.
  const uint32_t small = 0;
  // It has the right payload type name but four bytes instead of a Drag. Reading it as a Drag
  // would run past its end, so the size must be checked before the content.
  drop(0, &small, sizeof small);
  EXPECT_TRUE(fake_.sent.empty());
  // The record: a copy into this slot (the service decides on its own card).
  drop(0, &drag, sizeof drag);
  ASSERT_EQ(sent_op(FERROX_CARD_COPY), 1u);
  EXPECT_EQ(fake_.sent[0].target, 0);
}

TEST_F(CardsWindow, CloseButtonAsksAboutADirtyDraft) {
  open_cards((dir_ / "missing.mcd").string());
  // Deletes straight through the command, without the prompt, as the quickest way to get a dirty
  // draft.
  cm::command(FERROX_CARD_DELETE, 0, 0, 0, {}, true, cm::kCurrentRevision);
  ASSERT_TRUE(cm::cards[0].dirty);
  frames(2);
  ImGuiWindow* window = ImGui::FindWindowByName("Memory Card Manager");
  ASSERT_NE(window, nullptr);
  const ImRect close = window->TitleBarRect();
  // ImGui puts the close button at the right end of the title bar: in from the edge by the frame
  // padding, then half a font size to its centre.
  click(ImVec2(close.Max.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() / 2, close.GetCenter().y));
  EXPECT_EQ(cm::guard.kind, cm::kGuardCloseManager);
  // The manager has to stay open while the question stands, or the draft would be gone before the
  // answer.
  EXPECT_TRUE(cm::open);
  frames(2);
  EXPECT_TRUE(cm::guard.shown);
  shot("unsaved");
  EXPECT_NE(ImGui::FindWindowByName("Unsaved card changes"), nullptr);
  cm::discard_changes();
  frames(2);
  EXPECT_FALSE(cm::open);
  // No popup may be left on the stack, since an open modal would go on blocking the launcher
  // beneath it.
  EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 0);
}

TEST_F(CardsWindow, DetailsShowTheSelectedSave) {
  open_cards((dir_ / "missing.mcd").string());
  click(save_row(0, 0));
  click(action_button(0, 4));
  EXPECT_TRUE(cm::details);
  // The slot is kept with the flag, because the details window belongs to one card's selection.
  EXPECT_EQ(cm::details_slot, 0);
  frames(2);
  shot("details");
  ImGuiWindow* w = ImGui::FindWindowByName("Save details");
  ASSERT_NE(w, nullptr);
  EXPECT_LE(w->Size.x, 700.0f);
  EXPECT_LE(w->Size.y, 570.0f);
  cm::details = false;
  frames(2);
  EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 1);  // the manager alone
}

// ---- The file choices inside the manager, with no dialog program installed

class CardsBrowser : public CardsWindow {
 protected:
  void SetUp() override {
    // The base class comes first: it creates dir_, where the empty program folder and the further
    // cards are placed.
    CardsWindow::SetUp();
    const char* path = getenv("PATH");
    saved_path_ = path ? path : "";
    fs::create_directories(dir_ / "empty-bin");
    setenv("PATH", (dir_ / "empty-bin").c_str(), 1);  // no zenity, no kdialog
    FakeCards::Card card;
    FakeCards::Save c;
    c.file = "BASLUS-00003MORE";
    c.title = "Third game";
    card.saves = {c};
    ASSERT_TRUE(FakeCards::write_card((dir_ / "card2.mcd").string(), card));
    ASSERT_TRUE(FakeCards::write_card((dir_ / "card3.mcd").string(), card));
    // The same content as card2.mcd under an extension outside the card filter, so
    // OpenCardSwitchesToAllFiles can tell a refusal by name from a refusal by content.
    ASSERT_TRUE(FakeCards::write_card((dir_ / "card2.txt").string(), card));
    fs::create_directories(dir_ / "backup-a");
    fs::create_directories(dir_ / "backup-b");
  }
  void TearDown() override {
    // Closes a browser left open by a failed test before the manager it is drawn in goes away.
    cardpicker::cancel();
    setenv("PATH", saved_path_.c_str(), 1);
    CardsWindow::TearDown();
  }
  // A frame, then the pending file request carried out as the run loop does.
  void frame_and_pick() {
    frames();
    if (!cm::picker.pending) return;
    // The request is copied, the callback moved out and the picker cleared before start, so the
    // same request is not carried out twice and the callback is free to ask for another file.
    const cardpicker::Request request = cm::picker.request;
    cm::PathCallback callback = std::move(cm::picker.callback);
    cm::picker = cm::Picker{};
    cardpicker::start(&s_model, request, std::move(callback));
    frames(2);
  }
  // The modals open over the manager, by window name.
  std::vector<std::string> modals() const {
    std::vector<std::string> names;
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // Entry 0 of the popup stack is the manager itself. An entry has no window until its popup has
    // been drawn, and one that is no longer drawn is left out too.
    for (int i = 1; i < g.OpenPopupStack.Size; ++i)
      if (g.OpenPopupStack[i].Window && g.OpenPopupStack[i].Window->Active)
        names.push_back(g.OpenPopupStack[i].Window->Name);
    return names;
  }
  void escape() {
    ImGuiIO& io = ImGui::GetIO();
    fui_imgui_key_event(io, FUI_IMGUI_KEY_ESCAPE, true);
    frames();
    fui_imgui_key_event(io, FUI_IMGUI_KEY_ESCAPE, false);
    frames(2);
  }
  // The browser's file field as typed (it holds the keyboard focus at first,
  // and an active field keeps its own text).
  void type_selection(const std::string& text) {
    // Takes the focus away and draws one frame, so that the field lets go of its own text. The
    // buffer is written after that and the next frame shows it; written earlier, it could be
    // overwritten by the active field.
    ImGui::ClearActiveID();
    frames();
    std::snprintf(g_picker.selection, sizeof g_picker.selection, "%s", text.c_str());
    frames();
  }
  ImGuiWindow* browser() const { return ImGui::FindWindowByName("##card_file_browser"); }
  // The browser's action button ("Save here", "Use selected file"), the
  // first of the last row.
  ImVec2 browser_action() const {
    ImGuiWindow* w = browser();
    if (!w) return ImVec2(-100, -100);
    const ImGuiStyle& st = ImGui::GetStyle();
    // Measured from the lower left corner, because the action row stays at the bottom. 90 and 17
    // pixels reach into the first button with either of its labels.
    return ImVec2(w->Pos.x + st.WindowPadding.x + 90.0f, w->Pos.y + w->Size.y - st.WindowPadding.y - 17.0f);
  }
  // Copy the first save of card 1 into card 2: card 2's draft is dirty.
  void dirty_card_two() {
    open_cards((dir_ / "card2.mcd").string());
    // Each card gets a backup folder of its own, in place before
    // SaveAsAndContinueShowsOneModalAtATime saves and expects the notice to speak of verified
    // backups.
    cm::set_backup_folder(0, (dir_ / "backup-a").string());
    cm::set_backup_folder(1, (dir_ / "backup-b").string());
    click(save_row(0, 0));
    click(action_button(0, 2));
    ASSERT_TRUE(cm::cards[1].dirty);
    // A copy changes the target and leaves the source clean, so just one draft is there to raise
    // the question.
    ASSERT_FALSE(cm::cards[0].dirty);
  }
  std::string saved_path_;
};

TEST_F(CardsBrowser, SaveAsAndContinueShowsOneModalAtATime) {
  // The question raised by closing the manager and by opening another card.
  const struct {
    const char* name;
    bool close;
  } cases[] = {{"close", true}, {"open-card", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first pass saves under this name. It is removed so that the second pass gets the same
    // proposal.
    fs::remove(dir_ / "card2 (2).mcd");
    dirty_card_two();
    // Both ways reach the same question: closing the manager, or handing a path to the callback of
    // an open request as a finished dialog would. Since card 2 is dirty, the action is held back
    // until the answer.
    auto raise = [&] {
      if (c.close)
        cm::close_window();
      else
        cm::request_open(1, {})(dir_ / "card3.mcd");
      frames(2);
      ASSERT_EQ(modals(), std::vector<std::string>{"Unsaved card changes"});
    };
    raise();
    // Escape in the question: back in the manager, the draft kept.
    escape();
    EXPECT_TRUE(modals().empty());
    EXPECT_EQ(cm::guard.kind, cm::kGuardNone);
    EXPECT_TRUE(cm::open);
    EXPECT_TRUE(cm::cards[1].dirty);

    // Save As and Continue: the question gives way to the browser, which
    // stays alone and in its place frame after frame.
    raise();
    cm::save_as_and_continue();
    frame_and_pick();
    ASSERT_TRUE(g_picker.open);
    EXPECT_EQ(std::string(g_picker.selection), (dir_ / "card2 (2).mcd").string()) << "a free name";
    ASSERT_NE(browser(), nullptr);
    // The position is kept to catch a browser that moves or is opened anew while the frames go by.
    const ImVec2 at = browser()->Pos;
    // Several frames in a row, because two modals taking turns would look right in any single one.
    for (int i = 0; i < 6; ++i) {
      frames();
      ASSERT_EQ(modals(), std::vector<std::string>{"##card_file_browser"}) << "frame " << i;
      EXPECT_EQ(browser()->Pos.x, at.x);
      EXPECT_EQ(browser()->Pos.y, at.y);
    }
    if (c.close) shot("save_as_browser");
    // Escape in the browser: back in the manager, the draft kept.
    escape();
    EXPECT_FALSE(g_picker.open);
    EXPECT_TRUE(modals().empty());
    EXPECT_TRUE(cm::open);
    EXPECT_EQ(cm::guard.kind, cm::kGuardNone);
    EXPECT_TRUE(cm::cards[1].dirty);
    // Neither Escape may have written anything; the count of 1 further down relies on this 0.
    EXPECT_EQ(sent_op(FERROX_CARD_SAVE_AS), 0u);

    // Again; an existing file is refused in the browser, never offered for
    // an overwrite; the free name is saved and the held-back action runs.
    raise();
    cm::save_as_and_continue();
    frame_and_pick();
    ASSERT_TRUE(g_picker.open);
    // Copied now, since type_selection overwrites the field that holds it.
    const std::string proposal = g_picker.selection;
    type_selection((dir_ / "card1.mcd").c_str());
    // The second press matters: pressing again on the same name must not count as agreeing to an
    // overwrite.
    for (int press = 0; press < 2; ++press) {
      click(browser_action());
      ASSERT_TRUE(g_picker.open);
      EXPECT_STREQ(g_picker.error, "That file already exists. Choose a new name.");
      EXPECT_FALSE(g_picker.overwrite_confirmed);
    }
    if (c.close) shot("save_as_refused");
    type_selection(proposal.c_str());
    click(browser_action());
    frames(2);
    EXPECT_FALSE(g_picker.open);
    ASSERT_EQ(sent_op(FERROX_CARD_SAVE_AS), 1u);
    FakeCards::Card written;
    // Reads the file back from disk. Two saves, card 2's own and the copied one, show that the
    // draft was written and not the card as it was opened.
    ASSERT_TRUE(FakeCards::read_card(proposal, &written));
    EXPECT_EQ(written.saves.size(), 2u) << "the draft with the copied save";
    EXPECT_EQ(cm::notice, "Memory Card 2 saved. Backups verified.");
    if (c.close) {
      EXPECT_FALSE(cm::open) << "the manager closed";
    } else {
      EXPECT_TRUE(cm::open);
      EXPECT_EQ(cm::cards[1].path, dir_ / "card3.mcd") << "the held-back open ran";
    }
    EXPECT_TRUE(modals().empty());
    // Resets the manager and the records between the passes, because the second pass again expects
    // no save at first and then exactly one.
    cm::shutdown();
    fake_.sent.clear();
    frames(2);
  }
}

TEST_F(CardsBrowser, ALauncherCloseDuringTheChoiceShowsTheQuestionAlone) {
  dirty_card_two();
  cm::close_window();
  frames(2);
  cm::save_as_and_continue();
  frame_and_pick();
  ASSERT_TRUE(g_picker.open);
  // A close request (a window close, SIGTERM) while the browser is up.
  EXPECT_TRUE(cm::hold_launcher_close());
  frames(3);
  EXPECT_FALSE(g_picker.open);
  EXPECT_EQ(modals(), std::vector<std::string>{"Unsaved card changes"});
  // The guard was raised for closing the manager; the later request to close the launcher takes
  // its place, so the answer ends the program and not just the window.
  EXPECT_EQ(cm::guard.kind, cm::kGuardCloseLauncher);
  cm::discard_changes();
  frames(2);
  // The sign to the launcher that the close it held back may now go ahead.
  EXPECT_TRUE(cm::exit_ready);
  EXPECT_FALSE(cm::open);
}

TEST_F(CardsBrowser, SaveCardAsProposesAFreeNameAndRefusesAnExistingOne) {
  dirty_card_two();
  // Its content is no card image, which does not matter: a name counts as taken when the file
  // exists, so the proposal moves on from (2) to (3).
  std::ofstream(dir_ / "card2 (2).mcd") << "taken";
  {
    // "Save Card As" starts the second row of the body's buttons at this width.
    ImGuiWindow* body = child(1, "card_body");
    ASSERT_NE(body, nullptr);
    const ImVec2 first = body_button(1, 0);
    // The row is one button height below Open Card. Half the label's width from the left edge
    // falls inside the button, although the frame padding is left out.
    click(ImVec2(body->DC.CursorStartPos.x + ImGui::CalcTextSize("Save Card As").x / 2,
                 first.y + ImGui::GetFrameHeightWithSpacing()));
  }
  ASSERT_TRUE(cm::picker.pending);
  EXPECT_EQ(cm::picker.request.path, dir_ / "card2 (3).mcd");
  cm::picker = cm::Picker{};
  // A desktop dialog may still answer an existing file: refused at once,
  // with no confirmation that would end in the service's refusal.
  for (const char* taken : {"card2 (2).mcd", "card1.mcd"}) {
    try {
      // request_save returns the callback for the chosen path, which is called directly here in
      // place of a dialog. The refusal has to come out of this call, before a prompt opens.
      cm::request_save(1)(dir_ / taken);
      // Reached if the call did not throw, which would mean that the existing file was accepted.
      ADD_FAILURE() << taken << " taken for a target";
    } catch (const cm::Error& e) {
      EXPECT_STREQ(e.what(), cm::kTargetExists);  // the run loop makes it the notice
    }
    EXPECT_FALSE(cm::save_prompt.open);
  }
  cm::request_save(1)(dir_ / "fresh.mcd");
  EXPECT_TRUE(cm::save_prompt.open);
  // A free name leads to the save prompt; nothing is sent to the card service before that prompt
  // is answered.
  EXPECT_EQ(sent_op(FERROX_CARD_SAVE_AS), 0u);
}

TEST_F(CardsBrowser, OpenCardSwitchesToAllFiles) {
  open_cards((dir_ / "card2.mcd").string());
  click(body_button(1, 0));
  frame_and_pick();
  ASSERT_TRUE(g_picker.open);
  // Both filters of the dialog record have to reach the browser, or there would be nothing to
  // switch to.
  ASSERT_EQ(g_picker.filters.size(), 2u);
  EXPECT_EQ(g_picker.description, "PS1 memory cards");
  shot("open_card_browser");
  type_selection((dir_ / "card2.txt").c_str());
  click(browser_action());
  // The file exists, so the refusal is due to its extension under the filter in use.
  EXPECT_STREQ(g_picker.error, "Select an existing file matching: PS1 memory cards");
  // The filter line's choice: its second entry.
  ImGuiWindow* w = browser();
  ASSERT_NE(w, nullptr);
  const ImGuiStyle& st = ImGui::GetStyle();
  const float line = ImGui::GetTextLineHeightWithSpacing();
  // The filter line follows two lines of text. The choice starts after the "Showing:" label and
  // one item gap, and 40 pixels further in lies inside it.
  const ImVec2 combo(w->Pos.x + st.WindowPadding.x + ImGui::CalcTextSize("Showing:").x + st.ItemSpacing.x + 40.0f,
                     w->Pos.y + st.WindowPadding.y + 2.0f * line + ImGui::GetFrameHeight() / 2);
  click(combo);
  shot("filter_choice_open");
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // The manager, the browser and the opened list make three popups; the list is the one on top.
  ASSERT_GE(g.OpenPopupStack.Size, 3);
  ImGuiWindow* list = g.OpenPopupStack.back().Window;
  ASSERT_NE(list, nullptr);
  // One and a half lines below the list's padding is the middle of its second entry.
  click(ImVec2(list->Pos.x + 30.0f, list->Pos.y + st.WindowPadding.y + 1.5f * line));
  EXPECT_EQ(g_picker.description, "All files");
  shot("filter_all_files");
  type_selection((dir_ / "card2.txt").c_str());
  click(browser_action());
  frames(2);
  EXPECT_FALSE(g_picker.open);
  // One open request in all: the refused attempt under the first filter must not have reached the
  // card service.
  ASSERT_EQ(sent_op(FERROX_CARD_OPEN), 1u);
  EXPECT_EQ(fake_.sent.back().path, (dir_ / "card2.txt").string());
  EXPECT_EQ(cm::cards[1].path, dir_ / "card2.txt");
}

}  // namespace
