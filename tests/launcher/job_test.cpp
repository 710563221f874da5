// The background job over fake host callbacks on the real detached worker,
// in a temporary working folder that is also the program's folder: each
// kind's results as tables, poll sequences with progress reported at chosen
// moments, the worker's missing-callback messages, the toolchain flow, the
// import's checks, and a second model meeting a first model's running worker.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "launcher/core/launcher_files_internal.h"
#include "launcher/core/launcher_job.h"
#include "launcher/core/launcher_model.h"
#include "platform/process.h"
#include "tests/host/host_test_files.h"
#include "tests/support/fake_mod_provider.h"

namespace {

// Both models have static storage because g_prep_job.owner can still point at one of them after a
// test body has returned, as it does when a result is never polled. s_second plays the model that
// does not own the running job.
LauncherModel s_model;
LauncherModel s_second;

// What the fake callbacks do. In scripted mode they block, taking commands
// (a progress report, or the end) that the test posts one at a time.
struct FakeWork {
  // Guards the fields below between the test thread and the worker. The callback holds it except
  // while it waits on cv and while it reports progress.
  std::mutex mu;
  std::condition_variable cv;
  struct Command {
    bool finish;
    float fraction;
    std::string label;
  };
  std::deque<Command> commands;
  bool scripted = false;
  // Set once a callback has entered run(), so post() can tell a started worker from one that has
  // not got that far.
  bool entered = false;
  // The outcome the callback hands back. run() reads result, output and message after its command
  // loop, so a scripted callback returns what they hold at its end.
  int32_t result = 1;
  std::string output, message;
  // Seen by the callback.
  std::string input, archive, source, ids;
  int32_t mode = -1;
  // Kept apart from archive, which turns null into an empty string, so a test can tell a null
  // argument from an empty one.
  bool archive_null = false;
  void* user = nullptr;
  int calls = 0;

  // Must run while no callback is in flight: a scripted callback sleeps until a command arrives,
  // and clearing scripted here would not wake it. Clearing entered makes the next post() wait for
  // the next callback instead of trusting an earlier one.
  void reset() {
    std::lock_guard<std::mutex> g(mu);
    commands.clear();
    scripted = entered = false;
    result = 1;
    output = message = input = archive = source = ids = "";
    mode = -1;
    archive_null = false;
    user = nullptr;
    calls = 0;
  }
  // Posts a command and waits until the callback has carried it out.
  void post(bool finish, float fraction = 0, const char* label = "") {
    std::unique_lock<std::mutex> g(mu);
    ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return entered; }));
    commands.push_back({finish, fraction, label});
    cv.notify_all();
    if (!finish) {
      // An empty queue means the report has already been delivered, because run() removes a
      // command after calling progress. One poll straight after post() can therefore see it.
      ASSERT_TRUE(cv.wait_for(g, std::chrono::seconds(10), [&] { return commands.empty(); }));
    }
  }
  // The body shared by the fake callbacks. Unscripted, it records its input and returns at once.
  // Scripted, it handles one command at a time until a finish command, then writes the output and
  // message.
  int32_t run(const char* in, char* out, size_t out_size, char* msg, size_t msg_size, FerroxLauncherCProgress progress,
              void* job) {
    std::unique_lock<std::mutex> g(mu);
    ++calls;
    // Building a std::string from a null pointer is undefined, so null is recorded as a visible
    // marker that also differs from an empty path.
    input = in ? in : "(null)";
    entered = true;
    cv.notify_all();
    while (scripted) {
      cv.wait(g, [&] { return !commands.empty(); });
      // A copy, because c is used below without the lock held.
      Command c = commands.front();
      if (c.finish) {
        commands.pop_front();
        break;
      }
      // The launcher's progress function runs without mu held, so this lock is never nested around
      // whatever that function locks. The command stays at the front of the queue meanwhile, which
      // keeps post() waiting until the report is through.
      g.unlock();
      if (progress) progress(job, c.fraction, c.label.c_str());
      g.lock();
      commands.pop_front();
      cv.notify_all();
    }
    // The toolchain, BIOS and import callbacks have no output buffer and pass null here. The
    // message is written on success too, so a test can check that a successful job does not show
    // it as an error.
    if (out) snprintf(out, out_size, "%s", output.c_str());
    snprintf(msg, msg_size, "%s", message.c_str());
    return result;
  }
};
FakeWork g_work;

int32_t fake_build(const char* in, char* out, size_t out_size, char* msg, size_t msg_size,
                   FerroxLauncherCProgress progress, void* job) {
  return g_work.run(in, out, out_size, msg, msg_size, progress, job);
}
// This callback type has no progress arguments, so run() gets null for both and skips the reports.
int32_t fake_setup_prepare(const char* in, char* out, size_t out_size, char* msg, size_t msg_size) {
  return g_work.run(in, out, out_size, msg, msg_size, nullptr, nullptr);
}
int32_t fake_ensure(int32_t mode, const char* archive, char* msg, size_t msg_size, FerroxLauncherCProgress progress,
                    void* job) {
  {
    std::lock_guard<std::mutex> g(g_work.mu);
    g_work.mode = mode;
    g_work.archive_null = archive == nullptr;
    g_work.archive = archive ? archive : "";
  }
  return g_work.run("", nullptr, 0, msg, msg_size, progress, job);
}
int32_t fake_bios(const char* path, char* msg, size_t msg_size, FerroxLauncherCProgress progress, void* job) {
  return g_work.run(path, nullptr, 0, msg, msg_size, progress, job);
}
int32_t fake_import(void* user, const char* package, const char* feature, const char* resource, const char* rom,
                    const char* source, FerroxLauncherCModProgress progress, void* progress_user, char* error,
                    size_t error_size) {
  {
    std::lock_guard<std::mutex> g(g_work.mu);
    g_work.user = user;
    g_work.source = source;
    // The three ids are joined into one string, so a single comparison checks their values and
    // their order, for example "pkg/.../res".
    g_work.ids = std::string(package) + "/" + feature + "/" + resource;
  }
  return g_work.run(rom, nullptr, 0, error, error_size, progress, progress_user);
}
int32_t s_present = 0;
// Counts the probes, so ToolchainFlow can check that the launcher skips the probe when its own
// flags already decide the case.
int s_present_calls = 0;
int32_t fake_present() {
  ++s_present_calls;
  return s_present;
}

// Polls as the launcher's loop would, since a finished worker changes the model through a poll.
// The bound of 20000 rounds, each waiting at least 1 ms, turns a stuck job into a failure after
// about twenty seconds or more instead of a hang.
void poll_to_end(LauncherModel& m) {
  for (int i = 0; i < 20000 && m.job_running; ++i) {
    launcher_model_poll_prepare_disc(&m);
    if (m.job_running) SDL_Delay(1);
  }
  ASSERT_EQ(m.job_running, 0) << "the job never ended";
}

// Waits until no worker holds the record (a test left none running).
void wait_idle() {
  for (int i = 0; i < 20000; ++i) {
    prep_lock_ensure();
    SDL_LockMutex(g_prep_lock);
    const bool busy = g_prep_busy != 0;
    SDL_UnlockMutex(g_prep_lock);
    if (!busy) return;
    SDL_Delay(1);
  }
  FAIL() << "a worker never finished";
}

// Gives each test a fresh folder, two input files and a minimal host description. Tests fill in
// host_ and then call init(), which builds the model from it.
class Job : public ::testing::Test {
 protected:
  void SetUp() override {
    // A worker left by an earlier test could still be using g_work, so the reset has to wait for
    // it.
    wait_idle();
    g_work.reset();
    s_present = 0;
    s_present_calls = 0;
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_FALSE(work_.path().empty());
    ASSERT_EQ(chdir(work_.path().c_str()), 0);
    s_folder = work_.path();
    // lm_program_folder is a plain function pointer, so the lambda cannot capture the fixture. The
    // folder goes through the static s_folder instead.
    lm_program_folder = [](char* out, unsigned long cap) {
      snprintf(out, cap, "%s", s_folder.c_str());
      return 1;
    };
    // The two files have different names and fill bytes, so a test can tell the selected image
    // from the one a prepare step hands back.
    rom_ = work_.file("game.bin");
    prepared_ = work_.file("prepared.bin");
    write_file(rom_, std::string(4096, '\x4e'));
    write_file(prepared_, std::string(4096, '\x71'));
    host_ = {};
    host_.title = "Vaskorin";
    host_.system_name = "SEGA GENESIS";
    host_.build_offered = 1;
  }
  void TearDown() override {
    // The worker must be done before the folder hook and the working directory change under it.
    // The directory is restored here because work_ is destroyed after TearDown.
    wait_idle();
    lm_program_folder = platform_program_folder;
    ASSERT_EQ(chdir(old_cwd_), 0);
  }
  // Initialises the model afresh on every call, so a table case does not inherit the job fields of
  // the one before. Passing with_rom as false hands over a null path, which the missing-ROM checks
  // rely on.
  LauncherModel& init(LauncherModel& m = s_model, bool with_rom = true) {
    launcher_model_init(&m, nullptr, &host_, with_rom ? rom_.c_str() : nullptr);
    m.setup_active = 0;  // these flows start outside the setup
    return m;
  }
  static std::string s_folder;
  char old_cwd_[4096];
  TempDir work_;
  std::string rom_, prepared_;
  FerroxLauncherCIntegration host_;
};
std::string Job::s_folder;

// ---- Rebuild and the two FMV jobs ----------------------------------------------------------

struct BuildCase {
  uint32_t kind;
  int32_t result;
  bool output;  // the callback names the program
  const char* message;
  // Goes into disc_prepare_flag. On success it selects the restarting text and result code 3, and
  // it wins over the host's own done text.
  bool relaunch_flag;
  const char* done_text;  // the host's, or null
  const char* status;
  const char* error;
  int32_t result_code;
};

TEST_F(Job, BuildKindsPostTheirResults) {
  // Success takes both a nonzero result and an output path: {1, 1, false, ""} returns 1 but names
  // no program, so it ends as "Rebuild failed.". A failure shows the callback's message if there
  // is one, else the default text for its kind.
  const BuildCase cases[] = {
      {1, 1, true, "", false, nullptr, "Build complete.", "", 0},
      {1, 1, true, "", true, nullptr, "Build complete — restarting…", "", 3},
      {1, 1, true, "", false, "Built by host", "Built by host", "", 0},
      {1, 0, true, "compiler said no", false, nullptr, "", "compiler said no", 0},
      {1, 0, false, "", false, nullptr, "", "Rebuild failed.", 0},
      {1, 1, false, "", false, nullptr, "", "Rebuild failed.", 0},
      {1, 1, false, "no program written", false, nullptr, "", "no program written", 0},
      {3, 1, true, "", false, nullptr, "FMV optimize complete.", "", 0},
      {3, 1, true, "", true, "host pgo done", "FMV optimize complete — restarting…", "", 3},
      {3, 1, true, "", false, "host pgo done", "host pgo done", "", 0},
      {3, 0, false, "", false, nullptr, "", "FMV optimize failed.", 0},
      {3, 1, false, "", false, nullptr, "", "FMV optimize failed.", 0},
      {4, 1, true, "", false, nullptr, "FMV timing applied.", "", 0},
      {4, 1, true, "", true, nullptr, "FMV timing applied — restarting…", "", 3},
      {4, 1, true, "", false, "host timing done", "host timing done", "", 0},
      {4, 0, false, "timing broke", false, nullptr, "", "timing broke", 0},
      {4, 1, false, "", false, nullptr, "", "FMV timing apply failed.", 0},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.status + c.error);
    host_.rebuild = fake_build;
    host_.pgo = fake_build;
    host_.fmv_timing = fake_build;
    host_.disc_prepare_flag = c.relaunch_flag;
    // The host text is set for the case's own kind and left null for the others, so a job that
    // read another kind's text would not show the expected one.
    host_.build_complete_text = c.kind == 1 ? c.done_text : nullptr;
    host_.pgo_done_text = c.kind == 3 ? c.done_text : nullptr;
    host_.fmv_timing_done_text = c.kind == 4 ? c.done_text : nullptr;
    LauncherModel& m = init();
    g_work.reset();
    g_work.result = c.result;
    g_work.output = c.output ? work_.file("relaunch.bin") : "";
    g_work.message = c.message;
    // A pending BIOS swap is kept on success and undone on failure.
    snprintf(m.bios_saved_path, sizeof m.bios_saved_path, "old.bios");
    snprintf(m.settings.bios_path, sizeof m.settings.bios_path, "new.bios");
    m.bios_swap_active = 1;
    // A marker that shows what the starter writes: the rebuild must clear it, while the two FMV
    // jobs must replace it with their titles.
    snprintf(m.job_title, sizeof m.job_title, "kept");
    if (c.kind == 1) {
      launcher_model_start_rebuild(&m);
      EXPECT_STREQ(m.job_title, "");
      EXPECT_STREQ(m.status_text, "Building game…");
    } else if (c.kind == 3) {
      // The FMV jobs take two steps. The request raises the confirm flag, and accepting lowers it
      // and starts the job.
      launcher_model_request_pgo_optimize(&m);
      EXPECT_EQ(m.pgo_confirm, 1);
      launcher_model_pgo_confirm_accept(&m);
      EXPECT_EQ(m.pgo_confirm, 0);
      EXPECT_STREQ(m.job_title, "Optimize FMV Playback");
      EXPECT_STREQ(m.status_text, "Optimizing FMV (instrument → train → rebuild)…");
    } else {
      launcher_model_request_fmv_timing_optimize(&m);
      EXPECT_EQ(m.fmv_timing_confirm, 1);
      launcher_model_fmv_timing_confirm_accept(&m);
      EXPECT_EQ(m.fmv_timing_confirm, 0);
      EXPECT_STREQ(m.job_title, "Apply FMV Timing Opt");
      EXPECT_STREQ(m.status_text, "Regenerating sources and rebuilding…");
    }
    ASSERT_EQ(m.job_running, 1);
    // -1 stands for progress not known yet. It stays so until a callback reports a fraction.
    EXPECT_EQ(m.job_progress, -1.0f);
    poll_to_end(m);
    EXPECT_EQ(g_work.input, rom_);
    EXPECT_STREQ(m.status_text, c.status);
    EXPECT_STREQ(m.error_text, c.error);
    EXPECT_EQ(m.result_request, c.result_code);
    // A row with an error text is a failure, and the checks below follow from that. On failure
    // relaunch_path must be empty even in the row where the callback named a program but returned
    // 0.
    const bool success = c.error[0] == 0;
    EXPECT_STREQ(m.relaunch_path, success ? g_work.output.c_str() : "");
    EXPECT_EQ(m.build_done, success ? 1 : 0);
    EXPECT_EQ(m.bios_swap_active, 0);
    EXPECT_STREQ(m.settings.bios_path, success ? "new.bios" : "old.bios");
    // Taking the result releases the record. Without a poll the owner stays set, as the
    // second-session test shows.
    EXPECT_EQ(g_prep_job.owner, nullptr);
    wait_idle();
  }
}

// Two separate refusals: a missing ROM gives an error text, while a missing callback makes the
// starter do nothing and say nothing.
TEST_F(Job, BuildStartersNeedTheirCallbackAndARom) {
  host_.rebuild = fake_build;
  host_.pgo = fake_build;
  host_.fmv_timing = fake_build;
  LauncherModel& m = init(s_model, false);
  launcher_model_start_rebuild(&m);
  EXPECT_STREQ(m.error_text, "Select a ROM before rebuilding.");
  launcher_model_request_pgo_optimize(&m);
  launcher_model_pgo_confirm_accept(&m);
  EXPECT_STREQ(m.error_text, "Select a disc image before optimizing FMV.");
  launcher_model_request_fmv_timing_optimize(&m);
  launcher_model_fmv_timing_confirm_accept(&m);
  EXPECT_STREQ(m.error_text, "Select a disc image before applying FMV timing.");
  EXPECT_EQ(m.job_running, 0);
  // Accepting lowers the confirm flag even when the job is then refused, so the dialog does not
  // stay up over the error.
  EXPECT_EQ(m.pgo_confirm + m.fmv_timing_confirm, 0);

  // The same flows on a host with no callbacks but with a ROM. The requests must not even raise
  // their confirm flags.
  host_ = {};
  host_.title = "Vaskorin";
  host_.system_name = "SEGA GENESIS";
  LauncherModel& bare = init();
  launcher_model_start_rebuild(&bare);
  launcher_model_request_pgo_optimize(&bare);
  launcher_model_request_fmv_timing_optimize(&bare);
  launcher_model_start_prepare_disc(&bare, rom_.c_str());
  EXPECT_EQ(bare.job_running + bare.pgo_confirm + bare.fmv_timing_confirm, 0);
  EXPECT_STREQ(bare.error_text, "");
}

// ---- Disc prepare --------------------------------------------------------------------------

struct DiscCase {
  bool full;  // disc_prepare, else setup_prepare
  int32_t result;
  bool output;
  const char* message;
  // With this set, a finished prepare goes straight on to a rebuild instead of reporting that the
  // disc is ready.
  bool restart;  // disc_prepare_restart with a rebuild
  bool regen;    // bios_regen, else the return-to-setup flag
  const char* done_text;
  const char* status;
  const char* error;
};

TEST_F(Job, DiscPreparePostsOrChainsTheBuild) {
  // As with the builds, a result of 1 without an output path counts as a failure. The two callback
  // types share the same texts, so the full and setup rows differ in which callback is set.
  const DiscCase cases[] = {
      {true, 1, true, "", false, false, nullptr, "Disc ready.", ""},
      {false, 1, true, "", false, false, nullptr, "Disc ready.", ""},
      {true, 1, true, "", false, false, "Host disc ready", "Host disc ready", ""},
      {true, 0, false, "bad disc", false, true, nullptr, "", "bad disc"},
      {false, 0, false, "", false, false, nullptr, "", "Disc prepare failed."},
      {true, 1, false, "", false, true, nullptr, "", "Disc prepare failed."},
      {true, 1, true, "", true, false, nullptr, "Building game…", ""},
  };
  for (const DiscCase& c : cases) {
    SCOPED_TRACE(std::string(c.status) + c.error);
    host_.disc_prepare = c.full ? fake_build : nullptr;
    host_.setup_prepare = c.full ? nullptr : fake_setup_prepare;
    host_.disc_prepare_text = nullptr;
    host_.disc_prepare_done_text = c.done_text;
    host_.disc_prepare_restart = c.restart;
    host_.rebuild = c.restart ? fake_build : nullptr;
    host_.bios_regen = c.regen;
    // Starts without a ROM, so the rom_path check below proves that the starter selected the image
    // itself.
    LauncherModel& m = init(s_model, false);
    g_work.reset();
    g_work.result = c.result;
    g_work.output = c.output ? prepared_ : "";
    g_work.message = c.message;
    m.return_to_setup = c.regen ? 0 : 1;  // either brings the setup back on failure
    launcher_model_start_prepare_disc(&m, rom_.c_str());
    ASSERT_EQ(m.job_running, 1);
    EXPECT_STREQ(m.rom_path, rom_.c_str());  // selected first
    EXPECT_STREQ(m.job_title, "");
    EXPECT_STREQ(m.status_text, "Preparing disc image…");
    if (c.restart) {
      // The first poll that takes the result starts the rebuild at once.
      for (int i = 0; i < 20000 && g_prep_job.kind == LAUNCHER_PREP_DISC; ++i) {
        launcher_model_poll_prepare_disc(&m);
        SDL_Delay(1);
      }
      ASSERT_EQ(m.job_running, 1);
      EXPECT_EQ(g_prep_job.kind, uint32_t(LAUNCHER_PREP_REBUILD));
    }
    poll_to_end(m);
    // The chained case ends with the rebuild's text, since the build has overwritten the disc
    // status by then.
    EXPECT_STREQ(m.status_text, c.restart ? "Build complete." : c.status);
    EXPECT_STREQ(m.error_text, c.error);
    const bool success = c.error[0] == 0;
    EXPECT_STREQ(m.rom_path, success ? prepared_.c_str() : rom_.c_str());
    EXPECT_EQ(m.build_done, success ? 1 : 0);
    // The pending return is used up either way. On success it is dropped and the setup stays
    // closed, and on failure it has already opened the setup.
    EXPECT_EQ(m.return_to_setup, 0);
    EXPECT_EQ(m.setup_active, success ? 0 : 1);
    if (c.restart) {
      EXPECT_STREQ(m.relaunch_path, prepared_.c_str());  // the chained build's
    }
    EXPECT_TRUE(lm_file_readable(work_.file("rom.cfg").c_str()));  // remembered on start
    wait_idle();
  }
}

// ---- Progress and the spinner ---------------------------------------------------------------

TEST_F(Job, PollCarriesProgressAndMovesTheSpinner) {
  host_.rebuild = fake_build;
  LauncherModel& m = init();
  // Set before the job starts, because the worker may enter run() at once and would return
  // immediately if it found scripted unset.
  g_work.scripted = true;
  g_work.output = work_.file("relaunch.bin");
  launcher_model_start_rebuild(&m);
  ASSERT_EQ(m.job_running, 1);
  // No report: the progress stays unknown while the spinner wraps past 1.0.
  float last = 0.0f;
  bool wrapped = false;
  // A poll moves the spinner by 0.02, so 60 polls cover 1.2 and must pass the end of the range
  // once. A value lower than the previous one is the sign of the wrap.
  for (int i = 0; i < 60; ++i) {
    launcher_model_poll_prepare_disc(&m);
    EXPECT_EQ(m.job_progress, -1.0f);
    EXPECT_GE(m.job_spinner, 0.0f);
    EXPECT_LE(m.job_spinner, 1.0f);
    if (m.job_spinner < last) wrapped = true;
    last = m.job_spinner;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_STREQ(m.status_text, "Building game…");

  g_work.post(false, 0.25f, "Compiling");
  launcher_model_poll_prepare_disc(&m);
  EXPECT_EQ(m.job_progress, 0.25f);
  EXPECT_STREQ(m.status_text, "Compiling");
  // A negative fraction means no new figure: the progress stays at 0.25 while the label still
  // replaces the status.
  g_work.post(false, -1.0f, "Linking");
  launcher_model_poll_prepare_disc(&m);
  EXPECT_EQ(m.job_progress, 0.25f);
  EXPECT_STREQ(m.status_text, "Linking");
  g_work.post(false, 0.5f, "");  // no label: the status stays
  launcher_model_poll_prepare_disc(&m);
  EXPECT_EQ(m.job_progress, 0.5f);
  EXPECT_STREQ(m.status_text, "Linking");

  // A model that does not own the job only moves its spinner.
  LauncherModel& other = init(s_second);
  // Sets the flag by hand, so that this model looks busy although the record belongs to the other
  // one.
  other.job_running = 1;
  other.job_progress = -1.0f;
  g_work.post(false, 0.75f, "Other label");
  launcher_model_poll_prepare_disc(&other);
  // One step from zero, which shows that the poll ran for this model. The checks after it show
  // that it took neither the fraction nor the label.
  EXPECT_NEAR(other.job_spinner, 0.02f, 1e-6);
  EXPECT_EQ(other.job_progress, -1.0f);
  EXPECT_STRNE(other.status_text, "Other label");
  EXPECT_EQ(g_prep_job.owner, &m);
  // Cleared again because no job of this model exists that could ever end it.
  other.job_running = 0;

  g_work.post(true);
  poll_to_end(m);
  EXPECT_STREQ(m.status_text, "Build complete.");
  // The last report of 0.75 must not linger: the end of the job puts the progress back to unknown.
  EXPECT_EQ(m.job_progress, -1.0f);
}

// Calls the progress callback directly on a local record, with no thread and no model. A plain
// TEST has no fixture to create the lock, so the test does it first.
TEST(JobProgress, LabelIsCutAndNullJobIgnored) {
  LauncherPrepJob job = {};
  prep_lock_ensure();
  prep_progress_cb(nullptr, 0.5f, "nothing");
  prep_progress_cb(&job, 0.3f, std::string(400, 'x').c_str());
  EXPECT_EQ(job.progress, 0.3f);
  // The 400 characters are cut to 255 plus the terminator.
  EXPECT_EQ(strlen(job.progress_label), 255u);
  EXPECT_EQ(job.progress_dirty, 1u);
  // A null label updates the fraction and leaves the earlier label in place.
  prep_progress_cb(&job, 0.4f, nullptr);
  EXPECT_EQ(strlen(job.progress_label), 255u);
}

// ---- The worker -----------------------------------------------------------------------------

TEST(JobWorker, MissingCallbacksGiveTheirMessages) {
  const struct {
    uint32_t kind;
    const char* message;
  } cases[] = {
      {0, "No prepare callback."},
      {1, "No rebuild callback."},
      {2, "No toolchain ensure callback."},
      {3, "No PGO optimize callback."},
      {4, "No FMV timing optimize callback."},
      {5, "No BIOS prepare callback."},
      {6, ""},
      {17, "No prepare callback."},
  };
  prep_lock_ensure();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    LauncherPrepJob job = {};
    job.kind = c.kind;
    // The stale path and ok value prove that the worker clears an earlier outcome before it
    // reports its own.
    snprintf(job.output_path, sizeof job.output_path, "stale");
    job.ok = 1;
    // The return value is 0 even for these failures. The outcome travels in ok, message and done.
    EXPECT_EQ(prep_thread_main(&job), 0);
    EXPECT_STREQ(job.message, c.message);
    EXPECT_STREQ(job.output_path, "");
    EXPECT_EQ(job.ok, 0u);
    EXPECT_EQ(job.done, 1u);
  }
}

TEST(JobWorker, ToolchainAndBiosSuccessWriteOkAndImportKeepsTheRawResult) {
  prep_lock_ensure();
  g_work.reset();
  // A nonzero value other than 1 shows which kinds turn the result into 1 and which pass it on:
  // BIOS gives ok 1, import gives ok 7.
  g_work.result = 7;
  LauncherPrepJob job = {};
  job.kind = 5;
  job.bios_prepare = fake_bios;
  prep_thread_main(&job);
  // These callbacks have no output buffer, so the worker writes "ok" as the output path. The build
  // kinds treat an empty output path as a failure.
  EXPECT_STREQ(job.output_path, "ok");
  EXPECT_EQ(job.ok, 1u);
  // The record is emptied between kinds, so the ok and output path checked next cannot come from
  // the previous run.
  job = {};
  job.kind = 2;
  job.toolchain_ensure = fake_ensure;
  prep_thread_main(&job);
  EXPECT_STREQ(job.output_path, "ok");
  EXPECT_TRUE(g_work.archive_null);  // an empty archive path is handed as null
  job = {};
  job.kind = 6;
  job.resource_import = fake_import;
  prep_thread_main(&job);
  EXPECT_EQ(job.ok, 7u);
}

// ---- Toolchain ----------------------------------------------------------------------------

struct ToolchainCase {
  const char* name;
  bool offered, ready, update, skipped, ensure, auto_download;
  int32_t present;
  const char* archive;
  int mode;  // -1: no job
  const char* title;
  const char* status;
  const char* error;
  bool ready_after;
  int32_t step_after;
  // The expected number of probe calls. The probe is asked when a toolchain is offered but not
  // marked ready, and is skipped otherwise.
  int present_calls;
};

TEST_F(Job, ToolchainFlow) {
  // The order of the decisions shows in the rows. An update that is not skipped runs even if the
  // probe finds a toolchain, and automatic download wins over a chosen zip, so "ignored.zip" is
  // never handed on.
  const ToolchainCase cases[] = {
      {"not offered", false, false, false, false, true, true, 0, "", -1, "", "", "", true, 1, 0},
      {"installed", true, true, false, false, true, true, 0, "", -1, "", "Using existing portable toolchain.", "",
       true, 1, 0},
      {"present", true, false, false, false, true, false, 1, "", -1, "", "Using existing portable toolchain.", "",
       true, 1, 1},
      {"skipped update", true, true, true, true, true, true, 0, "", -1, "", "Using existing portable toolchain.", "",
       true, 1, 0},
      {"no ensure", true, false, false, false, false, true, 0, "", -1, "", "",
       "Toolchain install is not available in this build.", false, 0, 1},
      {"zip without archive", true, false, false, false, true, false, 0, "", -1, "", "",
       "Select a cmake-clang-v1 toolchain zip, or enable automatic download.", false, 0, 1},
      {"zip", true, false, false, false, true, false, 0, "tools.zip", 0, "Installing build tools…",
       "Installing toolchain from zip…", "", true, 1, 1},
      {"download", true, false, false, false, true, true, 0, "ignored.zip", 1, "Installing build tools…",
       "Downloading portable cmake/clang…", "", true, 1, 1},
      {"updating", true, true, true, false, true, true, 1, "", 2, "Updating build tools…",
       "Downloading toolchain update…", "", true, 1, 0},
      {"updating, not ready", true, false, true, false, true, true, 1, "", 2, "Updating build tools…",
       "Downloading toolchain update…", "", true, 1, 1},
  };
  for (const ToolchainCase& c : cases) {
    SCOPED_TRACE(c.name);
    host_.toolchain_offered = c.offered;
    host_.toolchain_ensure = c.ensure ? fake_ensure : nullptr;
    host_.toolchain_present = fake_present;
    LauncherModel& m = init();
    g_work.reset();
    s_present = c.present;
    s_present_calls = 0;
    m.toolchain_ready = c.ready;
    m.toolchain_update_available = c.update;
    m.toolchain_update_skipped = c.skipped;
    m.toolchain_auto_download = c.auto_download;
    snprintf(m.toolchain_archive, sizeof m.toolchain_archive, "%s", c.archive);
    m.setup_step = 0;
    m.job_title[0] = 0;
    m.status_text[0] = 0;
    // The rule spelled out: nothing is offered, or the toolchain is ready with no open update, or
    // there is a way to get one. The "present" row gives false here although the probe would
    // return 1, because the rule goes by the model's fields and leaves the probe to the start.
    EXPECT_EQ(launcher_model_can_advance_toolchain(&m),
              !c.offered || (c.ready && !(c.update && !c.skipped)) || c.auto_download || c.archive[0]);
    launcher_model_start_ensure_toolchain(&m);
    EXPECT_EQ(s_present_calls, c.present_calls);
    EXPECT_EQ(m.job_running, c.mode >= 0 ? 1 : 0);
    EXPECT_STREQ(m.job_title, c.title);
    EXPECT_STREQ(m.status_text, c.status);
    if (c.mode >= 0) {
      // While the job runs the setup may not move on, whatever the rule above gave before the
      // start.
      EXPECT_FALSE(launcher_model_can_advance_toolchain(&m));
      poll_to_end(m);
      EXPECT_EQ(g_work.mode, c.mode);
      // The archive path goes to the callback in mode 0. In the other modes it arrives empty.
      EXPECT_EQ(g_work.archive, c.mode == 0 ? c.archive : "");
      EXPECT_STREQ(m.job_title, "");
      EXPECT_STREQ(m.status_text, "Build tools ready — continue with BIOS and disc.");
      EXPECT_EQ(m.toolchain_update_available, 0);
    }
    EXPECT_STREQ(m.error_text, c.error);
    EXPECT_EQ(m.toolchain_ready, c.ready_after ? 1 : 0);
    // A job that ends well and an existing toolchain both move the setup from step 0 to 1. A
    // refused start leaves it at 0.
    EXPECT_EQ(m.setup_step, c.step_after);
    wait_idle();
  }
}

TEST_F(Job, ToolchainFailureAndSkip) {
  host_.toolchain_offered = 1;
  host_.toolchain_ensure = fake_ensure;
  LauncherModel& m = init();
  m.toolchain_auto_download = 1;
  g_work.result = 0;
  launcher_model_start_ensure_toolchain(&m);
  poll_to_end(m);
  EXPECT_STREQ(m.error_text, "Toolchain install failed.");
  EXPECT_STREQ(m.status_text, "");
  EXPECT_EQ(m.toolchain_ready, 0);
  // The next start needs the record to be free, and the end of polling is judged by the model's
  // flag alone.
  wait_idle();
  g_work.message = "mirror down";
  // The result is still 0 from above. Now that the callback gives a message, it replaces the
  // default error text.
  launcher_model_start_ensure_toolchain(&m);
  poll_to_end(m);
  EXPECT_STREQ(m.error_text, "mirror down");

  launcher_model_skip_toolchain_update(&m);  // not ready: nothing
  EXPECT_EQ(m.toolchain_update_skipped, 0);
  // Skipping needs a ready toolchain to fall back on. It then records the choice, moves the setup
  // on and clears the "mirror down" error.
  m.toolchain_ready = 1;
  m.toolchain_update_available = 1;
  m.setup_step = 0;
  launcher_model_skip_toolchain_update(&m);
  EXPECT_EQ(m.toolchain_update_skipped, 1);
  EXPECT_EQ(m.setup_step, 1);
  EXPECT_STREQ(m.status_text, "Keeping current toolchain — continue with BIOS and disc.");
  EXPECT_STREQ(m.error_text, "");
}

// ---- BIOS prepare -------------------------------------------------------------------------

TEST_F(Job, BiosPrepareCommitsOrRevertsTheSwap) {
  const struct {
    int32_t result;
    const char* message;
    const char* ready_text;
    const char* status;
    const char* error;
  } cases[] = {
      {1, "", nullptr, "BIOS ready.", ""},
      {1, "", "Host BIOS ready", "Host BIOS ready", ""},
      {0, "", nullptr, "", "BIOS prepare failed."},
      {0, "bad dump", nullptr, "", "bad dump"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status) + c.error);
    host_.bios_prepare = fake_bios;
    host_.bios_ready_text = c.ready_text;
    LauncherModel& m = init();
    launcher_model_begin_bios_prepare(&m);  // no BIOS path: nothing
    EXPECT_EQ(m.job_running, 0);
    g_work.reset();
    g_work.result = c.result;
    g_work.message = c.message;
    // The state after the user has picked a new BIOS: the setting holds the new path and the old
    // one is saved for undoing it. Success keeps the new path, failure puts back "old.bios", and
    // both end the swap.
    snprintf(m.bios_saved_path, sizeof m.bios_saved_path, "old.bios");
    snprintf(m.settings.bios_path, sizeof m.settings.bios_path, "new.bios");
    m.bios_swap_active = 1;
    m.return_to_setup = 1;
    launcher_model_begin_bios_prepare(&m);
    ASSERT_EQ(m.job_running, 1);
    EXPECT_STREQ(m.job_title, "Prepare this BIOS");
    EXPECT_STREQ(m.status_text, "Compiling your BIOS for this build…");
    poll_to_end(m);
    EXPECT_EQ(g_work.input, "new.bios");
    EXPECT_STREQ(m.job_title, "");
    EXPECT_STREQ(m.status_text, c.status);
    EXPECT_STREQ(m.error_text, c.error);
    EXPECT_STREQ(m.settings.bios_path, c.result ? "new.bios" : "old.bios");
    EXPECT_EQ(m.bios_swap_active, 0);
    // Unlike the disc prepare, this job returns to the setup after a success as well as after a
    // failure.
    EXPECT_EQ(m.setup_active, 1);  // the setup return
    EXPECT_EQ(m.setup_step, 1);
    EXPECT_EQ(m.return_to_setup, 0);
    wait_idle();
  }
}

// ---- Mod resource import ------------------------------------------------------------------

TEST_F(Job, ImportChecksThenRunsWhenStarted) {
  FakeMods fake;
  fake.build();
  fake.table.resource_import = fake_import;
  host_.mods = &fake.table;
  // Two lengths on either side of the limit: an id of 96 characters is refused, and one of 95 is
  // accepted further down.
  const std::string id96(96, 'i'), id95(95, 'i');
  const std::string src1024(1024, 's');
  const struct {
    bool rom;
    const char* package;
    std::string feature;
    std::string source;
    const char* notice;
  } checks[] = {
      {false, "p", "f", "/a", "Select your game image before importing content."},
      {true, "p", id96, "/a", "The selected resource path is too long or invalid."},
      {true, "p", "f", src1024, "The selected resource path is too long or invalid."},
      {true, "p", "f", "", "The selected resource path is too long or invalid."},
      {true, nullptr, "f", "/a", "The selected resource path is too long or invalid."},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(c.notice);
    LauncherModel& m = init(s_model, c.rom);
    launcher_model_import_mod_resource(&m, c.package, c.feature.c_str(), "r", c.source.c_str());
    EXPECT_STREQ(m.mod_status, c.notice);
    EXPECT_EQ(m.job_running, 0);
  }

  for (int32_t result : {1, 0}) {
    // Pairing each result with each message also covers a success that carries text: "disk full"
    // with result 1 must still show the success notice.
    for (const char* message : {"", "disk full"}) {
      LauncherModel& m = init();
      g_work.reset();
      g_work.result = result;
      g_work.message = message;
      launcher_model_import_mod_resource(&m, "pkg", id95.c_str(), "res", "/src/file.dat");
      ASSERT_EQ(m.job_running, 1);
      EXPECT_STREQ(m.job_title, "Importing game content");
      EXPECT_STREQ(m.status_text, "Checking your files and preparing content...");
      // Pending: polling takes nothing until the thread is started.
      for (int i = 0; i < 5; ++i) launcher_model_poll_prepare_disc(&m);
      EXPECT_EQ(m.job_running, 1);
      EXPECT_EQ(g_work.calls, 0);
      launcher_model_start_pending_mod_import(&m);
      poll_to_end(m);
      EXPECT_EQ(g_work.user, fake.table.user);
      EXPECT_EQ(g_work.input, rom_);
      EXPECT_EQ(g_work.source, "/src/file.dat");
      // The 95-character id must arrive whole, which shows that the longest accepted length is not
      // cut on its way through the record.
      EXPECT_EQ(g_work.ids, "pkg/" + id95 + "/res");
      EXPECT_STREQ(m.job_title, "");
      EXPECT_STREQ(m.status_text, "");
      EXPECT_STREQ(m.mod_status, result ? "Content imported. Changes apply on PLAY."
                                 : message[0] ? message
                                              : "Content import failed; previous selection retained.");
      wait_idle();
    }
  }
}

// ---- A second session while the first session's worker runs --------------------------------

TEST_F(Job, SecondSessionStartsNothingWhileTheFirstWorkerRuns) {
  FakeMods fake;
  fake.build();
  fake.table.resource_import = fake_import;
  host_.mods = &fake.table;
  host_.rebuild = fake_build;
  host_.disc_prepare = fake_build;
  host_.pgo = fake_build;
  host_.fmv_timing = fake_build;
  host_.bios_prepare = fake_bios;
  host_.toolchain_offered = 1;
  host_.toolchain_ensure = fake_ensure;
  LauncherModel& first = init(s_model);
  g_work.scripted = true;
  g_work.output = work_.file("first.bin");
  launcher_model_start_rebuild(&first);
  ASSERT_EQ(first.job_running, 1);
  // Waits until the worker is inside its callback, so the starts below do meet a busy record. The
  // label also serves as a mark to look for afterwards.
  g_work.post(false, 0.5f, "first at work");
  // The first session ends without taking the result: its worker runs on.
  LauncherModel& second = init(s_second);
  // These two settings, and the ROM given by init(), carry the second model past the earlier
  // checks. Without a BIOS path that starter would return silently, and without a download the
  // toolchain start would ask for a zip.
  snprintf(second.settings.bios_path, sizeof second.settings.bios_path, "second.bios");
  second.toolchain_auto_download = 1;
  using Starter = void (*)(LauncherModel*);
  const Starter starters[] = {
      [](LauncherModel* m) { launcher_model_start_prepare_disc(m, m->rom_path); },
      launcher_model_start_rebuild,
      [](LauncherModel* m) {
        launcher_model_request_pgo_optimize(m);
        launcher_model_pgo_confirm_accept(m);
      },
      [](LauncherModel* m) {
        launcher_model_request_fmv_timing_optimize(m);
        launcher_model_fmv_timing_confirm_accept(m);
      },
      launcher_model_start_ensure_toolchain,
      launcher_model_begin_bios_prepare,
      [](LauncherModel* m) {
        launcher_model_import_mod_resource(m, "p", "f", "r", "/src");
        launcher_model_start_pending_mod_import(m);
      },
  };
  for (size_t i = 0; i < sizeof starters / sizeof starters[0]; ++i) {
    SCOPED_TRACE(i);
    // Cleared in each round, so the error checked below must come from the starter just called.
    second.error_text[0] = 0;
    second.mod_status[0] = 0;
    starters[i](&second);
    EXPECT_EQ(second.job_running, 0);
    EXPECT_STREQ(second.error_text, "Failed to start prepare thread.");
    // A poll by the refused model must not take the first model's result or release its record.
    launcher_model_poll_prepare_disc(&second);
  }
  // Left by the last starter, the import, which puts the refusal in the mod status as well as in
  // the error text.
  EXPECT_STREQ(second.mod_status, "Failed to start prepare thread.");
  g_work.post(true);
  // The busy flag falls when the worker ends, even though its result has not been polled.
  wait_idle();
  // The first worker's record is as it left it.
  EXPECT_EQ(g_prep_job.owner, &first);
  EXPECT_EQ(g_prep_job.kind, uint32_t(LAUNCHER_PREP_REBUILD));
  EXPECT_STREQ(g_prep_job.input_path, rom_.c_str());
  EXPECT_STREQ(g_prep_job.output_path, work_.file("first.bin").c_str());
  EXPECT_STREQ(g_prep_job.progress_label, "first at work");
  EXPECT_EQ(g_prep_job.ok, 1u);
  EXPECT_EQ(g_prep_job.done, 1u);
  // Once it is done a new job starts.
  g_work.reset();
  g_work.output = work_.file("second.bin");
  launcher_model_start_rebuild(&second);
  ASSERT_EQ(second.job_running, 1);
  poll_to_end(second);
  EXPECT_STREQ(second.relaunch_path, work_.file("second.bin").c_str());
  EXPECT_STREQ(second.status_text, "Build complete.");
}

}  // namespace
