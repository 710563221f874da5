// Formats a new PlayStation memory-card image file: the raw 128 KiB image of
// an empty card (layout in ferroxui_memcard.md). Never touches an existing
// file.
#pragma once

// Writes the image (owner read and write only) to a temporary file beside
// path and moves it to path only when nothing is there: a killed format
// leaves no card or a whole one. 0 on success; -1 for a null or empty path,
// an existing file or any file error, with the temporary removed.
int ferroxui_memcard_format_file(const char* path);
