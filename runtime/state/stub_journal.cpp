// Call journal of the stand-ins; goes away with the last of them.
#include "runtime/state/stub_journal.h"

namespace {
const char* s_names[STUB_JOURNAL_MAX];
size_t s_count;
}  // namespace

void stub_journal_note(const char* name) {
  if (s_count < STUB_JOURNAL_MAX) s_names[s_count++] = name;
}

const char* const* stub_journal_names(size_t* count) {
  if (count) *count = s_count;
  return s_names;
}
