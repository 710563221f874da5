// File calls for replacing a file whole: an exclusive create, writes that
// complete, a commit to the disk, a rename over the target and a commit of
// the folder's entry. Paths are UTF-8; failures leave errno set.
#pragma once

#include <cstddef>

// Creates path for writing only; fails when it already exists (errno EEXIST).
// The descriptor (>= 0) or -1.
int platform_file_create_exclusive(const char* path);
// Writes all length bytes, resuming short writes. 1 when all were written.
int platform_file_write_all(int fd, const void* bytes, size_t length);
// Commits the file's data to the disk. 1 on success.
int platform_file_sync(int fd);
// Closes the descriptor. 1 on success (a failed close can mean lost data).
int platform_file_close(int fd);
// Moves from over to, replacing an existing to in one step. 1 on success.
int platform_file_replace(const char* from, const char* to);
// Commits the entry of the folder that holds path (after a replace), so the
// new name survives a power loss. 1 on success, also on file systems that
// cannot sync a folder.
int platform_folder_sync_of(const char* path);
// Removes a file. 1 on success.
int platform_file_remove(const char* path);
