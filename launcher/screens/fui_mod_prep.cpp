// Stand-in until the mod preparation exists: no job ever runs and PLAY
// commits synchronously.
#include "launcher/screens/fui_mod_prep.h"

#include <cstdio>

#include "launcher/core/ferrox_mod_provider.h"

LauncherModPreparation* s_launch_commit = nullptr;

void mod_note_error(LauncherModel* model) {
  if (!model) return;
  const FerroxLauncherCModProvider* mods = model->mods;
  const char* text = mods && mods->last_error ? mods->last_error(mods->user) : nullptr;
  std::snprintf(model->mod_status, sizeof model->mod_status, "%s", text && *text ? text : "The mod operation failed.");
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
