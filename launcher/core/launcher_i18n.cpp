// The launcher's text lookup: this library speaks English only, so texts
// pass through unchanged.
#include "launcher/core/launcher_services.h"

const char* launcher_i18n_language(void) { return "en"; }

const char* launcher_i18n_text(const char* text) { return text ? text : ""; }
