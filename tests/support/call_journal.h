// The calls that test fakes record, in order, so that a test can check the
// order in which the runner reaches them. The journal keeps the newest
// CALL_JOURNAL_MAX entries (per-frame calls push the oldest out). Main thread
// only; one journal per program.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

enum : size_t { CALL_JOURNAL_MAX = 512, CALL_JOURNAL_TEXT = 64 };

namespace call_journal_detail {
inline char entries[CALL_JOURNAL_MAX][CALL_JOURNAL_TEXT];
inline size_t total;  // entries ever noted
inline char ignored[8][CALL_JOURNAL_TEXT];
inline size_t ignored_count;
}  // namespace call_journal_detail

// Appends "name:text" (cut to CALL_JOURNAL_TEXT - 1 characters), or name
// alone when text is null.
inline void call_journal_note_text(const char* name, const char* text) {
  using namespace call_journal_detail;
  char* slot = entries[total % CALL_JOURNAL_MAX];
  if (text)
    snprintf(slot, CALL_JOURNAL_TEXT, "%s:%s", name, text);
  else
    snprintf(slot, CALL_JOURNAL_TEXT, "%s", name);
  for (size_t i = 0; i < ignored_count; ++i)
    if (strcmp(ignored[i], slot) == 0) return;
  total += 1;
}

inline void call_journal_note(const char* name) { call_journal_note_text(name, nullptr); }

// Entries equal to text (at most 8 texts) are no longer noted: a test that
// follows rare calls drops the per-frame ones.
inline void call_journal_ignore(const char* text) {
  using namespace call_journal_detail;
  if (ignored_count < 8) snprintf(ignored[ignored_count++], CALL_JOURNAL_TEXT, "%s", text);
}

// Entries kept, and entry i of them, oldest first (null past the end).
inline size_t call_journal_count(void) {
  using namespace call_journal_detail;
  return total < CALL_JOURNAL_MAX ? total : CALL_JOURNAL_MAX;
}

inline const char* call_journal_entry(size_t index) {
  using namespace call_journal_detail;
  const size_t count = call_journal_count();
  if (index >= count) return nullptr;
  return entries[(total - count + index) % CALL_JOURNAL_MAX];
}
