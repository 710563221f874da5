// A game manual's page list: a JSON array of page objects read by a small
// parser of its own ("page", "image", "title", "translation"; other keys'
// string values dropped), held as a book of pages in file order.
#pragma once

#include <cstdint>

constexpr int32_t kManualImageMax = 159;  // bytes kept of a page's picture path

struct ManualPage {
  int32_t page;                       // the number the file gives
  char image[kManualImageMax + 1];    // relative to the hub's folder, "/" or "\" separators
  char* title;                        // owned, null when none
  char* translation;                  // owned, "" when none
};

struct ManualBook {
  ManualPage* pages;  // owned, capacity from 16, doubling
  int32_t count;
  int32_t capacity;
};

// Fills book from a NUL-terminated page list: 1 when it is valid, else 0
// with the book empty and nothing left allocated. The book is emptied first.
int vask_manual_load_text(const char* text, ManualBook* book);
// Reads the whole file (a regular file only, opened without blocking) and
// parses it; 0 when it cannot be read or is invalid.
int vask_manual_load_file(const char* path, ManualBook* book);
// Frees every page's texts and the array; the book is left empty.
void vask_manual_free(ManualBook* book);
