// The calls that stand-ins of modules still to be built record, in order,
// so that a test can check the order in which the runner reaches them.
// Main thread only; at most STUB_JOURNAL_MAX names are kept.
#pragma once

#include <cstddef>

enum : size_t { STUB_JOURNAL_MAX = 256 };

// Appends name (a constant text) to the journal.
void stub_journal_note(const char* name);
// The names noted so far, oldest first.
const char* const* stub_journal_names(size_t* count);
