// The hub's command line: the parser as a table of argument vectors, the help
// and integration texts against golden files, the game command line split
// back by the Windows rules, its capacity edge and the argument-vector form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hub/launcher_options.h"

namespace {

// Reads the golden file as raw bytes: binary mode keeps line endings as they are, so a comparison
// is exact to the last byte. A file that cannot be opened gives an empty string and not an error,
// so a wrong folder shows up as a text mismatch.
std::string golden(const char* name) {
  std::ifstream in(std::string(VASK_HUB_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One row of the parser table. The rows fill expect by position, in the order game, no_launcher,
// setup, fullscreen, help, integration_info, rom, widescreen, so reordering the fields of
// HubLaunchOptions would shift the expected values.
struct ParseCase {
  std::vector<const char*> args;  // after the program
  const char* error;              // null: success
  HubLaunchOptions expect;        // checked on success
};

const char kMissing[] = "A launch option is missing its value. Use --help for examples.";
const char kUnknown[] = "Unknown launch option. Use --help for supported options.";
const char kBoth[] = "Choose --setup or --no-launcher for this launch.";

// The rows pin down some rules that are easy to break. A repeated flag such as --setup is
// accepted, but a repeated value option is refused even when both values agree. A value that
// begins with two hyphens counts as missing, while one with a single hyphen is taken as a value.
// Matching is exact in case and blanks.
TEST(HubOptions, ParserTable) {
  const ParseCase cases[] = {
      {{}, nullptr, {}},
      {{"--game", "kd1"}, nullptr, {1, 0, 0, 0, 0, 0, nullptr, nullptr}},
      {{"--game", "kd2", "--rom", "/g/KD2.bin", "--no-launcher", "--fullscreen", "--widescreen", "16:9"},
       nullptr,
       {2, 1, 0, 1, 0, 0, "/g/KD2.bin", "16:9"}},
      {{"--setup", "--setup", "-h", "--integration-info"}, nullptr, {0, 0, 1, 0, 1, 1, nullptr, nullptr}},
      {{"--help"}, nullptr, {0, 0, 0, 0, 1, 0, nullptr, nullptr}},
      {{"--widescreen", "off"}, nullptr, {0, 0, 0, 0, 0, 0, nullptr, "off"}},
      {{"--widescreen", "fit"}, nullptr, {0, 0, 0, 0, 0, 0, nullptr, "fit"}},
      {{"--rom", "-single-hyphen.bin"}, nullptr, {0, 0, 0, 0, 0, 0, "-single-hyphen.bin", nullptr}},
      {{"--game"}, kMissing, {}},
      {{"--game", ""}, kMissing, {}},
      {{"--rom", "--setup"}, kMissing, {}},
      {{"--widescreen", "--fullscreen"}, kMissing, {}},
      {{"--game", "KD1"}, "Game must be kd1 or kd2.", {}},
      {{"--game", "kd3"}, "Game must be kd1 or kd2.", {}},
      {{"--game", "kd1", "--game", "kd1"}, "Choose one game per launch.", {}},
      {{"--rom", "a.bin", "--rom", "b.bin"}, "Choose one ROM per launch.", {}},
      {{"--widescreen", "off", "--widescreen", "fit"}, "Choose one widescreen mode.", {}},
      {{"--widescreen", "4:3"}, "Widescreen must be off, 16:9, or fit.", {}},
      {{"--widescreen", "16:9 "}, "Widescreen must be off, 16:9, or fit.", {}},
      {{"--Help"}, kUnknown, {}},
      {{"kd1"}, kUnknown, {}},
      {{"--setup", "--no-launcher"}, kBoth, {}},
      // The pair is judged after every argument: a later unknown option
      // reports itself instead.
      {{"--setup", "--no-launcher", "--bogus"}, kUnknown, {}},
      {{"--no-launcher", "--setup", "--game", "kd9"}, "Game must be kd1 or kd2.", {}},
  };
  for (const ParseCase& c : cases) {
    std::vector<const char*> argv{"VaskorinLauncher"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string label;
    for (const char* a : c.args) label += std::string(a) + " ";
    SCOPED_TRACE(label);
    HubLaunchOptions o;
    // Without this fill, memory that happens to be zero could hide a field the parser leaves
    // unset.
    std::memset(&o, 0x5A, sizeof o);  // the parser clears it
    char error[256];
    // A successful parse has to empty the message; the old text would otherwise survive and fail
    // the check below.
    std::strcpy(error, "stale");
    const int ok = vask_launcher_options_parse(int(argv.size()), argv.data(), &o, error, sizeof error);
    if (!c.error) {
      // This assertion is fatal: a row that wrongly fails to parse ends the test, and the rows
      // after it do not run.
      ASSERT_EQ(ok, 1) << error;
      EXPECT_STREQ(error, "");
      EXPECT_EQ(o.game, c.expect.game);
      EXPECT_EQ(o.no_launcher, c.expect.no_launcher);
      EXPECT_EQ(o.setup, c.expect.setup);
      EXPECT_EQ(o.fullscreen, c.expect.fullscreen);
      EXPECT_EQ(o.help, c.expect.help);
      EXPECT_EQ(o.integration_info, c.expect.integration_info);
      // Null becomes a visible word on both sides, so an absent path and an empty one stay
      // different.
      EXPECT_STREQ(o.rom ? o.rom : "(none)", c.expect.rom ? c.expect.rom : "(none)");
      EXPECT_STREQ(o.widescreen ? o.widescreen : "(none)", c.expect.widescreen ? c.expect.widescreen : "(none)");
      if (o.rom) {
        // The search compares pointers, not text, so a copy with equal characters would fail. The
        // options are therefore usable just as long as the argument strings live.
        EXPECT_NE(std::find(argv.begin(), argv.end(), o.rom), argv.end()) << "the path is borrowed from the vector";
      }
    } else {
      EXPECT_EQ(ok, 0);
      // After a refusal the message and the return value are the contract; the option fields are
      // not checked.
      EXPECT_STREQ(error, c.error);
    }
  }
}

// Two messages are told apart here: a null entry inside the vector gives the singular one, while a
// call that is itself unusable (no arguments, no vector, no place for the result) gives the plural
// one.
TEST(HubOptions, InvalidVectorsAndErrorBuffers) {
  HubLaunchOptions o{};
  char error[64];
  // The null stands before a valid option, so the parser has to stop at it and must not skip to
  // --setup.
  const char* argv[] = {"VaskorinLauncher", nullptr, "--setup"};
  EXPECT_EQ(vask_launcher_options_parse(3, argv, &o, error, sizeof error), 0);
  EXPECT_STREQ(error, "Invalid launch argument.");
  EXPECT_EQ(vask_launcher_options_parse(0, argv, &o, error, sizeof error), 0);
  EXPECT_STREQ(error, "Invalid launch arguments.");
  EXPECT_EQ(vask_launcher_options_parse(1, nullptr, &o, error, sizeof error), 0);
  EXPECT_STREQ(error, "Invalid launch arguments.");
  EXPECT_EQ(vask_launcher_options_parse(1, argv, nullptr, error, sizeof error), 0);
  EXPECT_STREQ(error, "Invalid launch arguments.");

  // Messages cut to the buffer, always terminated; no buffer at all is fine.
  const char* bad[] = {"VaskorinLauncher", "--game", "KD1"};
  // Six bytes hold five characters and the terminator, so the message that starts with "Game must
  // be" is cut after the blank.
  char small[6];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(vask_launcher_options_parse(3, bad, &o, small, sizeof small), 0);
  EXPECT_STREQ(small, "Game ");
  // With a capacity of one there is room for the terminator alone, and the x must be replaced by
  // it.
  char one[1] = {'x'};
  EXPECT_EQ(vask_launcher_options_parse(3, bad, &o, one, sizeof one), 0);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(vask_launcher_options_parse(3, bad, &o, nullptr, 0), 0);
  // A capacity of zero forbids even the terminator, although the pointer is valid.
  char untouched[4] = {'x', 'x', 'x', 0};
  EXPECT_EQ(vask_launcher_options_parse(3, bad, &o, untouched, 0), 0);
  EXPECT_STREQ(untouched, "xxx");
}

// The whole texts are compared, final newline included, so a change of wording has to go into the
// golden file as well.
TEST(HubOptions, HelpAndIntegrationTextsMatchTheGoldens) {
  EXPECT_EQ(std::string(vask_launcher_options_help()), golden("help.txt"));
  EXPECT_EQ(std::string(vask_launcher_integration_info()), golden("integration.json"));
}

// The splitter of a Windows program's command line (the C runtime's rules):
// 2n backslashes and a quote give n backslashes and a quote that opens or
// closes, 2n + 1 give n and a literal quote, other backslashes stay.
std::vector<std::string> split_windows(const std::string& s) {
  // Blanks separate arguments outside quotes and are kept inside them. The skip at the top of the
  // loop leaves i on a character that belongs to an argument, so the inner loop always moves
  // forward.
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = s.size();
  for (;;) {
    while (i < n && (s[i] == ' ' || s[i] == '\t')) i++;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || (s[i] != ' ' && s[i] != '\t'))) {
      if (s[i] == '\\') {
        size_t k = 0;
        while (i + k < n && s[i + k] == '\\') k++;
        // Backslashes matter just when a quote follows the run. Three and a quote give k = 3: one
        // backslash, a literal quote, and i moves on by four.
        if (i + k < n && s[i + k] == '"') {
          arg.append(k / 2, '\\');
          if (k % 2) {
            arg += '"';
            i += k + 1;
          } else {
            // The quote after an even run is left unread; the next round sees it without
            // backslashes and lets it open or close.
            i += k;
          }
        } else {
          arg.append(k, '\\');
          i += k;
        }
      } else if (s[i] == '"') {
        // Inside a quoted part, two quotes in a row stand for one literal quote and the part stays
        // open.
        if (quoted && i + 1 < n && s[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          i++;
        }
      } else {
        arg += s[i++];
      }
    }
    // An argument is kept even when it is empty, since a bare pair of quotes is still an argument.
    out.push_back(arg);
  }
  return out;
}

// The quoted text includes the outer quotes and is the last argument of the line.
struct QuoteCase {
  const char* rom;
  const char* quoted;  // how it must appear on the line
};

TEST(HubOptions, CommandLineSplitsBackToItsArguments) {
  const QuoteCase cases[] = {
      {"plain.bin", "\"plain.bin\""},
      {"C:\\Games\\", "\"C:\\Games\\\\\""},
      {"trail\\\\", "\"trail\\\\\\\\\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"with  blanks\tand tab", "\"with  blanks\tand tab\""},
      {"\\\\server\\share\\KD1.bin", "\"\\\\server\\share\\KD1.bin\""},
      {"\"", "\"\\\"\""},
      {"$HOME/x;rm -rf ~", "\"$HOME/x;rm -rf ~\""},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.rom);
    HubLaunchOptions o{};
    o.rom = c.rom;
    o.fullscreen = 1;
    o.widescreen = "16:9";
    o.no_launcher = 1;
    char out[512];
    ASSERT_EQ(vask_launcher_options_command(&o, "/opt/Vaskorin/game/Vaskorin2AOT", out, sizeof out), 1);
    const std::string line(out);
    // The text is checked exactly first, then through the splitter, so a quoting mistake cannot
    // pass by being mirrored in the splitter. Arguments are quoted even where they have no blanks.
    EXPECT_EQ(line, std::string("\"/opt/Vaskorin/game/Vaskorin2AOT\" \"--no-launcher\" \"--fullscreen\" "
                                "\"--widescreen\" \"16:9\" ") +
                        c.quoted);
    const std::vector<std::string> expect{"/opt/Vaskorin/game/Vaskorin2AOT", "--no-launcher", "--fullscreen",
                                          "--widescreen", "16:9", c.rom};
    EXPECT_EQ(split_windows(line), expect);
  }
}

TEST(HubOptions, CommandOrderAndMissingInputs) {
  HubLaunchOptions o{};
  char out[256];
  ASSERT_EQ(vask_launcher_options_command(&o, "game", out, sizeof out), 1);
  EXPECT_STREQ(out, "\"game\"");
  o.setup = 1;
  o.rom = "r.bin";
  // The hub's setup flag reaches the game under another name, --launcher.
  ASSERT_EQ(vask_launcher_options_command(&o, "game", out, sizeof out), 1);
  EXPECT_STREQ(out, "\"game\" \"--launcher\" \"r.bin\"");
  // The game and the help flags are the hub's own, never the game's.
  o.game = 2;
  o.help = 1;
  o.integration_info = 1;
  ASSERT_EQ(vask_launcher_options_command(&o, "game", out, sizeof out), 1);
  EXPECT_STREQ(out, "\"game\" \"--launcher\" \"r.bin\"");

  // A refused call with a usable buffer must leave an empty string, so that a caller cannot run an
  // old command.
  std::strcpy(out, "stale");
  EXPECT_EQ(vask_launcher_options_command(nullptr, "game", out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  std::strcpy(out, "stale");
  EXPECT_EQ(vask_launcher_options_command(&o, "", out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(vask_launcher_options_command(&o, nullptr, out, sizeof out), 0);
  EXPECT_EQ(vask_launcher_options_command(&o, "game", nullptr, 64), 0);
  EXPECT_EQ(vask_launcher_options_command(&o, "game", out, 0), 0);
}

TEST(HubOptions, CapacityEdgeForBothForms) {
  HubLaunchOptions o{};
  o.no_launcher = 1;
  o.rom = "/r.bin";
  // "<program>" "--no-launcher" "/r.bin": the program's quotes plus 16 + 9.
  const size_t fixed = 2 + 16 + 9;
  std::vector<char> out(VASK_LAUNCH_COMMAND_CAPACITY);
  for (size_t total : {size_t(8190), size_t(8191), size_t(8192)}) {
    SCOPED_TRACE(total);
    // The program's length makes the quoted line come out at exactly total characters: for 8191 it
    // is 8191 - 27 = 8164.
    const std::string program(total - fixed, 'p');
    const bool fits = total <= 8191;
    std::memset(out.data(), 'x', out.size());
    EXPECT_EQ(vask_launcher_options_command(&o, program.c_str(), out.data(), out.size()), fits ? 1 : 0);
    EXPECT_EQ(std::strlen(out.data()), fits ? total : 0);
    const char* argv[VASK_LAUNCH_ARGV_MAX];
    // Starting from -1 shows that a refusal writes the count itself.
    int argc = -1;
    // The vector form needs no quotes, yet it refuses at the same quoted length, so both forms
    // accept the same launches.
    EXPECT_EQ(vask_launcher_options_argv(&o, program.c_str(), argv, &argc), fits ? 1 : 0);
    EXPECT_EQ(argc, fits ? 3 : 0);
    if (!fits) {
      EXPECT_EQ(argv[0], nullptr);
    }
  }
  // A small buffer cut anywhere, inside a doubled backslash run too.
  o.rom = "x\\\\";
  // The path ends in two backslashes, which become four before the closing quote. The full line
  // has 3 + 1 + 15 + 1 + 7 = 27 characters, so capacities up to 27 are refused and 28 is the first
  // that fits.
  for (size_t cap = 1; cap < 40; cap++) {
    char small[40];
    const int ok = vask_launcher_options_command(&o, "g", small, cap);
    EXPECT_EQ(ok, cap > std::strlen("\"g\" \"--no-launcher\" \"x\\\\\\\\\"") ? 1 : 0) << cap;
    if (!ok) {
      EXPECT_STREQ(small, "") << cap;
    }
  }
}

TEST(HubOptions, ArgumentVectorInTheGameOrder) {
  HubLaunchOptions o{};
  o.game = 1;
  o.no_launcher = 1;
  o.fullscreen = 1;
  o.widescreen = "fit";
  // Blanks and quotes in the path need no escaping here, as no command line is built from the
  // vector.
  o.rom = "/home/p/My Games/KD1 \"EU\".md";
  const char* argv[VASK_LAUNCH_ARGV_MAX];
  int argc = 0;
  ASSERT_EQ(vask_launcher_options_argv(&o, "/opt/v/game/Vaskorin1AOT", argv, &argc), 1);
  const std::vector<std::string> expect{"/opt/v/game/Vaskorin1AOT", "--no-launcher", "--fullscreen", "--widescreen",
                                        "fit", o.rom};
  ASSERT_EQ(argc, int(expect.size()));
  for (int i = 0; i < argc; i++) EXPECT_EQ(argv[i], expect[size_t(i)]) << i;
  EXPECT_EQ(argv[argc], nullptr);
  EXPECT_EQ(argv[argc - 1], o.rom) << "the ROM path is passed as it is, never copied or split";

  // Every argument at once fills the vector to its closing null.
  o.setup = 1;
  ASSERT_EQ(vask_launcher_options_argv(&o, "g", argv, &argc), 1);
  // The parser refuses --setup with --no-launcher, but this function takes both. That makes seven
  // entries and the null; a further argument would need a larger VASK_LAUNCH_ARGV_MAX.
  EXPECT_EQ(argc, VASK_LAUNCH_ARGV_MAX - 1);
  EXPECT_STREQ(argv[2], "--launcher");
  EXPECT_EQ(argv[VASK_LAUNCH_ARGV_MAX - 1], nullptr);

  // The count still holds seven from the call before, so the refusal has to reset it.
  EXPECT_EQ(vask_launcher_options_argv(&o, "", argv, &argc), 0);
  EXPECT_EQ(argc, 0);
  EXPECT_EQ(vask_launcher_options_argv(nullptr, "g", argv, &argc), 0);
}

}  // namespace
