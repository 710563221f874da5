// File calls for replacing a file whole: an exclusive create, writes that
// complete, a commit to the disk, a move over the target with the folder's
// entry committed (write-through); and streams over memory, for records
// built whole before they are stored. Paths are UTF-8; failures leave errno
// set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Creates path for writing only; fails when it already exists (errno EEXIST).
// The descriptor (>= 0) or -1.
int platform_file_create_exclusive(const char* path);
// The same, with the new file readable and writable by its owner only (0600).
int platform_file_create_private(const char* path);
// A buffered stream for binary writing over the descriptor, which it then
// owns (fclose closes both). Null on failure; the descriptor stays open.
FILE* platform_file_stream(int fd);
// Writes all length bytes, resuming short writes. 1 when all were written.
int platform_file_write_all(int fd, const void* bytes, size_t length);
// Commits the file's data to the disk. 1 on success.
int platform_file_sync(int fd);
// Flushes the stream's buffers and commits the file's data to the disk. 1 on
// success, 0 when the flush or the commit fails. The stream stays open.
int platform_file_commit(FILE* stream);
// Closes the descriptor. 1 on success (a failed close can mean lost data).
int platform_file_close(int fd);
// Moves from over to, replacing an existing to in one step, then commits the
// entry of the folder that holds to, so the new name survives a power loss.
// 1 on success; 0 when the move or the commit fails (after a failed commit the
// move may have taken place). File systems that cannot sync a folder count as
// committed.
int platform_file_replace(const char* from, const char* to);
// Moves from to the name to only when nothing is there yet (never replacing),
// then commits the folder entry of to. 1 on success; 0 with errno EEXIST when
// something is at to, or another error.
int platform_file_move_new(const char* from, const char* to);
// After a platform_file_replace, platform_file_move_new or atomic store (below)
// of the calling thread that returned 0: 1 when the move took place and only
// the commit of the folder's entry failed (errno says why), so the new
// contents are under the target name but may not survive a power loss; 0 when
// it failed before the move.
int platform_file_moved_unsynced(void);
// The permission bits (07777) of the file at path, following links, into
// *mode. 1 when path names a regular file, else 0.
int platform_file_mode_of(const char* path, unsigned* mode);
// Sets the permission bits of the open file, whatever the umask says. 1 on
// success.
int platform_file_set_mode(int fd, unsigned mode);
// The file a path names once every symbolic link in its last part is
// followed (a relative link target is taken from the link's folder), into
// *out: path itself when it is no link. Also for a link whose target does
// not exist yet. 0 (errno ELOOP) after 40 links, or when a link cannot be
// read.
int platform_path_follow_links(const char* path, std::string* out);
// Commits the entry of the folder that holds path. 1 on success, also on file
// systems that cannot sync a folder.
int platform_folder_sync_of(const char* path);
// Removes a file. 1 on success.
int platform_file_remove(const char* path);
// 1 when a regular file exists at path, else 0.
int platform_file_exists(const char* path);
// 1 when path names a regular file that opens for reading, else 0.
int platform_file_readable(const char* path);
// 1 when the file system reports path as missing (no such entry, or a part of
// it is not a folder); 0 when something is there or the check itself fails
// (null or empty path, no permission, ...).
int platform_path_missing(const char* path);

// An advisory lock held between processes over a read, change and rewrite
// of the file at path, so that two programs never write over each other's
// change: a lock on the folder that holds the file (the file itself cannot
// carry it, as each rewrite replaces it, and a lock file would be left
// lying in the user's folder). Waits while another process holds it; not to
// be nested within one process. The descriptor for platform_file_unlock, or
// -1 when the folder cannot be opened.
int platform_file_lock(const char* path);
// Releases a lock of platform_file_lock; -1 does nothing.
void platform_file_unlock(int lock);

// 1 when path is a folder, else 0.
int platform_folder_exists(const char* path);
// The names of the regular files directly inside the folder path, in no
// particular order, into *names. 1 when the folder was read; 0 otherwise.
int platform_folder_files(const char* path, std::vector<std::string>* names);

// Appends the whole file at path to *out. 1 when it was read to its end;
// 0 when it cannot be opened, is not a regular file (errno EINVAL; never
// waits on a FIFO or a device) or a read fails (*out may then hold a part).
int platform_file_read_all(const char* path, std::vector<uint8_t>* out);

// Opens path for reading only if it is a regular file: opened without
// blocking (a FIFO or a device never stalls the open) and checked on the open
// descriptor, so nothing can be swapped in between. The descriptor (>= 0) with
// the file's size in *size (may be null), or -1: cannot be opened, or not a
// regular file (errno EINVAL).
int platform_file_open_regular(const char* path, uint64_t* size);
// A buffered stream for reading over path, opened as
// platform_file_open_regular opens it: null when it cannot be opened or is
// not a regular file (errno EINVAL). binary 1 for "rb", 0 for "r".
FILE* platform_file_read_stream(const char* path, int binary);
// A buffered stream appending to path, the file made (0644 less the umask)
// when missing, only if it is a regular file: opened without blocking (a FIFO
// or a device never stalls the open) and checked on the open descriptor. Null
// when it cannot be opened or is not a regular file (errno EINVAL).
FILE* platform_file_append_stream(const char* path);
// The reason an open of the calls above failed with error (errno): "not a
// regular file" for EINVAL, else the system's text for the error.
const char* platform_file_open_error(int error);
// Reads up to length bytes, resuming after signals; fewer only at the file's
// end. The count read (0 at the end), or -1 on a read error.
long long platform_file_read(int fd, void* bytes, size_t length);
// 1 when path itself is a symbolic link (not followed), else 0 (also when
// nothing is there).
int platform_path_is_link(const char* path);

// What a folder entry is, without following a symbolic link.
enum PlatformEntryKind { PLATFORM_ENTRY_FILE, PLATFORM_ENTRY_FOLDER, PLATFORM_ENTRY_LINK, PLATFORM_ENTRY_OTHER };
// Called for every entry of a folder, "." and ".." included, in the order
// the system lists them; returns 0 to stop the listing.
typedef int (*PlatformFolderVisit)(void* user, const char* name, PlatformEntryKind kind);
// Lists the folder path entry by entry into visit (kinds the system does not
// report are asked for with lstat; one that cannot be asked is OTHER). 1 when
// the folder could be opened (also when visit stopped early), else 0.
int platform_folder_each(const char* path, PlatformFolderVisit visit, void* user);

// The absolute form of path into out (capacity cap): a relative path is
// joined to the working folder, then "." and ".." parts and doubled
// separators are removed without following links. 1 when it fits; 0 (out
// empty) for a null or empty path, a working folder that cannot be read or
// a result of cap bytes or more.
int platform_path_absolute(const char* path, char* out, size_t cap);
// The path with every symbolic link, "." and ".." resolved (the file must
// exist) into out (capacity cap). 1 when it fits; else 0 (out empty).
int platform_path_resolved(const char* path, char* out, size_t cap);

// Creates the folder path (its parent must exist). 1 when it was created or
// already is a folder; 0 otherwise.
int platform_folder_create(const char* path);
// Creates the folder path with every missing folder above it, each new one
// private to the user (mode 0700). 1 when path is a folder afterwards; 0 with
// errno set (ENOTDIR when path or a folder above it is something else).
int platform_folder_create_all(const char* path);

// A write stream into memory that grows as needed. After fclose, *bytes
// (release with free) holds the *length bytes written. Null when none can be
// made.
FILE* platform_memory_stream_open(char** bytes, size_t* length);
// A read-only stream over length bytes, which stay the caller's and must
// outlive the stream. Null for length 0 or when none can be made.
FILE* platform_memory_reader_open(const void* bytes, size_t length);

// ---- The atomic file replace: the one road for every file rewritten whole
// (settings, remembered media, SRAM, state files, screenshots, profiles). A
// crash or power loss leaves the complete old file or the complete new one
// under the target name, never a mixture.

enum : unsigned {
  PLATFORM_ATOMIC_ATTEMPTS = 16,
  PLATFORM_ATOMIC_NAME_EXTRA = 64,
  PLATFORM_NAME_MAX = 255,           // bytes of one folder entry's name
  PLATFORM_ATOMIC_SUFFIX_MAX = 48,   // ".tmp-<pid>-0x<16 hex>-<attempt>" at its longest
};
// The stem of the short temporary name a target of a long name gets.
constexpr char PLATFORM_ATOMIC_SHORT_STEM[] = "long-name";

// 1 when text is well-formed UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF), else 0: for readers of text that must be UTF-8.
int platform_utf8_valid(const char* text);
// A store's or replace's result for a caller that counts a file in place as
// stored: stored itself when not 0; else 1 when the call had moved its file
// into place and only the folder's commit failed (platform_file_moved_unsynced),
// told on the error stream as "[<tag>] <path> written, but its folder could
// not be synced: <reason>; it may not survive a power cut"; else 0 (errno
// kept).
int platform_atomic_store_in_place(int stored, const char* path, const char* tag);
// That line on the error stream, for a caller that tells it itself: error is
// the errno of the failed commit.
void platform_tell_unsynced(const char* tag, const char* path, int error);
// Stores length bytes as the whole contents of path. Paths are bytes here,
// whatever their encoding. 1 stored, 0 failed: a null or empty path, null
// bytes with a non-zero length, or any file error. On failure the target is
// untouched and no temporary file is left. A length of 0 stores an empty
// file. A file already there keeps its permission bits; a symbolic link is
// written through to the file it names (the link stays). Reentrant.
int platform_atomic_file_store(const char* path, const void* bytes, size_t length);
// Why folder cannot be a program's user folder, or null when it can: the
// folder is made with the folders above it (as platform_folder_create_all)
// and a probe file is written, committed and removed in it, the one sure test
// that it can hold files (permissions, read-only mounts). The probe is a
// temporary of the store's naming ("user-folder-check.tmp-<pid>-..."), so
// what a run killed before the removal leaves is taken by the sweep below.
// The reason is "not a folder" when a part of the path is a file, a sentence
// of its own when the folder exists but makes no files (/proc), else the
// system's description of the error (a static text).
const char* platform_folder_unusable(const char* folder);
// The longest path of a file in a user folder (the folder, "/" and the name)
// that every program takes: the save-state files' limit, the tightest.
enum : size_t { PLATFORM_USER_PATH_MAX = 511 };
// The fixed names the programs keep in the user folder (subfolders too), each
// in its longest form, and the longest of them.
extern const char* const k_platform_user_folder_names[];
extern const size_t k_platform_user_folder_name_count;
const char* platform_user_folder_longest_name(void);
// platform_folder_unusable for a program's user folder, told as the programs
// tell it: the folder is taken without its trailing "/" ("/" stays), and when
// it cannot be used "user folder '<folder>' cannot be used: <reason>" goes
// into message (capacity bytes, cut to fit). A folder too long for the
// longest fixed name within PLATFORM_USER_PATH_MAX is refused first, with
// nothing made. 1 usable; 0 refused.
int platform_user_folder_usable(const char* folder, char* message, size_t capacity);
// The rule a GENESIS_USER_DIR that is set and not empty keeps in every
// program, before the folder itself is tried: an absolute path of at most
// 510 bytes. 1 when value keeps it; else 0 and "GENESIS_USER_DIR must be an
// absolute directory path" in message (capacity bytes, cut to fit).
int platform_user_dir_value_usable(const char* value, char* message, size_t capacity);
// The store with a caller's name buffer (at least the followed path's length
// + 64 bytes): the temporary names are "<path>.tmp-<pid>-<buffer
// address>-<attempt>" beside the file the path names.
int platform_atomic_file_store_named(const char* path, const void* bytes, size_t length, char* name,
                                     size_t name_capacity);
// The first half of the store, for a caller that commits two files in a
// chosen order: length bytes written and committed to a new temporary file
// beside path, whose name goes into name (capacity at least strlen(path) +
// 64), with the permission bits of a file already at path. 1 staged:
// platform_file_replace(name, path) commits it, platform_file_remove(name)
// drops it. 0 failed, with nothing left behind.
int platform_atomic_file_stage(const char* path, const void* bytes, size_t length, char* name,
                               size_t name_capacity);
// Creates the first free temporary name beside path, exclusively, for writing:
// "<path>.tmp-<pid>-<name's address>-<attempt>" into name (at least
// strlen(path) + 64 bytes); when the target's own name is too long for that
// within PLATFORM_NAME_MAX, "<folder>/long-name.tmp-<pid>-<address>-<attempt>". The descriptor, or -1 (errno EEXIST when all 16
// names were taken). For writers that stream into the file before moving it
// over path (platform_file_replace), as the store does.
int platform_atomic_temporary_create(const char* path, char* name, size_t name_capacity);
// The process id in a temporary name of the store's naming (the name part
// only, "<target>.tmp-<pid>-0x<hex>-<attempt>"); 0 when name is not one.
unsigned long platform_atomic_temporary_pid(const char* name);
// Removes the temporaries of the store's naming directly inside folder whose
// process no longer runs: what a killed store leaves. The number removed (0
// when the folder cannot be read).
int platform_atomic_sweep_stale(const char* folder);
// The start-up sweep of a program: platform_atomic_sweep_stale over each of
// the count folders once (null, empty and repeated texts skipped), each
// folder with removals told on the error stream as "[<tag>] removed N stale
// temporary file(s) of ended runs from <folder>". The number removed in all.
int platform_atomic_sweep_folders(const char* const* folders, size_t count, const char* tag);
