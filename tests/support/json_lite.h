// A minimal JSON reader for the test vectors: parses a whole document into a
// flat node array (no allocation per node beyond the array) and offers key
// lookup, child iteration and integer values. Strings are views into the text
// (escapes are kept raw; the vectors use none that matter).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

enum class JsonKind : uint8_t { Null, Bool, Number, String, Array, Object };

struct JsonNode {
  JsonKind kind = JsonKind::Null;
  bool boolean = false;
  int64_t integer = 0;       // integral part of a number
  double number = 0.0;       // the number as parsed
  std::string_view text;     // string value
  std::string_view key;      // member name inside an object
  uint32_t first = 0;        // first child (arrays, objects), 0 when empty
  uint32_t next = 0;         // next sibling, 0 at the end
  uint32_t count = 0;        // number of children
};

class JsonDoc {
 public:
  // Parses text (which must outlive the document). Returns false with a reason.
  bool parse(std::string_view text, std::string* error) {
    nodes_.clear();
    nodes_.reserve(text.size() / 4 + 16);
    nodes_.emplace_back();  // index 0: the "none" sentinel
    p_ = text.data();
    begin_ = p_;
    depth_ = 0;
    end_ = p_ + text.size();
    error_.clear();
    skip_ws();
    uint32_t root = value();
    skip_ws();
    if (error_.empty() && p_ != end_) fail("trailing characters");
    if (!error_.empty()) {
      if (error) *error = error_;
      return false;
    }
    root_ = root;
    return true;
  }

  uint32_t root() const { return root_; }
  const JsonNode& at(uint32_t i) const { return nodes_[i]; }
  // Member by name, 0 when absent or not an object.
  uint32_t get(uint32_t obj, std::string_view key) const {
    if (nodes_[obj].kind != JsonKind::Object) return 0;
    for (uint32_t c = nodes_[obj].first; c; c = nodes_[c].next)
      if (nodes_[c].key == key) return c;
    return 0;
  }
  // Integer of a member, fallback when absent.
  int64_t get_int(uint32_t obj, std::string_view key, int64_t fallback = 0) const {
    uint32_t n = get(obj, key);
    return n ? nodes_[n].integer : fallback;
  }
  // The n-th child of an array (0 when out of range).
  uint32_t child(uint32_t arr, uint32_t n) const {
    uint32_t c = nodes_[arr].first;
    while (c && n--) c = nodes_[c].next;
    return c;
  }

 private:
  void fail(const char* why) {
    if (error_.empty()) error_ = std::string(why) + " at offset " + std::to_string(off());
    p_ = end_;
  }
  size_t off() const { return size_t(p_ - begin_); }
  void skip_ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool lit(const char* s) {
    const char* q = p_;
    while (*s) {
      if (q >= end_ || *q != *s) return false;
      ++q;
      ++s;
    }
    p_ = q;
    return true;
  }
  uint32_t add(JsonKind kind) {
    nodes_.emplace_back();
    nodes_.back().kind = kind;
    return uint32_t(nodes_.size() - 1);
  }
  bool string_view_at(std::string_view* out) {
    if (p_ >= end_ || *p_ != '"') {
      fail("string expected");
      return false;
    }
    const char* s = ++p_;
    while (p_ < end_ && *p_ != '"') {
      if (*p_ == '\\') ++p_;
      ++p_;
    }
    if (p_ >= end_) {
      fail("unterminated string");
      return false;
    }
    *out = std::string_view(s, size_t(p_ - s));
    ++p_;
    return true;
  }
  uint32_t value() {
    if (++depth_ > 64) {
      fail("nesting too deep");
      return 0;
    }
    uint32_t n = value_inner();
    --depth_;
    return n;
  }
  uint32_t value_inner() {
    if (p_ >= end_) {
      fail("value expected");
      return 0;
    }
    char ch = *p_;
    if (ch == '{' || ch == '[') {
      bool obj = ch == '{';
      uint32_t n = add(obj ? JsonKind::Object : JsonKind::Array);
      ++p_;
      skip_ws();
      uint32_t last = 0;
      if (p_ < end_ && *p_ == (obj ? '}' : ']')) {
        ++p_;
        return n;
      }
      for (;;) {
        std::string_view key;
        if (obj) {
          if (!string_view_at(&key)) return 0;
          skip_ws();
          if (p_ >= end_ || *p_ != ':') {
            fail("':' expected");
            return 0;
          }
          ++p_;
          skip_ws();
        }
        uint32_t c = value();
        if (!error_.empty()) return 0;
        nodes_[c].key = key;
        if (last) nodes_[last].next = c;
        else nodes_[n].first = c;
        last = c;
        nodes_[n].count++;
        skip_ws();
        if (p_ < end_ && *p_ == ',') {
          ++p_;
          skip_ws();
          continue;
        }
        if (p_ < end_ && *p_ == (obj ? '}' : ']')) {
          ++p_;
          return n;
        }
        fail(obj ? "',' or '}' expected" : "',' or ']' expected");
        return 0;
      }
    }
    if (ch == '"') {
      uint32_t n = add(JsonKind::String);
      std::string_view s;
      if (!string_view_at(&s)) return 0;
      nodes_[n].text = s;
      return n;
    }
    if (ch == '-' || (ch >= '0' && ch <= '9')) return number();
    if (lit("true") || lit("false")) {
      uint32_t n = add(JsonKind::Bool);
      nodes_[n].boolean = p_[-1] == 'e' && p_[-2] == 'u';
      return n;
    }
    if (lit("null")) return add(JsonKind::Null);
    fail("unexpected character");
    return 0;
  }
  uint32_t number() {
    const char* s = p_;
    bool neg = *p_ == '-';
    if (neg) ++p_;
    int64_t v = 0;
    const char* digits = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') v = v * 10 + (*p_++ - '0');
    if (p_ == digits) {
      fail("digit expected");
      return 0;
    }
    uint32_t n = add(JsonKind::Number);
    bool frac = p_ < end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E');
    if (frac) {
      std::string tmp(s, size_t(end_ - s) < 64 ? size_t(end_ - s) : 64);
      char* stop = nullptr;
      double d = std::strtod(tmp.c_str(), &stop);
      p_ = s + (stop - tmp.c_str());
      nodes_[n].number = d;
      nodes_[n].integer = int64_t(d);
    } else {
      nodes_[n].integer = neg ? -v : v;
      nodes_[n].number = double(nodes_[n].integer);
    }
    return n;
  }

  std::vector<JsonNode> nodes_;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  const char* begin_ = nullptr;
  std::string error_;
  uint32_t root_ = 0;
  int depth_ = 0;
};
