// The runner's built-in mod packages: the custom widescreen renderer,
// playtest diagnostics (feedback replay recording), high-refresh
// presentation and unfiltered audio, offered to the launcher's mod pages and
// the feedback replay through one provider table. Their state is
// g_app_config's; nothing reaches settings.ini before a commit. Main thread
// only.
#pragma once

struct FerroxLauncherCModProvider;
struct GameVideo;

// Builds the provider for the game's video table (or none) and the settings
// file a commit writes (null: ""): the widescreen package needs configure,
// enabled and width, the high-refresh one set_interpolation, interp_scanline
// and interp_frame. Clears the last error. The one static table, valid for
// the whole run; other providers wrap it.
const FerroxLauncherCModProvider* app_config_video_mods(const GameVideo* video, const char* settings_path);
// Pushes the mod settings into the video table: set_interpolation (when
// present) with the presentation rate on or off, then configure (when
// present) with "off" or the widescreen aspect's text. configure's result;
// 0 for a null table or without configure.
int app_config_apply_video(const GameVideo* video);
