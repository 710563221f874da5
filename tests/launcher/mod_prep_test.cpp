// Launch-time mod preparation in process, over the fake providers of
// tests/launcher/mod_prep_fakes.h: the two reporting helpers, PLAY's paths
// (synchronous, prepared, queued, failed), the completion step, the
// background preparation's conditions and its no-retry rule, and the modal
// drawn through SDL's software renderer, read back by pixel and by the
// texts Dear ImGui logs.
#include <SDL.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/core/fui_imgui_compat.h"
#include "launcher/screens/fui_mod_prep.h"
#include "tests/launcher/mod_prep_fakes.h"
#include "tests/launcher/screens_test_support.h"

namespace {

// Counts the recorded calls that start with prefix: "commit" matches commits for whichever ROM,
// "commit /roms/game.bin" only those for that path.
int count(const FakeMods& f, const std::string& prefix) {
  int n = 0;
  for (const std::string& c : f.seen())
    if (c.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

// A model with a selected ROM and the preparation of a run published.
class ModPrepBase {
 public:
  void set_up() {
    model_ = std::make_unique<LauncherModel>();
    launcher_model_init(model_.get(), nullptr, nullptr, nullptr);
    select_rom("/roms/game.bin");
    // A marker: later checks can tell a status that was cleared or replaced from one that was left
    // alone.
    snprintf(model_->mod_status, sizeof model_->mod_status, "old status");
    prep_ = std::make_unique<LauncherModPreparation>();
    // Publishing the preparation is what makes the code under test behave as within a run. With a
    // null pointer PLAY commits synchronously, see PlayOutsideARunCommitsSynchronously.
    s_launch_commit = prep_.get();
  }
  void tear_down() {
    // Unpublished first, so the global never points at a preparation that is being destroyed.
    s_launch_commit = nullptr;
    prep_.reset();  // cancels a cancellable worker and joins it
  }
  void select_rom(const char* path) {
    // An empty path also clears the selection, so the two fields cannot disagree.
    model_->rom_selected = path[0] != 0;
    snprintf(model_->rom_path, sizeof model_->rom_path, "%s", path);
  }
  bool active() const { return prep_->job.active; }
  // Only a commit with progress is handed report, whose answer of 0 is how a running commit learns
  // that it should stop.
  bool cancellable() const { return prep_->job.commit_progress != nullptr; }
  // The run loop's end test with a job: 1 the frame goes on, 2 the run ends.
  int end_test() {
    // The completion step is called only once the worker is done. An answer of 1 covers both a job
    // still running and one that ended without ending the run, so finish_job checks active() as
    // well.
    if (!prep_->job.done) return 1;
    return mod_prep_complete(model_.get(), prep_->close_when_finished || closing_) ? 2 : 1;
  }
  // Starts a pending worker and runs the end test until the job is over:
  // the end test's last answer.
  int finish_job() {
    // Some tests have started the worker already; this call then finds nothing pending and the
    // loop just waits for the end.
    mod_prep_start_pending(closing_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int r = end_test();
    while (r == 1 && active() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      r = end_test();
    }
    EXPECT_FALSE(active()) << "the job never ended";
    return r;
  }
  LauncherModel& m() { return *model_; }

  std::unique_ptr<LauncherModel> model_;
  std::unique_ptr<LauncherModPreparation> prep_;
  bool closing_ = false;  // the window's close request
};

// ModPrepBase is not a gtest fixture itself, so it can be joined to ::testing::Test here and to
// ImguiContext in ModPrepFrames without a second Test base.
class ModPrep : public ::testing::Test, public ModPrepBase {
 protected:
  void SetUp() override { set_up(); }
  void TearDown() override { tear_down(); }
};

// ---- Reporting and the synchronous commit ------------------------------------------------

const char* long_error(void*) {
  // Static, because the caller receives a bare pointer into the string after this function has
  // returned.
  static const std::string text(300, 'e');
  return text.c_str();
}
const char* empty_error(void*) { return ""; }
const char* null_error(void*) { return nullptr; }

TEST_F(ModPrep, NoteErrorTakesTheProvidersTextOrTheDefault) {
  FakeMods fake;
  fake.build();
  // A missing provider, a missing last_error, a null text and an empty text all give the default
  // message. A text of 300 characters is cut to 255.
  const struct {
    const char* name;
    bool provider;
    const char* (*last_error)(void*);
    std::string want;
  } cases[] = {
      {"no provider", false, nullptr, "The mod operation failed."},
      {"no last_error", true, nullptr, "The mod operation failed."},
      {"null text", true, null_error, "The mod operation failed."},
      {"empty text", true, empty_error, "The mod operation failed."},
      {"long text", true, long_error, std::string(255, 'e')},
  };
  for (const auto& c : cases) {
    fake.table.last_error = c.last_error;
    m().mods = c.provider ? &fake.table : nullptr;
    mod_note_error(&m());
    EXPECT_EQ(std::string(m().mod_status), c.want) << c.name;
  }
  // A null model must be accepted; there is no status to check, only that the call returns.
  mod_note_error(nullptr);
}

// This check and bios_usable both return 1 and differ in usable, so it is usable that decides
// whether the launch goes on. The text filled in here becomes the mod status.
int32_t bios_refused(const char*, FerroxLauncherCBiosCheck* r) {
  r->usable = 0;
  snprintf(r->text, sizeof r->text, "BIOS region does not match.");
  return 1;
}
int32_t bios_usable(const char*, FerroxLauncherCBiosCheck* r) {
  r->usable = 1;
  return 1;
}

TEST_F(ModPrep, CommitLaunchCommitsThenChecksTheBios) {
  // With no model or no provider there is nothing to commit, which counts as success.
  EXPECT_TRUE(mod_commit_launch(nullptr));
  EXPECT_TRUE(mod_commit_launch(&m())) << "no provider";

  FakePrepProvider fake(FakePrepKind::kSyncFail);
  m().mods = fake.table();
  EXPECT_FALSE(mod_commit_launch(&m()));
  EXPECT_STREQ(m().mod_status, "fake commit refused");
  EXPECT_EQ(count(fake.mods, "commit /roms/game.bin"), 1) << "the effective ROM";

  // From here the commit succeeds, so a refusal can only come from the BIOS check that follows it.
  fake.mods.commit_result = 1;
  m().media_setup = 1;
  m().bios_check_simple = bios_refused;
  EXPECT_FALSE(mod_commit_launch(&m()));
  EXPECT_STREQ(m().mod_status, "BIOS region does not match.");
  m().bios_check_simple = bios_usable;
  EXPECT_TRUE(mod_commit_launch(&m()));
  m().media_setup = 0;
  // The refusing check is put back on purpose: the launch passes although it would say no, which
  // shows that media_setup 0 skips it.
  m().bios_check_simple = bios_refused;
  EXPECT_TRUE(mod_commit_launch(&m())) << "a profile without a BIOS is not checked";
}

// ---- PLAY ----------------------------------------------------------------------------------

TEST_F(ModPrep, PlayWithoutACommitStartsAtOnce) {
  EXPECT_FALSE(m().mods);
  mod_launch_play(&m());
  EXPECT_EQ(m().result_request, 1);
  EXPECT_STREQ(m().mod_status, "");

  FakeMods fake;
  fake.build();
  // A provider without a commit is treated like no provider: the game starts, the old status is
  // cleared and prepare_launch is not asked.
  fake.table.commit = nullptr;
  m().mods = &fake.table;
  m().result_request = 0;
  snprintf(m().mod_status, sizeof m().mod_status, "old");
  mod_launch_play(&m());
  EXPECT_EQ(m().result_request, 1);
  EXPECT_STREQ(m().mod_status, "");
  EXPECT_EQ(count(fake, "prepare_launch"), 0);
}

TEST_F(ModPrep, PlayOutsideARunCommitsSynchronously) {
  s_launch_commit = nullptr;
  FakePrepProvider fake(FakePrepKind::kSyncFail);
  m().mods = fake.table();
  mod_launch_play(&m());
  EXPECT_EQ(m().result_request, 0);
  EXPECT_STREQ(m().mod_status, "fake commit refused");
  // A refused commit moves the user to the mods view, where the reason is shown, and leaves
  // result_request at 0.
  EXPECT_EQ(m().view, LAUNCHER_VIEW_MODS);
  fake.mods.commit_result = 1;
  mod_launch_play(&m());
  EXPECT_EQ(m().result_request, 1);
}

TEST_F(ModPrep, PlayInAGameCommitsSynchronouslyEvenWhenAsynchronous) {
  FakePrepProvider fake(FakePrepKind::kAsync);
  m().mods = fake.table();
  // The preparation is still published here, so in_game alone sends PLAY down the synchronous
  // path: one plain commit, no prepare_launch and no job.
  m().in_game = 1;
  mod_launch_play(&m());
  EXPECT_EQ(m().result_request, 1);
  EXPECT_FALSE(active());
  EXPECT_STREQ(m().mod_status, "");
  EXPECT_EQ(count(fake.mods, "commit /roms/game.bin"), 1);
  EXPECT_EQ(count(fake.mods, "prepare_launch"), 0);
  EXPECT_EQ(fake.progress_commits.load(), 0);
}

TEST_F(ModPrep, PlayAnswersOfPrepare) {
  // An answer of 1 launches at once without a commit; 2 and -1 both fail. The exception row would
  // also answer 1, so its failure can come only from the throw.
  const struct {
    const char* name;
    int32_t prepare;
    const char* error;
    bool throws;
    int32_t result;
    int32_t view;
    std::string status;
  } cases[] = {
      {"ready", 1, nullptr, false, 1, LAUNCHER_VIEW_DASHBOARD, ""},
      {"failure with a text", 2, "prepare refused", false, 0, LAUNCHER_VIEW_MODS, "prepare refused"},
      {"failure without a text", -1, nullptr, false, 0, LAUNCHER_VIEW_MODS, "The mod operation failed."},
      {"exception", 1, nullptr, true, 0, LAUNCHER_VIEW_MODS, "fake prepare_launch"},
  };
  for (const auto& c : cases) {
    FakeMods fake;
    fake.prepare_result = c.prepare;
    fake.error = c.error;
    fake.prepare_throws = c.throws;
    m().mods = fake.build();
    // The model is shared by the rows, so the result and the view of the row before have to be
    // undone.
    m().result_request = 0;
    launcher_model_set_view(&m(), LAUNCHER_VIEW_DASHBOARD);
    mod_launch_play(&m());
    EXPECT_EQ(m().result_request, c.result) << c.name;
    EXPECT_EQ(m().view, c.view) << c.name;
    EXPECT_EQ(std::string(m().mod_status), c.status) << c.name;
    EXPECT_FALSE(active()) << c.name << ": no modal";
    EXPECT_EQ(count(fake, "commit"), 0) << c.name;
  }
}

TEST_F(ModPrep, PlaySynchronousFailureShowsTheProviderTextInTheModsView) {
  FakePrepProvider fake(FakePrepKind::kSyncFail);
  m().mods = fake.table();
  mod_launch_play(&m());
  EXPECT_EQ(m().result_request, 0);
  EXPECT_STREQ(m().mod_status, "fake commit refused");
  EXPECT_EQ(m().view, LAUNCHER_VIEW_MODS);
  EXPECT_FALSE(active());
}

TEST_F(ModPrep, PlayThrowingPrepareReportsTheCallback) {
  FakePrepProvider fake(FakePrepKind::kThrowing);
  m().mods = fake.table();
  mod_launch_play(&m());
  EXPECT_EQ(fake.throws.load(), 1);
  // A fixed text, where the exception row of PlayAnswersOfPrepare shows the text that came with
  // the fake's exception.
  EXPECT_STREQ(m().mod_status, "The mod preparation callback raised an exception.");
  EXPECT_EQ(m().view, LAUNCHER_VIEW_MODS);
  // The background preparation holds back while failed is set, so a callback that throws is not
  // called again on each frame.
  EXPECT_EQ(prep_->failed, 1);
}

TEST_F(ModPrep, PlayQueuesAnAsynchronousCommitAndStartsTheGameWhenItSucceeds) {
  FakePrepProvider fake(FakePrepKind::kAsync);
  m().mods = fake.table();
  mod_launch_play(&m());
  // PLAY only queues here. The wish to launch is kept in launch_after_commit, and the completion
  // step turns it into result_request once the worker has succeeded.
  EXPECT_EQ(m().result_request, 0);
  ASSERT_TRUE(active());
  EXPECT_EQ(prep_->job.start_pending, 1);
  EXPECT_EQ(prep_->launch_after_commit, 1);
  EXPECT_TRUE(cancellable());
  mod_launch_play(&m());  // pressed again while the modal is up
  // The second press returns before asking the provider, so an active job cannot be replaced or
  // doubled.
  EXPECT_EQ(count(fake.mods, "prepare_launch"), 1);

  EXPECT_EQ(finish_job(), 2) << "a success with launch ends the run";
  EXPECT_EQ(m().result_request, 1);
  EXPECT_STREQ(m().mod_status, "");
  EXPECT_TRUE(fake.off_ui_thread.load()) << "the commit ran on the worker";
  EXPECT_EQ(count(fake.mods, "commit /roms/game.bin"), 1);
  char status[64];
  EXPECT_EQ(prep_->job.snapshot(status, sizeof status), 1.0f);
}

TEST_F(ModPrep, PlayQueuesAPlainCommitWithoutPrepare) {
  FakePrepProvider fake(FakePrepKind::kAsyncPlain);
  m().mods = fake.table();
  mod_launch_play(&m());
  ASSERT_TRUE(active());
  // The plain commit takes no report callback, so nothing could tell it to stop.
  EXPECT_FALSE(cancellable());
  EXPECT_EQ(finish_job(), 2);
  EXPECT_EQ(m().result_request, 1);
  EXPECT_EQ(fake.plain_commits.load(), 1);
}

TEST_F(ModPrep, AFailedJobReportsInTheModsView) {
  FakePrepProvider fake(FakePrepKind::kAsync);
  fake.mods.commit_result = 0;
  fake.mods.error = "fake commit refused";
  m().mods = fake.table();
  mod_launch_play(&m());
  // The job is over but the run goes on (1, not 2), because the launcher must stay up to show the
  // error.
  EXPECT_EQ(finish_job(), 1);
  EXPECT_EQ(m().result_request, 0);
  EXPECT_STREQ(m().mod_status, "fake commit refused");
  EXPECT_EQ(m().view, LAUNCHER_VIEW_MODS);
}

TEST_F(ModPrep, ACancelledJobReportsPreparationCanceled) {
  FakePrepProvider fake(FakePrepKind::kAsyncCancel);
  m().mods = fake.table();
  mod_launch_play(&m());
  mod_prep_start_pending(false);
  EXPECT_EQ(end_test(), 1);
  // The same flag that the modal's Cancel button sets. The completion step then reports the
  // cancellation and does not launch, although PLAY had asked for it.
  prep_->job.cancel.store(1);
  EXPECT_EQ(finish_job(), 1);
  EXPECT_STREQ(m().mod_status, "Preparation canceled.");
  EXPECT_EQ(m().view, LAUNCHER_VIEW_MODS);
  EXPECT_EQ(m().result_request, 0);
  EXPECT_EQ(prep_->failed, 0) << "PLAY's job: the background may ask again";
}

TEST_F(ModPrep, AJobEndingWhileClosingEndsTheRunAsAClose) {
  FakePrepProvider fake(FakePrepKind::kAsync);
  m().mods = fake.table();
  mod_launch_play(&m());
  // Closing wins over launch_after_commit, which PLAY has set to 1: the run ends with
  // result_request still 0. PLAY itself leaves the status alone when it queues, so the marker
  // survives.
  prep_->close_when_finished = 1;
  EXPECT_EQ(finish_job(), 2);
  EXPECT_EQ(m().result_request, 0) << "a close, not a launch";
  EXPECT_STREQ(m().mod_status, "old status") << "nothing reported";
}

TEST_F(ModPrep, AClosedWindowMarksTheWorkerCloseWhenFinished) {
  FakePrepProvider fake(FakePrepKind::kAsync);
  m().mods = fake.table();
  mod_launch_play(&m());
  closing_ = true;
  // A closing window does not drop the pending job. The worker is still started, and
  // close_when_finished makes its end finish the run.
  mod_prep_start_pending(closing_);
  EXPECT_EQ(prep_->close_when_finished, 1);
  EXPECT_EQ(prep_->job.start_pending, 0);
  EXPECT_EQ(finish_job(), 2);
}

TEST_F(ModPrep, APatchFailureSwitchesToTheModsViewBeforeAnyCommit) {
  FakePrepProvider fake(FakePrepKind::kSync);
  m().mods = fake.table();
  m().rom_patch_offered = 1;
  m().settings.rom_patch_enabled = 1;
  // An enabled patch on a ROM with this status stops PLAY before the provider is asked to commit.
  // The reason goes to status_text, not to mod_status.
  m().rom_status = 2;  // not verified: the patch cannot be applied
  mod_launch_play(&m());
  EXPECT_EQ(m().result_request, 0);
  EXPECT_EQ(m().view, LAUNCHER_VIEW_MODS);
  EXPECT_EQ(count(fake.mods, "commit"), 0);
  EXPECT_STREQ(m().status_text, "The source ROM must verify before applying a patch.");
}

// ---- The background preparation ----------------------------------------------------------

class ModPrepFrames : public ImguiContext, public ModPrepBase {
 protected:
  void SetUp() override {
    ImguiContext::SetUp();
    // Dear ImGui needs a built font atlas before a frame can begin, and this fixture sets up no
    // renderer that would build one.
    ImGui::GetIO().Fonts->Build();
    set_up();
  }
  void TearDown() override {
    // The reverse of SetUp: the preparation and its worker go before the Dear ImGui context does.
    tear_down();
    ImguiContext::TearDown();
  }
  // One frame (body drawn inside it), then the between-frames steps.
  void step(const std::function<void()>& body = [] {}) {
    // The order matters. The background step looks at popups and active items, so the frame must
    // have been drawn first, and starting comes last so that a job queued in this step also starts
    // in it.
    frame(body);
    mod_prep_background(&m(), closing_);
    mod_prep_start_pending(closing_);
  }
};

// Moved by the test to play a provider whose content changes. It is reset to 5 in the test because
// it outlives the fixture.
uint64_t g_revision = 5;
uint64_t moving_revision(void*) { return g_revision; }

TEST_F(ModPrepFrames, AFailedPreparationIsAskedOnceUntilPathOrPlayChange) {
  FakeMods fake;
  fake.prepare_result = 2;
  fake.error = "content missing";
  m().mods = fake.build();
  g_revision = 5;
  fake.table.revision = moving_revision;

  for (int i = 0; i < 4; ++i) step();
  EXPECT_EQ(count(fake, "prepare_launch"), 1) << "not every frame";
  EXPECT_STREQ(m().mod_status, "content missing");
  EXPECT_EQ(m().view, LAUNCHER_VIEW_MODS);
  EXPECT_EQ(prep_->failed, 1);

  // Going from 5 to 6 is not enough to ask again: after a failure the preparation holds until the
  // ROM path changes or PLAY is pressed.
  g_revision = 6;
  for (int i = 0; i < 3; ++i) step();
  EXPECT_EQ(count(fake, "prepare_launch"), 1) << "not even for a new revision";

  select_rom("/roms/other.bin");
  for (int i = 0; i < 3; ++i) step();
  EXPECT_EQ(count(fake, "prepare_launch /roms/other.bin"), 1) << "another ROM asks again, once";

  // PLAY asks regardless of the earlier failure, which makes two calls for this path. It also
  // lifts the hold, so the step with revision 7 makes the third.
  mod_launch_play(&m());
  EXPECT_EQ(count(fake, "prepare_launch /roms/other.bin"), 2) << "PLAY asks again";
  g_revision = 7;
  step();
  EXPECT_EQ(count(fake, "prepare_launch /roms/other.bin"), 3) << "after PLAY a new revision is asked";
}

TEST_F(ModPrepFrames, ASuccessfulPreparationRunsItsJobOnceWithoutLaunching) {
  FakePrepProvider fake(FakePrepKind::kAsync);
  m().mods = fake.table();
  step();
  ASSERT_TRUE(active());
  // A job from the background must not start the game: finish_job answers 1 and result_request
  // stays 0, where the same success after PLAY gives 2 and 1.
  EXPECT_EQ(prep_->launch_after_commit, 0);
  EXPECT_EQ(prep_->job.start_pending, 0) << "started in the same step";
  EXPECT_EQ(finish_job(), 1);
  EXPECT_EQ(m().result_request, 0);
  EXPECT_STREQ(m().mod_status, "");
  for (int i = 0; i < 3; ++i) step();
  EXPECT_FALSE(active());
  EXPECT_EQ(count(fake.mods, "prepare_launch"), 1) << "the same revision is not prepared again";
}

TEST_F(ModPrepFrames, PreparedAlreadyClearsTheStatus) {
  FakeMods fake;
  m().mods = fake.build();  // prepare answers 1
  step();
  EXPECT_EQ(count(fake, "prepare_launch"), 1);
  EXPECT_STREQ(m().mod_status, "");
  EXPECT_FALSE(active());
}

TEST_F(ModPrepFrames, ThePreparationWaitsWhileAnythingElseIsGoingOn) {
  using Set = std::function<void(ModPrepFrames&, FakeMods&)>;
  // For the rows whose obstacle is made inside the frame by body and not by a change to the model
  // or the provider.
  const Set none = [](ModPrepFrames&, FakeMods&) {};
  const struct {
    const char* name;
    Set set;
    std::function<void()> body;
  } cases[] = {
      {"netplay lobby list", [](ModPrepFrames& t, FakeMods&) { t.m().view = LAUNCHER_VIEW_NETPLAY; }, [] {}},
      {"lobby", [](ModPrepFrames& t, FakeMods&) { t.m().view = LAUNCHER_VIEW_LOBBY; }, [] {}},
      {"netplay mode", [](ModPrepFrames& t, FakeMods&) { t.m().view = LAUNCHER_VIEW_NETPLAY_MODE; }, [] {}},
      {"sign-in", [](ModPrepFrames& t, FakeMods&) { t.m().view = LAUNCHER_VIEW_NETPLAY_SIGN_IN; }, [] {}},
      {"a result is chosen", [](ModPrepFrames& t, FakeMods&) { t.m().result_request = 2; }, [] {}},
      {"the window is closing", [](ModPrepFrames& t, FakeMods&) { t.closing_ = true; }, [] {}},
      {"no ROM", [](ModPrepFrames& t, FakeMods&) { t.select_rom(""); }, [] {}},
      {"a model job runs", [](ModPrepFrames& t, FakeMods&) { t.m().job_running = 1; }, [] {}},
      {"in a running game", [](ModPrepFrames& t, FakeMods&) { t.m().in_game = 1; }, [] {}},
      {"not asynchronous", [](ModPrepFrames&, FakeMods& f) { f.table.prepare_offered = 0; }, [] {}},
      {"no revision", [](ModPrepFrames&, FakeMods& f) { f.table.revision = nullptr; }, [] {}},
      {"a popup is open", none,
       [] {
         // Opened and begun in the same frame, so it is still open when step runs the background
         // preparation after that frame.
         ImGui::OpenPopup("probe");
         if (ImGui::BeginPopup("probe")) ImGui::EndPopup();
       }},
      {"an item is active", none,
       [] {
         ImGui::Button("probe");
         // Makes the button active through Dear ImGui's internal call, as if it were held down,
         // without having to simulate the mouse.
         ImGui::SetActiveID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
       }},
  };
  for (const auto& c : cases) {
    FakeMods fake;
    m().mods = fake.build();
    // Every field a row may have changed is put back first, so that each row is tested with its
    // own obstacle alone.
    m().view = LAUNCHER_VIEW_DASHBOARD;
    m().result_request = 0;
    m().job_running = 0;
    m().in_game = 0;
    closing_ = false;
    select_rom("/roms/game.bin");
    c.set(*this, fake);
    step(c.body);
    EXPECT_EQ(count(fake, "prepare_launch"), 0) << c.name;
    // The provider is not even asked for its revision: the obstacles are checked before it is
    // called.
    EXPECT_EQ(count(fake, "revision"), 0) << c.name;
    // Close the probe popup and let the active item lapse.
    frame([] {
      // A popup can only be closed from inside its own Begin and End, so this frame has to submit
      // it once more.
      if (ImGui::BeginPopup("probe")) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
      }
    });
    // Dear ImGui drops an active item that is no longer submitted, but only as a later frame
    // begins, hence the extra empty frame.
    frame([] {});
  }
  FakeMods fake;
  m().mods = fake.build();
  // The counter-check: with no obstacle the same setup does ask, so the zeros above come from the
  // rows and not from a fixture that never asks.
  m().view = LAUNCHER_VIEW_MODS;
  step();
  EXPECT_EQ(count(fake, "prepare_launch"), 1) << "the mods view allows it";
}

// ---- The modal -----------------------------------------------------------------------------

struct Rgb {
  int r, g, b;
};

class ModPrepModal : public ModPrepFrames {
 protected:
  void SetUp() override {
    ModPrepFrames::SetUp();
    // On a little-endian machine this format lies in memory as R, G, B, A bytes, the order that
    // at() reads and that the PNG writer expects.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(surface_, nullptr);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr);
    // Applied before anything is drawn or compared, since the tests take their expected colours
    // from the resulting style.
    screens_apply(&theme_, 1.0f);
    ASSERT_TRUE(fui_imgui_sdlrenderer_init(renderer_));
    s_renderer_surface = true;
    ImGui::GetIO().DisplaySize = ImVec2(float(kW), float(kH));
  }
  void TearDown() override {
    // The backend goes before the renderer whose textures it uses, the renderer before the surface
    // it draws into, and the Dear ImGui context last.
    fui_imgui_sdlrenderer_shutdown();
    s_renderer_surface = false;
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    ModPrepFrames::TearDown();
  }
  // A queued job whose worker is never started.
  void queue(bool cancellable) {
    FakeMods& f = fake_;
    f.build();
    m().mods = &f.table;
    // Queued directly and not through PLAY, so no worker runs and the progress and the text stay
    // as the test sets them. The presence of a progress commit is what makes the modal offer
    // Cancel.
    ASSERT_TRUE(prep_->job.queue(f.table.commit, f.table.last_error, f.table.user, "/roms/game.bin",
                                 cancellable ? commit_stub : nullptr));
    draw("modal_first");  // a window sized to its content shows from its second frame
  }
  // Never called, as the worker is not started; only its being non-null counts.
  static int32_t commit_stub(void*, const char*, FerroxLauncherCModCommitReport, void*) { return 1; }
  // Draws the preparation's interface; the modal's texts as Dear ImGui logs
  // them, one per line (a button as "[ label ]").
  std::vector<std::string> draw(const char* name) {
    fui_imgui_sdlrenderer_new_frame();
    ImGui::NewFrame();
    // The modal's End finishes the log, which hands the text to the clipboard.
    ImGuiIO& io = ImGui::GetIO();
    // Static because the clipboard callback is a plain function pointer: its lambda can capture
    // nothing and so can only reach a static.
    static std::string logged;
    logged.clear();
    io.SetClipboardTextFn = [](void*, const char* text) { logged = text; };
    ImGui::LogToClipboard();
    draw_crt_background(ImVec2(0.0f, 0.0f), ImGui::GetIO().DisplaySize);
    draw_mod_prep_modal(&m(), &theme_);
    // Closes the log when no modal was drawn to do so, and does nothing if the log is already
    // finished.
    ImGui::LogFinish();
    ImGui::Render();
    // Magenta stays visible wherever nothing is drawn over it, so a gap shows in the saved
    // picture.
    SDL_SetRenderDrawColor(renderer_, 255, 0, 255, 255);
    SDL_RenderClear(renderer_);
    fui_imgui_sdlrenderer_draw(ImGui::GetDrawData(), renderer_);
    // SDL may hold back drawing commands until the frame is presented, so the surface is read only
    // after this.
    SDL_RenderPresent(renderer_);
    // The result is ignored because the directory usually exists from an earlier draw.
    mkdir(VASK_MOD_PREP_SHOT_DIR, 0755);
    const std::string path = std::string(VASK_MOD_PREP_SHOT_DIR) + "/" + name + ".png";
    stbi_write_png(path.c_str(), kW, kH, 4, surface_->pixels, surface_->pitch);
    std::vector<std::string> lines;
    std::istringstream in(logged);
    for (std::string line; std::getline(in, line);) {
      // Strips the indentation that the log adds and drops blank lines, so that has() can compare
      // whole lines.
      const size_t first = line.find_first_not_of(' ');
      if (first != std::string::npos) lines.push_back(line.substr(first));
    }
    return lines;
  }
  // Compares the whole line, so "Preparing game" is not found in "Preparing your game...".
  static bool has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
      if (l == text) return true;
    return false;
  }
  // The lookup needs the full name with the part after ##, which Dear ImGui keeps out of the
  // visible title. It gives null if the window was never drawn.
  ImGuiWindow* modal() const { return ImGui::FindWindowByName("Preparing game##launch_commit"); }
  Rgb at(int x, int y) const {
    const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }
  static Rgb rgb(const ImVec4& c) {
    return {int(std::lround(c.x * 255.0f)), int(std::lround(c.y * 255.0f)), int(std::lround(c.z * 255.0f))};
  }
  static bool near(Rgb a, Rgb b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
  }
  // The bar's row: the first pixel row, inside the modal, where the frame
  // colour runs for a third of the width or more after x0.
  int bar_row(int x0, int x1, Rgb fill, Rgb frame) const {
    for (int y = 0; y < kH; ++y) {
      // Counts the matching pixels of the row whether or not they touch, so a bar that is part
      // fill and part frame adds up. In a width of 360 more than 120 must match.
      int run = 0;
      for (int x = x0; x < x1; ++x)
        if (near(at(x, y), fill) || near(at(x, y), frame)) ++run;
      if (run > (x1 - x0) / 3) return y + 4;  // into the bar, below its rounded edge
    }
    // No row qualified. Callers check for a positive row before they read pixels from it.
    return -1;
  }

  static constexpr int kW = 640;
  static constexpr int kH = 400;
  FakeMods fake_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

TEST_F(ModPrepModal, ShowsTheProgressTheStatusAndCancel) {
  queue(true);
  // Written from the test's own thread, which is fine as no worker is running; the modal reads the
  // pair back through the job.
  LauncherModCommitJob::report(&prep_->job, 0.5f, "Copying texture pack");
  const std::vector<std::string> lines = draw("modal_half");
  ImGuiWindow* w = modal();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Size.x, 420.0f);
  EXPECT_NEAR(w->Pos.x + w->Size.x * 0.5f, kW * 0.5f, 1.0f);
  EXPECT_NEAR(w->Pos.y + w->Size.y * 0.5f, kH * 0.5f, 1.0f);
  EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoMove);
  EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoResize);
  EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoCollapse);
  EXPECT_TRUE(has(lines, "Preparing game")) << "the title";
  EXPECT_TRUE(has(lines, "Preparing your game..."));
  EXPECT_TRUE(has(lines, "Copying texture pack"));
  EXPECT_TRUE(has(lines, "Checking and preparing your selected content. Please wait."));
  EXPECT_TRUE(has(lines, "[ Cancel ]"));
  EXPECT_FALSE(has(lines, "Canceling preparation..."));

  // The window's own background is the theme's, and the bar is half full.
  const Rgb bg = rgb(fui_col(theme_.bg));
  // A point 30 pixels in from the right and 10 up from the bottom edge, where neither the bar nor
  // the button is drawn.
  EXPECT_TRUE(near(at(int(w->Pos.x + w->Size.x) - 30, int(w->Pos.y + w->Size.y) - 10), bg));
  const int x0 = int(w->Pos.x) + 30, x1 = int(w->Pos.x + w->Size.x) - 30;
  const Rgb fill = rgb(ImGui::GetStyleColorVec4(ImGuiCol_PlotHistogram));
  const Rgb frame = rgb(ImGui::GetStyleColorVec4(ImGuiCol_FrameBg));
  const int y = bar_row(x0, x1, fill, frame);
  ASSERT_GT(y, 0);
  // With a window 420 wide, x0 + 20 is 50 pixels in and x1 - 20 is 370 in. They lie on either side
  // of the middle at 210, so a half-full bar must show fill at the first and frame at the second.
  EXPECT_TRUE(near(at(x0 + 20, y), fill));
  EXPECT_TRUE(near(at(x1 - 20, y), frame));
}

TEST_F(ModPrepModal, IndeterminateProgressDrawsAMovingSegment) {
  // Nothing is reported, so the progress is still the -1 that queue sets, which the modal draws as
  // unknown.
  queue(false);
  std::vector<std::string> lines = draw("modal_unknown_a");
  EXPECT_FALSE(has(lines, "[ Cancel ]")) << "a plain commit cannot be cancelled";
  ImGuiWindow* w = modal();
  ASSERT_NE(w, nullptr);
  const int x0 = int(w->Pos.x) + 20, x1 = int(w->Pos.x + w->Size.x) - 20;
  const Rgb fill = rgb(ImGui::GetStyleColorVec4(ImGuiCol_PlotHistogram));
  const Rgb frame = rgb(ImGui::GetStyleColorVec4(ImGuiCol_FrameBg));
  auto segment = [&](int y) {
    std::vector<int> xs;
    for (int x = x0; x < x1; ++x)
      if (near(at(x, y), fill)) xs.push_back(x);
    return xs;
  };
  int y = -1;
  std::vector<int> first, second;
  // Advance the clock until the segment is inside the bar, then once more.
  for (int i = 0; i < 60 && first.empty(); ++i) {
    ImGui::GetIO().DeltaTime = 0.05f;
    draw("modal_unknown_a");
    y = bar_row(x0, x1, fill, frame);
    if (y > 0) first = segment(y);
  }
  ASSERT_FALSE(first.empty()) << "no indeterminate segment drawn";
  // The scanned width is 420 - 40 = 380, so the fill must cover fewer than 190 pixels.
  EXPECT_LT(int(first.size()), (x1 - x0) / 2) << "a segment, not a full bar";
  ImGui::GetIO().DeltaTime = 0.1f;
  draw("modal_unknown_b");
  // The same row can be used again, since only the clock has changed between the two draws.
  second = segment(y);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first.front(), second.front()) << "the segment moves with time";
}

TEST_F(ModPrepModal, ClosingAndCancellingTexts) {
  queue(true);
  prep_->close_when_finished = 1;
  std::vector<std::string> lines = draw("modal_closing");
  // Closing replaces the waiting text but keeps the button; that goes only once the cancel flag is
  // set, when the canceling text appears.
  EXPECT_TRUE(has(lines, "Closing when preparation finishes."));
  EXPECT_FALSE(has(lines, "Checking and preparing your selected content. Please wait."));
  EXPECT_TRUE(has(lines, "[ Cancel ]"));
  prep_->job.cancel.store(1);  // as the run loop does while closing
  lines = draw("modal_cancelling");
  EXPECT_TRUE(has(lines, "Canceling preparation..."));
  EXPECT_FALSE(has(lines, "[ Cancel ]"));
}

TEST_F(ModPrepModal, PressingCancelSetsTheCancelFlag) {
  queue(true);
  draw("modal_cancel_press");
  ImGuiWindow* w = modal();
  ASSERT_NE(w, nullptr);
  // The button is the control-coloured box below the bar (whose frame has
  // the same colour).
  const Rgb button = rgb(ImGui::GetStyleColorVec4(ImGuiCol_Button));
  const int bar = bar_row(int(w->Pos.x) + 30, int(w->Pos.x + w->Size.x) - 30,
                          rgb(ImGui::GetStyleColorVec4(ImGuiCol_PlotHistogram)), button);
  ASSERT_GT(bar, 0);
  // Inverted bounds, so the first matching pixel sets all four. A max_x still at -1 means that
  // none was found.
  int min_x = kW, min_y = kH, max_x = -1, max_y = -1;
  // Starts 12 pixels below the bar row to get past the rest of the bar, which would otherwise be
  // taken for part of the button.
  for (int y = bar + 12; y < int(w->Pos.y + w->Size.y); ++y)
    for (int x = int(w->Pos.x); x < int(w->Pos.x + w->Size.x); ++x)
      if (near(at(x, y), button, 1)) {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
      }
  ASSERT_GE(max_x, 0) << "no button drawn";
  const float cx = (min_x + max_x) * 0.5f, cy = (min_y + max_y) * 0.5f;
  ImGuiIO& io = ImGui::GetIO();
  // Dear ImGui handles input as a frame begins, and a button fires on release after a press over
  // it. Moving, pressing and releasing therefore each need a frame of their own.
  fui_imgui_mouse_pos(io, cx, cy);
  draw("modal_cancel_press");
  fui_imgui_mouse_button(io, 0, true);
  draw("modal_cancel_press");
  fui_imgui_mouse_button(io, 0, false);
  draw("modal_cancel_press");
  EXPECT_EQ(prep_->job.cancel.load(), 1);
}

}  // namespace
