// Netplay pieces every netplay page shares: the client's error codes as
// messages, the network settings file, the name other players see, the
// "Player Name" dialog with online sign-in, and the sign-in page.
#pragma once

#include <string>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

// The client table when netplay is available, else null.
const FerroxLauncherCNetplayCallbacks* np_table(const LauncherModel* model);

// Turns the client's last error code into the model's message and clears it.
void np_ingest_last_error(LauncherModel* model, const FerroxLauncherCNetplayCallbacks* table);

// "saves/netplay/network settings", relative to the working folder.
extern const char kNetworkSettingsPath[];
extern bool network_settings_loaded;  // read once per process
// Why the reader refused a line, for the lobby list's status line; empty for none.
extern std::string network_settings_note;
// Rewrites the file whole (folders made first); false when it could not be,
// told on the status line ("<file> not saved: <reason>") and the error stream.
bool np_save_network_settings(LauncherModel* model);
// Reads the file into the model once per process; later calls do nothing. A
// lobby_url line too long to read is not used (network_settings_note says
// so) and every later write keeps it as it was, until np_lobby_url_saved.
void np_load_network_settings(LauncherModel* model);
// The player saved a lobby server URL (Network Settings): a kept lobby_url
// line the reader refused is dropped from the next write on.
void np_lobby_url_saved(void);
// The lobby server URL: np_lobby_url, or the whole URL the file gave when it
// is longer than that field and the field still holds its start.
const char* np_lobby_url_text(const LauncherModel* model);

// The name others see: the signed-in account's name, else the nickname.
const char* np_effective_name(const LauncherModel* model);
void np_open_name_modal(LauncherModel* model);
// The dialog's Save: true when it closes (the name was taken), false with
// the refusal in np_name_error.
bool np_name_save(LauncherModel* model);
// The dialog's Cancel: without any name the launcher goes back to the dashboard.
void np_name_cancel(LauncherModel* model);
// "Player Name", drawn every frame by the window frame.
void draw_netplay_player_modal(LauncherModel* model, const LauncherTheme* theme);
// The online sign-in page (view 9).
void draw_netplay_sign_in_page(LauncherModel* model, const LauncherTheme* theme);
