// Hosting and automatch.
#include "launcher/screens/fui_netplay.h"

// Stand-in until hosting exists: the dialog is only requested.
void np_host_lobby_action(LauncherModel* model) {
  if (model) model->np_host_modal_open = 1;
}

// Stand-in until automatch exists: no queue is joined.
void np_automatch_queue(LauncherModel*, const char*) {}
