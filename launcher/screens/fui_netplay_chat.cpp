// Lobby and server chat.
#include "launcher/screens/fui_netplay.h"

// Stand-in until the chat panel exists: nothing is drawn.
void np_server_chat_panel(LauncherModel*, const LauncherTheme*) {}
