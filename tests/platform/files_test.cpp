#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path().string() + "/vask-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  void put(const char* name, const char* text) const { std::ofstream(path(name), std::ios::binary) << text; }
  std::string get(const char* name) const {
    std::stringstream s;
    s << std::ifstream(path(name), std::ios::binary).rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(PlatformFiles, ReplaceMovesOverTheTarget) {
  put("old", "old contents");
  put("new", "new contents");
  ASSERT_EQ(platform_file_replace(path("new").c_str(), path("old").c_str()), 1);
  EXPECT_EQ(get("old"), "new contents");
  EXPECT_FALSE(fs::exists(path("new")));
  put("fresh", "x");
  EXPECT_EQ(platform_file_replace(path("fresh").c_str(), path("absent").c_str()), 1) << "no target yet";
  EXPECT_EQ(get("absent"), "x");
}

TEST_F(PlatformFiles, ReplaceRefusals) {
  put("source", "kept");
  const std::string missing_folder = path("no/such/folder/target");
  EXPECT_EQ(platform_file_replace(path("source").c_str(), missing_folder.c_str()), 0);
  EXPECT_EQ(platform_file_replace(path("missing").c_str(), path("target").c_str()), 0);
  EXPECT_EQ(platform_file_replace("", path("target").c_str()), 0);
  EXPECT_EQ(platform_file_replace(path("source").c_str(), nullptr), 0);
  EXPECT_EQ(get("source"), "kept");
  EXPECT_FALSE(fs::exists(path("target")));
}

TEST_F(PlatformFiles, CommitFlushesTheStream) {
  FILE* f = fopen(path("committed").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("line\n", f);
  EXPECT_EQ(platform_file_commit(f), 1);
  EXPECT_EQ(get("committed"), "line\n") << "on disk before the stream is closed";
  fclose(f);
  EXPECT_EQ(platform_file_commit(nullptr), 0);
}

TEST_F(PlatformFiles, ExistsMeansARegularFile) {
  put("file", "");
  fs::create_directory(path("folder"));
  EXPECT_EQ(platform_file_exists(path("file").c_str()), 1);
  EXPECT_EQ(platform_file_exists(path("folder").c_str()), 0);
  EXPECT_EQ(platform_file_exists(path("missing").c_str()), 0);
  EXPECT_EQ(platform_file_exists(""), 0);
  EXPECT_EQ(platform_file_exists(nullptr), 0);
}

TEST_F(PlatformFiles, MissingOnlyWhenNothingIsThere) {
  put("file", "");
  fs::create_directory(path("folder"));
  EXPECT_EQ(platform_path_missing(path("file").c_str()), 0);
  EXPECT_EQ(platform_path_missing(path("folder").c_str()), 0);
  EXPECT_EQ(platform_path_missing(path("missing").c_str()), 1);
  EXPECT_EQ(platform_path_missing(path("missing/inner").c_str()), 1);
  EXPECT_EQ(platform_path_missing(path("file/inner").c_str()), 1);  // a file where a folder should be
  EXPECT_EQ(platform_path_missing(""), 0);
  EXPECT_EQ(platform_path_missing(nullptr), 0);
}

}  // namespace
