// The background job: the starters, the worker and the per-frame poll.
#include <SDL.h>

#include <cstring>

#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_job.h"
#include "launcher/core/launcher_model.h"

// Runs one launcher job at a time on a detached thread and brings its outcome back to the model. A
// starter claims the shared record, fills it with copies of its input and a callback, then spawns
// the worker, which stores the result and sets done under the lock. The per-frame poll picks up
// progress and, once done is set, copies the result out and passes it to the ending for that kind.
// Content import splits the start in two: the record is filled first, and a later call spawns the
// thread.
LauncherPrepJob g_prep_job;
SDL_mutex* g_prep_lock = nullptr;
uint32_t g_prep_lock_ready = 0;
// Set by claim; cleared by the worker as it ends, or by release when no thread could be created.
// It guards the record whichever model owns it, while job_running belongs to one model.
uint32_t g_prep_busy = 0;

namespace {

const char kThreadFailed[] = "Failed to start prepare thread.";

// Null and empty host texts both count as not given. The result points at one of the two
// arguments, so it lasts no longer than they do.
const char* or_default(const char* host, const char* fallback) { return host && host[0] ? host : fallback; }

// Without a mutex this does nothing, so the job code still runs when SDL could not create one, but
// then unsynchronized.
void lock() {
  if (g_prep_lock) SDL_LockMutex(g_prep_lock);
}
void unlock() {
  if (g_prep_lock) SDL_UnlockMutex(g_prep_lock);
}

// Ends a start that got no thread. Clearing job_running lets the starters accept a new request and
// stops the poll from waiting for a result.
void thread_failed(LauncherModel* m) {
  m->job_running = 0;
  safe_copy(m->error_text, sizeof m->error_text, kThreadFailed);
  m->status_text[0] = 0;
}

// Claims the record for a new job: false while an earlier worker still runs.
bool claim() {
  prep_lock_ensure();
  lock();
  // Test and set happen under one lock, so two callers cannot both find the record free.
  const bool free = !g_prep_busy;
  if (free) g_prep_busy = 1;
  unlock();
  return free;
}

void release() {
  lock();
  g_prep_busy = 0;
  unlock();
}

// Creates the worker for the claimed record and lets it go.
bool spawn() {
  // The record must be complete here: the worker may read its kind and callbacks at once.
  SDL_Thread* thread = SDL_CreateThread(prep_thread_main, "launcher job", &g_prep_job);
  if (!thread) {
    release();
    return false;
  }
  // Nobody joins the thread; its end is seen through done and g_prep_busy, and SDL frees its
  // resources when it exits.
  SDL_DetachThread(thread);
  return true;
}

// Record and model for a job of kind on input (claimed already).
void fill(LauncherModel* m, uint32_t kind, const char* input) {
  // Clears the previous job's done, progress and callbacks too. A stale done would make the next
  // poll end the new job at once, so this must come before the thread exists.
  memset(&g_prep_job, 0, sizeof g_prep_job);
  g_prep_job.kind = kind;
  // Negative means no fraction is known yet; the poll passes on values from 0 up.
  g_prep_job.progress = -1.0f;
  g_prep_job.owner = m;
  safe_copy(g_prep_job.input_path, sizeof g_prep_job.input_path, input);
  m->job_running = 1;
  m->job_spinner = 0.0f;
  m->job_progress = -1.0f;
  m->error_text[0] = 0;
}

// The common start. title null leaves the model's title as it is; setup
// completes the record's kind-specific fields before the thread starts.
template <typename Setup>
void start(LauncherModel* m, uint32_t kind, const char* input, const char* title, const char* status, Setup setup) {
  if (!claim()) {
    thread_failed(m);
    return;
  }
  fill(m, kind, input);
  // Runs on the caller's thread before the spawn, so a setup may read the model; the worker then
  // works from the record.
  setup(g_prep_job);
  if (title) safe_copy(m->job_title, sizeof m->job_title, title);
  safe_copy(m->status_text, sizeof m->status_text, status);
  if (!spawn()) thread_failed(m);
}

void start_build(LauncherModel* m, uint32_t kind, FerroxLauncherCBuildJob fn, const char* title,
                 const char* status) {
  start(m, kind, m->rom_path, title, status, [fn](LauncherPrepJob& job) { job.build = fn; });
}

bool rom_chosen(const LauncherModel* m) { return m->rom_selected && m->rom_path[0]; }

// Reopens the setup screen at step 1 when the job came from there or a BIOS regeneration is under
// way. return_to_setup is used up either way, so a later job does not jump back.
void setup_return(LauncherModel* m) {
  if (m->return_to_setup || m->bios_regen) {
    m->setup_active = 1;
    m->setup_step = 1;
  }
  m->return_to_setup = 0;
}

void toolchain_ready_ending(LauncherModel* m) {
  m->toolchain_ready = 1;
  m->setup_step = 1;
  safe_copy(m->status_text, sizeof m->status_text, "Using existing portable toolchain.");
  m->error_text[0] = 0;
}

// A skipped update counts as none, so a ready toolchain then passes without a download.
bool toolchain_updating(const LauncherModel* m) {
  return m->toolchain_update_available && !m->toolchain_update_skipped;
}

struct BuildTexts {
  const char* done_host;
  const char* done;
  const char* restarting;
  const char* failed;
};

void post_build(LauncherModel* m, uint32_t kind, bool result, const char* output, const char* message) {
  // Each row holds the host's own text, its fallback, the restart text and the failure text. A
  // rebuild with an empty build_complete_text thus shows "Build complete."
  BuildTexts t = {m->build_complete_text, "Build complete.", "Build complete — restarting…", "Rebuild failed."};
  if (kind == LAUNCHER_PREP_PGO)
    t = {m->pgo_done_text, "FMV optimize complete.", "FMV optimize complete — restarting…", "FMV optimize failed."};
  else if (kind == LAUNCHER_PREP_FMV_TIMING)
    t = {m->fmv_timing_done_text, "FMV timing applied.", "FMV timing applied — restarting…",
         "FMV timing apply failed."};
  // Failure undoes the pending BIOS swap and may return to setup; success commits the swap below.
  // Each path must settle it once.
  if (!result) {
    launcher_model_bios_swap_revert(m);
    m->status_text[0] = 0;
    safe_copy(m->error_text, sizeof m->error_text, or_default(message, t.failed));
    setup_return(m);
    return;
  }
  safe_copy(m->relaunch_path, sizeof m->relaunch_path, output);
  launcher_model_bios_swap_commit(m);
  m->return_to_setup = 0;
  lm_persist_setup_sidecars(m);
  m->build_done = 1;
  safe_copy(m->status_text, sizeof m->status_text, or_default(t.done_host, t.done));
  m->error_text[0] = 0;
  // Replaces the completion text just set, since the launcher is about to ask for a restart into
  // relaunch_path.
  if (m->disc_prepare_flag) {
    safe_copy(m->status_text, sizeof m->status_text, t.restarting);
    m->result_request = 3;
  }
}

void post_disc(LauncherModel* m, bool result, const char* output, const char* message) {
  if (!result) {
    launcher_model_bios_swap_revert(m);
    m->status_text[0] = 0;
    safe_copy(m->error_text, sizeof m->error_text, or_default(message, "Disc prepare failed."));
    setup_return(m);
    return;
  }
  // The prepared image becomes the chosen ROM before any chained build, because start_build takes
  // its input from rom_path.
  launcher_model_set_rom(m, output);
  m->error_text[0] = 0;
  // The BIOS swap stays open across the chained build: post_build commits or reverts it, so
  // returning before the commit below is deliberate. return_to_setup also survives, for a build
  // that fails.
  if (m->disc_prepare_restart && m->rebuild) {
    safe_copy(m->status_text, sizeof m->status_text,
              or_default(m->disc_prepare_done_text, "Sources ready — starting build…"));
    launcher_model_begin_rebuild_locked(m);
    return;
  }
  launcher_model_bios_swap_commit(m);
  m->return_to_setup = 0;
  m->build_done = 1;
  safe_copy(m->status_text, sizeof m->status_text, or_default(m->disc_prepare_done_text, "Disc ready."));
}

void post_toolchain(LauncherModel* m, bool ok, const char* message) {
  m->job_title[0] = 0;
  if (!ok) {
    m->status_text[0] = 0;
    safe_copy(m->error_text, sizeof m->error_text, or_default(message, "Toolchain install failed."));
    return;
  }
  m->toolchain_update_skipped = 0;
  m->toolchain_ready = 1;
  m->toolchain_update_available = 0;
  safe_copy(m->status_text, sizeof m->status_text, "Build tools ready — continue with BIOS and disc.");
  m->setup_step = 1;
  m->error_text[0] = 0;
}

void post_bios(LauncherModel* m, bool ok, const char* message) {
  m->job_title[0] = 0;
  if (ok) {
    launcher_model_bios_swap_commit(m);
    launcher_model_refresh_bios_status(m);
    m->error_text[0] = 0;
    safe_copy(m->status_text, sizeof m->status_text, or_default(m->bios_ready_text, "BIOS ready."));
  } else {
    launcher_model_bios_swap_revert(m);
    m->status_text[0] = 0;
    safe_copy(m->error_text, sizeof m->error_text, or_default(message, "BIOS prepare failed."));
  }
  setup_return(m);
}

// The outcome goes to mod_status alone; the title and the progress status are cleared whether the
// import worked or not.
void post_import(LauncherModel* m, bool ok, const char* message) {
  m->job_title[0] = 0;
  m->status_text[0] = 0;
  safe_copy(m->mod_status, sizeof m->mod_status,
            ok ? "Content imported. Changes apply on PLAY."
               : or_default(message, "Content import failed; previous selection retained."));
}

}  // namespace

void prep_lock_ensure() {
  // The ready flag stays 0 if creation fails, so the next call tries again. claim calls this
  // before each spawn, so the worker finds the mutex already in place.
  if (g_prep_lock_ready) return;
  g_prep_lock = SDL_CreateMutex();
  g_prep_lock_ready = g_prep_lock != nullptr;
}

// ---- The worker --------------------------------------------------------------------------

int prep_thread_main(void* data) {
  auto* job = static_cast<LauncherPrepJob*>(data);
  if (!job) return 0;
  // These result fields are written without the lock; the poll leaves them alone until done is set
  // under it.
  job->output_path[0] = 0;
  job->message[0] = 0;
  job->ok = 0;
  const char* missing = nullptr;
  int32_t r = 0;
  switch (job->kind) {
    case LAUNCHER_PREP_REBUILD:
    case LAUNCHER_PREP_PGO:
    case LAUNCHER_PREP_FMV_TIMING:
      if (job->build)
        r = job->build(job->input_path, job->output_path, sizeof job->output_path, job->message,
                       sizeof job->message, prep_progress_cb, job);
      else
        missing = job->kind == LAUNCHER_PREP_REBUILD ? "No rebuild callback."
                  : job->kind == LAUNCHER_PREP_PGO   ? "No PGO optimize callback."
                                                     : "No FMV timing optimize callback.";
      job->ok = r != 0;
      break;
    case LAUNCHER_PREP_TOOLCHAIN:
      if (job->toolchain_ensure)
        r = job->toolchain_ensure(int32_t(job->mode), job->archive_path[0] ? job->archive_path : nullptr,
                                  job->message, sizeof job->message, prep_progress_cb, job);
      else
        missing = "No toolchain ensure callback.";
      job->ok = r != 0;
      if (job->ok) safe_copy(job->output_path, sizeof job->output_path, "ok");
      break;
    case LAUNCHER_PREP_BIOS:
      if (job->bios_prepare)
        r = job->bios_prepare(job->input_path, job->message, sizeof job->message, prep_progress_cb, job);
      else
        missing = "No BIOS prepare callback.";
      job->ok = r != 0;
      if (job->ok) safe_copy(job->output_path, sizeof job->output_path, "ok");
      break;
    case LAUNCHER_PREP_MOD_IMPORT:
      // With no callback ok stays 0 and the message stays empty, so post_import shows its own
      // failure text.
      if (job->resource_import)
        job->ok = uint32_t(job->resource_import(job->import_user, job->package_id, job->feature_id,
                                                job->resource_id, job->input_path, job->source_path,
                                                prep_progress_cb, job, job->message, sizeof job->message));
      break;
    // Disc preparation lands here. The build callback wins when both are set; setup_prepare is the
    // simpler form and reports no progress.
    default:
      if (job->build)
        r = job->build(job->input_path, job->output_path, sizeof job->output_path, job->message,
                       sizeof job->message, prep_progress_cb, job);
      else if (job->setup_prepare)
        r = job->setup_prepare(job->input_path, job->output_path, sizeof job->output_path, job->message,
                               sizeof job->message);
      else
        missing = "No prepare callback.";
      job->ok = r != 0;
      break;
  }
  if (missing) safe_copy(job->message, sizeof job->message, missing);
  // done and the cleared busy flag become visible together, so a poll that sees done can start a
  // chained job at once without claim refusing it.
  lock();
  job->done = 1;
  if (job == &g_prep_job) g_prep_busy = 0;
  unlock();
  return 0;
}

// Called from the running job with the record as data. Reports between two polls merge: 0.2 with
// "Copying", then 0.3 with a null label, reach the model as 0.3 and "Copying".
void prep_progress_cb(void* data, float fraction, const char* label) {
  auto* job = static_cast<LauncherPrepJob*>(data);
  if (!job) return;
  lock();
  job->progress = fraction;
  if (label && label[0]) safe_copy(job->progress_label, sizeof job->progress_label, label);
  job->progress_dirty = 1;
  unlock();
}

// ---- Starters ----------------------------------------------------------------------------

void launcher_model_start_prepare_disc(LauncherModel* m, const char* path) {
  if (!m || m->job_running || !(m->disc_prepare || m->setup_prepare) || !path || !path[0]) return;
  // Choosing the ROM again is skipped when the path is unchanged.
  if (!m->rom_path[0] || strcmp(m->rom_path, path) != 0) launcher_model_set_rom(m, path);
  lm_persist_setup_sidecars(m);
  const FerroxLauncherCBuildJob build = m->disc_prepare;
  const FerroxLauncherCSetupPrepare simple = m->setup_prepare;
  start(m, LAUNCHER_PREP_DISC, path, "", or_default(m->disc_prepare_text, "Preparing disc image…"),
        [build, simple](LauncherPrepJob& job) {
          job.build = build;
          job.setup_prepare = simple;
        });
}

// Checks neither job_running nor the callback; callers do. The null title keeps the current one,
// which is why launcher_model_start_rebuild clears it first.
void launcher_model_begin_rebuild_locked(LauncherModel* m) {
  if (!m) return;
  start_build(m, LAUNCHER_PREP_REBUILD, m->rebuild, nullptr, or_default(m->rebuild_text, "Building game…"));
}

void launcher_model_start_rebuild(LauncherModel* m) {
  if (!m || m->job_running || !m->rebuild) return;
  if (!rom_chosen(m)) {
    safe_copy(m->error_text, sizeof m->error_text, "Select a ROM before rebuilding.");
    return;
  }
  m->job_title[0] = 0;
  launcher_model_begin_rebuild_locked(m);
}

void launcher_model_request_pgo_optimize(LauncherModel* m) {
  if (m && !m->job_running && m->pgo) m->pgo_confirm = 1;
}

void launcher_model_pgo_confirm_cancel(LauncherModel* m) {
  if (m) m->pgo_confirm = 0;
}

// Second half of the confirmation: the request raised the flag, and the conditions are tested
// again because they may have changed while the question was open.
void launcher_model_pgo_confirm_accept(LauncherModel* m) {
  if (!m || m->job_running || !m->pgo) return;
  m->pgo_confirm = 0;
  if (!rom_chosen(m)) {
    safe_copy(m->error_text, sizeof m->error_text, "Select a disc image before optimizing FMV.");
    return;
  }
  start_build(m, LAUNCHER_PREP_PGO, m->pgo, "Optimize FMV Playback",
              or_default(m->pgo_text, "Optimizing FMV (instrument → train → rebuild)…"));
}

void launcher_model_request_fmv_timing_optimize(LauncherModel* m) {
  if (m && !m->job_running && m->fmv_timing) m->fmv_timing_confirm = 1;
}

void launcher_model_fmv_timing_confirm_cancel(LauncherModel* m) {
  if (m) m->fmv_timing_confirm = 0;
}

void launcher_model_fmv_timing_confirm_accept(LauncherModel* m) {
  if (!m || m->job_running || !m->fmv_timing) return;
  m->fmv_timing_confirm = 0;
  if (!rom_chosen(m)) {
    safe_copy(m->error_text, sizeof m->error_text, "Select a disc image before applying FMV timing.");
    return;
  }
  start_build(m, LAUNCHER_PREP_FMV_TIMING, m->fmv_timing, "Apply FMV Timing Opt",
              or_default(m->fmv_timing_text, "Regenerating sources and rebuilding…"));
}

bool launcher_model_can_advance_toolchain(const LauncherModel* m) {
  if (!m || !m->toolchain_offered) return true;
  if (m->job_running) return false;
  // A ready toolchain passes unless an update is pending and not skipped. Otherwise the step needs
  // a source: automatic download or a chosen archive.
  if (!toolchain_updating(m) && m->toolchain_ready) return true;
  return m->toolchain_auto_download || m->toolchain_archive[0];
}

void launcher_model_skip_toolchain_update(LauncherModel* m) {
  if (!m || !m->toolchain_offered || !m->toolchain_ready || !m->toolchain_update_available) return;
  m->toolchain_update_skipped = 1;
  m->setup_step = 1;
  safe_copy(m->status_text, sizeof m->status_text, "Keeping current toolchain — continue with BIOS and disc.");
  m->error_text[0] = 0;
}

void launcher_model_start_ensure_toolchain(LauncherModel* m) {
  if (!m || m->job_running) return;
  if (!m->toolchain_offered) {
    m->toolchain_ready = 1;
    m->setup_step = 1;
    return;
  }
  const bool updating = toolchain_updating(m);
  if (!updating && m->toolchain_ready) {
    toolchain_ready_ending(m);
    return;
  }
  // The host is asked whether a toolchain is already there before anything is installed. A pending
  // update still goes on to the install.
  if (!m->toolchain_ready && m->toolchain_present) {
    const bool present = m->toolchain_present() != 0;
    if (present && !updating) {
      toolchain_ready_ending(m);
      return;
    }
  }
  if (!m->toolchain_ensure) {
    safe_copy(m->error_text, sizeof m->error_text, "Toolchain install is not available in this build.");
    return;
  }
  const bool from_zip = !m->toolchain_auto_download;
  if (from_zip && !m->toolchain_archive[0]) {
    safe_copy(m->error_text, sizeof m->error_text,
              "Select a cmake-clang-v1 toolchain zip, or enable automatic download.");
    return;
  }
  // Zip wins over update: with automatic download off the mode is 0 even for an update. With it
  // on, an update gives 2 and a first install 1.
  const uint32_t mode = from_zip ? 0 : updating ? 2 : 1;
  const char* status = from_zip   ? "Installing toolchain from zip…"
                       : updating ? "Downloading toolchain update…"
                                  : "Downloading portable cmake/clang…";
  const FerroxLauncherCToolchainEnsure ensure = m->toolchain_ensure;
  const char* archive = from_zip ? m->toolchain_archive : "";
  start(m, LAUNCHER_PREP_TOOLCHAIN, "", updating ? "Updating build tools…" : "Installing build tools…", status,
        [ensure, mode, archive](LauncherPrepJob& job) {
          job.toolchain_ensure = ensure;
          job.mode = mode;
          safe_copy(job.archive_path, sizeof job.archive_path, archive);
        });
}

void launcher_model_begin_bios_prepare(LauncherModel* m) {
  if (!m || m->job_running || !m->bios_prepare || !m->settings.bios_path[0]) return;
  const FerroxLauncherCBiosPrepare prepare = m->bios_prepare;
  start(m, LAUNCHER_PREP_BIOS, m->settings.bios_path, or_default(m->bios_prepare_title, "Prepare this BIOS"),
        or_default(m->bios_prepare_status, "Compiling your BIOS for this build…"),
        [prepare](LauncherPrepJob& job) { job.bios_prepare = prepare; });
}

void launcher_model_import_mod_resource(LauncherModel* m, const char* package_id, const char* feature_id,
                                        const char* resource_id, const char* source_path) {
  if (!m || m->job_running || !m->mods || !m->mods->resource_import) return;
  const char* rom = m->effective_rom_path[0] ? m->effective_rom_path : m->rom_selected ? m->rom_path : "";
  if (!rom[0]) {
    safe_copy(m->mod_status, sizeof m->mod_status, "Select your game image before importing content.");
    return;
  }
  // The null tests come first so that strlen never sees null. Overlong text is refused whole: an
  // id of 95 bytes passes, one of 96 does not.
  if (!package_id || !feature_id || !resource_id || !source_path || !source_path[0] || strlen(package_id) >= 96 ||
      strlen(feature_id) >= 96 || strlen(resource_id) >= 96 || strlen(source_path) >= 1024 || strlen(rom) >= 512) {
    safe_copy(m->mod_status, sizeof m->mod_status, "The selected resource path is too long or invalid.");
    return;
  }
  // The record is claimed only when the thread starts; an earlier worker
  // still writing it must not have it cleared under it.
  prep_lock_ensure();
  lock();
  const bool busy = g_prep_busy != 0;
  unlock();
  if (busy) {
    thread_failed(m);
    safe_copy(m->mod_status, sizeof m->mod_status, m->error_text);
    return;
  }
  // job_running is set from here on, though no thread exists yet, so other starters refuse and the
  // filled record survives until the pending start.
  fill(m, LAUNCHER_PREP_MOD_IMPORT, rom);
  safe_copy(g_prep_job.source_path, sizeof g_prep_job.source_path, source_path);
  safe_copy(g_prep_job.package_id, sizeof g_prep_job.package_id, package_id);
  safe_copy(g_prep_job.feature_id, sizeof g_prep_job.feature_id, feature_id);
  safe_copy(g_prep_job.resource_id, sizeof g_prep_job.resource_id, resource_id);
  g_prep_job.resource_import = m->mods->resource_import;
  g_prep_job.import_user = m->mods->user;
  safe_copy(m->job_title, sizeof m->job_title, "Importing game content");
  safe_copy(m->status_text, sizeof m->status_text, "Checking your files and preparing content...");
  g_prep_job.start_pending = 1;
}

void launcher_model_start_pending_mod_import(LauncherModel* m) {
  if (!m || !m->job_running || g_prep_job.owner != m || !g_prep_job.start_pending) return;
  // Cleared before the attempt, so a failed start is reported once and not retried on later calls.
  g_prep_job.start_pending = 0;
  // claim alone is used, not start, because start would refill the record and lose the import's
  // fields.
  if (!claim() || !spawn()) {
    thread_failed(m);
    safe_copy(m->mod_status, sizeof m->mod_status, m->error_text);
  }
}

// ---- The poll ----------------------------------------------------------------------------

void launcher_model_poll_prepare_disc(LauncherModel* m) {
  if (!m || !m->job_running) return;
  m->job_spinner += 0.02f;
  if (m->job_spinner > 1.0f) m->job_spinner = 0.0f;
  lock();
  // The record belongs to another model or has already been collected; its result is not for this
  // one.
  if (g_prep_job.owner != m) {
    unlock();
    return;
  }
  if (g_prep_job.progress_dirty) {
    if (g_prep_job.progress >= 0.0f) m->job_progress = g_prep_job.progress;
    if (g_prep_job.progress_label[0]) safe_copy(m->status_text, sizeof m->status_text, g_prep_job.progress_label);
    g_prep_job.progress_dirty = 0;
  }
  if (!g_prep_job.done) {
    unlock();
    return;
  }
  const uint32_t kind = g_prep_job.kind;
  const bool ok = g_prep_job.ok != 0;
  // Local copies are needed because post_disc may start a rebuild, whose fill clears the record
  // while these texts are still in use.
  char output[512];
  char message[256];
  safe_copy(output, sizeof output, g_prep_job.output_path);
  safe_copy(message, sizeof message, g_prep_job.message);
  g_prep_job.owner = nullptr;
  unlock();

  // Must precede the endings: a chained rebuild sets job_running to 1 again, and clearing it
  // afterwards would stop the polling of that job.
  m->job_running = 0;
  m->job_progress = -1.0f;
  // Builds and disc preparation must also name an output: ok with an empty path is treated as a
  // failure. The other kinds go by ok alone.
  const bool result = ok && output[0];
  switch (kind) {
    case LAUNCHER_PREP_REBUILD:
    case LAUNCHER_PREP_PGO:
    case LAUNCHER_PREP_FMV_TIMING:
      post_build(m, kind, result, output, message);
      break;
    case LAUNCHER_PREP_TOOLCHAIN:
      post_toolchain(m, ok, message);
      break;
    case LAUNCHER_PREP_BIOS:
      post_bios(m, ok, message);
      break;
    case LAUNCHER_PREP_MOD_IMPORT:
      post_import(m, ok, message);
      break;
    default:
      post_disc(m, result, output, message);
      break;
  }
}
