// Stand-in until the pickers exist: the browser never opens.
#include "launcher/screens/fui_pickers.h"

BuiltinPicker g_picker;

void draw_builtin_rom_picker_contents(LauncherModel*, const LauncherTheme*, bool) {}
