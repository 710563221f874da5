// File operations beyond the C library's streams: committing a written file to
// the disk and moving a file over another with the folder entry committed.
#pragma once

#include <cstdio>

// Flushes the stream's buffers and commits the file's data to the disk. 1 on
// success, 0 when the flush or the commit fails. The stream stays open.
int platform_file_commit(FILE* stream);
// Moves the file `from` to `to`, replacing an existing `to`, and commits the
// change of the folder that holds `to` to the disk (write-through). 1 on
// success; 0 when the move or the commit fails (after a failed commit the move
// may have taken place).
int platform_file_replace(const char* from, const char* to);
// 1 when a regular file exists at path, else 0.
int platform_file_exists(const char* path);
