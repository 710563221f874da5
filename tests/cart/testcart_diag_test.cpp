// TestcartAOT's run diagnostics as a process: the benchmark line on standard
// output read as JSON, the picture hashes and the end-of-run state line in
// two runs, the frame log's lines, the screenshot at exit and its colours,
// no hitch record under --benchmark, and the crash report of a failed script
// assertion with the symbol file beside the ROM. Each case in a fresh user folder
// with SDL's dummy drivers.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/stb_png_reader.h"

#include "tests/support/cmd_client.h"
#include "tests/support/json_lite.h"
#include "tests/support/text_file.h"
#include "tests/support/test_work_dir.h"

namespace {

struct Outcome {
  int code = -1;
  std::string out, err;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines of text that start with prefix, in order.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : lines_of(text))
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  return out;
}

class TestcartDiagnostics : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string work = test_work_dir(VASK_DIAG_WORK_DIR);
    mkdir(work.c_str(), 0755);
    dir_ = work + "/" + info->name();
    ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    env_["GENESIS_USER_DIR"] = dir_;
    env_["SDL_VIDEODRIVER"] = "dummy";
    env_["SDL_AUDIODRIVER"] = "dummy";
  }

  // TestcartAOT with args and the cartridge, standard output and error apart.
  Outcome run(std::vector<std::string> args, const std::map<std::string, std::string>& extra = {},
             const std::string& image = VASK_E2E_IMAGE) {
    std::map<std::string, std::string> env = env_;
    for (const auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    args.insert(args.begin(), VASK_TESTCART);
    args.push_back(image);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = file("stdout.txt"), err = file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    Outcome r;
    if (posix_spawn(&pid, VASK_TESTCART, &actions, nullptr, argv.data(), envp.data()) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }
  std::string file(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  std::map<std::string, std::string> env_;
};

TEST_F(TestcartDiagnostics, BenchmarkLineOnStandardOutput) {
  const Outcome r = run({"--benchmark", "600"}, {{"GENESIS_HOST_TIMING_DUMP", "1"}});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  const std::string prefix = "VUREZUDOVAZED_BENCHMARK ";
  ASSERT_EQ(lines[0].compare(0, prefix.size(), prefix), 0) << lines[0];
  const std::string json = lines[0].substr(prefix.size());
  JsonDoc doc;
  std::string error;
  ASSERT_TRUE(doc.parse(json, &error)) << error << "\n" << json;
  const char* const keys[] = {"game", "frames", "seconds", "fps", "ms_per_frame", "cpu_seconds", "cpu_fps",
                              "cpu_cycles", "cycles_per_frame", "state_fnv1a64", "audio_state_fnv1a64",
                              "vdp_plane_impl", "host_wait_native", "rb_digest_impl", "workload_scope",
                              "requested_frames", "complete", "audio_flushes", "mixed_fm_frames",
                              "mixed_psg_frames", "audio_pushed_frames", "audio_overflow_drops",
                              "native_register_spans", "native_direct_calls", "native_direct_tails"};
  const JsonNode& root = doc.at(doc.root());
  ASSERT_EQ(root.kind, JsonKind::Object);
  std::vector<std::string> seen;
  for (uint32_t c = root.first; c; c = doc.at(c).next) seen.push_back(std::string(doc.at(c).key));
  EXPECT_EQ(seen, std::vector<std::string>(std::begin(keys), std::end(keys)));
  const auto text = [&](const char* key) { return std::string(doc.at(doc.get(doc.root(), key)).text); };
  EXPECT_EQ(text("game"), "TestcartAOT");
  EXPECT_EQ(doc.get_int(doc.root(), "frames"), 600);
  EXPECT_EQ(doc.get_int(doc.root(), "requested_frames"), 600);
  EXPECT_TRUE(doc.at(doc.get(doc.root(), "complete")).boolean);
  EXPECT_EQ(doc.at(doc.get(doc.root(), "host_wait_native")).kind, JsonKind::Bool);
  EXPECT_EQ(text("workload_scope"), "uncapped-core");
  EXPECT_EQ(text("rb_digest_impl"), "XXH64-v0.8.3");
  EXPECT_TRUE(std::regex_match(text("state_fnv1a64"), std::regex("[0-9A-F]{16}"))) << json;
  EXPECT_GT(doc.at(doc.get(doc.root(), "seconds")).number, 0.0);
  EXPECT_GT(doc.at(doc.get(doc.root(), "cpu_fps")).number, 0.0);
  // No hitch record under --benchmark, and the counts of a counted end.
  EXPECT_TRUE(has(r.err, "[HOST-TIMING] events=0 retained=0 max_frame_us=0 ")) << r.err;
  EXPECT_TRUE(has(r.err, "[DONE] 600 frames completed\n")) << r.err;
  EXPECT_TRUE(has(r.err, "\n[INTERP] hybrid_jmp/call_interpret: ")) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex("\n\\[VBLA\\] cvblank_fires=(\\d+) VBla_Exit=0 VBla_Music=0 "
                                                  "loc_B88=0\n")))
      << r.err;
}

// The same run twice gives the same picture hashes (the next frame's number,
// every 60th) and the same state at the end.
TEST_F(TestcartDiagnostics, HashesAndRunDoneRepeat) {
  std::vector<std::string> hashes[2], done[2];
  for (int i = 0; i < 2; ++i) {
    const Outcome r = run({"--hash-frames", "60", "--max-frames", "300"}, {{"GENESIS_RUN_DONE", "1"}});
    ASSERT_EQ(r.code, 0) << r.err;
    hashes[i] = lines_starting(r.err, "[FBHASH] ");
    done[i] = lines_starting(r.err, "RUN_DONE ");
  }
  ASSERT_EQ(hashes[0].size(), 5u);
  for (size_t k = 0; k < 5; ++k)
    EXPECT_TRUE(std::regex_match(hashes[0][k], std::regex("\\[FBHASH\\] frame=" + std::to_string(60 * (k + 1)) +
                                                          " w=320 h=224 hash=0x[0-9A-F]{16}")))
        << hashes[0][k];
  EXPECT_EQ(hashes[0], hashes[1]);
  ASSERT_EQ(done[0].size(), 1u);
  EXPECT_TRUE(std::regex_match(done[0][0], std::regex("RUN_DONE frames=300 state=[0-9a-f]{16}"))) << done[0][0];
  EXPECT_EQ(done[0], done[1]);
}

TEST_F(TestcartDiagnostics, FrameLogLines) {
  const std::regex format(
      "F(\\d{3}) wh=[0-9A-F]{16} mode=[0-9A-F]{2} vbl=[0-9A-F]{2} cnt=[0-9A-F]{4} scrl=[0-9A-F]{4} plc=[0-9A-F]{4} "
      "fcnt=[0-9A-F]{8} obj0=[0-9A-F]{2}/[0-9A-F]{2} xpos=[0-9A-F]{4} ypos=[0-9A-F]{4} xvel=[0-9A-F]{4} "
      "yvel=[0-9A-F]{4} inrt=[0-9A-F]{4} rtn=[0-9A-F]{2} log=[0-9A-F]{2}/[0-9A-F]{2} phys=[0-9A-F]{2}/[0-9A-F]{2} "
      "st=[0-9A-F]{2} lk=[0-9A-F]{2} pc=000000 tc=[0-9A-F]{2}/[0-9A-F]{2} x=[0-9A-F]{4} tgt=[0-9A-F]{4} "
      "dur=[0-9A-F]{2} bg=[0-9A-F]{2}/[0-9A-F]{2} left=[0-9A-F]{2}/[0-9A-F]{2} bottom=[0-9A-F]{2}/[0-9A-F]{2} "
      "tf=[0-9A-F]{2}");
  std::string logs[2];
  for (int i = 0; i < 2; ++i) {
    const Outcome r = run({"--framelog", file("frames.log"), "--max-frames", "20"});
    ASSERT_EQ(r.code, 0) << r.err;
    logs[i] = slurp(file("frames.log"));
  }
  const std::vector<std::string> lines = lines_of(logs[0]);
  ASSERT_EQ(lines.size(), 20u) << logs[0];
  ASSERT_EQ(logs[0].back(), '\n');
  for (size_t k = 0; k < lines.size(); ++k) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[k], m, format)) << lines[k];
    EXPECT_EQ(std::stoul(m[1]), k) << lines[k];
  }
  EXPECT_NE(lines[0].substr(5, 20), lines[19].substr(5, 20)) << "the work RAM hash follows the game";
  EXPECT_EQ(logs[0], logs[1]);
}

// The last frame as a PNG in the user folder: the window's rows in palette
// 0 colour 3 (blue) across the top, plane B's tile 2 (palette 0 colour 2,
// green) on the left further down.
TEST_F(TestcartDiagnostics, ScreenshotAtExit) {
  const Outcome r = run({"--max-frames", "30"}, {{"GENESIS_SCREENSHOT_AT_EXIT", "exit.png"}});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string png = slurp(file("exit.png"));
  int w = 0, h = 0, n = 0;
  unsigned char* rgb =
      stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()), int(png.size()), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr) << r.err;
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 224);
  const auto pixel = [&](int x, int y) {
    const unsigned char* p = rgb + (size_t(y) * size_t(w) + size_t(x)) * 3;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const struct {
    int x, y, channel;  // the one lit channel
  } cases[] = {{300, 4, 2}, {8, 12, 2}, {40, 60, 1}, {120, 70, 1}};
  for (const auto& c : cases) {
    const std::vector<int> p = pixel(c.x, c.y);
    for (int ch = 0; ch < 3; ++ch) {
      if (ch == c.channel)
        EXPECT_GT(p[ch], 200) << c.x << "," << c.y;
      else
        EXPECT_EQ(p[ch], 0) << c.x << "," << c.y;
    }
  }
  stbi_image_free(rgb);
}

// Start-up loads the symbol file beside the ROM; a failed script assertion's
// report names it, shows the empty trail, and lands in the user folder's
// crash log.
TEST_F(TestcartDiagnostics, CrashReportWithTheSymbolFileBesideTheRom) {
  write_file(file("game.bin"), slurp(VASK_E2E_IMAGE));
  write_file(file("annotations_from_disasm.csv"), "address,name\n0x200,start\n0x1000,later\n");
  write_file(file("script.txt"), "WAIT 3\nASSERT_RAM8 FF0000 EE\n");
  const Outcome r = run({"--max-frames", "100", "--input-script", "script.txt"}, {}, file("game.bin"));
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_TRUE(has(r.err, "[crash_report] loaded 2 symbols from " + file("annotations_from_disasm.csv") + "\n"))
      << r.err;
  EXPECT_TRUE(has(r.err, "\n  Recent execution trail: (empty \xE2\x80\x94 rdb_on_block hooks not firing;\n"
                         "                            regen with --reverse-debug to populate)\n"
                         "\n  Symbol table: 2 entries loaded\n"))
      << r.err;
  const std::string log = slurp(file("last_error.log"));
  EXPECT_EQ(log.compare(0, 22, "\n\n========== crash @ 2"), 0) << log;
  EXPECT_TRUE(has(log, "reason: input_script line 2: ASSERT_RAM8 $FF0000")) << log;
}

// The sound dump at a frame number; the dumps and lines that need a layout
// offset (the vertical-interrupt count, the game mode) stay silent with the
// cartridge's empty layout; the executed-PC coverage file, empty without the
// interpreter and filled with it.
TEST_F(TestcartDiagnostics, SoundDumpAndCoverageFile) {
  const std::string cov = file("cov.txt");
  const std::vector<std::string> args = {"--snd-dump-frame", "5",  "--snd-dump-vint",      "1", "--hash-on-mode",
                                         "--max-frames",     "10", "--exec-coverage-out", cov};
  const std::string header =
      "# executed-PC coverage from the Tier-3 interpreter (m68k_interp). One word-aligned address per line.\n"
      "# force_interp=0 \xE2\x80\x94 with GENESIS_FORCE_INTERP=1 this is the\n"
      "# complete set for the run; otherwise it is floor capsules only.\n";
  const Outcome r = run(args);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(lines_starting(r.err, "[CHIP-TRACE] "),
            std::vector<std::string>{
                "[CHIP-TRACE] frame 5 reached: no chip_ring written, the trace is not in this build"});
  EXPECT_FALSE(has(r.err, "[MODEHASH]")) << r.err;
  EXPECT_EQ(slurp(cov).compare(0, header.size(), header), 0) << slurp(cov);
  EXPECT_TRUE(has(r.err, "[EXECCOV] nothing was interpreted this run; '" + cov +
                             "' has no addresses. Set GENESIS_FORCE_INTERP=1 to interpret the whole program.\n"))
      << r.err;

  const Outcome forced = run(args, {{"GENESIS_FORCE_INTERP", "1"}});
  ASSERT_EQ(forced.code, 0) << forced.err;
  const std::vector<std::string> lines = lines_of(slurp(cov));
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[1].substr(0, 16), "# force_interp=1");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(forced.err, m, std::regex("\\[EXECCOV\\] wrote (\\d+) executed PCs to " + cov + "\n")))
      << forced.err;
  EXPECT_EQ(std::stoul(m[1]), lines.size() - 3);
  EXPECT_TRUE(std::regex_match(lines[3], std::regex("[0-9A-F]{6}"))) << lines[3];
}

// With the command server taking part (debug.ini, a port of its own), the
// audio queue report every 300 frames, not at frame 0.
TEST_F(TestcartDiagnostics, AudioQueueReportWithTheCommandServer) {
  write_file(file("debug.ini"), "port=" + std::to_string(cmd_free_port()) + "\n");
  const Outcome r = run({"--max-frames", "601"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> lines = lines_starting(r.err, "[AUDIO-Q] ");
  ASSERT_EQ(lines.size(), 2u) << r.err;
  for (size_t k = 0; k < 2; ++k)
    EXPECT_TRUE(std::regex_match(lines[k], std::regex("\\[AUDIO-Q\\] frame=" + std::to_string(300 * (k + 1)) +
                                                      "  queued=\\d+ bytes \\(\\d+\\.\\d frames worth\\)  "
                                                      "psg_count=\\d+  fm_count=\\d+")))
        << lines[k];
}

// With a presentation rate set, the end of the run counts the presents and
// the interpolated ones beside the guest frames.
TEST_F(TestcartDiagnostics, PresentationCounts) {
  write_file(file("settings.ini"), "[video]\nfullscreen = 0\npresentation_rate = 120\n");
  const Outcome r = run({"--max-frames", "30"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      r.err, m, std::regex("\n\\[presentation\\] guest_ticks=30 presents=(\\d+) interpolated=(\\d+) "
                           "counter_frequency=(\\d+)\n")))
      << r.err;
  EXPECT_GE(std::stoull(m[1]), 30u) << "every guest frame is presented";
  EXPECT_LE(std::stoull(m[2]), std::stoull(m[1]));
  EXPECT_GT(std::stoull(m[3]), 0u);
}

// A measured run's line names its scope; one of 60 frames, uncapped.
TEST_F(TestcartDiagnostics, MeasuredRunScope) {
  const Outcome r = run({"--measure-runtime", "60", "--runtime-uncapped"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> lines = lines_starting(r.out, "VUREZUDOVAZED_BENCHMARK {");
  ASSERT_EQ(lines.size(), 1u) << r.out;
  JsonDoc doc;
  std::string error;
  const std::string json = lines[0].substr(lines[0].find('{'));
  ASSERT_TRUE(doc.parse(json, &error)) << error;
  EXPECT_EQ(doc.at(doc.get(doc.root(), "workload_scope")).text, "uncapped-runtime");
  EXPECT_EQ(doc.get_int(doc.root(), "requested_frames"), 60);
  EXPECT_EQ(doc.get_int(doc.root(), "frames"), 60);
  EXPECT_TRUE(doc.at(doc.get(doc.root(), "complete")).boolean);
}

}  // namespace
