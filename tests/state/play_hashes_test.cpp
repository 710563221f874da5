// Normal play pinned down: the end-to-end cartridge (TestcartAOT), the
// synthetic game-1 program and the synthetic game-2 battle, each run as a
// player's program headless for 3,000 frames, must give exactly the pictures,
// replay hashes, co-simulation hash, machine digests and (for the cartridge)
// state file recorded here. The values pin what a player sees, hears and
// saves: the guest's every instruction, cycle and memory write as ff84b6d
// ran them (the cartridge's sound ones as the FM core gives them since it
// took the chip's operator order, which changed no picture), so any change
// to how the step form runs that alters a single frame, a sample or a byte
// of state shows up as a different value.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_run.h"

namespace {

enum : int { FRAMES = 3000, HASH_EVERY = 100 };

uint64_t fnv1a64(const std::string& bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

std::string hex64(uint64_t v) {
  char text[24];
  snprintf(text, sizeof text, "%016" PRIX64, v);
  return text;
}

// The lines of text that begin with prefix, each with its newline.
std::string lines_with(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0) out += line + "\n";
  return out;
}

size_t count_lines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// The value of "key":"value" in the benchmark line ("" when missing).
std::string json_text(const std::string& text, const std::string& key) {
  const std::string lead = "\"" + key + "\":\"";
  const size_t at = text.find(lead);
  if (at == std::string::npos) return "";
  const size_t end = text.find('"', at + lead.size());
  return end == std::string::npos ? "" : text.substr(at + lead.size(), end - at - lead.size());
}

struct PlayCase {
  const char* name;
  const char* program;
  const char* rom;
  const char* replay;  // logs/<program's id>-feedback.replay
  std::vector<std::string> args;
  const char* script;  // input script, or ""
  // Pinned values.
  const char* frame_hashes;  // FNV-1a 64 of the 30 [FBHASH] lines
  const char* last_frame_hash;
  const char* replay_hashes;  // FNV-1a 64 of the 3,000 H lines
  const char* last_replay_line;
  const char* run_done;
  const char* state;        // the benchmark line's machine digest
  const char* audio_state;  // and its sound digest
  const char* state_file;   // FNV-1a 64 of the saved state file, or nullptr
  size_t state_file_size;
};

const PlayCase kCases[] = {
    {"cartridge", VASK_TESTCART, VASK_E2E_IMAGE, "logs/TestcartAOT-feedback.replay", {},
     "WAIT 2999\nSAVE_STATE end.state\n",
     "34E68E749720112C", "frame=3000 w=320 h=224 hash=0x80E493C5F35372A5", "ECF3DD669698BE39",
     "H 3000 da053443 91696d62 8a2e26b4 0cf941ef\n", "RUN_DONE frames=3000 state=a8b654ddd5f82218\n",
     "A8B654DDD5F82218", "5BA0DC8BDF93FD89", "A562A7B2C03CC89C", 157262},
    {"game 1", VASK_KD1_SYNTH_RUN, VASK_KD1_SYNTH_IMAGE, "logs/Vaskorin1AOT-feedback.replay",
     {"--script-right", "2", "--script-start", "4"}, "",
     "CF12FD7206C8EC83", "frame=3000 w=398 h=224 hash=0xA19590D80AB37525", "4AD5DD3964A81AC5",
     "H 3000 535d4174 310bfc3c 29026d5d be9e32ae\n", "RUN_DONE frames=3000 state=af37eafc1c65c787\n",
     "AF37EAFC1C65C787", "15F4DDE87BA8BA9D", nullptr, 0},
    {"game 2 battle", VASK_KD2_SYNTH_RUN, VASK_KD2_SYNTH_IMAGE, "logs/Vaskorin2AOT-feedback.replay",
     {"--script-right", "2", "--script-start", "4"}, "",
     "EFC7B3E87B57033B", "frame=3000 w=398 h=224 hash=0x04135D578F731C8C", "4EF9D2B49533D17E",
     "H 3000 d5701dbf c4e337f3 8e01726f fe4c875d\n", "RUN_DONE frames=3000 state=b9650e0975e10055\n",
     "B9650E0975E10055", "15F4DDE87BA8BA9D", nullptr, 0},
};

TEST(PlayHashes, ThreeThousandFramesAsRecorded) {
  for (const PlayCase& c : kCases) {
    SCOPED_TRACE(c.name);
    GameRunFolder folder(VASK_PLAY_HASHES_DIR);
    std::vector<std::string> args = {"--benchmark", std::to_string(FRAMES), "--hash-frames",
                                     std::to_string(HASH_EVERY)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult r = folder.run(c.program, args, {{"GENESIS_RUN_DONE", "1"}}, c.rom, c.script);
    ASSERT_EQ(r.exit_code, 0) << r.output;

    const std::string frames = lines_with(r.output, "[FBHASH] ");
    EXPECT_EQ(count_lines(frames), size_t(FRAMES / HASH_EVERY)) << frames;
    EXPECT_EQ(hex64(fnv1a64(frames)), c.frame_hashes) << frames;
    EXPECT_NE(frames.find(c.last_frame_hash), std::string::npos) << frames;

    const std::string replay = folder.file(c.replay);
    const std::string hashes = lines_with(replay, "H ");
    EXPECT_EQ(count_lines(hashes), size_t(FRAMES));
    EXPECT_EQ(hex64(fnv1a64(hashes)), c.replay_hashes);
    const size_t last = hashes.rfind("H ", hashes.size() - 1);
    EXPECT_EQ(last == std::string::npos ? "" : hashes.substr(last), c.last_replay_line);
    EXPECT_NE(replay.find("\nE " + std::to_string(FRAMES) + "\n"), std::string::npos) << "the replay is complete";

    EXPECT_EQ(lines_with(r.output, "RUN_DONE "), c.run_done);
    EXPECT_EQ(json_text(r.output, "state_fnv1a64"), c.state);
    EXPECT_EQ(json_text(r.output, "audio_state_fnv1a64"), c.audio_state);
    if (c.state_file) {
      const std::string state = folder.file("end.state");
      EXPECT_EQ(state.size(), c.state_file_size);
      EXPECT_EQ(hex64(fnv1a64(state)), c.state_file);
    }
  }
}

}  // namespace
