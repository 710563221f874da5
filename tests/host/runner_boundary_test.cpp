// The boundary state path on the end-to-end cartridge, under a descriptor with
// a state backend of the test's own and a window on SDL's dummy driver for
// the title notices: a capture written by the "state-writer" thread and
// loaded back, one whose folder's commit fails after the rename (fsync
// wrapped), a second save while the writer runs, a capture that never
// reaches a boundary, damaged files, and a backend that refuses the applied
// blob (the machine goes back). The cartridge never parks at a boundary, so
// the tests capture through the phase's own call when they need one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "runtime/cpu/glue.h"
#include "runtime/cpu/glue_layout.h"
#include "runtime/host/game_spec.h"
#include "runtime/host/rom_identity.h"
#include "runtime/host/runner_state_file.h"
#include "runtime/host/runner_state_file_internal.h"
#include "runtime/state/rb_state.h"
#include "tests/cart/e2e_cart.h"
#include "tests/host/host_test_files.h"
#include "tests/support/folder_sync_fault.h"

// ---- The test's descriptor and its backend -----------------------------------------

namespace {

enum : uint32_t { BLOB_SIZE = 32 };

uint8_t s_blob_seed;           // what the next state_write stores
uint8_t s_applied = 0xEE;      // the seed of the last blob applied
int s_validations, s_applies;
int s_refuse_apply;

uint64_t state_collect(void) { return BLOB_SIZE; }
int state_write(void* buffer, uint64_t size) {
  for (uint64_t i = 0; i < size; ++i) static_cast<uint8_t*>(buffer)[i] = uint8_t(s_blob_seed + i);
  return 1;
}
// A blob is valid when its bytes count up from the first.
int state_read(const void* buffer, uint64_t size, int32_t apply) {
  const uint8_t* b = static_cast<const uint8_t*>(buffer);
  for (uint64_t i = 0; i < size; ++i)
    if (b[i] != uint8_t(b[0] + i)) return 0;
  if (!apply) {
    ++s_validations;
    return 1;
  }
  ++s_applies;
  if (s_refuse_apply) return 0;
  s_applied = b[0];
  return 1;
}

GameSpec make_spec(void) {
  GameSpec s = {};
  s.title = "Boundary Cart";
  s.exe_id = "runner_boundary_test";
  s.state_backend_name = "boundary-test-backend";
  s.state_collect = state_collect;
  s.state_write = state_write;
  s.state_read = state_read;
  s.rom_size = 0x8000;
  s.entry = e2e_adapter_entry;
  s.vint = e2e_adapter_vint;
  s.hint = e2e_adapter_hint;
  s.rb_save = e2e_adapter_rb_save;
  s.rb_load = e2e_adapter_rb_load;
  return s;
}

}  // namespace

const GameSpec g_game_spec = make_spec();
const GameLayout g_game_layout = {};

namespace {

std::string user_file(const std::string& name) { return std::string(getenv("GENESIS_USER_DIR")) + "/" + name; }

template <typename F>
std::string captured(F f) {
  ::testing::internal::CaptureStderr();
  f();
  return ::testing::internal::GetCapturedStderr();
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

uint64_t machine_digest(void) {
  RbDigest d;
  genesis_rb_digest(&d);
  return d.combined;
}

// The five machine sections a boundary file holds, as the machine has them now.
std::string sections(void) {
  size_t n = 0;
  uint8_t* image = host_machine_image(&n, nullptr);
  std::string s(reinterpret_cast<const char*>(image), n);
  free(image);
  return s;
}

uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t v;
  memcpy(&v, bytes.data() + at, 4);
  return v;
}

SDL_Window* s_window;

class Boundary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    s_window = SDL_CreateWindow("Boundary Cart", 0, 0, 320, 224, SDL_WINDOW_HIDDEN);
    ASSERT_NE(s_window, nullptr) << SDL_GetError();
    host_state_set_window(s_window);
    ASSERT_TRUE(e2e_start(VASK_E2E_IMAGE) && e2e_warm_up());
  }
  void SetUp() override { s_refuse_apply = 0; }
  void TearDown() override {
    EXPECT_EQ(host_state_collect(1), 1) << "no job left failing";
    EXPECT_STREQ(host_state_pending_path(), "");
  }
  static std::string title() { return SDL_GetWindowTitle(s_window); }
  // Saves name through a capture; the file's bytes.
  static std::string saved(const char* name, uint8_t seed) {
    s_blob_seed = seed;
    EXPECT_EQ(runner_save_state_file(name), 1);
    host_state_capture();
    EXPECT_EQ(host_state_collect(1), 1);
    return read_file(user_file(name));
  }
};

TEST_F(Boundary, CaptureWritesAFileThatLoadsBack) {
  const std::string path = user_file("native_save_1.bin");
  s_blob_seed = 0x40;
  std::string err = captured([] { EXPECT_EQ(runner_save_state_file("native_save_1.bin"), 1); });
  EXPECT_EQ(err, "[SAVE] queued for the next completed gameplay tick: " + path + "\n");
  EXPECT_EQ(title(), "Boundary Cart - Saving at next gameplay tick...");
  EXPECT_EQ(std::string(host_state_pending_path()), path);
  EXPECT_FALSE(file_exists(path));
  const std::string at_save = sections();

  setenv("GENESIS_STATE_TIMING", "", 1);  // present counts
  err = captured([] {
    host_state_capture();
    EXPECT_EQ(host_state_collect(1), 1);
  });
  unsetenv("GENESIS_STATE_TIMING");
  EXPECT_TRUE(has(err, "[SAVE-TIMING] capture_us=")) << err;
  EXPECT_TRUE(has(err, "[SAVE] saved " + path + "\n")) << err;
  EXPECT_EQ(title(), "Boundary Cart - State saved");
  EXPECT_STREQ(host_state_pending_path(), "");
  for (const std::string& name : list_folder(getenv("GENESIS_USER_DIR")))
    EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;

  // The header as stored.
  const std::string bytes = read_file(path);
  ASSERT_GT(bytes.size(), size_t(HOST_STATE_HEADER_SIZE) + BLOB_SIZE);
  EXPECT_EQ(bytes.compare(0, 8, std::string("GFHOST2\0", 8)), 0);
  EXPECT_EQ(std::string(bytes.data() + 8), "boundary-test-backend");
  EXPECT_EQ(bytes.find_first_not_of('\0', 8 + 21), size_t(76)) << "name field and padding zero";
  EXPECT_EQ(le32(bytes, 76), rom_identity_crc32(g_rom, 0x8000));
  const uint32_t payload = le32(bytes, 80);
  EXPECT_EQ(payload, bytes.size() - HOST_STATE_HEADER_SIZE);
  EXPECT_EQ(le32(bytes, 84),
            rom_identity_crc32(reinterpret_cast<const uint8_t*>(bytes.data()) + HOST_STATE_HEADER_SIZE, payload));
  EXPECT_EQ(le32(bytes, 88), uint32_t(BLOB_SIZE));
  EXPECT_EQ(le32(bytes, 92), 94u);
  EXPECT_EQ(le32(bytes, 96), 65536u);
  EXPECT_EQ(le32(bytes, 100), 90632u);
  uint64_t sum = 0;
  for (size_t at = 88; at < 112; at += 4) sum += le32(bytes, at);
  EXPECT_EQ(sum, payload);

  for (int i = 0; i < 3; ++i) e2e_run_frame(0);
  ASSERT_NE(sections(), at_save);
  s_blob_seed = 0;
  const int validations = s_validations;
  err = captured([] { EXPECT_EQ(runner_load_state_file("native_save_1.bin"), 1); });
  EXPECT_EQ(err, "[LOAD] loaded " + path + "\n");
  EXPECT_EQ(title(), "Boundary Cart - State loaded");
  EXPECT_EQ(s_validations, validations + 1);
  EXPECT_EQ(s_applied, 0x40);
  EXPECT_EQ(sections(), at_save);
}

// The writer's rename takes place but its folder's commit fails (fsync of a
// folder wrapped): the state is in place and loads back, and it is said to
// be written, with what that means, never as a failure.
TEST_F(Boundary, AStateWhoseFolderCannotBeSyncedIsToldAsWritten) {
  const std::string path = user_file("native_save_2.bin");
  s_blob_seed = 0x52;
  EXPECT_EQ(runner_save_state_file("native_save_2.bin"), 1);
  g_folder_sync_fault = EIO;
  const std::string err = captured([] {
    host_state_capture();
    EXPECT_EQ(host_state_collect(1), 1);
  });
  g_folder_sync_fault = 0;
  EXPECT_EQ(err, "[SAVE] " + path + " written, but its folder could not be synced: " + std::strerror(EIO) +
                     "; it may not survive a power cut\n");
  EXPECT_EQ(title(), "Boundary Cart - Saved, folder not synced");
  for (const std::string& name : list_folder(getenv("GENESIS_USER_DIR")))
    EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
  s_blob_seed = 0;
  captured([] { EXPECT_EQ(runner_load_state_file("native_save_2.bin"), 1); });
  EXPECT_EQ(s_applied, 0x52);
}

TEST_F(Boundary, SecondSaveWhileTheWriterRunsIsRefused) {
  static std::atomic<bool> release{false};
  static std::atomic<bool> entered{false};
  release = false;
  entered = false;
  host_state_writer_gate = [] {
    entered = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  ASSERT_EQ(runner_save_state_file("native_save_2.bin"), 1);
  captured([] { host_state_capture(); });
  while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(host_state_writer_exists(), 1);
  EXPECT_EQ(title(), "Boundary Cart - Saving state...");
  EXPECT_EQ(host_state_collect(0), 0) << "still writing";
  EXPECT_EQ(runner_save_state_file("native_save_3.bin"), 0);
  EXPECT_EQ(title(), "Boundary Cart - Save already in progress");
  EXPECT_STREQ(host_state_pending_path(), "");
  release = true;
  captured([] { EXPECT_EQ(host_state_collect(1), 1); });
  host_state_writer_gate = nullptr;
  EXPECT_EQ(host_state_writer_exists(), 0);
  EXPECT_TRUE(file_exists(user_file("native_save_2.bin")));
  EXPECT_FALSE(file_exists(user_file("native_save_3.bin")));
}

TEST_F(Boundary, CaptureThatNeverReachesABoundaryGivesUpAfter120Frames) {
  ASSERT_EQ(runner_save_state_file("native_save_4.bin"), 1);
  std::string err = captured([] { EXPECT_EQ(runner_load_state_file("native_save_1.bin"), 0); });
  EXPECT_EQ(err, "[LOAD] rejected: save capture still pending; previous slot not loaded.\n");
  EXPECT_EQ(title(), "Boundary Cart - Save capture pending: load after confirmation");
  for (int frame = 1; frame < 120; ++frame) {
    e2e_run_frame(0);
    host_state_frame();
    ASSERT_STRNE(host_state_pending_path(), "") << frame;
  }
  e2e_run_frame(0);
  err = captured([] { host_state_frame(); });
  EXPECT_EQ(err, "[SAVE] no resumable game boundary; previous state retained.\n");
  EXPECT_STREQ(host_state_pending_path(), "");
  EXPECT_EQ(title(), "Boundary Cart - Save unavailable in the current game mode");
  EXPECT_FALSE(file_exists(user_file("native_save_4.bin")));
}

// Every check of the header, the length and the CRC-32, before the machine
// changes.
TEST_F(Boundary, DamagedFilesAreRejectedWithTheMachineUnchanged) {
  const std::string good = saved("native_save_5.bin", 0x10);
  const size_t payload_at = HOST_STATE_HEADER_SIZE;
  auto with = [&](size_t at, char value) {
    std::string b = good;
    b[at] = value;
    return b;
  };
  auto with32 = [&](size_t at, uint32_t value) {
    std::string b = good;
    memcpy(&b[at], &value, 4);
    return b;
  };
  std::string bad_blob = good;  // a blob the backend does not take, with its CRC-32 right
  bad_blob[payload_at + 3] ^= 0x55;
  const uint32_t crc = rom_identity_crc32(reinterpret_cast<const uint8_t*>(bad_blob.data()) + payload_at,
                                          bad_blob.size() - payload_at);
  memcpy(&bad_blob[84], &crc, 4);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"payload byte (CRC-32)", with(payload_at + BLOB_SIZE + 200, char(good[payload_at + BLOB_SIZE + 200] ^ 1))},
      {"magic", with(6, '1')},
      {"backend name", with(8, 'B')},
      {"name field unterminated", with(72, 'x')},
      {"ROM CRC-32", with32(76, le32(good, 76) ^ 1)},
      {"blob size", with32(88, BLOB_SIZE + 1)},
      {"sizes not adding up", with32(92, 95)},
      {"one byte more", good + std::string(1, '\0')},
      {"one byte less", good.substr(0, good.size() - 1)},
      {"header only", good.substr(0, HOST_STATE_HEADER_SIZE)},
      {"blob refused", bad_blob},
  };
  const std::string path = user_file("damaged.bin");
  for (const Case& c : cases) {
    write_file(path, c.bytes);
    const uint64_t before = machine_digest();
    const int applies = s_applies;
    const std::string err = captured([] { EXPECT_EQ(runner_load_state_file("damaged.bin"), 0); });
    EXPECT_EQ(err, "[LOAD] rejected: missing, damaged, incompatible build or configuration " + path + "\n") << c.what;
    EXPECT_EQ(title(), "Boundary Cart - Load rejected: file missing, damaged, or setup/build mismatch") << c.what;
    EXPECT_EQ(machine_digest(), before) << c.what;
    EXPECT_EQ(s_applies, applies) << c.what;
  }
  std::remove(path.c_str());
  EXPECT_EQ(runner_load_state_file("damaged.bin"), 0) << "missing";
}

// The backend refuses the blob after the machine sections were read in: they
// are put back from the pre-image.
TEST_F(Boundary, RefusedApplyPutsTheMachineBack) {
  saved("native_save_6.bin", 0x20);
  for (int i = 0; i < 2; ++i) e2e_run_frame(0);
  const std::string before = sections();
  s_refuse_apply = 1;
  const std::string err = captured([] { EXPECT_EQ(runner_load_state_file("native_save_6.bin"), 0); });
  EXPECT_TRUE(has(err, "[LOAD] rejected: ")) << err;
  EXPECT_EQ(sections(), before);
}

}  // namespace
