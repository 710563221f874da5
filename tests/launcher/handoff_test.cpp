// The netplay launch hand-off, each case in a child process of its own (the
// launch variable is the process's): a fake client table filled by entry
// position, launch records in the test's temporary folder, and the reason,
// the client's calls, the copied match and the status reply checked from
// outside.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/ferrox_launcher.h"
#include "launcher/core/ferrox_mod_provider.h"
#include "launcher/core/launcher_handoff.h"
#include "tests/support/child_process.h"
#include "tests/support/folder_sync_fault.h"
#include "tests/support/text_file.h"

namespace {

// ---- The child: a fake client ---------------------------------------------------

struct FakeClient {
  // The names of the calls in order, each followed by a space. Comparing the whole string checks
  // the order, and also that nothing else was called.
  std::string calls;
  size_t record_length = 0;
  // Tells a callback that never ran from one that was given null or an empty path.
  std::string rom_seen = "(not asked)";
  // 0 accepts the record. Another value, negative ones included, refuses it.
  int32_t accept_result = 0;
  std::string accept_reason;  // written into the reason buffer when refusing
  bool reason_fills_buffer = false;
  // Settling needs both this result and the match's own valid field; the cases switch off one at a
  // time.
  int32_t settle_result = 1;
  int32_t valid = 1;
  const char* last_error = nullptr;
  int32_t clear_result = 1;
  // A copy of what the client filled in, compared later with the bytes that reach the settings.
  FerroxLauncherCNetplayMatch settled{};
};

// One object is enough because each case has a process of its own. Its address is also the user
// pointer the hand-off must pass on.
FakeClient g_client;

void note(void* user, const char* what) {
  // A wrong user pointer adds text to the calls, which makes the parent's comparison fail.
  if (user != &g_client) g_client.calls += "(wrong user)";
  g_client.calls += what;
  g_client.calls += ' ';
}

int32_t fake_accept(void* user, const char* record, char* reason, size_t size) {
  note(user, "accept");
  // The length shows whether a record at the size limit arrived whole.
  g_client.record_length = std::strlen(record);
  if (g_client.accept_result == 0) return 0;
  // Fills the buffer to its last byte without a terminator, so the hand-off has to end the text
  // itself. The parent expects 511 characters of it.
  if (g_client.reason_fills_buffer)
    std::memset(reason, 'r', size);
  else
    std::snprintf(reason, size, "%s", g_client.accept_reason.c_str());
  return g_client.accept_result;
}

int32_t fake_settle(void* user, FerroxLauncherCNetplayMatch* match) {
  note(user, "settle");
  uint8_t* bytes = reinterpret_cast<uint8_t*>(match);
  // Neighbouring bytes differ (1, 8, 15 and so on), so a copy that is shifted or cut short does
  // not compare equal.
  for (size_t i = 0; i < sizeof *match; ++i) bytes[i] = uint8_t(i * 7 + 1);
  match->valid = g_client.valid;
  match->slot = 2;
  // Above 2,147,483,647, so printing it as a signed 32-bit number would give a negative session.
  match->session = 3000000000u;
  // Copied after the named fields are set, so it equals what the hand-off receives.
  g_client.settled = *match;
  return g_client.settle_result;
}

const char* fake_last_error(void* user) {
  note(user, "last_error");
  return g_client.last_error;
}

void fake_after_settle(void* user) { note(user, "after_settle"); }

int32_t fake_clear_for_match(void* user, const char* rom_path) {
  note(user, "clear_for_match");
  // Null is recorded as "(null)" to keep it apart from an empty path, which is what the case
  // without a ROM expects.
  g_client.rom_seen = rom_path ? rom_path : "(null)";
  return g_client.clear_result;
}

template <typename F>
void* entry(F f) {
  // Turns a callback of whatever signature into a plain pointer, so that callbacks can be placed
  // in the table by position.
  return reinterpret_cast<void*>(f);
}

// What a case gives the hand-off.
struct ChildSetup {
  bool integration = true;
  bool table = true;
  bool accept = true;
  bool settle = true;
  bool mods = true;
  const char* default_rom = "/roms/game.sfc";
};

// Also sets g_client and the folder fault, not just the returned setup. A name without a branch,
// such as "success" or "at_limit", gets a client that accepts and settles; those cases differ in
// the record the parent writes.
ChildSetup setup_for(const std::string& name) {
  ChildSetup s;
  if (name == "no_integration") s.integration = false;
  if (name == "no_table") s.table = false;
  if (name == "no_accept") s.accept = false;
  if (name == "no_settle") s.settle = false;
  if (name == "refuse_silent") g_client.accept_result = 1;
  if (name == "refuse_quoted") {
    g_client.accept_result = -3;
    // A quote, a backslash and a tab: characters that cannot stand as they are in a JSON string.
    g_client.accept_reason = "bad \"seat\"\\slot\t3";
  }
  if (name == "refuse_full") {
    g_client.accept_result = 1;
    g_client.reason_fills_buffer = true;
  }
  if (name == "invalid_match") {
    // The settle call itself still answers 1, so this checks that the match's valid field is
    // looked at too.
    g_client.valid = 0;
    g_client.last_error = "peer timed out";
  }
  if (name == "unsettled") {
    g_client.settle_result = 0;
    // An empty error text must not leave a dangling colon at the end of the reason.
    g_client.last_error = "";
  }
  if (name == "mods_refuse") g_client.clear_result = 0;
  if (name == "no_rom") s.default_rom = nullptr;
  if (name == "no_mods") s.mods = false;
  if (name == "folder_unsynced") g_folder_sync_fault = EIO;
  return s;
}

// Runs in a child: one hand-off, then a second call, each reported on the
// error stream next to the hand-off's own line.
TEST(HandoffChild, DISABLED_Run) {
  // Set by run_case. Without it there is no case to run, and the test skips itself if disabled
  // tests are started by hand.
  const char* name = std::getenv("VASK_HANDOFF_CASE");
  if (!name) GTEST_SKIP() << "run by NetplayHandoff";
  const ChildSetup s = setup_for(name);

  // Unset entries stay null, which is how a missing accept or settle callback is presented.
  void* entries[125] = {};
  // Entries go in by number and not by field name, so a field that moved in the structure would
  // break the test instead of moving along with it.
  entries[0] = &g_client;
  if (s.accept) entries[118] = entry(fake_accept);
  if (s.settle) entries[27] = entry(fake_settle);
  entries[30] = entry(fake_last_error);
  entries[26] = entry(fake_after_settle);
  // Holds only if the structure is exactly 125 pointers in size, which the copy below depends on.
  static_assert(sizeof entries == sizeof(FerroxLauncherCNetplayCallbacks), "one entry a slot");
  FerroxLauncherCNetplayCallbacks table;
  std::memcpy(&table, entries, sizeof table);

  FerroxLauncherCModProvider mods{};
  mods.user = &g_client;
  mods.clear_for_match = fake_clear_for_match;

  FerroxLauncherCIntegration integration{};
  integration.netplay_offered = 1;
  if (s.table) integration.netplay = &table;
  if (s.mods) integration.mods = &mods;

  FerroxLauncherCSettings settings;
  // A known fill shows whether the hand-off wrote to the match bytes.
  std::memset(&settings, 0xEE, sizeof settings);
  char out[64] = "keep";

  const int result =
      ferrox_launcher_netplay_handoff(&settings, s.integration ? &integration : nullptr, s.default_rom, out, sizeof out);
  bool untouched = true;
  for (uint8_t b : settings.netplay_match) untouched = untouched && b == 0xEE;
  // If the client never settled, its copy is all zeros and cannot equal the 0xEE fill, so "copied"
  // is not reported by accident.
  const char* match = std::memcmp(settings.netplay_match, &g_client.settled, sizeof g_client.settled) == 0 ? "copied"
                      : untouched                                                                        ? "untouched"
                                                                                                         : "other";
  // One "key=value" line for each fact. The prefixes have to stay in step with those in parse.
  std::fprintf(stderr, "result=%d\ncalls=%s\nrecord=%zu\nrom_seen=%s\nout=%s\nmatch=%s\nenv=%s\n", result,
               g_client.calls.c_str(), g_client.record_length, g_client.rom_seen.c_str(), out, match,
               std::getenv("FERROX_NETPLAY_LAUNCH") ? "set" : "gone");
  const std::string before = g_client.calls;
  // The first call has removed the launch variable, so this one has to answer -1 without reaching
  // the client.
  const int again = ferrox_launcher_netplay_handoff(&settings, &integration, s.default_rom, out, sizeof out);
  // The added words make the parent's comparison with "-1" fail if the client was called again.
  std::fprintf(stderr, "again=%d%s\n", again, g_client.calls == before ? "" : " with calls");
}

// ---- The parent ------------------------------------------------------------------

struct Outcome {
  // A value the hand-off is not expected to return, so a child that printed no result does not
  // look like a valid outcome.
  int result = -9;
  std::string calls, record, rom_seen, out, match, env, again;
  std::vector<std::string> handoff_lines;  // "netplay handoff: ..."
  std::vector<std::string> launcher_lines;  // "[launcher] ..."
};

Outcome parse(const std::string& output) {
  Outcome o;
  for (const std::string& line : lines_of(output)) {
    // Stores the rest of the line if it starts with key; otherwise the target is left alone. Lines
    // of gtest's own output match none of the prefixes and drop out.
    auto take = [&](const char* key, std::string* into) {
      const size_t n = std::strlen(key);
      if (line.compare(0, n, key) != 0) return false;
      *into = line.substr(n);
      return true;
    };
    std::string result;
    if (take("result=", &result)) o.result = std::atoi(result.c_str());
    take("calls=", &o.calls);
    take("record=", &o.record);
    take("rom_seen=", &o.rom_seen);
    take("out=", &o.out);
    take("match=", &o.match);
    take("env=", &o.env);
    take("again=", &o.again);
    // Collected in a list so that the tests can demand exactly one such line.
    if (line.rfind("netplay handoff: ", 0) == 0) o.handoff_lines.push_back(line);
    if (line.rfind("[launcher] ", 0) == 0) o.launcher_lines.push_back(line);
  }
  return o;
}

std::string work_folder(const std::string& name) {
  const char* user = std::getenv("GENESIS_USER_DIR");
  std::string dir = std::string(user && user[0] ? user : "/tmp") + "/handoff-" + name;
  // The result is ignored because the folder may be left from an earlier run. Its contents may be
  // too, so tests replace or remove the files they depend on.
  mkdir(dir.c_str(), 0700);
  return dir;
}

Outcome run_case(const std::string& name, const std::string& launch_path) {
  // Starts this same test program again, with a filter that picks the disabled child test. The
  // case name and the record's path travel in the environment.
  const ChildResult r = run_child("/proc/self/exe",
                                  {"--gtest_also_run_disabled_tests", "--gtest_filter=HandoffChild.DISABLED_Run"},
                                  {{"VASK_HANDOFF_CASE", name}, {"FERROX_NETPLAY_LAUNCH", launch_path}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  return parse(r.output);
}

// Takes the reason already escaped, so a test states the exact bytes it expects in the file.
std::string failure_status(const std::string& escaped_why) { return "{\"ok\":false,\"why\":\"" + escaped_why + "\"}\n"; }

const char* const kNoClient =
    "this build of the game cannot start a match it did not negotiate itself; update the game";

// The record each case starts with.
enum RecordKind { RECORD_TEXT, RECORD_EMPTY, RECORD_AT_LIMIT, RECORD_OVER_LIMIT, RECORD_MISSING, RECORD_FIFO, RECORD_FOLDER };

TEST(NetplayHandoff, RefusalsGiveTheirReasonTheStatusAndResultOne) {
  struct Case {
    const char* name;
    RecordKind record;
    std::string why;    // {} stands for the record path
    std::string calls;  // what the client saw, in order
  };
  const std::string quoted_why = "bad \"seat\"\\slot\t3";
  // The calls show how far the hand-off went. Without a usable client or a readable record it
  // makes none; after a refusal it does not settle; when the mods cannot be cleared, after_settle
  // is left out.
  const Case cases[] = {
      {"no_integration", RECORD_TEXT, kNoClient, ""},
      {"no_table", RECORD_TEXT, kNoClient, ""},
      {"no_accept", RECORD_TEXT, kNoClient, ""},
      {"no_settle", RECORD_TEXT, kNoClient, ""},
      {"empty", RECORD_EMPTY, "the launch record {} is empty or too large", ""},
      {"over_limit", RECORD_OVER_LIMIT, "the launch record {} is empty or too large", ""},
      {"missing", RECORD_MISSING, "cannot read the launch record {}", ""},
      {"fifo", RECORD_FIFO, "cannot read the launch record {}", ""},
      {"folder", RECORD_FOLDER, "cannot read the launch record {}", ""},
      {"refuse_silent", RECORD_TEXT, "the game refused the launch record", "accept "},
      {"refuse_quoted", RECORD_TEXT, quoted_why, "accept "},
      {"refuse_full", RECORD_TEXT, std::string(511, 'r'), "accept "},
      {"invalid_match", RECORD_TEXT, "the game could not settle the match: peer timed out",
       "accept settle last_error "},
      {"unsettled", RECORD_TEXT, "the game could not settle the match", "accept settle last_error "},
      {"mods_refuse", RECORD_TEXT, "the game's mods could not be cleared for the match",
       "accept settle clear_for_match "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = work_folder(c.name);
    const std::string path = dir + "/launch.rec";
    // Leftovers have to go first: an existing entry would make mkfifo or mkdir fail, and an old
    // status could pass for this run's reply.
    std::remove(path.c_str());
    std::remove((path + ".status").c_str());
    switch (c.record) {
      case RECORD_TEXT: write_file(path, "match-token"); break;
      case RECORD_EMPTY: write_file(path, ""); break;
      // One byte over the limit; the largest record allowed is tested with the successes below.
      case RECORD_OVER_LIMIT: write_file(path, std::string(LAUNCHER_HANDOFF_RECORD_MAX + 1, 'x')); break;
      // Nobody opens the other end, so a plain blocking open for reading would hang here instead
      // of giving the refusal.
      case RECORD_FIFO: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
      case RECORD_FOLDER: ASSERT_EQ(mkdir(path.c_str(), 0700), 0); break;
      // The missing record: nothing is created at the path.
      default: break;
    }
    std::string why = c.why;
    // The path depends on the work folder, so it is filled in here.
    if (const size_t at = why.find("{}"); at != std::string::npos) why.replace(at, 2, path);

    const Outcome o = run_case(c.name, path);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.calls, c.calls);
    // The reason is reported once, not again by the second call.
    ASSERT_EQ(o.handoff_lines.size(), 1u);
    EXPECT_EQ(o.handoff_lines[0], "netplay handoff: " + why);
    // A refusal touches neither the settings nor the out path.
    EXPECT_EQ(o.match, "untouched");
    EXPECT_EQ(o.out, "keep");
    EXPECT_EQ(o.env, "gone");
    EXPECT_EQ(o.again, "-1");

    std::string escaped = why;
    // Quotes and the backslash get a backslash in front and the tab becomes a space. The line on
    // the error stream, checked above, keeps the raw text.
    if (std::string(c.name) == "refuse_quoted") escaped = "bad \\\"seat\\\"\\\\slot 3";
    EXPECT_EQ(slurp(path + ".status"), failure_status(escaped));
  }
}

TEST(NetplayHandoff, SettledMatchGoesIntoTheSettingsAndTheStatus) {
  struct Case {
    const char* name;
    RecordKind record;
    std::string calls;
    std::string rom;  // what clear_for_match and the out path get
  };
  // Without a default ROM the client and the out path get an empty string, not null. Without a mod
  // provider the clearing step is skipped and the hand-off still succeeds.
  const Case cases[] = {
      {"success", RECORD_TEXT, "accept settle clear_for_match after_settle ", "/roms/game.sfc"},
      {"no_rom", RECORD_TEXT, "accept settle clear_for_match after_settle ", ""},
      {"no_mods", RECORD_TEXT, "accept settle after_settle ", "/roms/game.sfc"},
      {"at_limit", RECORD_AT_LIMIT, "accept settle clear_for_match after_settle ", "/roms/game.sfc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = work_folder(c.name);
    const std::string path = dir + "/launch.rec";
    // Exactly the limit, which is still accepted.
    const std::string record =
        c.record == RECORD_AT_LIMIT ? std::string(LAUNCHER_HANDOFF_RECORD_MAX, 'x') : std::string("match-token");
    write_file(path, record);
    // A stale reply of an earlier start is replaced whole.
    write_file(path + ".status", failure_status("an older reply that is longer than the new one"));

    const Outcome o = run_case(c.name, path);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.calls, c.calls);
    // The client saw the record at its full length, also at the limit.
    EXPECT_EQ(o.record, std::to_string(record.size()));
    EXPECT_EQ(o.rom_seen, std::string(c.name) == "no_mods" ? "(not asked)" : c.rom);
    EXPECT_EQ(o.out, c.rom);
    EXPECT_EQ(o.match, "copied");
    ASSERT_EQ(o.handoff_lines.size(), 1u);
    // The session appears as an unsigned number, and the slot is the 2 the client filled in.
    EXPECT_EQ(o.handoff_lines[0], "netplay handoff: " + path + " -> session 3000000000, slot 2");
    EXPECT_EQ(slurp(path + ".status"), "{\"ok\":true}\n");
    // The variable is gone: a second call in the process does nothing.
    EXPECT_EQ(o.env, "gone");
    EXPECT_EQ(o.again, "-1");
  }
}

TEST(NetplayHandoff, AStatusThatCannotBeStoredIsLeftOut) {
  const std::string dir = work_folder("status_blocked");
  const std::string path = dir + "/launch.rec";
  write_file(path, "match-token");
  // A folder in the status file's place keeps the reply from being stored there.
  ASSERT_EQ(mkdir((path + ".status").c_str(), 0700), 0);
  const Outcome o = run_case("success", path);
  // The match is already settled by then, so a reply that cannot be stored does not turn the
  // result into a failure.
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.match, "copied");
  ASSERT_EQ(o.handoff_lines.size(), 1u);
  EXPECT_EQ(o.handoff_lines[0], "netplay handoff: " + path + " -> session 3000000000, slot 2");
  struct stat st;
  ASSERT_EQ(stat((path + ".status").c_str(), &st), 0);
  // The folder is still there: the failed write did not remove or replace it.
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A folder whose entry cannot be committed (fsync of a folder wrapped): the
// reply is in place and said to be written, once.
TEST(NetplayHandoff, AStatusWhoseFolderCannotBeSyncedIsToldAsWritten) {
  const std::string dir = work_folder("folder_unsynced");
  const std::string path = dir + "/launch.rec";
  write_file(path, "match-token");
  // The case name makes the child switch on the folder fault; its client behaves as in a plain
  // success.
  const Outcome o = run_case("folder_unsynced", path);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(slurp(path + ".status"), "{\"ok\":true}\n");
  // Comparing the whole list demands this one message and no second one that calls the write
  // failed.
  EXPECT_EQ(o.launcher_lines, std::vector<std::string>{"[launcher] " + path + ".status written, but its folder could "
                                                       "not be synced: " + std::strerror(EIO) +
                                                       "; it may not survive a power cut"});
}

TEST(NetplayHandoff, NoVariableOrAnEmptyOneDoesNothing) {
  // The variable is set but empty. A variable that is gone is covered by the second call each
  // child makes.
  const Outcome o = run_case("success", "");
  EXPECT_EQ(o.result, -1);
  EXPECT_EQ(o.calls, "");
  EXPECT_TRUE(o.handoff_lines.empty());
  EXPECT_EQ(o.match, "untouched");
  EXPECT_EQ(o.out, "keep");
}

TEST(NetplayHandoff, APathTooLongToKeepIsRefusedWithoutReadingOrReplying) {
  // Cut to 1,023 characters the path would name another file: the one in
  // the folder below, which must be neither read nor answered beside.
  std::string path = work_folder("long_path");
  // Each round adds 201 characters, and the loop stops while there is still room. The path is
  // built from several folders because a single name of that length would exceed the usual limit
  // of 255.
  while (path.size() + 1 + 200 < LAUNCHER_HANDOFF_PATH_MAX) {
    path += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  }
  path += "/";
  // Brings the path to exactly LAUNCHER_HANDOFF_PATH_MAX characters; the last name has at most
  // 200.
  path += std::string(LAUNCHER_HANDOFF_PATH_MAX - path.size(), 'a');
  write_file(path, "match-token");
  // The shortened path has to be a real, readable record, or the refusal below would prove
  // nothing.
  ASSERT_TRUE(exists(path));
  // Five characters over the limit. Cut to the limit, it is the path of the file just written.
  const std::string named = path + "b.rec";
  const Outcome o = run_case("long_path", named);
  EXPECT_EQ(o.result, 1);
  // The client was never asked, so the record at the shortened path was not handed on.
  EXPECT_EQ(o.calls, "");
  ASSERT_EQ(o.handoff_lines.size(), 1u);
  EXPECT_EQ(o.handoff_lines[0], "netplay handoff: cannot read the launch record " + path);
  // No reply beside the shortened path either, as that would answer for a record nobody named.
  EXPECT_FALSE(exists(path + ".status"));
  EXPECT_EQ(o.env, "gone");
}

}  // namespace
