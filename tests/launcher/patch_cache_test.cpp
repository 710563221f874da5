// The patched-ROM cache, the MSU-1 patch and the game-password record over
// hosts built with launcher_model_init. ROM images are pseudo-random bytes
// and patches come from the tests' own writers; files live in a temporary
// folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/ferroxui_checksums.h"
#include "launcher/core/launcher_files_internal.h"
#include "launcher/core/launcher_model.h"
#include "tests/host/host_test_files.h"
#include "tests/support/patch_encoder.h"
#include "tests/support/killed_writers.h"
#include "tests/support/folder_sync_fault.h"

namespace {

// The model is large: one per test program.
LauncherModel s_model;

// Fills n bytes from a linear congruential generator: the seed is multiplied and stepped once per
// byte, and unsigned 32-bit arithmetic wraps without harm. The same n and seed give the same bytes
// on every run, so failures repeat exactly.
std::string random_bytes(size_t n, uint32_t seed) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the low bits of a generator modulo a power of two repeat
    // after very short periods.
    out[i] = char(seed >> 16);
  }
  return out;
}

// Both conversions go through iterators, not C strings, so the zero bytes that patches and ROM
// images contain survive the trip.
std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes bytes_from(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Returns the digest as hex text, the form in which the model and the cache file names hold it: 20
// bytes become 40 digits, and the 41st character of the buffer is the terminator.
std::string sha1_of(const std::string& bytes) {
  uint8_t digest[20];
  char hex[41];
  ferroxui_sha1_compute(bytes.data(), bytes.size(), digest);
  ferroxui_sha1_hex(digest, hex);
  return hex;
}

// The same checksum function the host's expected value is built with, so a ROM written from kRom
// verifies under host().
uint32_t crc_of(const std::string& bytes) { return ferroxui_crc32_compute(bytes.data(), bytes.size()); }

const std::string kRom = random_bytes(4096, 7);
// Another revision of the same size.
const std::string kOtherRom = random_bytes(4096, 8);

// An IPS patch that changes five bytes and grows the image by four.
const std::string kIps = text_of(IpsWriter().data(0x10, bytes_of("HELLO")).data(4096, {1, 2, 3, 4}).end().bytes());
// The expected result is built by hand and not by a patcher, so it checks the launcher's patching
// independently. Five bytes at 0x10 are replaced and four are appended at 4096, which gives 4100
// bytes; the explicit length 4 states how many raw bytes are taken.
std::string ips_image() {
  std::string out = kRom;
  out.replace(0x10, 5, "HELLO");
  return out + std::string("\x01\x02\x03\x04", 4);
}

// A BPS patch that replaces the last four bytes, made for source.
std::string bps_image() { return kRom.substr(0, 4092) + "WXYZ"; }
// Describes a 4096-byte target as 4092 bytes copied from the source followed by four literal ones.
// BPS stores a checksum of its source, so a patch made for kOtherRom has to be refused on kRom
// even though both images have the same size.
std::string bps_for(const std::string& source) {
  return text_of(BpsWriter(4096, 4096).source_read(4092).target_read(bytes_of("WXYZ"))
                     .finish(bytes_from(source), bytes_from(bps_image())));
}

// Each test gets its own temporary folder, but s_model is shared by the whole program. A test that
// works on the model therefore goes through init() first and must not count on what an earlier
// test left in it.
class Patch : public ::testing::Test {
 protected:
  // Returns the path as a string the caller can keep, since the model and host calls take plain
  // char pointers into it.
  std::string put(const std::string& name, const std::string& bytes) {
    const std::string path = work_.file(name);
    write_file(path, bytes);
    return path;
  }
  std::string folder(const std::string& name) {
    const std::string path = work_.file(name);
    std::filesystem::create_directories(path);
    return path;
  }
  // A Genesis host expecting kRom (or, with verified false, another image).
  FerroxLauncherCIntegration host(bool verified = true) {
    // Zero initialisation leaves every offer switched off and every pointer null, so a test sees
    // only the features it turns on itself.
    FerroxLauncherCIntegration in = {};
    in.title = "Vaskorin";
    in.system_name = "SEGA GENESIS";
    in.has_expected_crc32 = 1;
    // Adding 1 to the expected checksum makes the same ROM bytes fail verification. The unverified
    // case can then still use kRom and compare the file against it at the end.
    in.expected_crc32 = crc_of(kRom) + (verified ? 0 : 1);
    return in;
  }
  // Sets up the one shared model again and returns it. References from earlier calls name the same
  // object, so they show the new state too.
  LauncherModel& init(const FerroxLauncherCIntegration& in) {
    launcher_model_init(&s_model, nullptr, &in, nullptr);
    return s_model;
  }
  TempDir work_;
};

// ---- The ROM patch --------------------------------------------------------------------------

TEST_F(Patch, PreparationTable) {
  enum Kind { IPS, BPS, BPS_OTHER_REVISION, BROKEN, MISSING };
  enum Expect { NO_SHA1, RIGHT_SHA1, WRONG_SHA1 };
  // One row holds a host, a patch and the expected outcome. The result alone does not say whether
  // a patch was applied, because 1 also stands for nothing to do; the separator field tells the
  // two apart.
  struct Case {
    const char* what;
    bool offered;
    bool enabled;
    bool verified;
    Kind kind;
    const char* rom_name;
    const char* cache;  // folder under the work folder; "" none; "~" too long
    bool make_cache;
    Expect expect;
    // Here 1 means the launch may go on, with or without a patched image, and 0 means the
    // preparation failed and status tells why.
    int32_t result;
    const char* status;
    const char* separator;  // of the expected cache path; null: no cache file
    const char* extension;
  };
  // The extension limit counts the dot: ".abcdefghijk" has 12 characters and is kept, while
  // ".abcdefghijkl" has 13 and gives way to ".rom". A ROM without an extension gets ".rom" as
  // well. Rows with a null separator expect no file in the cache, either because the preparation
  // failed or because no patch was wanted.
  const Case cases[] = {
      {"IPS on a verified ROM", true, true, true, IPS, "game.bin", "cache", true, NO_SHA1, 1,
       "Patch prepared and checksum-verified.", "/", ".bin"},
      {"BPS with the right expected SHA-1", true, true, true, BPS, "game.bin", "cache", true, RIGHT_SHA1, 1,
       "Patch prepared and checksum-verified.", "/", ".bin"},
      {"BPS made for another revision", true, true, true, BPS_OTHER_REVISION, "game.bin", "cache", true, NO_SHA1,
       0, "Patch rejected: wrong source, invalid data, or checksum failure.", nullptr, nullptr},
      {"broken patch", true, true, true, BROKEN, "game.bin", "cache", true, NO_SHA1, 0,
       "Patch rejected: wrong source, invalid data, or checksum failure.", nullptr, nullptr},
      {"extension of 12 characters", true, true, true, IPS, "game.abcdefghijk", "cache", true, NO_SHA1, 1,
       "Patch prepared and checksum-verified.", "/", ".abcdefghijk"},
      {"extension of 13 characters", true, true, true, IPS, "game.abcdefghijkl", "cache", true, NO_SHA1, 1,
       "Patch prepared and checksum-verified.", "/", ".rom"},
      {"no extension", true, true, true, IPS, "game", "cache", true, NO_SHA1, 1,
       "Patch prepared and checksum-verified.", "/", ".rom"},
      {"folder ending in a backslash", true, true, true, IPS, "game.bin", "cache\\", true, NO_SHA1, 1,
       "Patch prepared and checksum-verified.", "", ".bin"},
      {"folder ending in a slash", true, true, true, IPS, "game.bin", "cache/", true, NO_SHA1, 1,
       "Patch prepared and checksum-verified.", "", ".bin"},
      {"wrong expected SHA-1", true, true, true, IPS, "game.bin", "cache", true, WRONG_SHA1, 0,
       "This executable was built for a different patch release.", nullptr, nullptr},
      {"unverified ROM", true, true, false, IPS, "game.bin", "cache", true, NO_SHA1, 0,
       "The source ROM must verify before applying a patch.", nullptr, nullptr},
      {"no cache folder", true, true, true, IPS, "game.bin", "", false, NO_SHA1, 0,
       "Patch file or cache directory is unavailable.", nullptr, nullptr},
      {"patch file missing", true, true, true, MISSING, "game.bin", "cache", true, NO_SHA1, 0,
       "Could not read the source ROM or patch file.", nullptr, nullptr},
      {"cache folder missing", true, true, true, IPS, "game.bin", "gone/cache", false, NO_SHA1, 0,
       "Could not write the patched-ROM cache.", nullptr, nullptr},
      {"cache path too long", true, true, true, IPS, "game.bin", "~", false, NO_SHA1, 0,
       "The patched-ROM cache path is too long.", nullptr, nullptr},
      {"patches not offered", false, true, true, IPS, "game.bin", "cache", true, NO_SHA1, 1, "", nullptr, nullptr},
      {"patch switched off", true, false, true, IPS, "game.bin", "cache", true, NO_SHA1, 1, "", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, hiding nothing from the fixture's own. With a shared one, a cache
    // file from an earlier row would break the checks that the cache is empty.
    TempDir work;
    const std::string rom_path = work.file(c.rom_name);
    write_file(rom_path, kRom);
    // The image stays empty for the kinds that cannot produce one; those rows have no separator,
    // so it is not compared.
    std::string patch, image;
    switch (c.kind) {
      case IPS: patch = kIps, image = ips_image(); break;
      case BPS: patch = bps_for(kRom), image = bps_image(); break;
      case BPS_OTHER_REVISION: patch = bps_for(kOtherRom); break;
      case BROKEN: patch = "PATCH\x00\x00\x10\x00\x09" "AB"; break;
      case MISSING: break;
    }
    const std::string patch_path = work.file("fix.ips");
    // For MISSING the path is still handed to the model below, so the failure comes from reading
    // the file and not from an unset path.
    if (c.kind != MISSING) write_file(patch_path, patch);
    std::string cache;
    // A single name of 500 characters is longer than the 255 bytes that common file systems allow,
    // so this folder is not created. The row expects the message about the length, which means the
    // limit has to be noticed before a write is tried.
    if (c.cache[0] == '~')
      cache = work.file(std::string(500, 'x'));
    else if (c.cache[0])
      cache = work.file(c.cache);
    // On a POSIX system a backslash is an ordinary character, so "cache\" becomes a folder whose
    // name ends in one.
    if (c.make_cache) std::filesystem::create_directories(cache);
    // The wrong value has the full 40 hex digits, so it is refused for not matching and not for
    // its form.
    const std::string wrong(40, 'f'), right = sha1_of(image);

    FerroxLauncherCIntegration in = host(c.verified);
    in.rom_patch_offered = c.offered;
    in.rom_patch_cache_dir = cache.c_str();
    // With a null pointer the host names no release, and any patch that applies is accepted. The
    // two others tie the host to one exact patched image.
    in.rom_patch_expected_sha1 = c.expect == WRONG_SHA1 ? wrong.c_str() : c.expect == RIGHT_SHA1 ? right.c_str()
                                                                                                  : nullptr;
    LauncherModel& m = init(in);
    launcher_model_set_rom(&m, rom_path.c_str());
    // Every row depends on this state, so a mismatch ends the test at once instead of giving
    // misleading results further down.
    ASSERT_EQ(m.rom_status == 1, c.verified);
    // Set by hand where the host does not offer patches (set does nothing then).
    safe_copy(m.settings.rom_patch_path, sizeof m.settings.rom_patch_path, patch_path.c_str());
    // Set directly as well, because the rows need each mix of offer and switch, including a patch
    // that is present but switched off.
    m.settings.rom_patch_enabled = c.enabled;
    // A marker from a supposed earlier launch. The preparation has to replace it with the cache
    // path, or empty it when no patch is applied; otherwise an old image would be started.
    safe_copy(m.effective_rom_path, sizeof m.effective_rom_path, "stale");

    EXPECT_EQ(launcher_model_prepare_rom_patch(&m), c.result);
    EXPECT_STREQ(m.status_text, c.status);
    if (c.separator) {
      // The name joins the hash of the source ROM, a hyphen, the hash of the patch file and the
      // extension, so a different ROM or a different patch gets a different cache file. With
      // ".bin" that is 40 + 1 + 40 + 4 = 85 characters. The separator is empty when the folder
      // already ends in a slash or backslash.
      const std::string expected = cache + c.separator + m.rom_sha1 + "-" + sha1_of(patch) + c.extension;
      EXPECT_EQ(m.effective_rom_path, expected);
      EXPECT_EQ(read_file(expected), image);
      // These hashes describe the patched image, while rom_sha1 in the file name remains that of
      // the source.
      EXPECT_EQ(m.effective_rom_sha1, right);
      EXPECT_EQ(m.settings.rom_patch_sha1, right);
      char crc[9];
      // Eight digits with leading zeros, plus the terminator: a checksum of 0x1a2b would read
      // "00001a2b".
      snprintf(crc, sizeof crc, "%08x", unsigned(crc_of(image)));
      EXPECT_STREQ(m.settings.rom_patch_crc32, crc);
      EXPECT_EQ(m.settings.rom_patch_source, rom_path);
      EXPECT_EQ(launcher_model_effective_rom_path(&m), expected);
      // The parent is taken from the expected path and not from cache: in the backslash row, POSIX
      // sees the backslash as part of the file name, so the file lies beside the folder.
      for (const std::string& name : list_folder(std::filesystem::path(expected).parent_path().string()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;  // no temporary left
    } else if (c.result == 1) {
      // The selected ROM is launched unchanged.
      EXPECT_STREQ(m.effective_rom_path, "");
      // With effective_rom_path empty, the effective path falls back to the selected ROM.
      EXPECT_EQ(launcher_model_effective_rom_path(&m), rom_path);
      // The source is recorded even when no patch is applied, but the patched hash stays empty.
      EXPECT_EQ(m.settings.rom_patch_source, rom_path);
      EXPECT_STREQ(m.settings.rom_patch_sha1, "");
      EXPECT_TRUE(list_folder(cache).empty());
    } else if (c.make_cache) {
      // A refused patch must leave neither a cache file nor a temporary. Rows that did not create
      // the folder have nothing to list.
      EXPECT_TRUE(list_folder(cache).empty());
    }
    // Whatever the outcome, patching works on a copy and the player's own ROM file keeps its
    // bytes.
    EXPECT_EQ(read_file(rom_path), kRom);
  }
}

// Runs the same preparation twice with a damaged cache file and an abandoned temporary in between,
// then runs the sweep, to show which step cleans up what.
TEST_F(Patch, SamePatchTwiceRewritesOneCacheFile) {
  const std::string rom = put("game.bin", kRom), patch = put("fix.ips", kIps), cache = folder("cache");
  FerroxLauncherCIntegration in = host();
  in.rom_patch_offered = 1;
  in.rom_patch_cache_dir = cache.c_str();
  LauncherModel& m = init(in);
  launcher_model_set_rom(&m, rom.c_str());
  // Selecting a patch also switches it on, so no separate toggle is needed before preparing.
  launcher_model_set_rom_patch(&m, patch.c_str());
  ASSERT_EQ(launcher_model_prepare_rom_patch(&m), 1);
  // Copied into a string, since the next preparation writes the model's buffer again.
  const std::string first = m.effective_rom_path;
  // A tampered cache file is overwritten: the cache is never trusted. The
  // temporary has the atomic replace's name, so what a killed run left goes
  // at the next start-up's sweep.
  const pid_t ended = ended_process_id();
  ASSERT_GT(ended, 0);
  // The name carries the id of a process that has already ended, so no running writer can own this
  // file.
  const std::string leftover = first + ".tmp-" + std::to_string(ended) + "-0x7ffd1c2e3a40-0";
  write_file(leftover, "leftover of a killed run");
  write_file(first, "tampered");
  ASSERT_EQ(launcher_model_prepare_rom_patch(&m), 1);
  EXPECT_EQ(m.effective_rom_path, first);
  EXPECT_EQ(read_file(first), ips_image());
  // The second preparation repaired its own file but left the leftover alone; removing it is the
  // work of the sweep below.
  EXPECT_EQ(list_folder(cache), (std::set<std::string>{lm_file_name_part(first.c_str()),
                                                       lm_file_name_part(leftover.c_str())}));
  // The capture only keeps the sweep's messages out of the test output; their text is not checked.
  testing::internal::CaptureStderr();
  lm_sweep_stale_temporaries(&in, nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(list_folder(cache), std::set<std::string>{lm_file_name_part(first.c_str())});
}

// Makes the last step, putting the finished file under its final name, fail after the patch itself
// has applied correctly.
TEST_F(Patch, PublishFailureLeavesNoTemporary) {
  const std::string rom = put("game.bin", kRom), patch = put("fix.ips", kIps), cache = folder("cache");
  FerroxLauncherCIntegration in = host();
  in.rom_patch_offered = 1;
  in.rom_patch_cache_dir = cache.c_str();
  LauncherModel& m = init(in);
  launcher_model_set_rom(&m, rom.c_str());
  launcher_model_set_rom_patch(&m, patch.c_str());
  // A non-empty folder where the cache file belongs cannot be replaced.
  const std::string name = cache + "/" + m.rom_sha1 + "-" + sha1_of(kIps) + ".bin";
  std::filesystem::create_directories(name + "/inside");
  EXPECT_EQ(launcher_model_prepare_rom_patch(&m), 0);
  EXPECT_STREQ(m.status_text, "Could not publish the patched-ROM cache.");
  // After a failure the model must not point at a cache file that was not put in place.
  EXPECT_STREQ(m.effective_rom_path, "");
  EXPECT_EQ(list_folder(cache), std::set<std::string>{lm_file_name_part(name.c_str())}) << "no temporary left";
}

// Walks one model through the patch settings, each step starting from the state the one before it
// left, so the order of the blocks matters.
TEST_F(Patch, SetClearAndToggle) {
  FerroxLauncherCIntegration in = host();
  LauncherModel& m = init(in);
  // Not offered: set and toggle do nothing.
  launcher_model_set_rom_patch(&m, "fix.ips");
  launcher_model_toggle_rom_patch(&m);
  EXPECT_STREQ(m.settings.rom_patch_path, "");
  EXPECT_EQ(m.settings.rom_patch_enabled, 0);
  EXPECT_STREQ(m.status_text, "");

  in.rom_patch_offered = 1;
  // The set-up runs again so that the model takes in the changed offer.
  init(in);
  // Without a path there is nothing to switch on: the toggle leaves the setting off and explains
  // why.
  launcher_model_toggle_rom_patch(&m);
  EXPECT_EQ(m.settings.rom_patch_enabled, 0);
  EXPECT_STREQ(m.status_text, "Select a patch file first.");

  const std::string long_path(600, 'p');
  launcher_model_set_rom_patch(&m, long_path.c_str());
  // An overlong path is cut and not refused: 600 characters become 511 and the terminator.
  EXPECT_EQ(strlen(m.settings.rom_patch_path), 511u);
  EXPECT_EQ(m.settings.rom_patch_enabled, 1);
  // Selecting a patch also clears the message that the failed toggle left behind.
  EXPECT_STREQ(m.status_text, "");
  // Stands for a path from an earlier preparation. Switching the patch off has to drop it, or the
  // patched image would still be launched.
  safe_copy(m.effective_rom_path, sizeof m.effective_rom_path, "cached.bin");
  launcher_model_toggle_rom_patch(&m);
  EXPECT_EQ(m.settings.rom_patch_enabled, 0);
  EXPECT_STREQ(m.effective_rom_path, "");
  // The path was kept while the patch was off, so it can be switched on again without selecting
  // the file anew.
  launcher_model_toggle_rom_patch(&m);
  EXPECT_EQ(m.settings.rom_patch_enabled, 1);

  // A null path counts as no selection and switches the patch off.
  launcher_model_set_rom_patch(&m, nullptr);
  EXPECT_EQ(m.settings.rom_patch_enabled, 0);

  launcher_model_set_rom_patch(&m, "fix.ips");
  // Filled by hand, because no preparation has run here and the clear needs something to remove.
  safe_copy(m.settings.rom_patch_sha1, sizeof m.settings.rom_patch_sha1, "aa");
  safe_copy(m.settings.rom_patch_source, sizeof m.settings.rom_patch_source, "game.bin");
  launcher_model_clear_rom_patch(&m);
  EXPECT_EQ(m.settings.rom_patch_enabled, 0);
  EXPECT_STREQ(m.settings.rom_patch_path, "");
  EXPECT_STREQ(m.settings.rom_patch_sha1, "");
  EXPECT_STREQ(m.settings.rom_patch_source, "");

  // A null model.
  EXPECT_EQ(launcher_model_prepare_rom_patch(nullptr), 1);
  // Passes if it returns at all; there is no model to look at afterwards.
  launcher_model_clear_rom_patch(nullptr);
}

// ---- The MSU-1 patch --------------------------------------------------------------------

class Msu1 : public Patch {
 protected:
  // Writes the patch as "msu1.ips" into the work folder and offers it to the model. The path is
  // kept in a member because the host struct, local to this function, holds only a pointer to its
  // characters.
  LauncherModel& msu1_host(const std::string& patch) {
    patch_path_ = put("msu1.ips", patch);
    FerroxLauncherCIntegration in = host();
    in.msu1_offered = 1;
    in.msu1_patch_path = patch_path_.c_str();
    return init(in);
  }
  std::string patch_path_;
};

// The prompt depends on the ROM matching the host's checksum, and answering it once settles the
// matter for this model.
TEST_F(Msu1, PromptPendingOnlyForTheUnpatchedRom) {
  LauncherModel& m = msu1_host(kIps);
  // This image does not match the expected checksum, so the patch would not fit it and no question
  // is asked.
  launcher_model_set_rom(&m, put("other.bin", kOtherRom).c_str());
  EXPECT_EQ(m.msu1_prompt_pending, 0);
  launcher_model_set_rom(&m, put("game.bin", kRom).c_str());
  EXPECT_EQ(m.msu1_prompt_pending, 1);
  launcher_model_skip_msu1_patch(&m);
  EXPECT_EQ(m.msu1_prompt_pending, 0);
  EXPECT_EQ(m.msu1_prompt_handled, 1);
  // Handled: the same ROM again asks no more, and applying does nothing.
  launcher_model_set_rom(&m, m.rom_path);
  EXPECT_EQ(m.msu1_prompt_pending, 0);
  // With no prompt pending the call has to return without writing an output file.
  launcher_model_apply_msu1_patch(&m);
  EXPECT_FALSE(file_exists(work_.file("game.msu1.bin")));
}

TEST_F(Msu1, AppliedPatchIsWrittenBesideAndSelected) {
  LauncherModel& m = msu1_host(kIps);
  const std::string rom = put("game.bin", kRom);
  launcher_model_set_rom(&m, rom.c_str());
  ASSERT_EQ(m.msu1_prompt_pending, 1);
  // An output from an earlier run is in the way; applying has to replace it and not stop at it.
  write_file(work_.file("game.msu1.bin"), "old output");
  testing::internal::CaptureStderr();
  launcher_model_apply_msu1_patch(&m);
  const std::string log = testing::internal::GetCapturedStderr();
  const std::string output = work_.file("game.msu1.bin");
  EXPECT_EQ(log, "launcher: wrote MSU-1 patched ROM: " + output + "\n");
  EXPECT_EQ(read_file(output), ips_image());
  // The patched file becomes the selected ROM, so a later launch uses it. The prompt counts as
  // handled, or the player would be asked again.
  EXPECT_EQ(m.rom_path, output);
  EXPECT_EQ(m.msu1_prompt_handled, 1);
  EXPECT_EQ(m.msu1_prompt_pending, 0);
  EXPECT_EQ(read_file(rom), kRom);
  // The exact listing also shows that no temporary stays behind: the source, the output and the
  // patch are all there is.
  EXPECT_EQ(list_folder(work_.path()), (std::set<std::string>{"game.bin", "game.msu1.bin", "msu1.ips"}));
}

// When applying fails, the selection, the folder and the pending prompt have to stay as they were,
// so the player can still answer it.
TEST_F(Msu1, FailuresKeepTheRomAndThePrompt) {
  struct Case {
    const char* what;
    std::string patch;
    std::string rom_name;  // under the work folder
    std::string log;       // "%s" stands for the patch path, "@" for the ROM path
  };
  // A ROM path of 508 characters: its output would not fit the selection.
  const std::string deep = std::string(200, 'd') + "/" + std::string(200, 'e') + "/" +
                           std::string(508 - work_.path().size() - 407, 'f') + ".bin";
  // The first row's patch fits kRom and would be good for the ROM patch feature; it fails here
  // only because this path takes IPS alone.
  const Case cases[] = {
      {"BPS is not taken", bps_for(kRom), "game.bin", "launcher: IPS patch failed (%s)\n"},
      {"broken IPS", "PATCH\x00\x00\x10\x00\x09" "AB", "game.bin", "launcher: IPS patch failed (%s)\n"},
      {"output path too long", kIps, deep, "launcher: MSU-1 output path too long for @\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LauncherModel& m = msu1_host(c.patch);
    std::filesystem::create_directories(std::filesystem::path(work_.file(c.rom_name)).parent_path());
    const std::string rom = put(c.rom_name, kRom);
    // The selected path has to fit or the last row would test the wrong limit. Its fixed parts, 1
    // + 200 + 1 + 200 + 1 + 4, are the 407 in the formula and bring it to 508; ".msu1" makes 513.
    ASSERT_LT(rom.size(), sizeof m.rom_path);
    launcher_model_set_rom(&m, rom.c_str());
    ASSERT_EQ(m.msu1_prompt_pending, 1);
    // Taken after the ROM is selected and before the patch is applied, so any difference
    // afterwards comes from the failed attempt.
    const auto before = list_folder(std::filesystem::path(rom).parent_path().string());
    testing::internal::CaptureStderr();
    launcher_model_apply_msu1_patch(&m);
    std::string expected = c.log;
    // A message holds one of the two placeholders at most, so the other search finds nothing and
    // changes nothing.
    if (size_t at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, patch_path_);
    if (size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, rom);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    EXPECT_EQ(m.rom_path, rom);
    EXPECT_EQ(m.msu1_prompt_pending, 1);
    EXPECT_EQ(m.msu1_prompt_handled, 0);
    EXPECT_EQ(list_folder(std::filesystem::path(rom).parent_path().string()), before);
  }
}

// The marker goes before the last dot of the file name: "game.v1.sfc" becomes "game.v1.msu1.sfc".
// A dot in a folder name does not count, so "/roms.d/game" gets it at the end.
TEST_F(Msu1, OutputPathNames) {
  struct Case {
    const char* rom;
    const char* output;
  };
  const Case cases[] = {
      {"/roms/game.bin", "/roms/game.msu1.bin"},
      {"C:\\roms\\game.v1.sfc", "C:\\roms\\game.v1.msu1.sfc"},
      {"/roms.d/game", "/roms.d/game.msu1"},
      {"game.bin", "game.msu1.bin"},
  };
  for (const Case& c : cases) {
    char out[600];
    EXPECT_EQ(lm_msu1_output_path(c.rom, out, sizeof out), 1);
    EXPECT_STREQ(out, c.output);
  }
  // 599 characters fit, 600 do not.
  char out[600];
  const std::string fits = std::string(590, 'a') + ".bin";  // 599 with ".msu1"
  EXPECT_EQ(lm_msu1_output_path(fits.c_str(), out, sizeof out), 1);
  // 591 + 4 + 5 = 600 characters, which leaves no room for the terminator in the 600-byte buffer.
  const std::string over = std::string(591, 'a') + ".bin";
  EXPECT_EQ(lm_msu1_output_path(over.c_str(), out, sizeof out), 0);
  // The buffer still held the result of the call before, so a refusal has to empty it and not
  // leave an old or a cut path.
  EXPECT_STREQ(out, "");
}

// ---- The game password ------------------------------------------------------------------

class Password : public Patch {
 protected:
  // Points the host at the save without creating the file. Set-up already reads the record, so a
  // test that needs one there writes the file before calling this. A size of 0 leaves the choice
  // to the launcher.
  LauncherModel& save_host(int32_t offset, int32_t size = 0) {
    save_ = work_.file("game.sav");
    FerroxLauncherCIntegration in = host();
    in.password_save_file = save_.c_str();
    in.password_offset = offset;
    in.password_save_size = size;
    return init(in);
  }
  // Builds the 22 bytes expected in the save: 8 of magic, 1 of version, 12 digits and 1 check
  // byte. The check byte comes from the launcher's own function, and check_change shifts it to
  // make a record that must be refused.
  static std::string record(const std::vector<uint8_t>& digits, uint8_t version = 1, int check_change = 0) {
    // The explicit length keeps the zero byte that ends the magic; a plain C string would stop
    // before it.
    std::string r("TRBPASS\0", 8);
    r += char(version);
    // Digits are stored as the values 1 to 8, not as characters.
    for (uint8_t d : digits) r += char(d);
    r += char(lm_password_check_byte(digits.data()) + check_change);
    return r;
  }
  std::string save_;
};

// The digits of "1234-5678-8765", the password most of these tests enter.
const std::vector<uint8_t> kDigits = {1, 2, 3, 4, 5, 6, 7, 8, 8, 7, 6, 5};

// An entry is valid with exactly twelve digits from 1 to 8; spaces, tabs, line ends and hyphens
// are skipped wherever they stand. The model then shows it regrouped in fours, however it was
// typed.
TEST_F(Password, EntriesStoredOrRefused) {
  struct Case {
    const char* entry;
    const char* shown;  // null: refused, the save untouched
  };
  const Case cases[] = {
      {"1234-5678-8765", "1234-5678-8765"},
      {"1234 5678 8765", "1234-5678-8765"},
      {" 123456788765\r\n", "1234-5678-8765"},
      {"1\t2-3-4 5678--8765", "1234-5678-8765"},
      {"1234-5678-876", nullptr},      // eleven digits
      {"1234-5678-87654", nullptr},    // thirteen
      {"1234-5678-8760", nullptr},     // a 0
      {"1234-5678-8769", nullptr},     // a 9
      {"1234-5678-876a", nullptr},
      {"", nullptr},
  };
  // Random contents make a stray write visible, which a save full of zeros could hide.
  const std::string original = random_bytes(2048, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    write_file(work_.file("game.sav"), original);
    LauncherModel& m = save_host(100);
    launcher_model_password_commit(&m, c.entry);
    const std::string after = read_file(save_);
    if (!c.shown) {
      // A refusal must not touch even one byte of the save.
      EXPECT_EQ(after, original);
      continue;
    }
    EXPECT_STREQ(m.password, c.shown);
    ASSERT_EQ(after.size(), original.size());
    EXPECT_EQ(after.substr(100, 22), record(kDigits));
    // The game's other bytes stay.
    EXPECT_EQ(after.substr(0, 100), original.substr(0, 100));
    // The record takes bytes 100 to 121, so the rest of the game's data starts at 122.
    EXPECT_EQ(after.substr(122), original.substr(122));
  }
}

// The size after a commit is the largest of the existing size, the host's size (2048 when that is
// 0) and the end of the record. With offset 4000 and no save this is 4000 + 22 = 4022; with offset
// 0 and 5000 bytes present it stays 5000.
TEST_F(Password, SaveGrownOrCreated) {
  struct Case {
    const char* what;
    int32_t offset;
    int32_t host_size;
    std::string existing;  // "~": no file
    size_t size;
  };
  const Case cases[] = {
      {"missing save, default size", 100, 0, "~", 2048},
      {"missing save, the host's size", 100, 4096, "~", 4096},
      {"missing save, record past the size", 4000, 0, "~", 4022},
      {"short save extended with zeros", 600, 0, std::string(300, 'z'), 2048},
      {"save shorter than the record's end", 3000, 2048, std::string(2048, 'z'), 3022},
      {"negative offset counts as 0", -5, 64, std::string(10, 'z'), 64},
      {"longer save kept at its size", 0, 0, std::string(5000, 'z'), 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous row's save has to go first, or the rows for a missing save would find one.
    std::filesystem::remove(work_.file("game.sav"));
    if (c.existing != "~") write_file(work_.file("game.sav"), c.existing);
    LauncherModel& m = save_host(c.offset, c.host_size);
    launcher_model_password_commit(&m, "1234-5678-8765");
    const std::string after = read_file(save_);
    ASSERT_EQ(after.size(), c.size);
    const size_t at = size_t(c.offset < 0 ? 0 : c.offset);
    EXPECT_EQ(after.substr(at, 22), record(kDigits));
    // The number of old bytes in front of the record, which have to be unchanged.
    const size_t kept = c.existing == "~" ? 0 : std::min(c.existing.size(), at);
    EXPECT_EQ(after.substr(0, kept), c.existing.substr(0, kept));
    // Checks that added bytes are zero, skipping the record. With 300 old bytes and offset 600,
    // kept is 300: bytes 300 to 599 and 622 to 2047 must be zero, while 600 to 621 hold the
    // record.
    for (size_t i = std::max(kept, c.existing == "~" ? 0 : c.existing.size()); i < after.size(); ++i) {
      if (i >= at && i < at + 22) continue;
      ASSERT_EQ(after[i], 0) << "at " << i;
    }
    EXPECT_STREQ(m.password, "1234-5678-8765");
  }
}

TEST_F(Password, RecordsThatReadAsEmpty) {
  std::vector<uint8_t> zero = kDigits;
  // record() computes the check byte from the altered digits, so this record is consistent in
  // itself and only the range of the digit can rule it out. The same holds for the 9 below.
  zero[5] = 0;
  std::vector<uint8_t> nine = kDigits;
  nine[11] = 9;
  struct Case {
    const char* what;
    std::string record;
    const char* shown;
  };
  // Each bad row differs from the good one in a single respect. The wrong magic changes the
  // seventh letter only, and the short record lacks just its check byte, 21 of 22 bytes.
  const Case cases[] = {
      {"good", record(kDigits), "1234-5678-8765"},
      {"version 2", record(kDigits, 2), ""},
      {"a digit 0", record(zero), ""},
      {"a digit 9", record(nine), ""},
      {"wrong check byte", record(kDigits, 1, 1), ""},
      {"wrong magic", "TRBPASX" + record(kDigits).substr(7), ""},
      {"cut short", record(kDigits).substr(0, 21), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(work_.file("game.sav"), std::string(16, 'q') + c.record);
    LauncherModel& m = save_host(16);
    // Set-up has already read the record, so the marker is needed to show that the reload itself
    // clears the old text and does not merely leave it.
    safe_copy(m.password, sizeof m.password, "stale");
    launcher_model_password_reload(&m);
    EXPECT_STREQ(m.password, c.shown);
  }
  // The set-up reads the record.
  EXPECT_STREQ(save_host(16).password, "");
  write_file(work_.file("game.sav"), std::string(16, 'q') + record(kDigits));
  EXPECT_STREQ(save_host(16).password, "1234-5678-8765");
  // A missing save reads as empty.
  std::filesystem::remove(work_.file("game.sav"));
  launcher_model_password_reload(&save_host(0));
  EXPECT_STREQ(s_model.password, "");
}

// With a password file in place of a save, the password is free text: reading takes the first line
// without its line end, and the digit rules do not apply.
TEST_F(Password, TextFile) {
  const std::string file = work_.file("password.txt");
  FerroxLauncherCIntegration in = host();
  in.password_file = file.c_str();
  LauncherModel& m = init(in);
  struct Case {
    std::string contents;
    const char* shown;
  };
  const Case cases[] = {
      {"ABCD-EFGH\r\nsecond line\n", "ABCD-EFGH"},
      {"only line", "only line"},
      {"\n", ""},
      {"", ""},
      {std::string(200, 'k'), nullptr},  // cut to 127
  };
  for (const Case& c : cases) {
    write_file(file, c.contents);
    launcher_model_password_reload(&m);
    // A null entry marks the overlong line, of which 127 characters remain.
    EXPECT_EQ(std::string(m.password), c.shown ? c.shown : std::string(127, 'k'));
  }
  std::filesystem::remove(file);
  launcher_model_password_reload(&m);
  EXPECT_STREQ(m.password, "");

  // Commit replaces the file whole with the text and a line feed.
  write_file(file, "old\nlines\n");
  launcher_model_password_commit(&m, "0000 any text");
  EXPECT_EQ(read_file(file), "0000 any text\n");
  EXPECT_STREQ(m.password, "0000 any text");
  // A null text is stored like an empty one, as a lone line feed.
  launcher_model_password_commit(&m, nullptr);
  EXPECT_EQ(read_file(file), "\n");
  EXPECT_STREQ(m.password, "");
  // Replacing the file must not leave a temporary beside it.
  EXPECT_EQ(list_folder(work_.path()), std::set<std::string>{"password.txt"});

  // A file that cannot be written: nothing happens.
  const std::string gone = work_.file("gone/password.txt");
  in.password_file = gone.c_str();
  init(in);
  launcher_model_password_commit(&m, "1234");
  EXPECT_FALSE(file_exists(gone));
  // The model keeps showing what is stored, not the text that could not be written.
  EXPECT_STREQ(m.password, "");

  // A folder whose entry cannot be committed (fsync of a folder wrapped):
  // the file is in place, said once, and the model shows what it holds.
  in.password_file = file.c_str();
  init(in);
  // This is a global switch, so it is set just before the commit and cleared before the checks;
  // left on, it would disturb later tests.
  g_folder_sync_fault = EIO;
  testing::internal::CaptureStderr();
  launcher_model_password_commit(&m, "5678");
  const std::string err = testing::internal::GetCapturedStderr();
  g_folder_sync_fault = 0;
  EXPECT_EQ(read_file(file), "5678\n");
  EXPECT_STREQ(m.password, "5678");
  // The reason is taken from strerror, since its wording depends on the C library.
  EXPECT_EQ(err, "[launcher] " + file + " written, but its folder could not be synced: " + std::strerror(EIO) +
                     "; it may not survive a power cut\n");
}

}  // namespace
