// Stand-in until the moderation list exists: nothing is read.
#include "launcher/screens/fui_moderation.h"

int ferrox_moderation_load(const char*) { return 0; }
