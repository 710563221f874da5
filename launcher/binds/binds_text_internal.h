// Text helpers the binding files share: lines of a file read whole, white
// space trimming, lower-casing, SDL's key names and the atomic rewrite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The longest line the readers take; the rest of a longer line is dropped.
enum : size_t { BINDS_LINE_MAX = 255 };

// The lines of text (split at line feeds, each cut to BINDS_LINE_MAX bytes;
// a carriage return before the feed stays, for the caller to trim).
std::vector<std::string> binds_lines(const std::vector<uint8_t>& text);
// Removes blanks, tabs, carriage returns, line feeds, vertical tabs and form
// feeds at both ends.
std::string binds_trim(const std::string& text);
// ASCII lower case.
std::string binds_lower(const std::string& text);
// SDL's name of a scancode, or null when the code is outside SDL's table or
// SDL gives no name.
const char* binds_scancode_name(int32_t code);
// SDL's scancode of a key name (case ignored), 0 when SDL does not know it.
int32_t binds_scancode_of(const std::string& name);

// What reading a binding file found.
enum BindsRead { BINDS_READ_OK, BINDS_READ_MISSING, BINDS_READ_FAILED };
// Reads path whole into *out. MISSING only when nothing is at path, so an
// unreadable file is never mistaken for a missing one and written over.
BindsRead binds_read_file(const char* path, std::vector<uint8_t>* out);
// Replaces path whole with text through the atomic replace. 1 stored, also
// when the file is in place but its folder could not be synced (told on
// standard error).
int binds_store_file(const char* path, const std::string& text);
// The whole-file writers' store when another program may write the same
// file: under the file's lock, the file as it is now goes to reread (which
// takes it over the tables and applies this program's own unwritten changes
// again on top), then text() is stored. A file that cannot be read now is
// not replaced. 1 stored.
int binds_store_merged(const char* path, const std::function<void(const std::vector<uint8_t>&)>& reread,
                       const std::function<std::string()>& text);
