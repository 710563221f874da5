// The evidence files across processes: evidence_probe runs as a child process
// in a temporary per-user folder, and the tests read what it printed and the
// files it left. Every run must leave no temporary file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "runtime/state/runtime_evidence.h"

// Runs the probe one or more times on the same folder, often editing the files between runs, and
// compares header lines, entry lines and printed messages. Each run is a new process, so what one
// session hands to the next passes through the files in dir_ alone. The fixture owns that folder,
// and a test that needs several independent histories calls use_folder before the first probe,
// file or text of each. probe() also checks the exit code and looks for leftover temporary files,
// so tests do not repeat those checks. Expected hashes and frame totals are written out or
// computed here, apart from the module under test.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A position in this table is the file number that the probe's commands and text() take, so the
// order must stay the same as in the probe's own table.
const char* const kStems[] = {"dispatch_misses", "floor_coverage", "interior_label_misses", "floor_unsafe"};
// Checks the shape only, such as 2001-02-03T04:05:06Z. It is used with regex_match, so nothing may
// stand before or after the time.
const std::regex kTime("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ");

// Binary mode keeps CR bytes visible to the line-end checks and lets the same helper read the
// probe executable for hashing. A file that cannot be opened reads as an empty string, in which
// header() then finds "(none)".
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file. The stream closes on return, so a probe started next sees the complete
// text.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Counts matches that do not overlap by resuming the search behind each one. what must not be
// empty, because the search would then stay at the same place without end.
size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The value of a "# key: value" comment line.
std::string header(const std::string& text, const std::string& key) {
  // The key goes into the pattern as it is, so it may hold no regex characters. The "# " in front
  // of it keeps "frames" from matching inside "# session_frames:". The first match wins, and the
  // spaces that align the values are skipped.
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("# " + key + ": *([^\n]*)\n"))) return "(none)";
  return m[1];
}

// FNV-1a with 32-bit wraparound: each byte is XORed in before the multiplication, so an empty
// input returns the start value 811c9dc5 and "a" gives e40c292c. The loop variable is unsigned
// because a negative char would be sign-extended and change the upper 24 bits too.
uint32_t fnv1a32(const std::string& bytes) {
  uint32_t h = 0x811C9DC5u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  return h;
}

// A status of -1 means that no pipe could be made or that the child did not end by a normal exit,
// for example through a signal. Both fail the tests' expectation of 0.
struct ProbeRun {
  int status = -1;
  std::string out;  // stdout and stderr as they came
};

// GoogleTest builds a new object of this class for each test, so the folders are not shared
// between tests.
class Evidence : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/vask-evidence-XXXXXX";
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer with
    // its own terminating zero. A failure is fatal in SetUp, and the test body then does not run.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root_ = name.data();
    dir_ = root_;
  }
  void TearDown() override {
    // The error code keeps a failed removal from throwing out of TearDown. root_ is removed rather
    // than dir_, so the folders made by use_folder go with it.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A user folder of its own under the test's folder (for tables of cases).
  void use_folder(const std::string& name) {
    // From here on probe(), file() and text() work in the new folder, while root_ stays as it was
    // for the cleanup.
    dir_ = root_ / name;
    fs::create_directories(dir_);
  }

  fs::path file(const std::string& name) const { return dir_ / name; }
  // f indexes kStems and must be 0 to 3.
  std::string text(int f) const { return read_text(file(std::string(kStems[f]) + ".toml")); }

  // Builds the child's environment and arguments, runs it to its end and collects its output. The
  // two GENESIS_ variables that steer the evidence files are dropped from the inherited
  // environment first, so a setting in the developer's shell cannot change a result; env may then
  // set GENESIS_EVIDENCE_FRESH for one run. The lengths 17 and 23 include the "=".
  ProbeRun probe(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e)
      if (strncmp(*e, "GENESIS_USER_DIR=", 17) != 0 && strncmp(*e, "GENESIS_EVIDENCE_FRESH=", 23) != 0)
        vars.push_back(*e);
    vars.push_back("GENESIS_USER_DIR=" + dir_.string());
    vars.insert(vars.end(), env.begin(), env.end());
    // These hold bare pointers into vars and words. Both vectors must be complete before their
    // pointers are taken, since a later push_back could move the strings. execve needs the closing
    // null pointer in each list.
    std::vector<char*> envp, argv;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {EVIDENCE_PROBE};
    words.insert(words.end(), args.begin(), args.end());
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    ProbeRun run;
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) return run;
    // Everything that allocates memory is done before the fork. The child only redirects its
    // output, closes descriptors and calls execve.
    pid_t pid = fork();
    if (pid == 0) {
      // stdout and stderr share one pipe, and the probe does not buffer stdout, so out keeps the
      // true order of messages and results. Tests that look for several lines in a row depend on
      // this.
      dup2(pipe_fd[1], 1);
      dup2(pipe_fd[1], 2);
      close(pipe_fd[0]);
      close(pipe_fd[1]);
      execve(argv[0], argv.data(), envp.data());
      // Reached only if execve fails. _exit skips the exit handlers and stream buffers copied from
      // the test process, and the code 127 then fails the status check below.
      _exit(127);
    }
    // The parent has to give up its own write end first: read reports the end of the output only
    // once no process holds one open.
    close(pipe_fd[1]);
    char buffer[4096];
    // The output is drained before waitpid. A child that prints more than the pipe can hold would
    // otherwise block in its write while the parent waits for it to end.
    for (ssize_t n; (n = read(pipe_fd[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, size_t(n));
    close(pipe_fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Only regular files directly in dir_ count, so the folder that one test places at a temporary
    // name passes.
    for (auto& entry : fs::directory_iterator(dir_))
      EXPECT_FALSE(entry.is_regular_file() && entry.path().extension() == ".tmp") << "left behind: " << entry.path();
    // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
    // value. The test goes on with whatever output there was.
    EXPECT_EQ(run.status, 0) << run.out;
    return run;
  }

  fs::path root_;
  fs::path dir_;
};

// Puts the init command in front of then. No shell is involved, so the title with its spaces
// travels as one argument. The probe uses the characters of rom as the image's bytes: "a" is a
// one-byte image.
std::vector<std::string> init(const char* id, const char* rom, std::vector<std::string> then = {}) {
  std::vector<std::string> args = {"init", id, "Vaskorin 2 Special", rom};
  args.insert(args.end(), then.begin(), then.end());
  return args;
}

// ---- Text form ---------------------------------------------------------------

TEST_F(Evidence, FileTextLineForLine) {
  probe(init("kd2", "a", {"add", "0", "123456", "7", "sp_ret $001234", "tick", "5", "flush"}));
  const std::string first = text(0);
  const std::string first_updated = header(first, "first_updated");
  ASSERT_TRUE(std::regex_match(first_updated, kTime)) << first_updated;

  // An entry without a note, as another tool might have listed it.
  std::string edited = first;
  // The last "]" followed by a line end closes the address array, so the new line becomes its
  // final entry.
  edited.insert(edited.rfind("]\n"), "  0xABCDEF,\n");
  write_text(file("dispatch_misses.toml"), edited);
  probe(init("kd2", "a", {"tick", "3", "flush"}));

  char exe[16];
  // The exe half of the build id is expected to be the hash of the probe's own file, read through
  // the same path that was executed. The format keeps leading zeros.
  snprintf(exe, sizeof exe, "%08x", fnv1a32(read_text(EVIDENCE_PROBE)));
  // Taken from the test process, although the file was written by the probe, so the comparison
  // needs both programs to report the same build text. The characters replaced below are expected
  // as spaces in the header.
  std::string info = genesis_build_info_string();
  for (char& c : info)
    if (strchr("\n\r#,[]", c)) c = ' ';
  // Session 1 ticked 5 frames and session 2 ticked 3, hence 8 in all and 3 for the latest. The
  // first entry keeps its own session, frame and note, the one added by hand stays without a
  // comment, and e40c292c is the hash of the image "a".
  const std::string expected =
      "# Dispatch misses: computed-dispatch targets that had no generated function.\n"
      "# Validate every address against disassembly before adding this file to game.discovery_files.\n"
      "# Accumulates across launches of this build only; a different build\n"
      "# (executable or ROM) starts a fresh file and keeps the old one as\n"
      "# dispatch_misses.prev.toml. Each entry comment gives the session and frame it was\n"
      "# first seen in.\n"
      "#\n"
      "# game:           kd2 (Vaskorin 2 Special)\n"
      "# build_id:       exe=" + std::string(exe) + " rom=e40c292c\n"
      "# build_info:     " + info + "\n"
      "# sessions:       2\n"
      "# frames:         8\n"
      "# session_frames: 3 (latest session)\n"
      "# entries:        2\n"
      "# first_updated:  " + first_updated + "\n"
      "# last_updated:   TIME\n"
      "format_version = 1\n"
      "evidence_kind = \"dispatch_miss\"\n"
      "\n"
      "[functions]\n"
      "extra = [\n"
      "  0x123456, # session 1 frame 7 sp_ret $001234\n"
      "  0xABCDEF,\n"
      "]\n";
  std::string second = text(0);
  // The time of the second write cannot be known in advance, so its shape is checked here and its
  // value is then replaced by TIME for the exact comparison.
  ASSERT_TRUE(std::regex_match(header(second, "last_updated"), kTime));
  second = std::regex_replace(second, std::regex("(# last_updated:   )[^\n]*"), "$1TIME");
  EXPECT_EQ(second, expected);

  // The other three files: their own texts, no entries.
  const char* kinds[] = {"", "tier3_floor", "interior_label_miss", "floor_unsafe"};
  // Element 0 is a filler, because file 0 was compared in full above. Each text has the closing
  // bracket right after the opening line, so a match also proves that the array is empty.
  const char* arrays[] = {"", "[functions]\nextra = [\n]\n", "[interior_labels]\naddresses = [\n]\n",
                          "[floor_unsafe]\naddresses = [\n]\n"};
  for (int f = 1; f < 4; ++f) {
    std::string t = text(f);
    EXPECT_NE(t.find("evidence_kind = \"" + std::string(kinds[f]) + "\"\n\n" + arrays[f]), std::string::npos) << t;
    EXPECT_NE(t.find(std::string("# ") + kStems[f] + ".prev.toml. Each entry"), std::string::npos);
    // These files never got an entry, yet they count both sessions.
    EXPECT_EQ(header(t, "sessions"), "2");
  }
  EXPECT_NE(text(2).find("# Never function seeds (seeding splits the parent); each one is a codegen gap to fix "
                         "with in-function dispatch.\n"),
            std::string::npos);
}

TEST_F(Evidence, RomHalfOfTheBuildIdIsFnv1a32) {
  // The hashes are written out instead of being computed with fnv1a32 above, so the two do not
  // depend on each other. The empty image gives the start value of the hash.
  const struct {
    const char* rom;
    const char* hash;
  } cases[] = {{"", "811c9dc5"}, {"a", "e40c292c"}, {"foobar", "bf9cf968"}};
  int n = 0;
  for (const auto& c : cases) {
    // In one shared folder each new image would count as a different build and bring in the
    // handling of earlier files.
    use_folder("case" + std::to_string(n++));
    probe(init("kd2", c.rom, {"flush"}));
    std::string id = header(text(0), "build_id");
    EXPECT_TRUE(std::regex_match(id, std::regex("exe=[0-9a-f]{8} rom=" + std::string(c.hash)))) << id;
  }
}

// ---- Sessions and builds ---------------------------------------------------

TEST_F(Evidence, SecondRunOfOneBuildContinues) {
  // 10 frames now and 4 in the second run give the 14 expected below. The entry goes to file 0,
  // while first_updated is followed in file 1, which stays without entries.
  probe(init("kd2", "a", {"add", "0", "1000", "3", "-", "tick", "10", "flush"}));
  std::string first_updated = header(text(1), "first_updated");
  ProbeRun second = probe(init("kd2", "a", {"has", "0", "1000", "tick", "4", "flush"}));
  EXPECT_NE(second.out.find("has 1\n"), std::string::npos);
  EXPECT_NE(second.out.find("[evidence] dispatch_misses.toml: 1 entries from 1 earlier session(s) of this build\n"),
            std::string::npos)
      << second.out;
  // Only the file that had entries is announced; the other three are continued without a message.
  EXPECT_EQ(occurrences(second.out, "earlier session(s)"), 1u);
  EXPECT_TRUE(std::regex_search(second.out, std::regex("\\[evidence\\] build exe=[0-9a-f]{8} rom=e40c292c \\(game "
                                                       "[^\n]*\\); session 2 of this build\n")))
      << second.out;
  for (int f = 0; f < 4; ++f) {
    std::string t = text(f);
    EXPECT_EQ(header(t, "sessions"), "2") << kStems[f];
    EXPECT_EQ(header(t, "frames"), "14");
    EXPECT_EQ(header(t, "session_frames"), "4 (latest session)");
  }
  EXPECT_EQ(header(text(1), "first_updated"), first_updated);
  // The second session rewrote the file but left the entry's first sighting as it was.
  EXPECT_NE(text(0).find("  0x001000, # session 1 frame 3\n"), std::string::npos);
}

TEST_F(Evidence, AnotherBuildOrAFreshRequestMovesEntriesAside) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // commands ahead of init
    std::vector<std::string> env;
    const char* rom;
    bool unstamped;      // the first run's build id removed from the file
    const char* reason;  // null: the files continue
  };
  // The first four cases start new files and the last two continue the old ones: a value of "0" or
  // an empty value of GENESIS_EVIDENCE_FRESH is no request.
  const Case cases[] = {
      {"another image", {}, {}, "b", false, "written by a different build"},
      {"GENESIS_EVIDENCE_FRESH=1", {}, {"GENESIS_EVIDENCE_FRESH=1"}, "a", false, "fresh evidence requested"},
      {"fresh request", {"fresh"}, {}, "a", false, "fresh evidence requested"},
      {"no build stamp", {}, {}, "a", true, "no build stamp (older runner)"},
      {"GENESIS_EVIDENCE_FRESH=0", {}, {"GENESIS_EVIDENCE_FRESH=0"}, "a", false, nullptr},
      {"GENESIS_EVIDENCE_FRESH empty", {}, {"GENESIS_EVIDENCE_FRESH="}, "a", false, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_folder("case" + std::to_string(n++));
    probe(init("kd2", "a", {"add", "0", "100", "1", "-", "flush"}));
    // Read before the second run, which puts its own build id into the file. The message must name
    // the build that wrote the old entries.
    const std::string old_id = header(text(0), "build_id");
    if (c.unstamped) {
      for (int f = 0; f < 4; ++f) {
        std::string t = text(f);
        // The pattern takes the line end too, so the header loses the whole line and no blank one
        // is left.
        write_text(file(std::string(kStems[f]) + ".toml"), std::regex_replace(t, std::regex("# build_id:[^\n]*\n"), ""));
      }
    }
    std::vector<std::string> args = c.before;
    for (auto& a : init("kd2", c.rom, {"count", "0", "flush"})) args.push_back(a);
    ProbeRun run = probe(args, c.env);
    // Nothing may be moved here: the entry is still counted, the session number goes up and no
    // .prev file appears.
    if (!c.reason) {
      EXPECT_NE(run.out.find("count 1\n"), std::string::npos) << run.out;
      EXPECT_EQ(header(text(0), "sessions"), "2");
      EXPECT_FALSE(fs::exists(file("dispatch_misses.prev.toml")));
      continue;
    }
    const std::string line = "[evidence] dispatch_misses.toml: " + std::string(c.reason) + " (" +
                             (c.unstamped ? std::string("unstamped") : old_id) +
                             "); moved 1 entries to dispatch_misses.prev.toml\n";
    EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    EXPECT_EQ(occurrences(run.out, "moved"), 1u) << "files without entries are only rewritten";
    EXPECT_NE(run.out.find("count 0\n"), std::string::npos);
    std::string prev = read_text(file("dispatch_misses.prev.toml"));
    EXPECT_NE(prev.find("  0x000100, # session 1 frame 1\n"), std::string::npos) << prev;
    // All four files start again at session 1, but only file 0 had an entry to keep, so only it
    // leaves a .prev file.
    for (int f = 0; f < 4; ++f) {
      EXPECT_EQ(header(text(f), "sessions"), "1") << kStems[f];
      EXPECT_EQ(header(text(f), "entries"), "0");
      if (f > 0) {
        EXPECT_FALSE(fs::exists(file(std::string(kStems[f]) + ".prev.toml")));
      }
    }
  }
}

TEST_F(Evidence, AnotherGameIsParkedAndComesBack) {
  probe(init("kd2", "a", {"add", "0", "2000", "9", "-", "flush"}));
  ProbeRun other = probe({"init", "kd1", "", "other", "count", "0", "flush"});
  // Unlike a change of build, a change of game moves all four files aside, even those without
  // entries.
  for (const char* stem : kStems) {
    std::string line = "[evidence] " + std::string(stem) + ".toml belongs to kd2; parked it as " + stem + ".kd2.toml\n";
    EXPECT_NE(other.out.find(line), std::string::npos) << other.out;
    EXPECT_TRUE(fs::exists(file(std::string(stem) + ".kd2.toml")));
  }
  EXPECT_NE(other.out.find("count 0\n"), std::string::npos);
  EXPECT_EQ(header(text(0), "game"), "kd1 (kd1)") << "an empty title names the game by its id";
  EXPECT_EQ(header(text(0), "sessions"), "1");

  ProbeRun back = probe(init("kd2", "a", {"has", "0", "2000", "flush"}));
  EXPECT_NE(back.out.find("has 1\n"), std::string::npos) << back.out;
  EXPECT_NE(back.out.find("[evidence] dispatch_misses.toml belongs to kd1; parked it as dispatch_misses.kd1.toml\n"),
            std::string::npos);
  // The files parked under kd2 are in use again under their plain names, which is why they count
  // session 2 and the .kd2 names are gone. The files of kd1 have taken their turn at being parked.
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(header(text(f), "sessions"), "2") << kStems[f];
    EXPECT_EQ(header(text(f), "game"), "kd2 (Vaskorin 2 Special)");
    EXPECT_FALSE(fs::exists(file(std::string(kStems[f]) + ".kd2.toml")));
    EXPECT_TRUE(fs::exists(file(std::string(kStems[f]) + ".kd1.toml")));
  }
}

TEST_F(Evidence, GameIdKeepsOnlyPlainCharacters) {
  // The id loses the space, slash, hash and dot, while in the title each special character turns
  // into a space.
  probe({"init", "Vask orin/2#AOT.exe", "T#i,t[l]e", "a", "flush"});
  EXPECT_EQ(header(text(0), "game"), "Vaskorin2AOTexe (T i t l e)");

  // A game id read from a file names the parked file by the same rule.
  std::string t = text(0);
  // With its dots and slashes dropped, "../x/evil" becomes "xevil", so the parked file stays in
  // the user folder.
  write_text(file("dispatch_misses.toml"), std::regex_replace(t, std::regex("# game:[^\n]*"), "# game: ../x/evil"));
  ProbeRun run = probe({"init", "Vaskorin2AOTexe", "T", "a", "flush"});
  EXPECT_NE(run.out.find("parked it as dispatch_misses.xevil.toml\n"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(file("dispatch_misses.xevil.toml")));
  use_folder("none");
  // Nothing of "..//" remains, so the id falls back to "game", and the empty title then repeats
  // it.
  probe({"init", "..//", "", "a", "flush"});
  EXPECT_EQ(header(text(0), "game"), "game (game)");
}

// ---- Sets, notes and reading -----------------------------------------------

TEST_F(Evidence, NotesSetsAndReadingBack) {
  // Addresses count by their low 24 bits: 1000010 and FF000010 both become 000010, so the second
  // add is refused and its note is lost. "many" uses 10000 + 7 * k in hex, so 10007, asked for in
  // the next run, is its second address.
  ProbeRun first = probe(init("kd2", "a", {"add", "0", "10", "1", "a#b,c[d]e\rf\ng",  //
                                      "add", "0", "1000010", "2", "second",       // the same 24-bit address
                                      "has", "0", "FF000010", "count", "0",       //
                                      "many", "2", "10000", "count", "2", "flush"}));
  EXPECT_NE(first.out.find("added\nnot added\nhas 1\ncount 1\nfound 10000\ncount 10000\n"), std::string::npos)
      << first.out;
  const std::string noted = "  0x000010, # session 1 frame 1 a b c d e f g\n";
  EXPECT_NE(text(0).find(noted), std::string::npos) << text(0);

  ProbeRun second = probe(init("kd2", "a", {"count", "0", "count", "2", "has", "2", "10007", "flush"}));
  EXPECT_NE(second.out.find("count 1\ncount 10000\nhas 1\n"), std::string::npos) << second.out;
  EXPECT_NE(text(0).find(noted), std::string::npos) << "the note reads back as it was written";

  // CR LF line ends, an upper-case prefix, a duplicate, lines that match
  // nothing, and an overlong comment whose tail looks like an entry.
  std::string t = text(0);
  // Only 00ABCD is new here. The comment is 2 + 1021 = 1023 characters long before its tail, so a
  // reader that took 1023 characters at a time would find 0x000030 at the start of a piece. "has 0
  // 30" proves that it is not taken as an entry.
  std::string extra = "  0X00ABCD,\n  0x000010, # duplicate\n  0x, # no digits\n  junk\n# " +
                      std::string(1021, 'x') + "0x000030,\n";
  t.insert(t.rfind("]\n"), extra);
  std::string crlf;
  for (char c : t) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  write_text(file("dispatch_misses.toml"), crlf);
  ProbeRun third = probe(init("kd2", "a", {"count", "0", "has", "0", "ABCD", "has", "0", "30", "flush"}));
  EXPECT_NE(third.out.find("count 2\nhas 1\nhas 0\n"), std::string::npos) << third.out;
  t = text(0);
  EXPECT_EQ(header(t, "sessions"), "3");
  // The rewrite keeps the order, drops the duplicate and the lines that match nothing, and brings
  // the new address to the usual prefix and six digits.
  EXPECT_NE(t.find(noted + "  0x00ABCD,\n]\n"), std::string::npos) << t;
  EXPECT_EQ(t.find('\r'), std::string::npos);
}

TEST_F(Evidence, NothingBeforeInitAndNothingOutsideFourFiles) {
  ProbeRun run = probe({"add", "0", "10", "1", "-", "has", "0", "10", "count", "0", "sync", "0", "flush", "disk", "0",
                   "tick", "3", "init", "kd2", "T", "a", "add", "4", "10", "1", "-", "add", "-1", "10", "1", "-",
                   "has", "4", "10", "count", "4", "disk", "0"});
  // Position 0 means that the output begins with these lines. sync and flush before init write
  // nothing, hence "disk -1".
  EXPECT_EQ(run.out.find("not added\nhas 0\ncount 0\ndisk -1\n"), 0u) << run.out;
  // No flush follows init, so the file seen here is the one that init wrote, with the 3 frames
  // ticked before it.
  EXPECT_NE(run.out.find("not added\nnot added\nhas 0\ncount 0\ndisk 0 frames 3\n"), std::string::npos)
      << "frames before init count toward the session";
}

// ---- Writing ---------------------------------------------------------------

TEST_F(Evidence, ObstacleAtTheTemporaryNameKeepsTheOldFile) {
  probe(init("kd2", "a", {"add", "0", "100", "1", "-", "flush"}));
  const std::string before = text(0);
  // A folder cannot be opened for writing, so each write of this file fails for as long as it
  // stands there.
  fs::create_directory(file("dispatch_misses.toml.tmp"));

  ProbeRun blocked = probe(init("kd2", "a", {"add", "0", "200", "2", "-", "sync", "0", "disk", "0"}));
  EXPECT_EQ(occurrences(blocked.out, "[evidence] write failed; previous files retained, changes kept for retry\n"), 1u)
      << blocked.out;
  EXPECT_EQ(occurrences(blocked.out, "[evidence] final write failed; changes retained for retry\n"), 1u)
      << "the exit-time write meets the obstacle too";
  EXPECT_NE(blocked.out.find("disk 1 frames 0\n"), std::string::npos);
  EXPECT_EQ(text(0), before);
  EXPECT_TRUE(fs::is_directory(file("dispatch_misses.toml.tmp"))) << "the obstacle is not ours to remove";
  EXPECT_EQ(header(text(1), "sessions"), "2") << "the other files are written";

  ProbeRun freed = probe(init("kd2", "a", {"add", "0", "300", "3", "-", "sync", "0", "rmdir", "dispatch_misses.toml.tmp",
                                      "disk", "0", "flush", "disk", "0"}));
  // The text also occurs in the message of a failed final write, so a count of 1 proves that the
  // write at exit went through.
  EXPECT_EQ(occurrences(freed.out, "write failed"), 1u) << freed.out;
  // The second entry is 300. Address 200 was lost with the blocked run, which never reached the
  // disk, and for the same reason that run is missing from the session count below.
  EXPECT_NE(freed.out.find("disk 1 frames 0\ndisk 2 frames 0\n"), std::string::npos) << freed.out;
  EXPECT_EQ(header(text(0), "sessions"), "2");
}

// The stand-in writer of evidence_probe holds each job until "run", so the
// copy, the in-flight rules and the collection can be followed step by step.
TEST_F(Evidence, BackgroundWriteWorksOnItsCopy) {
  ProbeRun run = probe({"deferred", "init", "kd2", "T", "a",  //
                   "add", "0", "100", "1", "-", "sync", "0", "disk", "0",
                   "sync", "0",                                        // covered by the write in flight
                   "add", "0", "200", "2", "-", "sync", "0",          // waits for the write in flight
                   "tick", "1", "disk", "0",                          // not collected while busy
                   "run", "disk", "0",                                // the copy: one entry
                   "tick", "1", "run", "disk", "0",                   // collected; the change follows
                   "tick", "1", "flush", "disk", "0"});               // the final write: the frames
  // Keeps the probe's job messages and the disk results in order. rfind from position 0 is a test
  // for a prefix.
  std::string steps;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("[probe]", 0) == 0 || line.rfind("disk", 0) == 0) steps += line + "\n";
  // The first job's copy was taken before any tick, so it writes one entry and 0 frames. The tick
  // that collects it starts a second job for address 200, whose copy already holds 2 frames. flush
  // then writes the third frame without starting a job.
  EXPECT_EQ(steps,
            "[probe] job started\n"
            "disk 0 frames 0\n"
            "disk 0 frames 0\n"
            "[probe] job ran\n"
            "disk 1 frames 0\n"
            "[probe] job started\n"
            "[probe] job ran\n"
            "disk 2 frames 2\n"
            "disk 2 frames 3\n")
      << run.out;
  EXPECT_EQ(run.out.find("write failed"), std::string::npos);
}

TEST_F(Evidence, PeriodicRewriteEvery600FramesAnd60Seconds) {
  ProbeRun run = probe(init("kd2", "a", {"tick", "600", "disk", "3",                   // too soon
                                    "skew", "60", "tick", "599", "disk", "3",     // not a 600th frame
                                    "tick", "1", "disk", "3",                     // rewritten
                                    "skew", "60", "tick", "600", "disk", "3"}));  // and again
  // Both conditions must hold at once. Frame 600 comes too early, the 599 frames after the clock
  // moved end at 1199, and the next one, 1200, triggers the rewrite. The same step again gives
  // 1800.
  EXPECT_NE(run.out.find("disk 0 frames 0\ndisk 0 frames 0\ndisk 0 frames 1200\ndisk 0 frames 1800\n"),
            std::string::npos)
      << run.out;
}

}  // namespace
