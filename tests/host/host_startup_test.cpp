// Start-up up to the settings: folders and paths, the game's wide-mode
// default, the settings file, the game's settings hook and --fullscreen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/host/app_config.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/host_startup.h"
#include "tests/host/host_test_files.h"

namespace {

std::map<std::string, std::string> s_env;
const char* fake_env(const char* name) {
  auto it = s_env.find(name);
  return it == s_env.end() ? nullptr : it->second.c_str();
}

std::vector<std::string> s_hook_paths;
void settings_hook(const char* path) {
  s_hook_paths.push_back(path);
  g_input_map[1].device = 1;  // a game's own defaults after the file
}

int StartupRun(std::vector<std::string> args, const GameSpec* spec, HostStartup* out, HostExit* exit) {
  args.insert(args.begin(), "Vaskorin2AOT");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return host_startup_settings(int(argv.size()), argv.data(), spec, nullptr, fake_env, out, exit);
}

}  // namespace

TEST(HostStartup, FormsThePathsAndReadsTheSettings) {
  TempDir dir;
  s_env = {{"GENESIS_USER_DIR", dir.path()}};
  write_file(dir.file("settings.ini"), "[video]\nfullscreen = 0\nwindow_scale = 3\n[input.p2]\ndevice = 3\n");
  GameSpec spec{};
  spec.exe_id = "kd2";
  spec.video = reinterpret_cast<const GameVideo*>(&spec);  // any table: only its presence counts here
  spec.video_default = "16:9";
  spec.settings = settings_hook;
  s_hook_paths.clear();
  static HostStartup s;
  HostExit exit;
  testing::internal::CaptureStderr();
  ASSERT_EQ(StartupRun({"--fullscreen"}, &spec, &s, &exit), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::string user = dir.path() + "/";
  EXPECT_EQ(std::string(host_startup_user_folder(&s)), user);
  EXPECT_EQ(std::string(s.settings_path), user + "settings.ini");
  EXPECT_EQ(std::string(s.rom_cfg_path), user + "rom-kd2.cfg");
  EXPECT_EQ(std::string(s.yield_log_path), user + "yield_log_native.log");
  ASSERT_GT(strlen(s.exe_dir), 1u);
  EXPECT_EQ(s.exe_dir[strlen(s.exe_dir) - 1], '/');
  EXPECT_EQ(g_app_config.window_scale, 3);
  EXPECT_EQ(g_app_config.fullscreen, 1);  // --fullscreen after the file
  EXPECT_EQ(g_app_config.mod_widescreen_enabled, 1);  // the game's "16:9" default
  EXPECT_EQ(g_app_config.mod_widescreen_aspect, 1);
  EXPECT_EQ(s_hook_paths, std::vector<std::string>{user + "settings.ini"});
  EXPECT_EQ(g_input_map[1].device, 1);  // the hook ran after the file
  EXPECT_EQ(g_input_map[0].device, 3);  // defaults underneath
  app_config_set_video_default(nullptr);
}

TEST(HostStartup, WithoutAUserFolderFilesGoBesideTheProgram) {
  s_env = {};
  GameSpec spec{};  // no video table, no exe id: the video default is not applied
  spec.video_default = "bogus";
  static HostStartup s;
  HostExit exit;
  ASSERT_EQ(StartupRun({}, &spec, &s, &exit), 1);
  EXPECT_STREQ(host_startup_user_folder(&s), s.exe_dir);
  EXPECT_EQ(std::string(s.rom_cfg_path), std::string(s.exe_dir) + "rom-game.cfg");
  EXPECT_EQ(g_app_config.mod_widescreen_enabled, 0);
}

TEST(HostStartup, AnInvalidVideoDefaultIsReportedAndIgnored) {
  TempDir dir;
  s_env = {{"GENESIS_USER_DIR", dir.path()}};
  GameSpec spec{};
  spec.video = reinterpret_cast<const GameVideo*>(&spec);
  spec.video_default = "bogus";
  static HostStartup s;
  HostExit exit;
  testing::internal::CaptureStderr();
  ASSERT_EQ(StartupRun({}, &spec, &s, &exit), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[config] ignoring invalid video_default \"bogus\"; widescreen stays opt-in\n");
  EXPECT_EQ(g_app_config.mod_widescreen_enabled, 0);
}

TEST(HostStartup, OptionErrorsEndTheStartUp) {
  s_env = {{"GENESIS_USER_DIR", "not/absolute"}};
  static HostStartup s;
  HostExit exit;
  EXPECT_EQ(StartupRun({}, nullptr, &s, &exit), 0);
  EXPECT_EQ(exit.code, 1);
  s_env = {};
  EXPECT_EQ(StartupRun({"--benchmark", "0"}, nullptr, &s, &exit), 0);
  EXPECT_EQ(exit.code, 2);
}

// The user folder: a missing one is made with its parents, private to the
// user, also when its name is not UTF-8 (paths are bytes here); one that is
// a file, lies under a file or cannot hold a stored file is refused with the
// reason before anything else is read.
TEST(HostStartup, UserFolderIsCreatedOrRefused) {
  TempDir dir;
  write_file(dir.file("plain"), "x");
  struct Case {
    std::string folder;
    const char* reason;  // null: usable
  } cases[] = {
      {dir.path(), nullptr},
      {dir.file("missing"), nullptr},
      {dir.file("a/b/c"), nullptr},
      {dir.file("caf\xe9/saves \xff\xfe"), nullptr},
      {dir.file("plain"), "not a folder"},
      {dir.file("plain/below"), "not a folder"},
      {"/proc", ""},  // a folder that takes no files, even for root
  };
  for (const Case& c : cases) {
    s_env = {{"GENESIS_USER_DIR", c.folder}};
    static HostStartup s;
    HostExit exit = {nullptr, 0};
    write_file(dir.file("settings.ini"), "");
    const int ok = StartupRun({}, nullptr, &s, &exit);
    if (!c.reason) {
      EXPECT_EQ(ok, 1) << c.folder << ": " << (exit.message ? exit.message : "");
      struct stat st = {};
      ASSERT_EQ(stat(c.folder.c_str(), &st), 0) << c.folder;
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.folder;
      if (c.folder != dir.path()) {
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.folder;
      }
      // Nothing of the check is left behind.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.folder), {}),
                c.folder == dir.path() ? 2 : 0)
          << c.folder;
      continue;
    }
    EXPECT_EQ(ok, 0) << c.folder;
    EXPECT_EQ(exit.code, 1) << c.folder;
    const std::string lead = "user folder '" + c.folder + "' cannot be used: ";
    ASSERT_NE(exit.message, nullptr) << c.folder;
    const std::string message = exit.message;
    EXPECT_EQ(message.rfind(lead, 0), 0u) << message;
    EXPECT_EQ(message.back(), '\n');
    if (c.reason[0]) {
      EXPECT_EQ(message, lead + c.reason + "\n");
    }
  }
  struct stat parent = {};
  ASSERT_EQ(stat(dir.file("a").c_str(), &parent), 0);
  EXPECT_EQ(parent.st_mode & 0777, 0700u) << "the parents too";
}
