// Call journal of the stand-ins; goes away with the last of them.
#include "runtime/state/stub_journal.h"

#include <cstdio>
#include <cstring>

namespace {
char s_entries[STUB_JOURNAL_MAX][STUB_JOURNAL_TEXT];
// Doubles as the ring's write position: modulo 512 it names the slot the next entry takes, so
// entry 513 overwrites entry 1.
size_t s_total;  // entries ever noted
char s_ignored[8][STUB_JOURNAL_TEXT];
size_t s_ignored_count;

bool ignored(const char* text) {
  for (size_t i = 0; i < s_ignored_count; ++i)
    if (strcmp(s_ignored[i], text) == 0) return true;
  return false;
}
}  // namespace

void stub_journal_note_text(const char* name, const char* text) {
  char* slot = s_entries[s_total % STUB_JOURNAL_MAX];
  if (text)
    snprintf(slot, STUB_JOURNAL_TEXT, "%s:%s", name, text);
  else
    snprintf(slot, STUB_JOURNAL_TEXT, "%s", name);
  // Compared after formatting, so a call noted with a text is dropped only when the full
  // "name:text" was given to stub_journal_ignore.
  if (!ignored(slot)) s_total += 1;
}

void stub_journal_ignore(const char* text) {
  if (s_ignored_count < 8) snprintf(s_ignored[s_ignored_count++], STUB_JOURNAL_TEXT, "%s", text);
}

void stub_journal_note(const char* name) { stub_journal_note_text(name, nullptr); }

size_t stub_journal_count(void) { return s_total < STUB_JOURNAL_MAX ? s_total : STUB_JOURNAL_MAX; }

const char* stub_journal_entry(size_t index) {
  const size_t count = stub_journal_count();
  if (index >= count) return nullptr;
  // With 515 entries noted, 512 are kept: index 0 reads slot 3, the oldest, and index 511 reads
  // slot 2, the newest.
  return s_entries[(s_total - count + index) % STUB_JOURNAL_MAX];
}
