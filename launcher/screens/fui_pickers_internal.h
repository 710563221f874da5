// What the pickers' own file and its tests share beyond fui_pickers.h.
#pragma once

#include <string>
#include <vector>

#include "launcher/screens/fui_pickers.h"

// The browser's listing of folder in its order: folders, then files, each by
// the name lower-cased byte by byte. Folder mode lists folders only, the
// other modes files only when builtin_picker_matches takes them. False (and
// nothing listed) when the folder cannot be opened.
bool builtin_picker_list(const char* folder, int32_t mode, std::vector<PickerEntry>* out);

// The folder above path ("/" stays "/"); empty when path names no folder
// above it.
std::string builtin_picker_parent(const std::string& path);
