// The reader of the host configuration file shared by [KeyMap], the pad map
// and the controller profiles, and the lines of a file as its rewriters keep
// them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The lines of a file to be written back: cut at line feeds, a carriage
// return before a feed dropped, text after the last feed a line of its own
// (so a file ending with a feed gives no empty last line); otherwise exact.
std::vector<std::string> launcher_ini_lines(const std::vector<uint8_t>& bytes);

// How the readers differ.
struct LauncherIniRead {
  bool semicolon_comments;  // ";" also opens a comment line
  bool cut_at_hash;         // a value ends at its first "#"
};

// Reads the file at path and calls visit(key, value) for every entry of every
// section named section (same length, case ignored), in file order, until
// visit returns false. Lines are trimmed; "#" lines are comments; a key is
// the text before the first "=" without trailing blanks, the value the text
// after it without leading blanks. 0 when the file is missing or unreadable.
int launcher_ini_scan(const char* path, const char* section, LauncherIniRead how,
                      const std::function<bool(const std::string& key, const std::string& value)>& visit);
// Whether a equals b over its whole length, case ignored.
bool launcher_ini_same(const std::string& a, const char* b);
// Copies text into buffer (size bytes with its NUL), cut to fit.
void launcher_ini_copy(char* buffer, size_t size, const std::string& text);
