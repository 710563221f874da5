// Fixtures of the window layer's tests: picture files written into a
// temporary folder (small ones by stb_image_write, a large PNG streamed
// through zlib), environment switches for one scope, and pictures read back
// and written beside the test for a look. Include in one source file of a
// test program.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

// Sets (or, for null, removes) an environment variable for one scope.
struct ScopedEnv {
  std::string name;
  std::string old;
  bool had;
  ScopedEnv(const char* n, const char* value) : name(n) {
    const char* o = getenv(n);
    had = o != nullptr;
    if (o) old = o;
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  ~ScopedEnv() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

// A folder of its own for the test program's files, removed at exit.
inline const std::string& fixture_dir() {
  static const std::string dir = [] {
    const char* base = getenv("TMPDIR");
    std::string t = std::string(base && base[0] ? base : "/tmp") + "/launcher_platform.XXXXXX";
    std::vector<char> name(t.begin(), t.end());
    name.push_back('\0');
    const char* made = mkdtemp(name.data());
    return std::string(made ? made : "/tmp");
  }();
  static const struct Remover {
    ~Remover() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } remover;
  return dir;
}

inline std::string fixture_path(const std::string& leaf) { return fixture_dir() + "/" + leaf; }

// RGBA pixels, 4 bytes each, row after row.
using Rgba = std::vector<uint8_t>;

inline std::string write_png(const std::string& leaf, int w, int h, const Rgba& px) {
  const std::string path = fixture_path(leaf);
  EXPECT_TRUE(stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4));
  return path;
}

inline std::string write_tga(const std::string& leaf, int w, int h, const Rgba& px) {
  const std::string path = fixture_path(leaf);
  EXPECT_TRUE(stbi_write_tga(path.c_str(), w, h, 4, px.data()));
  return path;
}

inline std::string write_jpg(const std::string& leaf, int w, int h, const Rgba& px) {
  const std::string path = fixture_path(leaf);
  EXPECT_TRUE(stbi_write_jpg(path.c_str(), w, h, 4, px.data(), 100));
  return path;
}

inline std::string write_bytes(const std::string& leaf, const std::string& bytes) {
  const std::string path = fixture_path(leaf);
  FILE* f = fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return path;
}

inline void put_be32(std::string* out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(char(v >> s));
}

inline void put_chunk(std::string* out, const char* type, const std::string& data) {
  put_be32(out, uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  out->append(body);
  put_be32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A valid, fully decodable w x h RGBA PNG of one grey, compressed row by row
// so that no w x h buffer is ever made.
inline std::string write_large_png(const std::string& leaf, uint32_t w, uint32_t h) {
  std::string idat;
  z_stream z = {};
  EXPECT_EQ(deflateInit(&z, 1), Z_OK);
  std::vector<uint8_t> row(1 + size_t(w) * 4, 0x80);
  row[0] = 0;  // filter: none
  std::vector<uint8_t> out(1 << 16);
  for (uint32_t y = 0; y <= h; ++y) {
    const bool last = y == h;
    z.next_in = last ? nullptr : row.data();
    z.avail_in = last ? 0 : uInt(row.size());
    int rc;
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
  }
  deflateEnd(&z);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put_be32(&header, w);
  put_be32(&header, h);
  header.append(std::string("\x08\x06\x00\x00\x00", 5));  // 8 bits, RGBA, deflate, no interlace
  put_chunk(&png, "IHDR", header);
  put_chunk(&png, "IDAT", idat);
  put_chunk(&png, "IEND", "");
  return write_bytes(leaf, png);
}

// RGBA pixels written beside the test (folder VASK_PLATFORM_FRAMES_DIR).
inline void save_frame(const char* name, int w, int h, const Rgba& px) {
  const std::filesystem::path dir = VASK_PLATFORM_FRAMES_DIR;
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(stbi_write_png((dir / name).c_str(), w, h, 4, px.data(), w * 4));
}

// Standard error of one scope, as text.
struct StderrCapture {
  StderrCapture() { testing::internal::CaptureStderr(); }
  std::string text() { return testing::internal::GetCapturedStderr(); }
};
