// Launch-time mod preparation. Sections: texts and helpers, the commit job
// (queue, report, worker), the preparation (revision, observe, request),
// reporting and the synchronous commit, PLAY, the run loop's steps
// (completion, background preparation, worker start), the modal.
#include "launcher/screens/fui_mod_prep.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>

#include "imgui.h"
#include "launcher/core/fui_imgui_compat.h"
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_look.h"

// Runs a mod provider's commit before the game starts, either directly on the UI thread or on a
// worker thread behind a modal. PLAY and the background preparation both go through the one record
// behind s_launch_commit: they read the provider's revision, observe it, then request, which may
// queue the job. A queued job does nothing until mod_prep_start_pending starts its worker, and
// mod_prep_complete later joins that worker and frees the job for the next queue. The worker
// passes progress through the locked report and its outcome through done, which it sets last.
// Failures end in the mod status text and the mods view.
LauncherModPreparation* s_launch_commit = nullptr;

namespace {

constexpr const char* kOperationFailed = "The mod operation failed.";
constexpr const char* kOperationRaised = "The mod operation raised an exception.";
constexpr const char* kPrepareRaised = "The mod preparation callback raised an exception.";
constexpr const char* kCanceled = "Preparation canceled.";

// Copies text into a buffer of size bytes, cut to size - 1 (null: empty).
void put(char* out, size_t size, const char* text) {
  if (!size) return;
  const size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) memcpy(out, text, n);
  out[n] = 0;
}

// An exception's message, or the default when it has none.
const char* message_of(const std::exception& e) {
  const char* what = e.what();
  return what && what[0] ? what : kOperationFailed;
}

// The provider's last error, or null when it gives none.
const char* provider_error(LauncherModLastErrorFn last_error, void* user) {
  const char* text = last_error ? last_error(user) : nullptr;
  return text && text[0] ? text : nullptr;
}

// The thread body. Both catch clauses are needed because an exception leaving a std::thread
// function terminates the process; here it becomes a failed job with a message instead.
void worker_main(LauncherModCommitJob* job) {
  try {
    int32_t r = 0;
    if (job->commit_progress)
      r = job->commit_progress(job->user, job->rom_path.c_str(), &LauncherModCommitJob::report, job);
    else
      r = job->commit(job->user, job->rom_path.c_str());
    job->succeeded = r != 0;
    if (!r) {
      const char* text = provider_error(job->last_error, job->user);
      put(job->error, sizeof job->error, text ? text : kOperationFailed);
    }
  } catch (const std::exception& e) {
    job->succeeded = 0;
    put(job->error, sizeof job->error, message_of(e));
  } catch (...) {
    job->succeeded = 0;
    put(job->error, sizeof job->error, kOperationRaised);
  }
  // Must stay last: the release store pairs with the acquire load in mod_prep_complete, which
  // makes the plain fields succeeded and error visible to the UI thread once it sees done.
  job->done.store(1, std::memory_order_release);
}

// The provider is compared by address and the path by content, so path must not be null. The
// revision is left out because a failed preparation is held back without looking at it;
// mod_prep_background compares it separately.
bool same_observed(const LauncherModPreparation& prep, const FerroxLauncherCModProvider* provider, const char* path) {
  return prep.observed && prep.observed_provider == provider && prep.observed_rom_path == path;
}

// PLAY's failure report: the preparation's error, else the job's, into the
// mod status text, and the mods view.
void report_failure(LauncherModel* model, const LauncherModPreparation& prep) {
  // The preparation's error must be empty for the job's to show, which is why PLAY and request
  // clear it before anything is queued.
  put(model->mod_status, sizeof model->mod_status, prep.error[0] ? prep.error : prep.job.error);
  launcher_model_set_view(model, LAUNCHER_VIEW_MODS);
}

void clear_status(LauncherModel* model) { model->mod_status[0] = 0; }

}  // namespace

// ---- The commit job ----------------------------------------------------------------------

LauncherModCommitJob::~LauncherModCommitJob() {
  // A std::thread destroyed while joinable terminates the process. Without commit_progress the
  // commit has no report call through which to see a cancel, so the join then waits for the whole
  // commit.
  if (!worker.joinable()) return;
  if (commit_progress) cancel.store(1);
  worker.join();
}

bool LauncherModCommitJob::queue(LauncherModCommitFn commit_fn, LauncherModLastErrorFn last_error_fn, void* user_data,
                                 const char* path, LauncherModCommitProgressFn progress_fn) {
  // Refusing while active protects the fields the worker reads without a lock, such as rom_path
  // and user.
  if (!commit_fn || active) return false;
  try {
    // The copy may throw, so it comes before the other fields change and a failure leaves the job
    // idle.
    rom_path = path ? path : "";
  } catch (const std::exception& e) {
    put(error, sizeof error, message_of(e));
    return false;
  }
  commit = commit_fn;
  last_error = last_error_fn;
  user = user_data;
  commit_progress = progress_fn;
  cancel.store(0);
  {
    std::lock_guard<std::mutex> lock(mutex);
    progress = -1.0f;
    status[0] = 0;
  }
  error[0] = 0;
  succeeded = 0;
  // A done left at 1 by the previous job would make mod_prep_complete finish this one before its
  // worker had started.
  done.store(0);
  active = 1;
  start_pending = 1;
  return true;
}

int32_t LauncherModCommitJob::report(void* context, float fraction, const char* text) {
  LauncherModCommitJob* job = static_cast<LauncherModCommitJob*>(context);
  // A 0 tells the provider to stop. Testing before the lock also keeps the last status text in
  // place once a cancel is requested.
  if (!job || job->cancel.load()) return 0;
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    // For example, 0.25 is stored as it is, while 1.5 becomes -1, the unknown progress.
    job->progress = fraction >= 0.0f && fraction <= 1.0f ? fraction : -1.0f;  // NaN fails both tests
    put(job->status, sizeof job->status, text);
  }
  return job->cancel.load() ? 0 : 1;
}

void LauncherModCommitJob::start() {
  try {
    // Assigning to a std::thread that is still joinable terminates the process. That cannot happen
    // through queue, since active is cleared only after the previous worker was joined.
    worker = std::thread(worker_main, this);
  } catch (const std::exception& e) {
    put(error, sizeof error, message_of(e));
    succeeded = 0;
    done.store(1);
  }
}

float LauncherModCommitJob::snapshot(char* text, size_t size) {
  // One lock covers both reads, so the fraction and the text come from the same report.
  std::lock_guard<std::mutex> lock(mutex);
  put(text, size, status);
  return progress;
}

// ---- The preparation -----------------------------------------------------------------------

bool LauncherModPreparation::read_revision(const FerroxLauncherCModProvider* provider, uint64_t* revision) {
  if (!provider || !provider->revision || !revision) {
    put(error, sizeof error, kOperationFailed);
    failed = 1;
    return false;
  }
  try {
    *revision = provider->revision(provider->user);
    return true;
  } catch (const std::exception& e) {
    put(error, sizeof error, message_of(e));
  } catch (...) {
    put(error, sizeof error, kPrepareRaised);
  }
  failed = 1;
  return false;
}

bool LauncherModPreparation::observe(const FerroxLauncherCModProvider* provider, const char* rom_path,
                                     uint64_t revision) {
  try {
    observed_rom_path = rom_path ? rom_path : "";
  } catch (const std::exception& e) {
    put(error, sizeof error, message_of(e));
    return false;
  }
  // Reached only once the path is copied, so a failed copy leaves the earlier provider, revision
  // and failed flag untouched.
  observed_provider = provider;
  observed_revision = revision;
  observed = 1;
  failed = 0;
  return true;
}

int LauncherModPreparation::request(const FerroxLauncherCModProvider* provider, const char* rom_path, bool launch) {
  error[0] = 0;
  if (!provider || !provider->prepare_launch) {
    put(error, sizeof error, kOperationFailed);
    return 3;
  }
  try {
    // The provider answers 1 when nothing is left to commit and 0 when a commit is needed; any
    // other value is a failure explained by its last_error.
    const int32_t r = provider->prepare_launch(provider->user, rom_path);
    if (r == 1) return 1;
    if (r != 0) {
      const char* text = provider_error(provider->last_error, provider->user);
      put(error, sizeof error, text ? text : kOperationFailed);
      return 3;
    }
  } catch (const std::exception& e) {
    put(error, sizeof error, message_of(e));
    failed = 1;
    return 3;
  } catch (...) {
    put(error, sizeof error, kPrepareRaised);
    failed = 1;
    return 3;
  }
  launch_after_commit = launch;
  if (job.active || !provider->commit) return 3;
  // When queue fails to copy the path, the reason is in job.error and this record's error stays
  // empty, so report_failure falls back to the job's text.
  if (!job.queue(provider->commit, provider->last_error, provider->user, rom_path, provider->commit_with_progress))
    return 3;
  return 2;
}

// ---- Reporting and the synchronous commit ------------------------------------------------

void mod_note_error(LauncherModel* model) {
  if (!model) return;
  const FerroxLauncherCModProvider* p = model->mods;
  const char* text = p ? provider_error(p->last_error, p->user) : nullptr;
  put(model->mod_status, sizeof model->mod_status, text ? text : launcher_i18n_text(kOperationFailed));
}

bool mod_commit_launch(LauncherModel* model) {
  if (!model) return true;
  const FerroxLauncherCModProvider* p = model->mods;
  // The commit answers 0 on failure. Without a provider or a commit this step is passed over and
  // only the BIOS check can refuse.
  if (p && p->commit && !p->commit(p->user, launcher_model_effective_rom_path(model))) {
    mod_note_error(model);
    return false;
  }
  if (model->media_setup && (model->bios_check || model->bios_check_simple)) {
    launcher_model_refresh_bios_status(model);
    if (!model->bios_ok) {
      put(model->mod_status, sizeof model->mod_status, model->bios_status);
      return false;
    }
  }
  return true;
}

// ---- PLAY ----------------------------------------------------------------------------------

void mod_launch_play(LauncherModel* model) {
  if (!model) return;
  if (!launcher_model_prepare_rom_patch(model)) {
    // The mods view opens only when a patch is both offered and enabled; otherwise a refused patch
    // leaves the current view as it is.
    if (model->rom_patch_offered && model->settings.rom_patch_enabled)
      launcher_model_set_view(model, LAUNCHER_VIEW_MODS);
    return;
  }
  LauncherModPreparation* prep = s_launch_commit;
  if (!prep) {
    // Outside a run (no preparation record) the commit is synchronous; its
    // failure is shown in the mods view like every PLAY failure.
    if (mod_commit_launch(model))
      model->result_request = 1;
    else
      launcher_model_set_view(model, LAUNCHER_VIEW_MODS);
    return;
  }
  const char* path = launcher_model_effective_rom_path(model);
  if (prep->job.active) return;
  // Clearing this lets the background preparation ask again for a provider and ROM that failed
  // before.
  prep->failed = 0;
  prep->error[0] = 0;
  const FerroxLauncherCModProvider* p = model->mods;
  if (!p || !p->commit) {
    clear_status(model);
    model->result_request = 1;
    return;
  }
  // Here the commit runs on the UI thread and blocks it until done, with no job and no modal.
  if (model->in_game || !p->prepare_offered) {
    if (p->commit(p->user, path)) {
      clear_status(model);
      model->result_request = 1;
      return;
    }
    const char* text = provider_error(p->last_error, p->user);
    put(prep->error, sizeof prep->error, text ? text : launcher_i18n_text(kOperationFailed));
    report_failure(model, *prep);
    return;
  }
  if (p->prepare_launch && p->revision) {
    uint64_t revision = 0;
    // Observing before the request records this revision, so the background preparation does not
    // repeat the same work while provider, ROM and revision stay the same.
    if (!prep->read_revision(p, &revision) || !prep->observe(p, path, revision)) {
      report_failure(model, *prep);
      return;
    }
    switch (prep->request(p, path, true)) {
      case 1:
        clear_status(model);
        model->result_request = 1;
        return;
      case 2:
        return;  // the modal takes over; success starts the game
      default:
        report_failure(model, *prep);
        return;
    }
  }
  // Without prepare_launch or revision there is nothing to ask first, so the commit is queued
  // directly. The flag makes mod_prep_complete set the result on success.
  prep->launch_after_commit = 1;
  if (!prep->job.queue(p->commit, p->last_error, p->user, path, p->commit_with_progress)) report_failure(model, *prep);
}

// ---- The run loop's steps ----------------------------------------------------------------

bool mod_prep_complete(LauncherModel* model, bool closing) {
  LauncherModPreparation* prep = s_launch_commit;
  if (!model || !prep || !prep->job.active || !prep->job.done.load(std::memory_order_acquire)) return false;
  LauncherModCommitJob& job = prep->job;
  // Not joinable when start could not create the thread; done was set there too, so the failure
  // still arrives here.
  if (job.worker.joinable()) job.worker.join();
  job.active = 0;
  // While closing, the outcome is dropped: neither a success nor an error is reported.
  if (closing) return true;
  const bool background = !prep->launch_after_commit;
  // Tested before succeeded, so a commit that finished in spite of a cancel request still counts
  // as canceled and does not start the game.
  if (job.cancel.load()) {
    put(prep->error, sizeof prep->error, launcher_i18n_text(kCanceled));
    report_failure(model, *prep);
  } else if (job.succeeded) {
    clear_status(model);
    if (prep->launch_after_commit) {
      model->result_request = 1;
      return true;
    }
    return false;
  } else {
    report_failure(model, *prep);
  }
  // A background preparation that did not succeed is not asked again for
  // the same provider and ROM (PLAY or another ROM clears this).
  if (background) prep->failed = 1;
  return false;
}

void mod_prep_background(LauncherModel* model, bool closing) {
  LauncherModPreparation* prep = s_launch_commit;
  if (!model || !prep || prep->job.active || closing) return;
  if (model->result_request != 0 || !model->rom_selected || model->job_running || model->in_game) return;
  const int32_t v = model->view;
  if (v == LAUNCHER_VIEW_NETPLAY || (v >= LAUNCHER_VIEW_LOBBY && v <= LAUNCHER_VIEW_NETPLAY_SIGN_IN)) return;
  // The item and popup queries need an ImGui context; without one they are skipped and the
  // preparation goes on.
  if (ImGui::GetCurrentContext() &&
      (ImGui::IsAnyItemActive() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel)))
    return;
  const FerroxLauncherCModProvider* p = model->mods;
  if (!p || !p->prepare_offered || !p->commit || !p->prepare_launch || !p->revision) return;
  const char* path = launcher_model_effective_rom_path(model);
  if (!path[0] || (prep->failed && same_observed(*prep, p, path))) return;

  uint64_t revision = 0;
  if (!prep->read_revision(p, &revision)) {
    prep->observe(p, path, 0);
    // Has to follow observe, which clears failed. Together they make the next frames return early
    // for this provider and ROM rather than read the revision again.
    prep->failed = 1;
    report_failure(model, *prep);
    return;
  }
  if (same_observed(*prep, p, path) && prep->observed_revision == revision) return;
  // Preset to failure, so an observe that cannot copy the path takes the reporting branch below. A
  // result of 2 matches neither branch: the job is queued and waits for its start.
  int r = 3;
  if (prep->observe(p, path, revision)) r = prep->request(p, path, false);
  if (r == 1) {
    clear_status(model);
  } else if (r == 3) {
    prep->failed = 1;
    report_failure(model, *prep);
  }
}

void mod_prep_start_pending(bool closing) {
  LauncherModPreparation* prep = s_launch_commit;
  if (!prep || !prep->job.start_pending) return;
  // Cleared first, so each queued job is started once.
  prep->job.start_pending = 0;
  if (closing) prep->close_when_finished = 1;
  prep->job.start();
}

// ---- The modal -----------------------------------------------------------------------------

void draw_mod_prep_modal(LauncherModel* model, const LauncherTheme* theme) {
  (void)model;
  LauncherModPreparation* prep = s_launch_commit;
  if (!prep || !prep->job.active) return;
  LauncherModCommitJob& job = prep->job;
  modal_centre_next(ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(420.0f, 0.0f), ImGuiCond_Always);
  if (!theme) theme = g_th;
  if (theme) ImGui::PushStyleColor(ImGuiCol_WindowBg, fui_col(theme->bg));
  const ImGuiWindowFlags flags =
      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin("Preparing game##launch_commit", nullptr, flags)) {
    ImGui::TextUnformatted(launcher_i18n_text("Preparing your game..."));
    // A local copy, so the lock is not held while drawing and the worker can go on reporting.
    char status[sizeof job.status];
    // With unknown progress at 12.5 seconds the bar receives -13.5; a known 0.4 is passed
    // unchanged.
    const float progress = job.snapshot(status, sizeof status);
    // Minus the running time (and one, so that it is negative from the start).
    fui_imgui_progress_bar(progress >= 0.0f ? progress : -1.0f - float(ImGui::GetTime()), ImVec2(-1.0f, 12.0f), "");
    if (status[0]) ImGui::TextWrapped("%s", status);
    ImGui::TextWrapped("%s", launcher_i18n_text(prep->close_when_finished
                                                     ? "Closing when preparation finishes."
                                                     : "Checking and preparing your selected content. Please wait."));
    // Offered only with commit_progress, whose report calls pass the cancel on. The job stays
    // active, and the modal open, until the worker is done.
    if (job.commit_progress && !job.cancel.load() && ImGui::Button(launcher_i18n_text("Cancel"))) job.cancel.store(1);
    if (job.cancel.load()) ImGui::TextUnformatted(launcher_i18n_text("Canceling preparation..."));
  }
  // ImGui requires End after each Begin, even one that returned false, so it stands outside the
  // if.
  ImGui::End();
  if (theme) ImGui::PopStyleColor();
}
