// Stand-in until the mod preparation exists: the provider's commit runs
// synchronously; a queued job runs its commit on a worker and ends as a
// close or a launch; PLAY takes the ROM patch step and then that commit;
// there is no background preparation and no modal.
#include "launcher/screens/fui_mod_prep.h"

#include <cstdio>

LauncherModPreparation* s_launch_commit = nullptr;

namespace {

const char* provider_error(const FerroxLauncherCModProvider* mods) {
  const char* text = mods && mods->last_error ? mods->last_error(mods->user) : nullptr;
  return text && *text ? text : "The mod operation failed.";
}

void report(LauncherModel* model, const char* text) {
  safe_copy(model->mod_status, sizeof model->mod_status, text);
  launcher_model_set_view(model, LAUNCHER_VIEW_MODS);
}

}  // namespace

void LauncherModCommitJob::start() {
  worker = std::thread([this] {
    const int32_t r = commit ? commit(user, rom_path.c_str()) : 0;
    succeeded = r != 0;
    if (!succeeded) {
      const char* text = last_error ? last_error(user) : nullptr;
      std::snprintf(error, sizeof error, "%s", text && *text ? text : "The mod operation failed.");
    }
    done = 1;
  });
}

void mod_note_error(LauncherModel* model) {
  if (!model) return;
  safe_copy(model->mod_status, sizeof model->mod_status, provider_error(model->mods));
}

bool mod_commit_launch(LauncherModel* model) {
  if (!model) return true;
  const FerroxLauncherCModProvider* mods = model->mods;
  if (mods && mods->commit && !mods->commit(mods->user, launcher_model_effective_rom_path(model))) {
    mod_note_error(model);
    return false;
  }
  return true;
}

bool mod_prep_complete(LauncherModel* model, bool closing) {
  LauncherModPreparation* prep = s_launch_commit;
  if (!prep || !prep->job.done) return false;
  if (prep->job.worker.joinable()) prep->job.worker.join();
  prep->job.active = 0;
  if (closing) return true;
  if (prep->job.succeeded) {
    model->mod_status[0] = 0;
    if (prep->launch_after_commit) {
      model->result_request = 1;
      return true;
    }
    return false;
  }
  report(model, prep->job.cancel ? "Preparation canceled." : prep->job.error);
  return false;
}

void mod_prep_background(LauncherModel*, bool) {}

void mod_prep_start_pending(bool closing) {
  LauncherModPreparation* prep = s_launch_commit;
  if (!prep || !prep->job.start_pending) return;
  prep->job.start_pending = 0;
  if (closing) prep->close_when_finished = 1;
  prep->job.start();
}

void draw_mod_prep_modal(LauncherModel*, const LauncherTheme*) {}

void mod_launch_play(LauncherModel* model) {
  if (!model) return;
  if (!launcher_model_prepare_rom_patch(model)) {
    if (model->rom_patch_offered && model->settings.rom_patch_enabled) launcher_model_set_view(model, LAUNCHER_VIEW_MODS);
    return;
  }
  if (mod_commit_launch(model))
    model->result_request = 1;
  else
    launcher_model_set_view(model, LAUNCHER_VIEW_MODS);
}
