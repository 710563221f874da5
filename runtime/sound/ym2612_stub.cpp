// Stand-in until the YM2612 glue lands: the FM chip has no state to keep, so
// its section is empty and only an empty section loads, and its part of the
// state file holds no bytes.
#include "runtime/sound/ym2612_stub.h"

size_t ym2612_rb_save(void*, size_t) { return 0; }

int ym2612_rb_load(const void*, size_t length) { return length == 0 ? 1 : 0; }

int ym2612_save_state(FILE* file) { return file ? 1 : 0; }

int ym2612_load_state(FILE* file) { return file ? 1 : 0; }
