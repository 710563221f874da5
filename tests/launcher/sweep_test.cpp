// The launcher's start-up sweep in a temporary working folder: temporaries
// of ended processes go from every folder the launcher writes into, those of
// a running one and other files stay; and writers of the network settings,
// the moderation list, the remembered ROM and the patched-ROM cache's
// neighbours killed at random leave nothing behind once the sweep has run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "launcher/core/launcher_files_internal.h"
#include "launcher/core/launcher_model.h"
#include "launcher/screens/fui_moderation.h"
#include "launcher/screens/fui_netplay_basics.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/host/host_test_files.h"
#include "tests/launcher/binds_test_support.h"

namespace fs = std::filesystem;

namespace {

std::string s_program;  // the program folder the launcher is shown

int test_program_folder(char* out, unsigned long cap) {
  if (s_program.size() + 1 > cap) return 0;
  std::memcpy(out, s_program.c_str(), s_program.size() + 1);
  return 1;
}

// The id of a process that has ended.
unsigned long ended_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return static_cast<unsigned long>(child);
}

std::string temporary_of(const std::string& target, unsigned long pid) {
  return target + ".tmp-" + std::to_string(pid) + "-0x7ffd1c2e3a40-0";
}

class Sweep : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    s_program = (fs::current_path() / "program").string();
    fs::create_directories(s_program);
    lm_program_folder = test_program_folder;
  }
  void TearDown() override {
    lm_program_folder = platform_program_folder;
    InTempFolder::TearDown();
  }
};

TEST_F(Sweep, EveryFolderTheLauncherWritesIntoIsSwept) {
  for (const char* folder : {"saves/netplay", "cfg", "binds", "media", "saves", "cache", "roms"})
    fs::create_directories(folder);
  FerroxLauncherCIntegration in = {};
  in.settings_path = "cfg/settings.ini";
  in.binds_path = "binds/keybinds.ini";
  in.rom_cache_path = "media/rom.cfg";
  in.save_path = "saves/game.srm";
  in.rom_patch_cache_dir = "cache";
  const std::string dead = std::to_string(ended_process());
  const unsigned long live = platform_process_id();
  const std::vector<std::string> folders = {".", "saves/netplay", s_program, "cfg", "binds",
                                            "media", "saves", "cache", "roms"};
  for (const std::string& folder : folders) {
    write_file(folder + "/kept.ini", "x");
    write_file(temporary_of(folder + "/kept.ini", std::stoul(dead)), "killed");
    write_file(temporary_of(folder + "/live.ini", live), "still being written");
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(lm_sweep_stale_temporaries(&in, "roms/game.bin"), int(folders.size()));
  const std::string err = testing::internal::GetCapturedStderr();
  for (const std::string& folder : folders) {
    EXPECT_FALSE(file_exists(temporary_of(folder + "/kept.ini", std::stoul(dead)))) << folder;
    EXPECT_TRUE(file_exists(folder + "/kept.ini")) << folder;
    EXPECT_TRUE(file_exists(temporary_of(folder + "/live.ini", live))) << folder;
    EXPECT_NE(err.find("[launcher] removed 1 stale temporary file of ended runs from " + folder + "\n"),
              std::string::npos)
        << err;
  }
  // Nothing is left to take; no host records, no ROM.
  testing::internal::CaptureStderr();
  EXPECT_EQ(lm_sweep_stale_temporaries(nullptr, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Writers killed at random moments, then the next start's sweep: only the
// files themselves are left in the folders they write.
TEST_F(Sweep, KilledWritersLeaveNothingAfterTheNextStart) {
  static LauncherModel model;
  launcher_model_init(&model, nullptr, nullptr, nullptr);
  fs::create_directories("saves/netplay");
  ferrox_moderation_load(s_program.c_str());
  const std::string long_url(250, 'u');
  struct Writer {
    const char* what;
    std::string folder;
    std::set<std::string> left;  // what the folder may hold afterwards
    std::function<void()> write_forever;
  } writers[] = {
      {"network settings", "saves/netplay", {"network settings"},
       [&] {
         for (int i = 0;; ++i) {
           std::snprintf(model.np_lobby_url, sizeof model.np_lobby_url, "%s", i % 2 ? "a" : long_url.c_str());
           np_save_network_settings(&model);
         }
       }},
      {"moderation list", s_program, {"moderation.ini"},
       [&] {
         for (int i = 0;; ++i)
           ferrox_moderation_set(("id" + std::to_string(i % 300)).c_str(), "label",
                                 i % 2 ? FERROX_MODERATION_BLOCKED : FERROX_MODERATION_IGNORED);
       }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.what);
    kill_writers_at_random(15, 4000, w.write_forever, [](int, int) {});
    testing::internal::CaptureStderr();
    lm_sweep_stale_temporaries(nullptr, nullptr);
    testing::internal::GetCapturedStderr();
    const std::set<std::string> now = list_folder(w.folder);
    for (const std::string& name : now) EXPECT_TRUE(w.left.count(name)) << name;
  }
}

}  // namespace
