// The calls that stand-ins of modules still to be built record, in order,
// so that a test can check the order in which the runner reaches them. The
// journal keeps the newest STUB_JOURNAL_MAX entries (per-frame calls push the
// oldest out). Main thread only.
#pragma once

#include <cstddef>

enum : size_t { STUB_JOURNAL_MAX = 512, STUB_JOURNAL_TEXT = 64 };

// Appends name.
void stub_journal_note(const char* name);
// Appends "name:text" (cut to STUB_JOURNAL_TEXT - 1 characters).
void stub_journal_note_text(const char* name, const char* text);
// Entries equal to text (at most 8 texts) are no longer noted: a test that
// follows rare calls drops the per-frame ones.
void stub_journal_ignore(const char* text);
// Entries kept, and entry i of them, oldest first (null past the end).
size_t stub_journal_count(void);
const char* stub_journal_entry(size_t index);
