// Stand-ins for the background job's two starters that the BIOS generation
// calls, until the job module exists: they start nothing, so no job runs and
// the model is left as the caller made it.
#include "launcher/core/launcher_model.h"

void launcher_model_begin_bios_prepare(LauncherModel*) {}

void launcher_model_start_prepare_disc(LauncherModel*, const char*) {}
