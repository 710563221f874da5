// Stand-in until the netplay pages exist: nothing is drawn and the room
// switch keeps the view.
#include "launcher/core/launcher_services.h"
#include "launcher/screens/fui_netplay.h"

// Gives the netplay pages, footers and dialogs bodies that leave the model and the theme
// untouched, so a caller may run them in any frame and in any order. The parameters are unnamed
// because they are not read. The one function with a result is the header label, which hands back
// the translated "LOBBY" whatever room or mods the model holds.
void draw_netplay_mode_page(LauncherModel*, const LauncherTheme*) {}
void draw_netplay(LauncherModel*, const LauncherTheme*) {}
void draw_lobby(LauncherModel*, const LauncherTheme*) {}
void draw_netplay_sign_in_page(LauncherModel*, const LauncherTheme*) {}
void draw_netplay_name_button(LauncherModel*, const LauncherTheme*) {}
void np_room_follow(LauncherModel*) {}
// Ignores the model, so a null one is accepted here.
const char* np_lobby_mod_summary(LauncherModel*) { return launcher_i18n_text("LOBBY"); }
void draw_netplay_list_footer(LauncherModel*, const LauncherTheme*) {}
void draw_lobby_footer(LauncherModel*, const LauncherTheme*) {}
void draw_netplay_player_modal(LauncherModel*, const LauncherTheme*) {}
void draw_netplay_network_settings_modal(LauncherModel*, const LauncherTheme*) {}
void draw_netplay_host_modal(LauncherModel*, const LauncherTheme*) {}
void draw_netplay_join_lobby_modal(LauncherModel*, const LauncherTheme*) {}
void draw_netplay_join_direct_modal(LauncherModel*, const LauncherTheme*) {}
void draw_netplay_automatch_modal(LauncherModel*, const LauncherTheme*) {}
void draw_netplay_moderation_modal(LauncherModel*, const LauncherTheme*) {}
void draw_netplay_report_modal(LauncherModel*, const LauncherTheme*) {}
