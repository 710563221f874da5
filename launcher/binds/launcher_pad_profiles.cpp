// Controller profiles of the Controls page.
#include "launcher/binds/launcher_binds.h"

// Pad display names come from the controller store once pad profiles are
// kept; until then the model's names stay as the sources set them.
void launcher_binds_hydrate_psx_pad_names(LauncherModel*) {}
