// The four stores of the player's data over files a user could find damaged:
// truncated, filled with garbage, given a wrong header, replaced by a folder,
// or made unreadable. For each: what the game shows, whether the file's bytes
// stay as they were, and what a later write does (refused, or for the
// achievement profile a salvage written after the damaged file was kept
// aside). Then all four stores in a folder whose entries cannot be committed
// (fsync wrapped), and in a user folder whose name is not UTF-8.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "games/features/achievement_ui.h"
#include "games/features/achievement_ui_internal.h"
#include "games/features/achievements.h"
#include "games/features/display_options.h"
#include "games/features/extras_ui.h"
#include "games/features/extras_ui_internal.h"
#include "games/features/language_options.h"
#include "games/features/language_options_internal.h"
#include "games/features/progress_file.h"
#include "games/features/progress_runtime.h"
#include "games/features/progress_runtime_internal.h"
#include "launcher/core/ferroxui_checksums.h"
#include "runtime/host/game_spec.h"
#include "runtime/state/diagnostic_replay.h"
#include "tests/features/progress_test_image.h"
#include "tests/host/host_test_files.h"
#include "tests/support/folder_sync_fault.h"
#include "tests/support/sha256sum.h"

// The host modules linked here run no game, and no feedback replay plays.
const GameSpec g_game_spec = {};
int genesis_replay_playing(void) { return 0; }

namespace {

namespace fs = std::filesystem;

enum class Damage { Truncated, Garbage, WrongHeader, Folder, Unreadable };

const char* name_of(Damage d) {
  switch (d) {
    case Damage::Truncated: return "truncated";
    case Damage::Garbage: return "garbage";
    case Damage::WrongHeader: return "wrong header";
    case Damage::Folder: return "folder";
    case Damage::Unreadable: return "unreadable";
  }
  return "";
}

// Bytes no store takes for its own: a zero byte, high bytes, no line end.
const std::string kGarbage("\x7f\x00\xfe\xff garbage \x01\x02", 15);

std::vector<uint8_t> g_image = synthetic_image();

std::string identity(void) {
  uint8_t d[32];
  ferroxui_sha256_compute(g_image.data(), g_image.size(), d);
  return hex_digest(d, 32);
}

// One store: its file name in the settings folder, its valid contents, how
// it is loaded, what the game then shows, and a later write (its result).
struct Store {
  const char* name;
  std::string file;
  std::string valid;
  std::function<void(const std::string& settings)> load;
  std::function<std::string()> shown;
  std::function<int()> write;
};

// The stores in the state a damaged file leaves behind.
struct Row {
  int store;
  Damage damage;
  std::string bytes;  // the damaged contents (truncated, garbage, header)
  std::string shown;
  int write;
  std::string written;  // a salvage's file after the write; "" keeps the damaged bytes
};

class DamagedStores : public ::testing::Test {
 protected:
  void TearDown() override {
    vask_achievements_init(nullptr, 1);
    vask_achievement_ui_init(nullptr);
    vask_progress_runtime_settings(nullptr);
    vask_language_settings_load(nullptr);
    vask_visor_settings_load(nullptr, 1);
  }

  std::string progress_file(void) { return "vask2-progress-" + identity().substr(0, 16) + ".bin"; }

  std::string valid_progress(void) {
    TempDir dir;
    auto store = std::make_unique<ProgressStore>();
    vask_progress_init(store.get(), 2, identity().c_str());
    const ProgressEntry row = test_kd2_row(g_image, 1, 3, 0x058EF2);
    vask_progress_add(store.get(), &row);
    EXPECT_EQ(vask_progress_save(store.get(), dir.file("p.bin").c_str()), 1);
    return read_file(dir.file("p.bin"));
  }

  std::vector<Store> stores(void) {
    std::vector<Store> out;
    out.push_back({"achievements", "vaskorin-achievements-kd2.txt",
                   "VASK_ACHIEVEMENTS 1 2\n2000101 1700000000\n2000102 1700000001\n",
                   [](const std::string& settings) {
                     vask_achievements_init(settings.c_str(), 1);
                     vask_achievement_ui_init(nullptr);
                     vask_achievement_ui_notice(vask_achievements_notice());  // as the session does
                   },
                   [] {
                     vask_achievement_ui_active();
                     return std::string(vask_achievement_ui::state().notice);
                   },
                   [] {
                     vask_achievements_emit(nullptr, 2000103);
                     testing::internal::CaptureStderr();
                     const int ok = vask_achievements_flush();
                     testing::internal::GetCapturedStderr();
                     return ok;
                   }});
    out.push_back({"progress", progress_file(), valid_progress(),
                   [](const std::string& settings) {
                     vask_achievement_ui_init(nullptr);
                     vask_extras_ui_notice(nullptr);
                     vask_progress_runtime_settings(settings.c_str());
                     testing::internal::CaptureStderr();
                     vask_progress_runtime_start(2, g_image.data(), g_image.size());
                     testing::internal::GetCapturedStderr();
                   },
                   [] {
                     // The status, the Extras notice and the toast tell the same.
                     vask_achievement_ui_active();
                     const std::string status = vask_progress_runtime_status();
                     if (status != vask_extras_ui::notice() || status != vask_achievement_ui::state().notice)
                       return "status " + status + " / notice " + vask_extras_ui::notice() + " / toast " +
                              vask_achievement_ui::state().notice;
                     return status;
                   },
                   [] {
                     // At a password screen, where a save would be made.
                     GuestRam ram;
                     GuestRegs regs;
                     kd2_stage(ram, regs, g_image, 1, 4, 4);
                     vask_progress_runtime_before(0x058EF2, ram.data(), uint32_t(ram.size()), regs.d, regs.a);
                     vask_progress_runtime_action("vask.save");
                     vask_extras_ui_reset();
                     return strcmp(vask_progress_runtime_status(), "PROGRESS SAVED") == 0 ? 1 : 0;
                   }});
    out.push_back({"language", "vaskorin-language.ini", "english=0\n",
                   [](const std::string& settings) {
                     testing::internal::CaptureStderr();
                     vask_language_settings_load(settings.c_str());
                     testing::internal::GetCapturedStderr();
                   },
                   [] { return "english=" + std::to_string(vask_language_english()); },
                   [] {
                     const int ok = vask_language_runtime_set("vask.english", 0);
                     if (!ok) {
                       EXPECT_STREQ(vask_language::error(), "Unable to save language settings");
                     }
                     return ok;
                   }});
    out.push_back({"display", "vaskorin-display.ini", "kd1.visor_offset_tiles=3\n",
                   [](const std::string& settings) { vask_visor_settings_load(settings.c_str(), 1); },
                   [] {
                     int32_t v = -99;
                     vask_visor_runtime_get("kd1.visor_offset_tiles", &v);
                     return "visor=" + std::to_string(v);
                   },
                   [] { return vask_visor_runtime_set("kd1.visor_offset_tiles", 5); }});
    return out;
  }
};

// The file made unreadable: mode 000, or where that does not keep a reader
// out (the superuser) a link to itself, which no one can open.
void make_unreadable(const std::string& path, const std::string& bytes) {
  if (geteuid() != 0) {
    write_file(path, bytes);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
  } else {
    ASSERT_EQ(symlink(fs::path(path).filename().c_str(), path.c_str()), 0);
  }
}

// The damaged entry is as it was: a folder still empty, a link still its
// own target, a file with the same bytes.
void expect_kept(const std::string& path, Damage damage, const std::string& bytes, const std::string& what) {
  if (damage == Damage::Folder) {
    EXPECT_TRUE(fs::is_directory(path)) << what;
    EXPECT_TRUE(fs::is_empty(path)) << what;
  } else if (damage == Damage::Unreadable && geteuid() == 0) {
    EXPECT_TRUE(fs::is_symlink(path)) << what;
    EXPECT_EQ(fs::read_symlink(path), fs::path(path).filename()) << what;
  } else {
    if (damage == Damage::Unreadable) chmod(path.c_str(), 0600);
    EXPECT_EQ(read_file(path), bytes) << what;
  }
}

TEST_F(DamagedStores, EachStoreOverEachDamage) {
  const std::vector<Store> all = stores();
  const std::string progress = all[1].valid;
  std::string progress_header = progress;
  progress_header[7] = '9';  // "VASKPRG9"
  const std::string unreadable_progress = "SAVE FILE COULD NOT BE READ";
  const std::string could_not = "Achievements file could not be read";
  const Row rows[] = {
      // Cut inside the last id: the salvage keeps the whole lines.
      {0, Damage::Truncated, all[0].valid.substr(0, 45), "Achievements file was damaged; 1 unlocks recovered", 1,
       "VASK_ACHIEVEMENTS 1 2\n2000101 1700000000\n2000103 "},
      {0, Damage::Garbage, kGarbage, "Achievements file was damaged; 0 unlocks recovered", 1,
       "VASK_ACHIEVEMENTS 1 2\n2000103 "},
      {0, Damage::WrongHeader, "VASK_ACHIEVEMENTS 9 2\n2000101 1700000000\n2000102 1700000001\n",
       "Achievements file was damaged; 2 unlocks recovered", 1,
       "VASK_ACHIEVEMENTS 1 2\n2000101 1700000000\n2000102 1700000001\n2000103 "},
      {0, Damage::Folder, "", could_not, 0, ""},
      {0, Damage::Unreadable, all[0].valid, could_not, 0, ""},
      {1, Damage::Truncated, progress.substr(0, 50), unreadable_progress, 0, ""},
      {1, Damage::Garbage, kGarbage, unreadable_progress, 0, ""},
      {1, Damage::WrongHeader, progress_header, unreadable_progress, 0, ""},
      {1, Damage::Folder, "", unreadable_progress, 0, ""},
      {1, Damage::Unreadable, progress, unreadable_progress, 0, ""},
      // Without a choice in it, the file keeps the default and stays.
      {2, Damage::Truncated, "englis", "english=1", 0, ""},
      {2, Damage::Garbage, kGarbage, "english=1", 0, ""},
      {2, Damage::WrongHeader, "[language]\nlanguage=0\n", "english=1", 0, ""},
      {2, Damage::Folder, "", "english=1", 0, ""},
      {2, Damage::Unreadable, "english=0\n", "english=1", 0, ""},
      // The display store keeps every line it does not own: a text file it
      // can read is written with them; one it cannot read is never written.
      {3, Damage::Truncated, "kd1.visor_off", "visor=0", 1, "kd1.visor_off\nkd1.visor_offset_tiles=5\n"},
      {3, Damage::Garbage, kGarbage, "visor=0", 0, ""},
      {3, Damage::WrongHeader, "[display]\nkd1.visor_offset_tiles=3\n", "visor=3", 1,
       "[display]\nkd1.visor_offset_tiles=5\n"},
      {3, Damage::Folder, "", "visor=0", 0, ""},
      {3, Damage::Unreadable, "kd1.visor_offset_tiles=3\n", "visor=0", 0, ""},
  };
  for (const Row& r : rows) {
    const Store& st = all[size_t(r.store)];
    const std::string what = std::string(st.name) + ", " + name_of(r.damage);
    SCOPED_TRACE(what);
    TempDir dir;
    const std::string settings = dir.file("settings.ini");
    const std::string path = dir.file(st.file);
    if (r.damage == Damage::Folder)
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    else if (r.damage == Damage::Unreadable)
      make_unreadable(path, r.bytes);
    else
      write_file(path, r.bytes);

    st.load(settings);
    EXPECT_EQ(st.shown(), r.shown);
    EXPECT_EQ(st.write(), r.write);
    if (r.written.empty()) {
      expect_kept(path, r.damage, r.bytes, what);
    } else if (r.store == 0) {
      // The damaged file kept aside byte for byte, then its salvage with the
      // new unlock (whose time is now).
      EXPECT_EQ(read_file(path + ".bad"), r.bytes);
      EXPECT_EQ(read_file(path).substr(0, r.written.size()), r.written);
    } else {
      EXPECT_EQ(read_file(path), r.written);
    }
    if (r.damage == Damage::Unreadable) chmod(path.c_str(), 0600);
  }
}

// Paths are bytes here: a user folder named with bytes that are not UTF-8
// holds all four stores' files as any other does.
// A folder whose entries cannot be committed (fsync of a folder wrapped to
// fail): each store's write puts its file in place and counts as done (the
// game shows it saved), and the error stream says the folder was not synced
// (the achievement write's own capture keeps its line).
TEST_F(DamagedStores, EachStoreInAFolderThatCannotBeSynced) {
  for (Store& store : stores()) {
    SCOPED_TRACE(store.name);
    TempDir dir;
    const std::string settings = dir.file("settings.ini"), path = dir.file(store.file);
    store.load(settings);
    g_folder_sync_fault = EIO;
    const bool own_capture = std::strcmp(store.name, "achievements") == 0;
    if (!own_capture) testing::internal::CaptureStderr();
    const int written = store.write();
    const std::string err = own_capture ? "" : testing::internal::GetCapturedStderr();
    g_folder_sync_fault = 0;
    EXPECT_EQ(written, 1);
    if (!own_capture) {
      EXPECT_NE(err.find("[files] " + path + " written, but its folder could not be synced: " + std::strerror(EIO) +
                         "; it may not survive a power cut\n"),
                std::string::npos)
          << err;
    }
    EXPECT_TRUE(file_exists(path));
  }
}

TEST_F(DamagedStores, AUserFolderWhoseNameIsNotUtf8) {
  TempDir base;
  const std::string folder = base.file("saves-\xff\xfe-\xc0\x80");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string settings = folder + "/settings.ini";

  ASSERT_EQ(vask_achievements_init(settings.c_str(), 1), 1);
  vask_achievements_emit(nullptr, 2000101);
  ASSERT_EQ(vask_achievements_flush(), 1);
  ASSERT_EQ(vask_achievements_init(settings.c_str(), 1), 1);
  EXPECT_NE(vask_achievements_item(8)->unlock_time, 0u) << "Story 1 unlocked again from the profile";
  EXPECT_STREQ(vask_achievements_notice(), "");

  std::vector<Store> all = stores();
  all[1].load(settings);
  EXPECT_EQ(vask_progress_runtime::state().ready, 1);
  EXPECT_EQ(all[1].write(), 1) << vask_progress_runtime_status();
  auto reread = std::make_unique<ProgressStore>();
  vask_progress_init(reread.get(), 2, identity().c_str());
  EXPECT_EQ(vask_progress_load(reread.get(), (folder + "/" + all[1].file).c_str()), 1);
  EXPECT_EQ(reread->count, 1u);

  all[2].load(settings);
  EXPECT_EQ(all[2].write(), 1);
  all[2].load(settings);
  EXPECT_EQ(all[2].shown(), "english=0");

  all[3].load(settings);
  EXPECT_EQ(all[3].write(), 1);
  all[3].load(settings);
  EXPECT_EQ(all[3].shown(), "visor=5");
}

}  // namespace
