// The netplay pages and dialogs the window frame calls: the mode page
// (view 8), the lobby list (view 3) with its footer and the header's name
// button, the lobby room (view 7) with its footer, header label and the
// room switch, the sign-in page (view 9), and the dialogs drawn every frame.
// Each returns at once while netplay is not available.
#pragma once

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_theme.h"

void draw_netplay_mode_page(LauncherModel* model, const LauncherTheme* theme);
void draw_netplay(LauncherModel* model, const LauncherTheme* theme);
void draw_lobby(LauncherModel* model, const LauncherTheme* theme);
void draw_netplay_sign_in_page(LauncherModel* model, const LauncherTheme* theme);

// The header's 170 x 34 player-name button at the cursor (views 3 and 8).
void draw_netplay_name_button(LauncherModel* model, const LauncherTheme* theme);
// Follows the client into and out of a room: view 7 while in one, back to 3.
void np_room_follow(LauncherModel* model);
// The room's header label: the lobby's mod summary (with a mod provider).
const char* np_lobby_mod_summary(LauncherModel* model);

// The footers of views 3 and 7, at the footer's button row.
void draw_netplay_list_footer(LauncherModel* model, const LauncherTheme* theme);
void draw_lobby_footer(LauncherModel* model, const LauncherTheme* theme);

// The dialogs, in the order the frame draws them.
void draw_netplay_player_modal(LauncherModel* model, const LauncherTheme* theme);
void draw_netplay_network_settings_modal(LauncherModel* model, const LauncherTheme* theme);
void draw_netplay_host_modal(LauncherModel* model, const LauncherTheme* theme);
void draw_netplay_join_lobby_modal(LauncherModel* model, const LauncherTheme* theme);
void draw_netplay_join_direct_modal(LauncherModel* model, const LauncherTheme* theme);
void draw_netplay_automatch_modal(LauncherModel* model, const LauncherTheme* theme);
void draw_netplay_moderation_modal(LauncherModel* model, const LauncherTheme* theme);
void draw_netplay_report_modal(LauncherModel* model, const LauncherTheme* theme);
