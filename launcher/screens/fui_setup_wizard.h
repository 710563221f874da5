// The first-run setup wizard and, while the model's job runs, its progress
// modal. Both only read the model and act through its setup operations; the
// texts are shown as written (not translated). Launcher thread only.
#pragma once

#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// Every frame: polls the model's job; while it runs shows the progress modal,
// else, while the host offers the setup and it is pending, the wizard.
void draw_setup_wizard_modal(LauncherModel* model, const LauncherTheme* theme);
// The "Setup progress" modal (called every frame while the job runs).
void draw_setup_progress_modal(LauncherModel* model, const LauncherTheme* theme);

// True when needle occurs in text, A..Z matched without regard to case;
// false for a null or empty text.
bool setup_plat_contains_ci(const char* text, const char* needle);

// The console class the wizard words its steps by, from the host's system name.
enum SetupPlatform { SETUP_PLAT_GENERIC, SETUP_PLAT_PSX, SETUP_PLAT_GBA, SETUP_PLAT_SNES };
SetupPlatform setup_platform_class(const char* system_name);

// The progress modal's status: the message itself when its wrapped height
// at width fits height, else its longest prefix (ending on a whole UTF-8
// character) that fits followed by "…". Measured in the current font.
std::string setup_status_fit(const char* text, float width, float height);
// Messages shown in the warning colour.
bool setup_status_is_warning(const char* text);

// "Find other discs" may run: at least one but not every disc located.
bool setup_find_discs_enabled(const LauncherModel* model);
// The extension of the selected image when it is a track image the PSX
// wizard warns about (".bin" or ".img" in any case, as written), else "".
std::string setup_track_image_extension(const LauncherModel* model);
// Why the finish button is disabled (the first reason that applies), or
// empty when none of the named reasons does.
std::string setup_finish_reason(const LauncherModel* model);
