// Stand-in until the mod option widgets exist: the capture record alone.
#include "launcher/screens/fui_mod_options.h"

ModBindingCapture s_mod_binding_capture = {};
