// Stand-in until the shader presets exist: the row draws nothing.
#include "launcher/screens/fui_shaders.h"

void draw_shader_row(LauncherModel*, const LauncherTheme*) {}
