// The hub's INI reader, with the rules of the system profile reader its
// files come from: "[section]" lines, "key=value" lines, section and key
// names trimmed and compared with ASCII letters in either case, the value
// trimmed of blanks and tabs, the first match wins. Lines starting with ";"
// or "#" are comments.
#pragma once

#include <cstddef>

// The value of key in section of the INI text (length bytes) into out
// (capacity cap), cut to cap - 1 bytes; *full_length (may be null) gets the
// value's length before the cut. 1 when the key was found; 0 with out empty
// otherwise.
int hub_ini_value(const char* text, size_t length, const char* section, const char* key, char* out, size_t cap,
                  size_t* full_length);
