// What discovery's own files and its tests share.
#pragma once

#include <cstddef>

// path made absolute against the working folder and normalised by its text
// alone ("." and empty parts dropped, ".." taking back one part, no trailing
// "/"): links are not resolved, the guard has to see them. 1 when it fits
// cap; 0 for an empty path or one that does not fit.
int ld_absolute(const char* path, char* out, size_t cap);

// 1 when path, or a folder on its way below root, is a symbolic link. A path
// outside root has only itself tested; root and what lies above it never are
// (the hub's root is where its program lives).
int ld_guard_refuses(const char* root, const char* path);

// A ROM path the player chose (a remembered or a requested ROM) made
// absolute; when the guard would refuse it, the file its links lead to. 1
// with it in out; 0 when it cannot be made absolute or resolved within cap.
int ld_chosen_path(const char* root, const char* path, char* out, size_t cap);
