// Command line and environment: the options table's edge cases, the run-kind
// normalisation, launcher suppression, the per-user folder rule, the memory
// write log grammar, the yield log path and the environment snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/host/host_options.h"

namespace {

// The tests run the command line parser and the environment readers against a made-up environment
// and made-up video entries, so no real variable or renderer takes part. The parse helper replaces
// this map, builds an argument list and returns the options, the refusal and the texts they point
// into together. Tests of the snapshot fill the map themselves and call host_env_read. One test
// also reads the lists in scripts/run and holds them against the option table, so an option added
// on one side only makes it fail.
std::map<std::string, std::string> s_env;

const char* fake_env(const char* name) {
  // Null for an absent name and "" for an empty value are different answers, and several options
  // depend on it. The pointer leads into s_env and ends with the next replacement of the map.
  auto it = s_env.find(name);
  return it == s_env.end() ? nullptr : it->second.c_str();
}

int s_configure_calls;
// Accepts just "fit" and "off", so "stage", a mode the usage message names, shows what happens
// when the renderer refuses.
int configure_accepts_fit(const char* mode) {
  ++s_configure_calls;
  return std::string(mode) == "fit" || std::string(mode) == "off";
}
int video_enabled(void) { return 1; }
int video_width(int, int, int, int) { return 400; }
const HostVideoEntries kVideo = {configure_accepts_fit, video_enabled, video_width};
// Lacks one entry, to show that a partly filled table counts as no custom renderer.
const HostVideoEntries kNoWidth = {configure_accepts_fit, video_enabled, nullptr};

// One parse; keeps the argument texts alive for the options that point into them.
struct Parse {
  // The pointers in argv and in the options lead into these strings. Returning or assigning a
  // Parse moves the vector, which keeps its strings in place; a copy would leave the pointers
  // aimed at the old object.
  std::vector<std::string> texts;
  std::vector<char*> argv;
  HostOptions o{};
  HostExit exit{};
  int ok = 0;
  std::string message() const { return exit.message ? exit.message : ""; }
};

Parse parse(std::vector<std::string> args, std::map<std::string, std::string> env = {},
            const HostVideoEntries* video = &kVideo) {
  // Replaces the whole environment, so no variable from an earlier parse remains.
  s_env = std::move(env);
  Parse p;
  p.texts = std::move(args);
  // The program name goes in before any pointer is taken, since inserting moves the strings and
  // would leave earlier pointers stale.
  p.texts.insert(p.texts.begin(), "Vaskorin2AOT");
  for (auto& t : p.texts) p.argv.push_back(t.data());
  // The list has no closing null pointer; the count is what bounds it.
  p.ok = host_options_parse(int(p.argv.size()), p.argv.data(), fake_env, video, &p.o, &p.exit);
  return p;
}

struct ExitCase {
  std::vector<std::string> args;
  const char* message;
  // In these tests 2 goes with a bad argument and 1 with a missing or unusable user folder.
  int code;
};

}  // namespace

TEST(HostOptions, RefusedCommandLines) {
  // The limits themselves are allowed: 320x224 and 8192x8192 pass in the accepted values below,
  // while one less or one more on a side is refused. Text after the height, as in 320x224x, also
  // gets this message.
  const char* bounds = "Window size outside 320x224..8192x8192\n";
  // Given when a side is missing or starts with 0, or when the separator is not "x".
  const char* invalid = "Invalid window size\n";
  const char* range = "--measure-runtime requires 1..1000000 frames\n";
  // The order of the options does not matter: --max-frames is refused before --measure-runtime as
  // --turbo is after it.
  const char* combine = "--measure-runtime cannot combine with --benchmark, --turbo or --max-frames\n";
  const char* bench = "--benchmark requires a positive frame count\n";
  const char* wide = "--widescreen requires off, fit, stage, or W:H and a custom renderer\n";
  const std::vector<ExitCase> cases = {
      {{"--window-size", "319x224"}, bounds, 2},
      {{"--window-size", "320x223"}, bounds, 2},
      {{"--window-size", "320x224x"}, bounds, 2},
      {{"--window-size", "8193x224"}, bounds, 2},
      {{"--window-size", "320x8193"}, bounds, 2},
      {{"--window-size", "0x224"}, invalid, 2},
      {{"--window-size", "x224"}, invalid, 2},
      {{"--window-size", "320*224"}, invalid, 2},
      {{"--window-size", "320x0224"}, invalid, 2},
      {{"--window-size"}, "--window-size requires WIDTHxHEIGHT\n", 2},
      {{"--measure-runtime", "1000001"}, range, 2},
      {{"--measure-runtime", "-5"}, range, 2},
      {{"--measure-runtime", "12x"}, range, 2},
      {{"--measure-runtime", ""}, range, 2},
      {{"--measure-runtime", "0"}, range, 2},
      {{"--measure-runtime"}, "--measure-runtime requires a positive frame count\n", 2},
      {{"--measure-runtime", "100", "--turbo"}, combine, 2},
      {{"--max-frames", "5", "--measure-runtime", "100"}, combine, 2},
      {{"--measure-runtime", "100", "--benchmark", "10"}, combine, 2},
      {{"--benchmark", "0"}, bench, 2},
      {{"--benchmark", "-5"}, bench, 2},  // refused like 0, not four billion frames
      {{"--benchmark", "4294967296"}, bench, 2},  // 0 as kept in 32 bits
      {{"--benchmark"}, bench, 2},
      {{"--runtime-uncapped"}, "--runtime-uncapped requires --measure-runtime\n", 2},
      {{"--widescreen"}, wide, 2},
      {{"--widescreen", "stage"}, wide, 2},  // refused by configure
      // Text that is no number at all is named, never read as port 0.
      {{"--port", "abc"}, "--port requires a port number 1..65535, not 'abc'\n", 2},
      {{"--port", "12x"}, "--port requires a port number 1..65535, not '12x'\n", 2},
      {{"--port", ""}, "--port requires a port number 1..65535, not ''\n", 2},
      {{"--port", "-"}, "--port requires a port number 1..65535, not '-'\n", 2},
      {{"--port", " 80"}, "--port requires a port number 1..65535, not ' 80'\n", 2},
      {{"--replay-diagnostic", "r.jsonl"}, "Replay requires an isolated GENESIS_USER_DIR; use tools/replay_diagnostic.py\n", 1},
  };
  for (const ExitCase& c : cases) {
    Parse p = parse(c.args);
    // The arguments joined into one text, so a failure names its row.
    std::string line;
    for (auto& a : c.args) line += a + " ";
    EXPECT_EQ(p.ok, 0) << line;
    EXPECT_EQ(p.message(), c.message) << line;
    EXPECT_EQ(p.exit.code, c.code) << line;
  }
  // Without a complete video table the option cannot be used.
  Parse p = parse({"--widescreen", "fit"}, {}, &kNoWidth);
  // The fake configure accepts "fit", so this refusal comes from the missing width entry, and the
  // next one from the missing table.
  EXPECT_EQ(p.message(), wide);
  p = parse({"--widescreen", "fit"}, {}, nullptr);
  EXPECT_EQ(p.message(), wide);
}

TEST(HostOptions, UserFolderRule) {
  const char* msg = "GENESIS_USER_DIR must be an absolute directory path\n";
  Parse p = parse({}, {{"GENESIS_USER_DIR", "relative/dir"}});
  EXPECT_EQ(p.ok, 0);
  EXPECT_EQ(p.message(), msg);
  EXPECT_EQ(p.exit.code, 1);
  // The slash and 510 letters make 511 characters, one too many. The longest accepted path has 510
  // and becomes 511 with the slash added at its end.
  p = parse({}, {{"GENESIS_USER_DIR", "/" + std::string(510, 'd')}});  // 511 characters
  EXPECT_EQ(p.message(), msg);
  std::string longest = "/" + std::string(509, 'd');  // 510 characters
  p = parse({}, {{"GENESIS_USER_DIR", longest}});
  ASSERT_EQ(p.ok, 1);
  EXPECT_EQ(std::string(p.o.user_dir), longest + "/");
  // An empty value counts as no folder given and is not an error, although it is no absolute path
  // either.
  p = parse({}, {{"GENESIS_USER_DIR", ""}});
  EXPECT_EQ(p.ok, 1);
  EXPECT_STREQ(p.o.user_dir, "");
  // The folder is checked before any argument.
  p = parse({"--benchmark", "0"}, {{"GENESIS_USER_DIR", "rel"}});
  EXPECT_EQ(p.message(), msg);
  // The same option is refused above without a folder. The stored path gains a closing slash, so
  // file names can be appended directly.
  p = parse({"--replay-diagnostic", "r.jsonl"}, {{"GENESIS_USER_DIR", "/tmp/u"}});
  ASSERT_EQ(p.ok, 1);
  EXPECT_STREQ(p.o.replay_path, "r.jsonl");
  EXPECT_STREQ(p.o.user_dir, "/tmp/u/");
}

TEST(HostOptions, AcceptedValuesAndNormalisation) {
  struct Case {
    std::vector<std::string> args;
    // Each row checks just the fields its arguments should change.
    std::function<void(const HostOptions&)> check;
  };
  // Some rows fold two fields into one number: 320x224 gives 320 * 10000 + 224 = 3200224, and port
  // 0 marked as given gives 0 * 10 + 1 = 1.
  const std::vector<Case> cases = {
      {{"--window-size", "320x224"}, [](const HostOptions& o) { EXPECT_EQ(o.window_w * 10000 + o.window_h, 3200224); }},
      {{"--window-size", "8192x8192"}, [](const HostOptions& o) { EXPECT_EQ(o.window_w + o.window_h, 16384); }},
      {{"--benchmark", "600", "--max-frames", "10"},
       [](const HostOptions& o) {
         // The benchmark's 600 frames win although --max-frames 10 comes later, and the run also
         // turns on turbo and skips the launcher.
         EXPECT_EQ(o.max_frames, 600);
         EXPECT_EQ(o.turbo, 1u);
         EXPECT_EQ(o.no_launcher, 1u);
       }},
      {{"--measure-runtime", "1000000", "--runtime-uncapped"},
       [](const HostOptions& o) {
         EXPECT_EQ(o.max_frames, 1000000);
         EXPECT_EQ(o.no_launcher, 1u);
         // Unlike a benchmark, a measured run leaves turbo off; a run without the frame cap has to
         // be asked for separately.
         EXPECT_EQ(o.turbo, 0u);
         EXPECT_EQ(o.runtime_uncapped, 1u);
       }},
      {{"--max-frames", "-3"}, [](const HostOptions& o) { EXPECT_EQ(o.max_frames, -3); }},
      {{"--max-frames", "12abc"}, [](const HostOptions& o) { EXPECT_EQ(o.max_frames, 12); }},
      {{"--max-frames"}, [](const HostOptions& o) { EXPECT_EQ(o.max_frames, 0); }},  // trailing: ignored
      {{"--pacing=fiber"}, [](const HostOptions& o) { EXPECT_STREQ(o.pacing, "fiber"); }},
      {{"--pacing", "fiber"}, [](const HostOptions& o) { EXPECT_STREQ(o.pacing, "fiber"); }},
      {{"--pacing"}, [](const HostOptions& o) { EXPECT_EQ(o.pacing, nullptr); }},
      {{"--interlace-display="}, [](const HostOptions& o) { EXPECT_STREQ(o.interlace_display, ""); }},
      {{"--interlace-display", "weave"}, [](const HostOptions& o) { EXPECT_STREQ(o.interlace_display, "weave"); }},
      {{"-x", "a.bin", "--turbo", "b.bin", "--build-info"},
       [](const HostOptions& o) {
         // The last argument that is no option becomes the ROM path; the unknown -x takes no
         // value, and --build-info among other arguments does not stop the parse.
         EXPECT_STREQ(o.rom_path, "b.bin");
         EXPECT_EQ(o.turbo, 1u);
       }},
      {{"--widescreen", "fit"}, [](const HostOptions& o) { EXPECT_STREQ(o.widescreen, "fit"); }},
      // Numbers outside 1..65535 are kept: the server start refuses them.
      {{"--port", "0"}, [](const HostOptions& o) { EXPECT_EQ(o.port * 10 + int(o.port_given), 1); }},
      {{"--port", "70000"}, [](const HostOptions& o) { EXPECT_EQ(o.port, 70000); }},
      {{"--port", "-1"}, [](const HostOptions& o) { EXPECT_EQ(o.port, -1); }},
      {{"--target-fps", "119.5", "--port", "4400", "--hash-frames", "30"},
       [](const HostOptions& o) {
         EXPECT_DOUBLE_EQ(o.target_fps, 119.5);
         EXPECT_EQ(o.port, 4400);
         EXPECT_EQ(o.hash_frames, 30);
       }},
      {{"--script-start", "100", "--script-right", "7", "--snd-dump-frame", "9", "--snd-dump-vint", "11"},
       [](const HostOptions& o) {
         EXPECT_EQ(o.script_start_frame, 100u);
         EXPECT_EQ(o.script_right_frame, 7u);
         EXPECT_EQ(o.snd_dump_frame, 9);
         EXPECT_EQ(o.snd_dump_vint, 11);
       }},
      {{"--framelog", "f.log", "--wav", "o.wav", "--input-script", "s.txt", "--exec-coverage-out", "c.txt",
        "--mem-write-log", "0xFF0000"},
       [](const HostOptions& o) {
         EXPECT_STREQ(o.framelog, "f.log");
         EXPECT_STREQ(o.wav, "o.wav");
         EXPECT_STREQ(o.input_script, "s.txt");
         EXPECT_STREQ(o.exec_coverage_out, "c.txt");
         // Kept as plain text here; host_mem_write_log_parse turns it into address ranges.
         EXPECT_STREQ(o.mem_write_log, "0xFF0000");
       }},
      // A value that looks like an option is still taken as the value.
      {{"--framelog", "--turbo"},
       [](const HostOptions& o) {
         EXPECT_STREQ(o.framelog, "--turbo");
         EXPECT_EQ(o.turbo, 0u);
       }},
  };
  for (const Case& c : cases) {
    Parse p = parse(c.args);
    std::string line;
    for (auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    // Stops at a refused row, because the checks below would read options that were not fully
    // parsed.
    ASSERT_EQ(p.ok, 1) << p.message();
    c.check(p.o);
  }
}

TEST(HostOptions, LauncherSuppression) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    // What counts is mostly the value, not the option's presence: --target-fps 0 and an empty
    // --mem-write-log leave the launcher on. GENESIS_NO_LAUNCHER is the other way round: being set
    // is enough, even to "0" or to nothing.
    uint32_t suppressed;
  };
  // The long last row gathers options that leave the launcher on; its trailing --max-frames has no
  // value, so the frame count stays 0 and does not suppress it.
  const std::vector<Case> cases = {
      {{}, {}, 0},
      {{"--mem-write-log", "0x10"}, {}, 1},
      {{"--mem-write-log", ""}, {}, 0},
      {{"--wav", "o.wav"}, {}, 1},
      {{"--input-script", "s.txt"}, {}, 1},
      {{"--hash-on-mode"}, {}, 1},
      {{"--target-fps", "60"}, {}, 1},
      {{"--target-fps", "0"}, {}, 0},
      {{"--script-start", "1"}, {}, 1},
      {{"--script-right", "1"}, {}, 1},
      {{"--max-frames", "5"}, {}, 1},
      {{"--hash-frames", "2"}, {}, 1},
      {{"--snd-dump-vint", "3"}, {}, 1},
      {{"--snd-dump-frame", "3"}, {}, 1},
      {{"--port", "4390"}, {}, 1},
      {{"--no-launcher"}, {}, 1},
      {{"--replay-diagnostic", "r"}, {{"GENESIS_USER_DIR", "/u"}}, 1},
      {{"--measure-runtime", "10"}, {}, 1},
      {{"--benchmark", "10"}, {}, 1},
      {{"--turbo"}, {}, 1},
      {{}, {{"GENESIS_NO_LAUNCHER", "0"}}, 1},
      {{}, {{"GENESIS_NO_LAUNCHER", ""}}, 1},
      {{"game.bin"}, {}, 1},
      {{"--launcher", "--framelog", "f", "--pacing", "fiber", "--interlace-display", "bob", "--fullscreen",
        "--window-size", "640x480", "--widescreen", "fit", "--exec-coverage-out", "c", "--yield-log",
        "--fresh-evidence", "--psg-vol-div", "4", "--audio-backend=sdl", "--max-frames"},
       {},
       0},
  };
  for (const Case& c : cases) {
    // Some options print a notice as they are parsed; capturing it keeps it out of the test's own
    // output.
    testing::internal::CaptureStderr();
    Parse p = parse(c.args, c.env);
    testing::internal::GetCapturedStderr();
    std::string line;
    for (auto& a : c.args) line += a + " ";
    for (auto& e : c.env) line += e.first + "=" + e.second + " ";
    ASSERT_EQ(p.ok, 1) << line << p.message();
    EXPECT_EQ(p.o.launcher_suppressed, c.suppressed) << line;
  }
}

// A bash array of scripts/run, "name=(" to the first ")", one word an item.
std::set<std::string> run_script_list(const char* name) {
  // A script that cannot be opened gives empty text and so an empty list, which the caller's
  // checks report as a failure.
  std::ifstream in(VASK_RUN_SCRIPT);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  // The newline in front ties the match to the start of a line, so a use of the array elsewhere in
  // the script is not taken for its definition.
  const size_t at = all.find(std::string("\n") + name + "=(");
  if (at == std::string::npos) return {};
  // The 3 covers the newline, "=" and "(": for value_options the list starts 13 + 3 = 16
  // characters after the match.
  const size_t from = at + strlen(name) + 3, to = all.find(')', from);
  std::istringstream words(all.substr(from, to - from));
  std::set<std::string> items;
  // Splits at white space alone, so quotes or a comment inside the array would become items and
  // break the comparison.
  for (std::string w; words >> w;) items.insert(w);
  return items;
}

// scripts/run decides what is a ROM argument and whether the launcher opens
// by its own lists: they must say what the option table does.
TEST(HostOptions, RunScriptListsAgreeWithTheOptionTable) {
  const std::set<std::string> value(k_host_value_options, k_host_value_options + k_host_value_option_count);
  // A set drops duplicates, so equal sizes mean that no option is listed twice in the table.
  EXPECT_EQ(value.size(), k_host_value_option_count);
  EXPECT_EQ(run_script_list("value_options"), value);

  // A value (non-zero, valid) for each option that takes one.
  const std::map<std::string, std::string> sample = {{"--window-size", "640x448"}, {"--widescreen", "fit"},
                                                     {"--pacing", "fiber"}, {"--interlace-display", "bob"}};
  const std::set<std::string> keeps = run_script_list("launcher_options");
  // An empty list would mean the array was not found, and every option would then be expected to
  // suppress the launcher.
  ASSERT_FALSE(keeps.empty());
  for (const std::string& name : value) {
    auto it = sample.find(name);
    testing::internal::CaptureStderr();
    // Options without a sample take "7", which is valid for them and not zero, since a zero could
    // leave the launcher on. The user folder is set because --replay-diagnostic is refused without
    // one.
    Parse p = parse({name, it == sample.end() ? "7" : it->second}, {{"GENESIS_USER_DIR", "/u"}});
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(p.ok, 1) << name << " " << p.message();
    EXPECT_EQ(p.o.rom_path, nullptr) << name << ": its value is no ROM path";
    // Checks both directions: a listed option must keep the launcher, and one left out must
    // suppress it.
    EXPECT_EQ(p.o.launcher_suppressed, keeps.count(name) ? 0u : 1u) << name;
  }
  for (const char* flag : {"--turbo", "--launcher", "--fullscreen", "--no-launcher",
                           "--hash-on-mode", "--yield-log", "--fresh-evidence", "--pacing=fiber",
                           "--interlace-display=bob", "--audio-backend=sdl", "--unknown"}) {
    testing::internal::CaptureStderr();
    Parse p = parse({flag, "/r/own.bin"});
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(p.ok, 1) << flag << " " << p.message();
    // If the flag took a value, it would swallow the path and leave no ROM.
    EXPECT_STREQ(p.o.rom_path, "/r/own.bin") << flag << " takes no value";
    if (keeps.count(flag)) {
      // A ROM path suppresses the launcher by itself, so the flag's own effect shows only when it
      // is parsed alone.
      Parse alone = parse({flag});
      EXPECT_EQ(alone.o.launcher_suppressed, 0u) << flag;
    }
  }
}

TEST(HostOptions, ImmediateOptionsPrintTheirNotices) {
  testing::internal::CaptureStderr();
  Parse p = parse({"--psg-vol-div", "12", "--audio-backend=wasapi", "--fresh-evidence"});
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(p.ok, 1);
  // The whole output is compared: the notices come in the order of the arguments, and
  // --fresh-evidence adds none.
  EXPECT_EQ(err, "[audio] PSG vol div = 12\n[audio] --audio-backend is obsolete (one backend)\n");
}

TEST(HostOptions, BuildInfoOnlyAsTheSoleArgument) {
  char prog[] = "Vaskorin2AOT", info[] = "--build-info", rom[] = "game.bin";
  char* alone[] = {prog, info};
  char* after_rom[] = {prog, rom, info};
  EXPECT_EQ(host_options_build_info_only(2, alone), 1);
  EXPECT_EQ(host_options_build_info_only(3, after_rom), 0);
  // The array does hold --build-info, but a count of 1 puts it outside the arguments, so it must
  // not be seen.
  EXPECT_EQ(host_options_build_info_only(1, alone), 0);
}

TEST(HostOptions, YieldLogFlagAndPath) {
  struct Case {
    const char* env;  // null: absent
    bool option;
    uint32_t on;
    const char* path;
  };
  // The option or the variable can turn the log on. "0" and "" do not turn it on but do not
  // overrule the option either, and like "1" they keep the default file; other text, as in the
  // last row, is the path itself.
  const std::vector<Case> cases = {
      {nullptr, false, 0, "/u/yield_log_native.log"},
      {nullptr, true, 1, "/u/yield_log_native.log"},
      {"0", false, 0, "/u/yield_log_native.log"},
      {"0", true, 1, "/u/yield_log_native.log"},
      {"", true, 1, "/u/yield_log_native.log"},
      {"1", false, 1, "/u/yield_log_native.log"},
      {"/logs/y.log", false, 1, "/logs/y.log"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> env;
    // A null leaves the variable out altogether, which is not the same case as setting it to "".
    if (c.env) env["GENESIS_YIELD_LOG"] = c.env;
    Parse p = parse(c.option ? std::vector<std::string>{"--yield-log"} : std::vector<std::string>{}, env);
    ASSERT_EQ(p.ok, 1);
    EXPECT_EQ(p.o.yield_log, c.on) << (c.env ? c.env : "(absent)") << " " << c.option;
    char path[64];
    ASSERT_EQ(host_yield_log_path(c.env, "/u/", path, sizeof path), 1);
    EXPECT_STREQ(path, c.path);
  }
  char small[8];
  // The default path is 3 + 20 = 23 characters and does not fit in 8 bytes; the call reports 0
  // instead of a shortened path.
  EXPECT_EQ(host_yield_log_path(nullptr, "/u/", small, sizeof small), 0);
}

TEST(HostOptions, MemoryWriteLogGrammar) {
  // Not initialised, and used again for each text below, so the parser has to set the count and
  // the frames every time.
  HostMemWriteLog log;
  host_mem_write_log_parse("0xFF0000-0xFF00FF,0xFFA000,16-017@120", &log);
  ASSERT_EQ(log.count, 3);
  EXPECT_EQ(log.lo[0], 0xFF0000u);
  EXPECT_EQ(log.hi[0], 0xFF00FFu);
  EXPECT_EQ(log.lo[1], 0xFFA000u);
  // A single address is a range of one: both ends are the same.
  EXPECT_EQ(log.hi[1], 0xFFA000u);
  EXPECT_EQ(log.lo[2], 16u);
  // Numbers follow the C prefixes, so "16" is sixteen but "017" is 1 * 8 + 7 = 15. The range then
  // ends below its start and is kept as written.
  EXPECT_EQ(log.hi[2], 15u);  // "017" is octal
  EXPECT_EQ(log.frames, 120);

  std::string many;
  for (int i = 0; i < 40; ++i) many += std::to_string(i) + ",";
  host_mem_write_log_parse(many.c_str(), &log);
  // The 40 numbers and commas take 110 characters, well within the length limit, so it is the
  // table of 32 ranges that cuts the list here.
  EXPECT_EQ(log.count, 32);
  EXPECT_EQ(log.lo[31], 31u);
  EXPECT_EQ(log.frames, 0);

  // Only the first 255 characters count: the "@" beyond them is not seen.
  std::string long_spec = "0x10" + std::string(260, ',') + "@5";
  host_mem_write_log_parse(long_spec.c_str(), &log);
  // The "@" stands after 4 + 260 = 264 characters. The commas before it enclose nothing, and empty
  // entries add no range.
  EXPECT_EQ(log.count, 1);
  EXPECT_EQ(log.frames, 0);
}

TEST(HostOptions, EnvironmentSnapshot) {
  struct Wide {
    const char* value;
    // Case does not matter, and "T" or "y" alone is enough. A lone "o" is not, because it could
    // begin "on" or "off"; "2" does not count as on.
    uint32_t on;
  };
  for (const Wide& w : std::vector<Wide>{{"1", 1}, {"T", 1}, {"true", 1}, {"y", 1}, {"Yes", 1}, {"on", 1},
                                         {"ON", 1}, {"oN", 1}, {"off", 0}, {"o", 0}, {"0", 0}, {"", 0}, {"2", 0}}) {
    s_env = {{"GENESIS_WIDESCREEN", w.value}};
    HostEnv e;
    host_env_read(fake_env, &e);
    EXPECT_EQ(e.widescreen_on, w.on) << w.value;
  }

  // An empty value means something different from one variable to the next: it sets no_launcher
  // and gives internal_scale 1, but leaves screen null as if it were absent.
  s_env = {{"GENESIS_NO_LAUNCHER", ""},   {"GENESIS_WIDESCREEN_COLUMNS", "-4"}, {"GENESIS_WS_BARS", "grey"},
           {"REZ_SCRIPT", "x"},           {"REZ_TEST_HIDDEN", ""},              {"GENESIS_ENGINE_WORKERS", "off"},
           {"GENESIS_SCREEN", ""},        {"GENESIS_RB_DIGEST_EVERY", "0"},     {"GENESIS_PRESENT_SNAP_FRAME", "12"},
           {"GENESIS_RUN_DONE", "yes"},   {"GENESIS_OWNER_REVIEW", "1"},        {"GENESIS_INTERNAL_SCALE", ""}};
  HostEnv e;
  host_env_read(fake_env, &e);
  EXPECT_EQ(e.no_launcher, 1u);
  // A negative column count becomes 0 instead of being kept.
  EXPECT_EQ(e.widescreen_columns, 0);
  // An unknown bar name falls back to black bars, and its text is kept beside the setting.
  EXPECT_EQ(e.ws_bar_black, 1u);
  EXPECT_STREQ(e.ws_bars_unknown, "grey");
  // REZ_TEST_HIDDEN works here although it is empty. The second reading has REZ_SCRIPT without it,
  // and the window stays visible.
  EXPECT_EQ(e.window_hidden, 1u);
  EXPECT_EQ(e.engine_workers_off, 1u);
  EXPECT_EQ(e.screen, nullptr);
  EXPECT_EQ(e.rb_digest_every, 0u);
  EXPECT_EQ(e.present_snap_frame, 12);
  EXPECT_EQ(e.run_done, 1u);
  EXPECT_STREQ(e.owner_review, "1");
  EXPECT_EQ(e.internal_scale, 1u);

  s_env = {{"GENESIS_WIDESCREEN_COLUMNS", "12"}, {"GENESIS_WS_BARS", "backdrop"}, {"REZ_SCRIPT", "x"},
           {"GENESIS_ENGINE_WORKERS", "on"}};
  // Reads into the same structure on purpose: what the first reading set, such as the unknown bar
  // name and owner_review, must go back to null when its variable is gone.
  host_env_read(fake_env, &e);
  EXPECT_EQ(e.no_launcher, 0u);
  EXPECT_EQ(e.widescreen_columns, 12);
  EXPECT_EQ(e.ws_bar_black, 0u);
  EXPECT_EQ(e.ws_bars_unknown, nullptr);
  EXPECT_EQ(e.window_hidden, 0u);
  EXPECT_EQ(e.engine_workers_off, 0u);
  EXPECT_EQ(e.owner_review, nullptr);
}
