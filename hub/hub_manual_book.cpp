/*
 * Turns a page list into an array of pages in a single forward pass, without building a general
 * JSON tree. A file is read whole into a temporary buffer and handed to the text loader, where one
 * cursor is shared by nested readers for the array, its objects and their strings. Each finished
 * page is handed to the book, which then owns its texts. The first error ends the pass, and the
 * loader empties the book, so callers never see a partial list.
 */
#include "hub/hub_manual_book.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

struct Reader {
  // Moves only forward and relies on the terminating NUL; no length is kept.
  const char* p;
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void skip(Reader* r) {
  while (blank(*r->p)) ++r->p;
}

// A quoted string; a backslash takes the next character (n, r and t give
// their control characters, anything else itself).
bool read_string(Reader* r, std::string* out) {
  if (*r->p != '"') return false;
  ++r->p;
  out->clear();
  for (;;) {
    char c = *r->p;
    // An unterminated string fails here, before the cursor can step past the NUL.
    if (c == 0) return false;
    ++r->p;
    if (c == '"') return true;
    if (c == '\\') {
      c = *r->p;
      if (c == 0) return false;
      ++r->p;
      if (c == 'n') c = '\n';
      else if (c == 'r') c = '\r';
      else if (c == 't') c = '\t';
    }
    out->push_back(c);
  }
}

char* owned(const std::string& s) {
  char* t = static_cast<char*>(std::malloc(s.size() + 1));
  if (t) std::memcpy(t, s.c_str(), s.size() + 1);
  return t;
}

// null (any value starting with those four letters) or a string; false for any other value.
bool read_text_or_null(Reader* r, char** field, bool* ok_alloc) {
  // A repeated key replaces the earlier text without leaking it.
  std::free(*field);
  *field = nullptr;
  if (std::strncmp(r->p, "null", 4) == 0) {
    r->p += 4;
    return true;
  }
  std::string s;
  if (!read_string(r, &s)) return false;
  *field = owned(s);
  if (!*field) *ok_alloc = false;
  return *field != nullptr;
}

void free_page(ManualPage* page) {
  std::free(page->title);
  std::free(page->translation);
  page->title = page->translation = nullptr;
}

// The page is cleared first, so after a failure at any point the caller can pass it to free_page.
bool read_page(Reader* r, ManualPage* page) {
  *page = ManualPage{};
  bool alloc_ok = true;
  if (*r->p != '{') return false;
  ++r->p;
  skip(r);
  if (*r->p == '}') {
    ++r->p;
  } else {
    for (;;) {
      skip(r);
      std::string key;
      if (!read_string(r, &key)) return false;
      skip(r);
      if (*r->p != ':') return false;
      ++r->p;
      skip(r);
      if (key == "page") {
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(r->p, &end, 10);
        if (end == r->p) return false;
        r->p = end;
        // Out-of-range numbers are clamped, not refused. A fraction such as 1.5 stops at the dot
        // and fails the separator check below.
        page->page = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
      } else if (key == "image") {
        std::string s;
        if (!read_string(r, &s)) return false;
        // A longer path is cut to its first 159 bytes, leaving room for the NUL.
        const size_t n = s.size() < size_t(kManualImageMax) ? s.size() : size_t(kManualImageMax);
        std::memcpy(page->image, s.data(), n);
        page->image[n] = 0;
      } else if (key == "title") {
        if (!read_text_or_null(r, &page->title, &alloc_ok)) return false;
      } else if (key == "translation") {
        if (!read_text_or_null(r, &page->translation, &alloc_ok)) return false;
      } else {
        std::string dropped;
        // An unknown key with a number, null or nested value fails the whole list.
        if (!read_string(r, &dropped)) return false;
      }
      skip(r);
      if (*r->p == ',') {
        // A string must follow, so a trailing comma is an error.
        ++r->p;
        continue;
      }
      if (*r->p != '}') return false;
      ++r->p;
      break;
    }
  }
  if (!page->translation) page->translation = owned(std::string());
  return alloc_ok && page->translation != nullptr;
}

bool append(ManualBook* book, const ManualPage& page) {
  if (book->count == book->capacity) {
    const int32_t capacity = book->capacity ? book->capacity * 2 : 16;
    // On failure the old array stays valid and still belongs to the book, so vask_manual_free can
    // release it.
    void* grown = std::realloc(book->pages, size_t(capacity) * sizeof(ManualPage));
    if (!grown) return false;
    book->pages = static_cast<ManualPage*>(grown);
    book->capacity = capacity;
  }
  // A shallow copy: the texts' ownership passes to the book, and the caller must not free them
  // afterwards.
  book->pages[book->count++] = page;
  return true;
}

bool parse(Reader* r, ManualBook* book) {
  skip(r);
  if (*r->p != '[') return false;
  ++r->p;
  skip(r);
  if (*r->p == ']') return true;
  for (;;) {
    skip(r);
    ManualPage page;
    if (!read_page(r, &page)) {
      free_page(&page);
      return false;
    }
    if (!append(book, page)) {
      free_page(&page);
      return false;
    }
    skip(r);
    if (*r->p == ',') {
      ++r->p;
      continue;
    }
    // Anything after the closing bracket is left unread.
    return *r->p == ']';
  }
}

}  // namespace

void vask_manual_free(ManualBook* book) {
  if (!book) return;
  for (int32_t i = 0; i < book->count; ++i) free_page(&book->pages[i]);
  std::free(book->pages);
  *book = ManualBook{};
}

int vask_manual_load_text(const char* text, ManualBook* book) {
  if (!book) return 0;
  // The book must be zeroed or previously loaded, since its pointers are freed here.
  vask_manual_free(book);
  if (!text) return 0;
  Reader r{text};
  if (parse(&r, book)) return 1;
  vask_manual_free(book);
  return 0;
}

int vask_manual_load_file(const char* path, ManualBook* book) {
  if (!book) return 0;
  vask_manual_free(book);
  if (!path) return 0;
  // Only a regular file, opened without blocking: a FIFO or a device in the
  // list's place must not stall the hub.
  uint64_t size = 0;
  const int fd = platform_file_open_regular(path, &size);
  if (fd < 0) return 0;
  int result = 0;
  // The size check keeps the extra byte for the NUL from wrapping the allocation to zero.
  char* text = size < uint64_t(SIZE_MAX) ? static_cast<char*>(std::malloc(size_t(size) + 1)) : nullptr;
  if (text) {
    const long long got = platform_file_read(fd, text, size_t(size));
    if (got >= 0) {
      // Terminates at the count actually read, which may be below size.
      text[got] = 0;
      result = vask_manual_load_text(text, book);
    }
    // The pages hold their own copies, so the buffer can go.
    std::free(text);
  }
  platform_file_close(fd);
  return result;
}
