// Formats a new PlayStation memory-card image file: the raw 128 KiB image of
// an empty card (layout in ferroxui_memcard.md). Never touches an existing
// file.
#pragma once

// Creates path exclusively (owner read and write only) and writes the image.
// 0 on success; -1 for a null or empty path, an existing file or any file
// error. A file it created and could not finish is removed again.
int ferroxui_memcard_format_file(const char* path);
