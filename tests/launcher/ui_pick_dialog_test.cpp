// ui_pick over stand-in dialog programs on a private PATH: the dialog is
// polled once a frame while frames go on, its outcomes reach the completion
// (or the built-in browser), and a second request or the run's end ends it.
#include <SDL.h>
#include <errno.h>
#include <signal.h>
#include <stb/stb_image_write.h>
#include <sys/wait.h>

#include <sstream>

#include "tests/launcher/png_read.h"
#include "tests/launcher/ui_pick_support.h"

namespace {

// Each test runs with PATH reduced to one private folder, so a lookup finds the script that
// zenity() wrote there or nothing at all. The usual order is zenity(), ui_pick(),
// poll_until_ended(), then checks on the answers, g_picker and g_native_picker_failed. Those last
// two are globals that outlive a test, so set-up and tear-down both reset the pick state.
class UiPick : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bin_.path().empty());
    const char* path = getenv("PATH");
    // The value is copied before setenv, because the pointer from getenv may not survive a change
    // to the variable.
    saved_path_ = path ? path : "";
    // The real PATH is replaced, not extended, so script bodies must name outside programs in
    // full, as in /bin/sleep; echo, printf, kill and exit are built into the shell.
    setenv("PATH", bin_.path().c_str(), 1);
    ui_pick_shutdown();
    g_native_picker_failed = false;
  }
  void TearDown() override {
    ui_pick_shutdown();
    g_native_picker_failed = false;
    setenv("PATH", saved_path_.c_str(), 1);
  }
  // A zenity that records its arguments and its process id, shows a warning
  // by writing its text, and runs body for a file selection.
  void zenity(const std::string& body) {
    const std::string path = bin_.at("zenity");
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is started.
    std::ofstream(path) << "#!/bin/sh\n"
                        << "if [ \"$1\" = --warning ]; then printf '%s' \"$3\" > '" << bin_.at("warning")
                        << "'; exit 0; fi\n"
                        << "printf '%s\\n' \"$@\" > '" << bin_.at("args") << "'\n"
                        << "echo $$ > '" << bin_.at("pid") << "'\n"
                        << body << "\n";
    chmod(path.c_str(), 0755);
  }
  // A file that does not exist reads as an empty string, not as an error.
  std::string read(const char* name) {
    std::ifstream in(bin_.at(name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The warning box is not waited for: give it a moment to write.
  std::string warning() {
    // Waits up to 400 x 5 ms, about 2 seconds. The shell creates the file before printf fills it,
    // so the extra 20 ms lets the text follow.
    for (int i = 0; i < 400 && access(bin_.at("warning").c_str(), F_OK) != 0; ++i) usleep(5000);
    usleep(20000);
    return read("warning");
  }
  // Polls as the run loop does until the dialog has ended.
  void poll_until_ended() {
    // Gives up after about 10 seconds (1000 x 10 ms). The ASSERT below then leaves only this
    // helper; the calling test carries on.
    for (int i = 0; i < 1000 && ui_pick_dialog_running(); ++i) {
      ui_pick_poll();
      if (ui_pick_dialog_running()) usleep(10000);
    }
    ASSERT_FALSE(ui_pick_dialog_running());
  }
  static PickRequest rom_request(Answers& answers, int32_t mode = 0) {
    PickRequest r;
    r.mode = mode;
    r.title = "fui pick";
    r.patterns = {"*.bin", "*.md"};
    r.description = "Test ROM";
    // The completion fills answers later, from a poll or the browser, so answers must outlive the
    // request.
    r.completion = answers.take();
    return r;
  }
  TempFolder bin_;
  std::string saved_path_;
};

TEST_F(UiPick, WithoutADialogProgramTheBrowserOpensAtOnce) {
  Answers answers;
  ui_pick(nullptr, rom_request(answers));
  EXPECT_FALSE(ui_pick_dialog_running());
  EXPECT_TRUE(g_picker.open);
  EXPECT_STREQ(g_picker.title, "fui pick");
  EXPECT_FALSE(g_native_picker_failed) << "no dialog is not a failure";
  EXPECT_TRUE(answers.paths.empty());
  builtin_picker_finish("/x.bin");
  EXPECT_EQ(answers.paths, std::vector<std::string>{"/x.bin"});
}

TEST_F(UiPick, OutcomesOfTheDesktopDialog) {
  // The answers column is what has been reported once the dialog ended, before any browser reply.
  // Exit 1, or exit 0 with no output, reports "(none)"; another exit code or death by a signal
  // reports nothing yet and opens the browser. ROM.BIN passes the pattern *.bin, so case is
  // ignored, and the save row returns a .txt although the patterns do not list it.
  const struct {
    const char* what;
    int32_t mode;
    const char* body;
    std::vector<std::string> answers;
    bool browser;
    bool failed;
  } cases[] = {
      {"chosen", 0, "echo /games/ROM.BIN", {"/games/ROM.BIN"}, false, false},
      {"chosen, save", 1, "echo /saves/new.txt", {"/saves/new.txt"}, false, false},
      {"chosen, folder", 2, "echo /games", {"/games"}, false, false},
      {"cancelled", 0, "exit 1", {"(none)"}, false, false},
      {"empty answer", 0, "exit 0", {"(none)"}, false, false},
      {"failed", 0, "exit 5", {}, true, true},
      {"failed, folder", 2, "kill -9 $$", {}, true, true},
  };
  for (const auto& c : cases) {
    g_native_picker_failed = false;
    zenity(c.body);
    Answers answers;
    ui_pick(nullptr, rom_request(answers, c.mode));
    EXPECT_TRUE(ui_pick_dialog_running()) << c.what;
    // Holds even for a script that exits at once: ui_pick itself does not run the completion for a
    // started dialog.
    EXPECT_TRUE(answers.paths.empty()) << c.what << ": nothing before the poll";
    poll_until_ended();
    EXPECT_EQ(answers.paths, c.answers) << c.what;
    EXPECT_EQ(g_picker.open, c.browser) << c.what;
    EXPECT_EQ(g_native_picker_failed, c.failed) << c.what;
    if (c.browser) {
      EXPECT_STREQ(g_picker.title, "fui pick") << c.what;
      // A null path is the browser's cancel, and it reaches the completion of the request whose
      // dialog failed.
      builtin_picker_finish(nullptr);
      EXPECT_EQ(answers.paths, std::vector<std::string>{"(none)"}) << c.what << ": the browser answers";
    }
  }
}

TEST_F(UiPick, TheDialogGetsTheRequest) {
  zenity("exit 1");
  Answers answers;
  ui_pick(nullptr, rom_request(answers));
  poll_until_ended();
  EXPECT_EQ(read("args"), "--file-selection\n--title=fui pick\n--file-filter=Test ROM | *.bin *.md\n");
  // This request and the save one below set no title, patterns or completion: a default title is
  // used, the filter option is left out, and the dialog's end has nothing to call. The start path
  // gains a trailing slash, /srv/games becoming /srv/games/.
  PickRequest folder;
  folder.mode = 2;
  folder.start_path = "/srv/games";
  ui_pick(nullptr, std::move(folder));
  poll_until_ended();
  EXPECT_EQ(read("args"), "--file-selection\n--title=Select folder\n--directory\n--filename=/srv/games/\n");
  PickRequest save;
  save.mode = 1;
  ui_pick(nullptr, std::move(save));
  poll_until_ended();
  EXPECT_EQ(read("args"), "--file-selection\n--title=Save file\n--save\n--confirm-overwrite\n");
}

TEST_F(UiPick, AFileOutsideThePatternsIsWarnedAboutAndCountsAsCancelled) {
  zenity("echo /docs/readme.txt");
  Answers answers;
  ui_pick(nullptr, rom_request(answers));
  poll_until_ended();
  EXPECT_EQ(answers.paths, std::vector<std::string>{"(none)"});
  EXPECT_STREQ(g_pick_buf, "");
  EXPECT_EQ(warning(),
            "--text=That file type is not allowed for this picker.\n"
            "Please choose a file matching the filter (for PlayStation discs, select the .cue sheet).");
  EXPECT_FALSE(g_picker.open);
}

TEST_F(UiPick, AModeOutsideTheThreeFailsToTheBrowser) {
  zenity("echo /x.bin");
  Answers answers;
  ui_pick(nullptr, rom_request(answers, 3));
  EXPECT_FALSE(ui_pick_dialog_running());
  EXPECT_TRUE(g_native_picker_failed);
  EXPECT_TRUE(g_picker.open);
  EXPECT_EQ(access(bin_.at("args").c_str(), F_OK), -1) << "no dialog was started";
}

// The process id the stand-in wrote; 0 until it has.
pid_t stand_in_pid(const std::string& file) {
  // The file can exist while still empty; the read then fails and is tried again, for about 2
  // seconds in all.
  for (int i = 0; i < 400; ++i) {
    std::ifstream in(file);
    pid_t pid = 0;
    if (in >> pid && pid > 0) return pid;
    usleep(5000);
  }
  return 0;
}

TEST_F(UiPick, ASecondRequestEndsTheFirstDialog) {
  // exec replaces the shell, so the id written from $$ is that of the sleep itself and no child is
  // left behind when it is ended. Thirty seconds outlasts the waits here, so it does not finish by
  // itself.
  zenity("exec /bin/sleep 30");
  Answers first, second;
  ui_pick(nullptr, rom_request(first));
  const pid_t pid = stand_in_pid(bin_.at("pid"));
  ASSERT_GT(pid, 0);
  ui_pick_poll();
  EXPECT_TRUE(ui_pick_dialog_running());
  unlink(bin_.at("pid").c_str());
  zenity("echo /games/second.md");
  ui_pick(nullptr, rom_request(second));
  // Signal 0 only asks whether the process exists. An ended child that nobody has waited for still
  // counts as existing, so ESRCH proves that ui_pick also reaped it, without a poll in between.
  EXPECT_EQ(kill(pid, 0), -1) << "the first dialog is ended and reaped";
  EXPECT_EQ(errno, ESRCH);
  poll_until_ended();
  EXPECT_TRUE(first.paths.empty());
  EXPECT_EQ(second.paths, std::vector<std::string>{"/games/second.md"});

  // A request that goes to the browser ends a running dialog too.
  zenity("exec /bin/sleep 30");
  // The second dialog wrote its own id here. Without the removal, stand_in_pid could return that
  // old id before the third script has run.
  unlink(bin_.at("pid").c_str());
  Answers third;
  ui_pick(nullptr, rom_request(third));
  const pid_t third_pid = stand_in_pid(bin_.at("pid"));
  ASSERT_GT(third_pid, 0);
  ui_pick(nullptr, rom_request(third, 5));
  EXPECT_FALSE(ui_pick_dialog_running());
  EXPECT_EQ(kill(third_pid, 0), -1);
  EXPECT_TRUE(third.paths.empty());
}

TEST_F(UiPick, TheRunsEndEndsTheDialogAndClosesTheBrowser) {
  zenity("exec /bin/sleep 30");
  Answers answers;
  ui_pick(nullptr, rom_request(answers));
  const pid_t pid = stand_in_pid(bin_.at("pid"));
  ASSERT_GT(pid, 0);
  ui_pick_shutdown();
  EXPECT_FALSE(ui_pick_dialog_running());
  EXPECT_EQ(kill(pid, 0), -1);
  // A poll after shutdown must find nothing to do and must not deliver a late answer.
  ui_pick_poll();
  EXPECT_TRUE(answers.paths.empty());
  // Nothing creates this folder, so the lookup fails although the zenity script is still in place.
  setenv("PATH", bin_.at("none").c_str(), 1);
  ui_pick(nullptr, rom_request(answers));
  ASSERT_TRUE(g_picker.open);
  ui_pick_shutdown();
  EXPECT_FALSE(g_picker.open);
  EXPECT_TRUE(answers.paths.empty());
}

TEST_F(UiPick, AnOpenBrowserGivesWayToADesktopDialog) {
  setenv("PATH", bin_.at("none").c_str(), 1);
  Answers first, second;
  ui_pick(nullptr, rom_request(first));
  ASSERT_TRUE(g_picker.open);
  // The program is looked up anew for each request, so restoring PATH is enough for the next one
  // to get a dialog.
  setenv("PATH", bin_.path().c_str(), 1);
  zenity("echo /games/b.bin");
  ui_pick(nullptr, rom_request(second));
  EXPECT_FALSE(g_picker.open);
  poll_until_ended();
  EXPECT_TRUE(first.paths.empty());
  EXPECT_EQ(second.paths, std::vector<std::string>{"/games/b.bin"});
}

// The frames of the context that asked poll the dialog; destroying that
// context (the run's end) ends a running one without its completion.
TEST_F(UiPick, TheRunsFramesPollAndItsEndEndsTheDialog) {
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(320, 200);
  io.DeltaTime = 1.0f / 60.0f;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // No renderer backend is set up in this test, and NewFrame needs a built font atlas; asking for
  // the pixels builds it.
  io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
  zenity("echo /games/polled.bin");
  Answers answers;
  ui_pick(nullptr, rom_request(answers));
  // The loop leaves out ui_pick_poll on purpose: an answer can only come from polling done by the
  // frames themselves.
  for (int i = 0; i < 500 && answers.paths.empty(); ++i) {
    ImGui::NewFrame();
    ImGui::EndFrame();
    usleep(10000);
  }
  EXPECT_EQ(answers.paths, std::vector<std::string>{"/games/polled.bin"});

  zenity("exec /bin/sleep 30");
  unlink(bin_.at("pid").c_str());
  Answers late;
  ui_pick(nullptr, rom_request(late));
  const pid_t pid = stand_in_pid(bin_.at("pid"));
  ASSERT_GT(pid, 0);
  ImGui::NewFrame();
  ImGui::EndFrame();
  EXPECT_TRUE(ui_pick_dialog_running());
  ImGui::DestroyContext(ctx);
  EXPECT_FALSE(ui_pick_dialog_running());
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_TRUE(late.paths.empty());
}

// Frames drawn through SDL's software renderer go on while the dialog is
// open; one is written before the answer arrives.
TEST_F(UiPick, FramesGoOnWhileTheDialogIsOpen) {
  constexpr int kW = 320, kH = 200;
  // On a little-endian machine this format lays bytes out as R, G, B, A, the order stbi_write_png
  // expects for four channels.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ABGR8888);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(float(kW), float(kH));
  io.DeltaTime = 1.0f / 60.0f;
  LauncherTheme theme;
  launcher_theme_vask(&theme);
  // The global now points at a local variable, so it is cleared before the test returns.
  g_th = &theme;
  screens_apply(&theme, 1.0f);
  ASSERT_TRUE(fui_imgui_sdlrenderer_init(renderer));

  zenity("/bin/sleep 1; echo /games/late.bin");
  Answers answers;
  ui_pick(nullptr, rom_request(answers));
  const std::string shot = std::string(VASK_UI_PICK_SHOT_DIR) + "/dialog_open.png";
  int frames = 0, frames_before_answer = -1;
  bool shot_written = false;
  for (; frames < 2000 && answers.paths.empty(); ++frames) {
    ui_pick_poll();
    if (!answers.paths.empty()) frames_before_answer = frames;
    fui_imgui_sdlrenderer_new_frame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("frame", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::Text("frame %d", frames);
    ImGui::TextUnformatted(ui_pick_dialog_running() ? "desktop dialog open" : "answered");
    ImGui::End();
    ImGui::Render();
    const LauncherThemeColor& bg = theme.bg;
    SDL_SetRenderDrawColor(renderer, Uint8(bg.r * 255), Uint8(bg.g * 255), Uint8(bg.b * 255), 255);
    SDL_RenderClear(renderer);
    fui_imgui_sdlrenderer_draw(ImGui::GetDrawData(), renderer);
    SDL_RenderPresent(renderer);
    if (frames == 5) {
      // The result is ignored because the folder may already exist; if it cannot be made, the
      // write fails and shot_written stays false.
      mkdir(VASK_UI_PICK_SHOT_DIR, 0755);
      shot_written = stbi_write_png(shot.c_str(), kW, kH, 4, surface->pixels, surface->pitch) != 0;
      EXPECT_TRUE(answers.paths.empty()) << "the shot is taken while the dialog is open";
    }
    usleep(10000);
  }
  EXPECT_TRUE(shot_written);
  EXPECT_EQ(answers.paths, std::vector<std::string>{"/games/late.bin"});
  EXPECT_GT(frames_before_answer, 5) << "frames went on while the dialog was open";
  // The shot holds a drawn frame: text over the background.
  int w = 0, h = 0, texty = 0;
  const std::vector<uint8_t> px = read_png_rgba(shot, &w, &h);
  ASSERT_EQ(w, kW);
  // Counts pixels in the top 40 rows whose red byte exceeds 150; the window sits at 0,0, so its
  // text falls there. With four bytes a pixel, x = 10, y = 2 reads byte (2 * 320 + 10) * 4 = 2600.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < kW; ++x) texty += px[(y * kW + x) * 4] > 150;
  EXPECT_GT(texty, 20);

  // The order matters: the backend goes while its context and renderer still exist, and the
  // surface goes last because the software renderer draws into it.
  fui_imgui_sdlrenderer_shutdown();
  g_th = nullptr;
  ImGui::DestroyContext(ctx);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

}  // namespace
