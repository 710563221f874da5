// Joining lobbies and the lobby server connection.
#include "launcher/screens/fui_netplay.h"

// Stand-in until host addresses are listed: nothing to refresh.
void np_refresh_host_ip(LauncherModel*) {}

// Stand-in until the lobby server connection exists: the list counts as requested.
void np_connect_and_list(LauncherModel* model) {
  if (model) model->np_list_requested = 1;
}

// Stand-in until joining exists: nothing is joined.
void np_join_selected(LauncherModel*) {}
