// The debug command server in TestcartAOT children, through a real loopback
// socket: each case in a fresh user folder with SDL's dummy drivers and a
// free port; every read times out; every child is ended by its id.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cmd_client.h"
#include "tests/support/json_lite.h"
#include "tests/support/text_file.h"
#include "tests/support/test_work_dir.h"

namespace {

// The integer member of a reply line, or fallback when it does not parse.
int64_t member(const std::string& reply, const char* key, int64_t fallback = -1) {
  // A reply that is not valid JSON yields the fallback instead of failing the test here, so
  // callers must check the value. With the default -1, ASSERT_GE(frame, 0) is what reports a reply
  // that could not be read.
  JsonDoc doc;
  std::string error;
  if (!doc.parse(reply, &error)) return fallback;
  return doc.get_int(doc.root(), key, fallback);
}

// "text*" matches every line that starts with text; anything else exactly.
bool matches(const std::string& line, const std::string& pattern) {
  // rfind with position 0 can match at the very start only, which makes it a prefix test. The
  // empty check comes first because back() on an empty string is undefined. A pattern of "*" alone
  // matches any line, and a line that really ends in a star cannot be demanded exactly.
  if (!pattern.empty() && pattern.back() == '*') return line.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
  return line == pattern;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa". The log lines counted in this suite end in a newline and cannot overlap
// themselves, so for them the result is the number of lines.
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Runs one child at a time. SetUp prepares the folder, environment and port, a test may then
// change env_ or rom_, and start() turns them into a process. pid_ is above zero exactly while a
// child still has to be reaped: whichever helper reaps it stores status_ and sets pid_ to 0, so
// that TearDown does not signal an id the system may have given to another process.
class CmdServerProcess : public ::testing::Test {
 protected:
  // Builds the folder from the suite and test name, so two tests do not share files, and empties
  // it first because a former run may have left logs and states there. Files are left in place
  // afterwards, so they can be read after a failure.
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The result is ignored because the shared parent folder usually exists already. If it could
    // not be made, the checked mkdir of the test's own folder below fails instead.
    mkdir(test_work_dir(VASK_TEST_WORK_DIR).c_str(), 0755);
    dir_ = test_work_dir(VASK_TEST_WORK_DIR) + "/" + info->test_suite_name() + "." + info->name();
    ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "/empty-path").c_str(), 0755), 0);
    env_["GENESIS_USER_DIR"] = dir_;
    env_["SDL_VIDEODRIVER"] = "dummy";
    env_["SDL_AUDIODRIVER"] = "dummy";
    // The child gets the entries of env_ and nothing of the test's own environment. PATH names an
    // empty folder, so the child finds no helper program by name.
    env_["PATH"] = dir_ + "/empty-path";
    // This yields a number and does not keep the port taken: HeldPortGivesTheBindLineAndANormalRun
    // binds the same number itself before it starts the child.
    port_ = cmd_free_port();
    ASSERT_GT(port_, 0);
  }

  // Reached with a live child when an assertion ended the test early or exit_code() timed out. The
  // guard matters because kill with id 0 would signal the test's whole process group. The waitpid
  // after the kill reaps the child, so no zombie remains.
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }

  // An empty file is enough, its presence is what counts. Call it before start(): tests that do
  // so, or that set GENESIS_OWNER_REVIEW, get a listening server, while WriteLogFromTheCommandLine
  // does neither and expects no "[cmd]" line at all.
  void debug_ini() { std::ofstream(dir_ + "/debug.ini").flush(); }

  // Starts program with the port, args and the cartridge, under the words of
  // prefix when given (prefix[0] a program path); true once it printed its
  // listening line, or at once when it is not to listen.
  bool start(const char* program, std::vector<std::string> args = {}, bool listens = true,
             std::vector<std::string> prefix = {}) {
    // The strings are all in place before a pointer to one is taken, since a growing vector moves
    // its strings and would leave earlier pointers dangling. Both vectors of strings must live
    // until posix_spawn has returned, and both pointer arrays end in a null pointer.
    std::vector<std::string> env_text;
    for (const auto& [key, value] : env_) env_text.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The order is prefix, program, "--port" with its number, args, and the cartridge last.
    // Without a prefix argv[0] is the program itself. With one, argv[0] is the prefix's program
    // and the rest become its arguments.
    std::vector<std::string> argv_text = prefix;
    argv_text.insert(argv_text.end(), {program, "--port", std::to_string(port_)});
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    argv_text.push_back(rom_);
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child writes straight into files, so a test can read its output while it runs and no
    // pipe can fill up and block it. Both files are truncated at each start, so after a second
    // start in one test err() holds the new child's text alone.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error and may leave pid_ with an unspecified value, so it is put
    // back to 0 to keep TearDown from killing an unrelated process.
    if (spawned != 0) {
      pid_ = 0;
      return false;
    }
    if (!listens) return true;
    // The waits run one after the other. When the port is taken, the first ends as soon as the
    // child exits, or after its full 60 s if the child runs on, and the second then finds the bind
    // line in the file. That is why the held-port test gives its child a frame limit. A result of
    // true therefore does not prove that the server listens.
    return await_err("[cmd] Listening on 127.0.0.1:" + std::to_string(port_) + "\n") ||
           await_err("[cmd] Failed to bind port");
  }

  std::string err_path() const { return dir_ + "/stderr.txt"; }
  std::string err() const { return slurp(err_path()); }

  // Waits up to about 60 s for text on the child's standard error.
  bool await_err(const std::string& text) {
    // 6000 rounds of 10 ms make the 60 s. The whole file is read again each round, so text printed
    // before the call counts as well.
    for (int i = 0; i < 6000; ++i) {
      if (err().find(text) != std::string::npos) return true;
      // The child may have written the text between the read above and its exit, so the file is
      // read once more after it is reaped. Clearing pid_ and keeping status_ lets a later
      // exit_code() answer without waiting.
      if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = 0;
        return err().find(text) != std::string::npos;
      }
      usleep(10000);
    }
    return false;
  }

  // The child's exit code once it ended by itself (-1 after about 60 s, when
  // it is ended here).
  int exit_code() {
    // When await_err() has already reaped the child, pid_ is 0, the loop is skipped and the stored
    // status_ is decoded.
    for (int i = 0; pid_ > 0 && i < 6000; ++i) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = 0;
        break;
      }
      usleep(10000);
    }
    // After a timeout pid_ stays set, so the child is still running when this returns and TearDown
    // is what ends it.
    if (pid_ > 0) return -1;
    // Death by a signal is reported as 128 plus its number, as shells do: signal 11 gives 139. A
    // crash can thus not pass for exit code 0.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

  bool connect(CmdClient* client, int receive_buffer = 0) {
    return client->connect_to(port_, "127.0.0.1", receive_buffer);
  }

  // ping's frame, -1 without a reply.
  int64_t ping(CmdClient* client, int id = 99) {
    return member(client->request("{\"id\":" + std::to_string(id) + ",\"cmd\":\"ping\"}"), "frame");
  }

  std::string dir_;
  // Passed as the last argument of the child. A test that needs its own copy of the image, as the
  // crash trail test does, sets this before start().
  std::string rom_ = VASK_E2E_IMAGE;
  // Turned into KEY=value strings at each start(), so a change made afterwards reaches the next
  // child and not the running one.
  std::map<std::string, std::string> env_;
  int port_ = 0;
  pid_t pid_ = 0;
  // The raw wait status, to be read through WIFEXITED and its relatives. It describes the child
  // once pid_ has gone back to 0.
  int status_ = 0;
};

// Walks through a whole session on one connection: connect, ping, extra frames, an unknown
// command, quit. It then reads the child's log to check the order in which it shut down.
TEST_F(CmdServerProcess, ServesPingRunFramesAndQuit) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART)) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  const int64_t before = ping(&c, 1);
  ASSERT_GE(before, 0);
  // The reply comes after the extra frames: the pass's own frame and five more.
  EXPECT_EQ(c.request("{\"id\":2,\"cmd\":\"run_frames\",\"count\":5}"), "{\"id\":2,\"ok\":true,\"frames_run\":5}");
  // If the first ping named frame 10, the pass that took run_frames adds its own frame and five
  // more, so this one must name at least 16. It is a lower bound because the game keeps running
  // between the two requests.
  EXPECT_GE(ping(&c, 3), before + 6);
  // Command names are compared with their case: "Ping" is not "ping".
  EXPECT_EQ(c.request("{\"id\":4,\"cmd\":\"Ping\"}"), "{\"id\":4,\"ok\":false,\"error\":\"unknown command\"}");
  EXPECT_EQ(c.request("{\"id\":5,\"cmd\":\"quit\"}"), "{\"id\":5,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
  const std::string e = err();
  EXPECT_NE(e.find("[cmd] Client connected\n"), std::string::npos) << e;
  EXPECT_NE(e.find("[session] loop ended: running=0 frame="), std::string::npos) << e;
  // The server stops late in the shutdown: only the rewind history's line follows.
  const size_t down = e.find("[cmd] Shutdown\n");
  ASSERT_NE(down, std::string::npos) << e;
  // 15 is the length of "[cmd] Shutdown" with its newline, so tail starts at the next line. The
  // first newline being the last character of tail then proves that exactly one line follows.
  const std::string tail = e.substr(down + 15);
  EXPECT_EQ(tail.rfind("[rewind] shutdown: ", 0), 0u) << e;
  EXPECT_EQ(tail.find('\n'), tail.size() - 1) << e;
}

// Checks the listener from two sides: what the system lists for the port, and what a client meets
// on loopback addresses other than 127.0.0.1.
TEST_F(CmdServerProcess, ListensOnLoopbackOnly) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART)) << err();
  // One listener on the port, on 127.0.0.1 with a backlog of 16.
  FILE* ss = popen("ss -ltnH", "r");
  // The options ask ss for listening TCP sockets, numeric, without a heading. It is found through
  // the test's own PATH, as the empty one is given to the child alone.
  ASSERT_NE(ss, nullptr);
  std::vector<std::string> lines;
  const std::string suffix = ":" + std::to_string(port_);
  char text[512];
  while (fgets(text, sizeof text, ss)) {
    std::istringstream row(text);
    std::string state, recv_q, send_q, local;
    // For a listening socket the Send-Q column holds the backlog limit, which is why the third
    // field is the one kept.
    row >> state >> recv_q >> send_q >> local;
    // The colon is part of the suffix, so port 8080 does not match a row for port 18080. The size
    // test keeps the subtraction from going below zero on short fields and asks for an address
    // before the colon.
    if (local.size() > suffix.size() && local.compare(local.size() - suffix.size(), suffix.size(), suffix) == 0)
      lines.push_back(local + " backlog " + send_q);
  }
  pclose(ss);
  // The whole list is compared, so a second listener on the same port, for example one on an IPv6
  // address, fails as surely as a wrong backlog.
  EXPECT_EQ(lines, std::vector<std::string>{"127.0.0.1" + suffix + " backlog 16"});
  // Other loopback addresses find no listener.
  for (const char* host : {"127.0.0.2", "::1"}) {
    CmdClient other;
    int error = 0;
    EXPECT_FALSE(other.connect_to(port_, host, 0, &error)) << host;
    if (std::string(host) == "127.0.0.2") {
      EXPECT_EQ(error, ECONNREFUSED);
    }
  }
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  EXPECT_EQ(c.request("{\"id\":1,\"cmd\":\"quit\"}"), "{\"id\":1,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
}

TEST_F(CmdServerProcess, HeldPortGivesTheBindLineAndANormalRun) {
  debug_ini();
  // The port held by a listener of our own.
  const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port_));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The holder is close-on-exec, so the child does not inherit it and meets the port as one taken
  // by another process. It stays open until the child has exited, so the port is never free during
  // the run.
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  // With no server there is nobody to send quit to, so the frame limit gives the run its end. The
  // child has normally exited by the time start() returns, and exit_code() then reads the stored
  // status.
  ASSERT_TRUE(start(VASK_TESTCART, {"--max-frames", "30"})) << err();
  EXPECT_EQ(exit_code(), 0);
  close(holder);
  const std::string e = err();
  EXPECT_NE(e.find("[cmd] Failed to bind port " + std::to_string(port_) + "\n"), std::string::npos) << e;
  EXPECT_EQ(e.find("[cmd] Listening"), std::string::npos) << e;
  EXPECT_NE(e.find("[session] loop ended: running=0 frame=30\n"), std::string::npos) << e;
  EXPECT_NE(e.find("[cmd] Shutdown\n"), std::string::npos) << e;
}

// Request text sent in pieces (a short pause between them) and the reply
// lines expected, in order.
struct ProtocolRow {
  // Each piece goes out in a send of its own, so a request may be cut anywhere, even in the middle
  // of a key.
  std::vector<std::string> pieces;
  // Exactly this many replies are read for the row. A request that earns no reply, like an empty
  // line, simply has no entry here.
  std::vector<std::string> replies;
};

std::string padded_ping(int id, size_t length) {
  std::string line = "{\"id\":" + std::to_string(id) + ",\"cmd\":\"ping\",\"pad\":\"";
  // Pads to exactly length characters without the newline. For id 4 and length 8190 the text so
  // far has 28 characters, so 8160 x follow and the closing quote and brace make 8190. The length
  // must cover the opening text and these two characters, or the unsigned subtraction wraps.
  line += std::string(length - line.size() - 2, 'x');
  return line + "\"}";
}

// Every row uses the same child and connection, so a reply too many or too few in one row shows up
// as a mismatch in the next. Row order matters for the same reason.
TEST_F(CmdServerProcess, ProtocolTable) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART)) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));

  // Two requests in one segment are served in the same poll.
  ASSERT_TRUE(c.send_text("{\"id\":1,\"cmd\":\"ping\"}\n{\"id\":2,\"cmd\":\"ping\"}\n"));
  std::string first, second;
  ASSERT_TRUE(c.read_reply(&first));
  ASSERT_TRUE(c.read_reply(&second));
  EXPECT_EQ(member(first, "id"), 1);
  EXPECT_EQ(member(second, "id"), 2);
  // Equal frame numbers show that no frame ran between the two requests. Other tests build on this
  // when they send several requests in one segment to see one state of the machine.
  EXPECT_EQ(member(first, "frame"), member(second, "frame")) << first << " " << second;

  // The id is 0 although the rows send 5 and 7: an overlong line is refused without its id being
  // read.
  const std::string too_long = "{\"id\":0,\"ok\":false,\"error\":\"request line too long\"}";
  // The rows pin both sides of each limit: a line of 8190 characters is served and one of 8191
  // refused, and a count of 0 or 36001 is refused. After an overlong line the next line is served
  // as usual, even when the newline comes in a later piece. An id that is a string or does not fit
  // 32 signed bits is answered as 0. A second run_frames in one poll cancels the first, whose
  // error comes before the second's result.
  const ProtocolRow rows[] = {
      {{"{\"id\":3,\"cm", "d\":\"pi", "ng\"}\n"}, {"{\"id\":3,\"ok\":true,\"frame\":*"}},
      {{padded_ping(4, 8190) + "\n"}, {"{\"id\":4,\"ok\":true,\"frame\":*"}},
      {{padded_ping(5, 8191) + "\n{\"id\":6,\"cmd\":\"ping\"}\n"}, {too_long, "{\"id\":6,\"ok\":true,\"frame\":*"}},
      {{padded_ping(7, 20000), "\n{\"id\":8,\"cmd\":\"ping\"}\n"}, {too_long, "{\"id\":8,\"ok\":true,\"frame\":*"}},
      {{"\n{\"id\":9,\"cmd\":\"ping\"}\n"}, {"{\"id\":9,\"ok\":true,\"frame\":*"}},  // an empty line: no reply
      {{"\r\n", "   \n"}, {"{\"id\":0,\"ok\":false,\"error\":\"missing cmd\"}", "{\"id\":0,\"ok\":false,\"error\":\"missing cmd\"}"}},
      {{"{\"id\":10,\"cmd\":\"ping\"}\r\n"}, {"{\"id\":10,\"ok\":true,\"frame\":*"}},
      {{"not json at all\n"}, {"{\"id\":0,\"ok\":false,\"error\":\"missing cmd\"}"}},
      {{"{\"id\":\"7\",\"cmd\":\"ping\"}\n"}, {"{\"id\":0,\"ok\":true,\"frame\":*"}},
      {{"{\"path\":\"id\",\"id\":3,\"cmd\":\"ping\"}\n"}, {"{\"id\":0,\"ok\":true,\"frame\":*"}},
      {{"{\"id\":2147483648,\"cmd\":\"ping\"}\n"}, {"{\"id\":0,\"ok\":true,\"frame\":*"}},
      {{"{\"id\":-2147483648,\"cmd\":\"ping\"}\n"}, {"{\"id\":-2147483648,\"ok\":true,\"frame\":*"}},
      {{"{\"id\":11,\"cmd\":\"run_frames\",\"count\":2}\n{\"id\":12,\"cmd\":\"run_frames\",\"count\":3}\n"},
       {"{\"id\":11,\"ok\":false,\"error\":\"run_frames superseded by a later request\"}",
        "{\"id\":12,\"ok\":true,\"frames_run\":3}"}},
      {{"{\"id\":13,\"cmd\":\"run_frames\",\"count\":0}\n{\"id\":14,\"cmd\":\"run_frames\",\"count\":36001}\n"
        "{\"id\":15,\"cmd\":\"run_frames\"}\n{\"id\":16,\"cmd\":\"run_frames\",\"count\":\"5\"}\n"},
       {"{\"id\":13,\"ok\":false,\"error\":\"count must be 1-36000\"}",
        "{\"id\":14,\"ok\":false,\"error\":\"count must be 1-36000\"}",
        "{\"id\":15,\"ok\":false,\"error\":\"count must be 1-36000\"}",
        "{\"id\":16,\"ok\":false,\"error\":\"count must be 1-36000\"}"}},
      {{"{\"id\":17,\"cmd\":\"pause\"}\n"},
       {"{\"id\":17,\"ok\":false,\"error\":\"pause is disabled by policy; query the always-on rings (frame_timeseries / "
        "get_frame / rdb_*) for the window of interest. If the ring is too small, enlarge it.\"}"}},
      {{"{\"id\":18,\"cmd\":\"rdb_count\"}\n{\"id\":19,\"cmd\":\"\"}\n"},
       {"{\"id\":18,\"ok\":false,\"error\":\"unknown command\"}", "{\"id\":19,\"ok\":false,\"error\":\"unknown command\"}"}},
      {{"{\"id\":20,\"cmd\":\"owner_review\",\"action\":\"pause\"}\n"},
       {"{\"id\":20,\"ok\":false,\"error\":\"owner review requires GENESIS_OWNER_REVIEW=1\"}"}},
      {{"{\"id\":21,\"cmd\":\"continue\"}\n"}, {"{\"id\":21,\"ok\":true}"}},
      {{"{\"id\":22,\"cmd\":\"set_input\",\"keys\":\"0x1FF\"}\n{\"id\":23,\"cmd\":\"set_input\",\"keys\":256}\n"
        "{\"id\":24,\"cmd\":\"set_input\",\"keys\":-1}\n{\"id\":25,\"cmd\":\"set_input\",\"keys\":\"off\"}\n"},
       {"{\"id\":22,\"ok\":false,\"error\":\"keys must be 0-FF\"}", "{\"id\":23,\"ok\":false,\"error\":\"keys must be 0-FF\"}",
        "{\"id\":24,\"ok\":false,\"error\":\"keys must be 0-FF\"}", "{\"id\":25,\"ok\":true}"}},
  };
  for (const ProtocolRow& row : rows) {
    // The label is cut to 60 characters so that a failing row does not print a request of 20,000.
    const std::string label = row.pieces.front().substr(0, 60);
    for (size_t i = 0; i < row.pieces.size(); ++i) {
      // The pause gives the server time to read the earlier piece by itself, so that it has to
      // keep an unfinished line from one poll to the next.
      if (i) usleep(30000);
      ASSERT_TRUE(c.send_text(row.pieces[i])) << label;
    }
    for (const std::string& expected : row.replies) {
      std::string reply;
      ASSERT_TRUE(c.read_reply(&reply)) << label << ": no reply for " << expected;
      EXPECT_TRUE(matches(reply, expected)) << label << ": " << reply << " for " << expected;
    }
  }
  // Nothing is left over: the next reply is the next request's.
  EXPECT_TRUE(matches(c.request("{\"id\":26,\"cmd\":\"quit\"}"), "{\"id\":26,\"ok\":true}"));
  EXPECT_EQ(exit_code(), 0);
}

// One client is served at a time; 20 that connect at once wait their turn
// (16 in the listener's backlog, the rest in the system's connect retries)
// and each gets the reply to its own request.
TEST_F(CmdServerProcess, ClientsConnectingAtOnceAreServedInTurn) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART, {"--turbo"})) << err();
  // More than the 16 places of the backlog, so some clients are still trying to connect while
  // others are being served.
  enum { CLIENTS = 20 };
  std::string replies[CLIENTS];
  std::vector<std::thread> threads;
  for (int i = 0; i < CLIENTS; ++i) {
    // The index is captured by value because the loop goes on changing it. Each thread writes its
    // own element of replies and the main thread reads them after the joins, so no lock is needed.
    // Failures are stored as text and checked there too.
    threads.emplace_back([this, i, &replies] {
      CmdClient c;
      if (!connect(&c)) {
        replies[i] = "(no connection)";
        return;
      }
      // The long timeout covers the wait for all clients served earlier. The client goes out of
      // scope when the lambda returns, which makes room for the next in line.
      replies[i] = c.request("{\"id\":" + std::to_string(100 + i) + ",\"cmd\":\"ping\"}", 60000);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < CLIENTS; ++i) {
    EXPECT_EQ(member(replies[i], "id"), 100 + i) << replies[i];
    EXPECT_GE(member(replies[i], "frame"), 0) << replies[i];
  }
  // Counted before the closing client connects, so the number is exactly the 20 threads.
  EXPECT_EQ(count_of(err(), "[cmd] Client connected\n"), size_t(CLIENTS)) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  EXPECT_EQ(c.request("{\"id\":1,\"cmd\":\"quit\"}"), "{\"id\":1,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
}

// The rest of a 10 MB line is dropped as it arrives, not one buffer a frame:
// the request after it is answered within a few frames.
TEST_F(CmdServerProcess, OverlongLineIsDroppedAtOnce) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART)) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  const int64_t before = ping(&c, 1);
  ASSERT_GE(before, 0);
  // 10u << 20 is 10,485,760 characters. The newline after them ends the overlong line, so the ping
  // is a request of its own. Its frame number, compared with the one from before, measures how
  // long the dropping took. The bound of 120 frames leaves room for a slow machine and is still
  // far below 1,280.
  ASSERT_TRUE(c.send_text(std::string(10u << 20, 'x') + "\n{\"id\":2,\"cmd\":\"ping\"}\n"));
  std::string reply;
  ASSERT_TRUE(c.read_reply(&reply));
  EXPECT_EQ(reply, "{\"id\":0,\"ok\":false,\"error\":\"request line too long\"}");
  ASSERT_TRUE(c.read_reply(&reply));
  EXPECT_EQ(member(reply, "id"), 2) << reply;
  // One 8 KiB buffer a frame would have taken some 1,280 frames.
  EXPECT_LT(member(reply, "frame"), before + 120) << reply;
  EXPECT_EQ(c.request("{\"id\":3,\"cmd\":\"quit\"}"), "{\"id\":3,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
}

TEST_F(CmdServerProcess, HeldKeysAndWatchpoints) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART)) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  // The sprite's X position: its low byte, once as an offset and once as a
  // guest address of the same byte.
  EXPECT_EQ(c.request("{\"id\":1,\"cmd\":\"watch\",\"addr\":\"7\"}"), "{\"id\":1,\"ok\":true,\"slot\":0,\"addr\":\"0x0007\"}");
  EXPECT_EQ(c.request("{\"id\":2,\"cmd\":\"watch\",\"addr\":\"0xFF0007\"}"),
            "{\"id\":2,\"ok\":true,\"slot\":1,\"addr\":\"0xFF0007\"}");
  // Still: no notice.
  usleep(100000);
  // Sent without request() and read with read_line(), which also hands over the notices. If one
  // had been queued during the pause, it would be the first line read here instead of the reply.
  ASSERT_TRUE(c.send_text("{\"id\":3,\"cmd\":\"set_input\",\"keys\":\"0x08\"}\n"));
  std::string line;
  ASSERT_TRUE(c.read_line(&line));
  EXPECT_EQ(line, "{\"id\":3,\"ok\":true}");
  // Right held: the byte grows by one a frame, each change in both slots.
  int64_t last_frame = -1, last_value = -1;
  // Ten notices are five frames of two slots each. An even i is the first slot and an odd i the
  // second. Both name the byte as 0x0007, although the second watch was set with 0xFF0007.
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(c.read_line(&line)) << i;
    ASSERT_EQ(line.rfind("{\"watchpoint\":{\"addr\":\"0x0007\",", 0), 0u) << line;
    JsonDoc doc;
    std::string error;
    ASSERT_TRUE(doc.parse(line, &error)) << error;
    const uint32_t w = doc.get(doc.root(), "watchpoint");
    const int64_t old_value = doc.get_int(w, "old"), new_value = doc.get_int(w, "new"), frame = doc.get_int(w, "frame");
    // The mask covers the low byte's wrap: after 255 comes 0, which is (255 + 1) & 0xFF.
    EXPECT_EQ(new_value, (old_value + 1) & 0xFF) << line;
    // Each first-slot notice must start from the value the previous pair ended with, so no change
    // was lost: 152 to 153 in both slots, then 153 to 154. The frame number has to grow from pair
    // to pair. At the first notice last_value is still -1 and there is nothing to compare with.
    if (i % 2 == 0) {
      if (last_value >= 0) {
        EXPECT_EQ(old_value, last_value) << line;
      }
      EXPECT_GT(frame, last_frame) << line;
    } else {
      EXPECT_EQ(new_value, last_value) << "the second slot reports the same change: " << line;
      EXPECT_EQ(frame, last_frame) << line;
    }
    last_value = new_value;
    last_frame = frame;
  }
  // Released: the notices stop with the reply.
  ASSERT_TRUE(c.send_text("{\"id\":4,\"cmd\":\"set_input\",\"keys\":\"release\"}\n"));
  // Notices queued before the release took effect are read away up to the reply. From then on the
  // byte must stay still, so after the pause the next line has to be the ping's reply.
  do ASSERT_TRUE(c.read_line(&line)); while (line != "{\"id\":4,\"ok\":true}");
  usleep(200000);
  ASSERT_TRUE(c.send_text("{\"id\":5,\"cmd\":\"ping\"}\n"));
  ASSERT_TRUE(c.read_line(&line));
  EXPECT_EQ(line.rfind("{\"id\":5,\"ok\":true,", 0), 0u) << "no notice after release: " << line;

  // Eight slots; the ninth is refused.
  const std::vector<std::string> more = {"FF0010", "20", "21", "22", "23", "24"};
  // Slots 0 and 1 are taken by the first two watches, so these six fill slots 2 to 7, the last of
  // the eight.
  for (size_t i = 0; i < more.size(); ++i)
    EXPECT_EQ(member(c.request("{\"id\":6,\"cmd\":\"watch\",\"addr\":\"" + more[i] + "\"}"), "slot"), int64_t(i + 2));
  EXPECT_EQ(c.request("{\"id\":7,\"cmd\":\"watch\",\"addr\":\"25\"}"),
            "{\"id\":7,\"ok\":false,\"error\":\"all 8 watchpoint slots full\"}");
  // Freed by the value given, not by the byte watched.
  EXPECT_EQ(c.request("{\"id\":8,\"cmd\":\"unwatch\",\"addr\":\"10\"}"),
            "{\"id\":8,\"ok\":false,\"error\":\"watchpoint not found\"}");
  // FF0010 was the third watch and sat in slot 2. The next watch gets slot 2 again, which shows
  // that a freed slot is reused.
  EXPECT_EQ(c.request("{\"id\":9,\"cmd\":\"unwatch\",\"addr\":\"FF0010\"}"),
            "{\"id\":9,\"ok\":true,\"cleared\":\"0xFF0010\"}");
  EXPECT_EQ(c.request("{\"id\":10,\"cmd\":\"watch\",\"addr\":\"25\"}"),
            "{\"id\":10,\"ok\":true,\"slot\":2,\"addr\":\"0x0025\"}");
  EXPECT_EQ(c.request("{\"id\":11,\"cmd\":\"unwatch\"}"), "{\"id\":11,\"ok\":false,\"error\":\"missing addr\"}");
  // addr has to be a string of hexadecimal digits. The number 16 counts as missing, just as when
  // the member is left out.
  EXPECT_EQ(c.request("{\"id\":12,\"cmd\":\"watch\",\"addr\":16}"), "{\"id\":12,\"ok\":false,\"error\":\"missing addr\"}");
  EXPECT_EQ(c.request("{\"id\":13,\"cmd\":\"quit\"}"), "{\"id\":13,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
}

// Follows the hold through its states: paused before the first frame, a step that runs a given
// number of frames, a pending step cancelled by continue, and pause followed by play. While the
// game is held the frame numbers are exact, and once it runs they can only be compared with each
// other.
TEST_F(CmdServerProcess, OwnerReviewHoldsTheGameUntilAsked) {
  env_["GENESIS_OWNER_REVIEW"] = "1";  // and no debug.ini
  ASSERT_TRUE(start(VASK_TESTCART)) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  const std::string held0 = "{\"id\":1,\"ok\":true,\"owner_review\":true,\"paused\":true,\"current_frame\":0}";
  EXPECT_EQ(c.request("{\"id\":1,\"cmd\":\"owner_review\",\"action\":\"pause\"}"), held0);
  usleep(200000);
  EXPECT_EQ(c.request("{\"id\":1,\"cmd\":\"owner_review\",\"action\":\"pause\"}"), held0) << "no frame ran";
  const std::string refused =
      "\"ok\":false,\"error\":\"owner review action must be pause/play/step; step frames must be 1-8 offline\"}";
  // The texts go into the request as they stand: above and below the range of 1 to 8, a quoted
  // number, a fraction and a negative one. "22" and "2.5" would pass for 2 if reading stopped
  // after the first digit.
  for (const char* frames : {"9", "0", "\"2\"", "22", "2.5", "-1"})
    EXPECT_EQ(c.request(std::string("{\"id\":2,\"cmd\":\"owner_review\",\"action\":\"step\",\"frames\":") + frames + "}"),
              "{\"id\":2," + refused)
        << frames;
  EXPECT_EQ(c.request("{\"id\":2,\"cmd\":\"owner_review\",\"action\":\"jump\"}"), "{\"id\":2," + refused);
  EXPECT_EQ(c.request("{\"id\":2,\"cmd\":\"owner_review\"}"), "{\"id\":2," + refused);
  // A run_frames while held would never run.
  EXPECT_EQ(c.request("{\"id\":3,\"cmd\":\"run_frames\",\"count\":2}"),
            "{\"id\":3,\"ok\":false,\"error\":\"run_frames not run: game held by owner review\"}");

  // A step of three frames, with blanks around its size; a second step is
  // refused while it is pending.
  ASSERT_TRUE(c.send_text("{\"id\":4,\"cmd\":\"owner_review\",\"action\":\"step\",\"frames\" :\t3 }\n"
                          "{\"id\":5,\"cmd\":\"owner_review\",\"action\":\"step\"}\n"));
  std::string line;
  ASSERT_TRUE(c.read_reply(&line));
  // The later request is answered first: the refusal is immediate, while the step replies only
  // after its three frames have run.
  EXPECT_EQ(line, "{\"id\":5,\"ok\":false,\"error\":\"owner review step already pending\"}");
  ASSERT_TRUE(c.read_reply(&line));
  EXPECT_EQ(line, "{\"id\":4,\"ok\":true,\"owner_review\":true,\"paused\":true,\"frames_run\":3,\"current_frame\":3}");
  usleep(200000);
  // ping names the last frame that ran and current_frame counts how many have run. After three
  // frames, 0 to 2, they are 2 and 3.
  EXPECT_EQ(ping(&c), 2) << "held after the step";
  EXPECT_EQ(c.request("{\"id\":6,\"cmd\":\"owner_review\",\"action\":\"pause\"}"),
            "{\"id\":6,\"ok\":true,\"owner_review\":true,\"paused\":true,\"current_frame\":3}");

  // continue answers a pending step with its error, then lets the game run.
  ASSERT_TRUE(c.send_text("{\"id\":7,\"cmd\":\"owner_review\",\"action\":\"step\",\"frames\":8}\n"
                          "{\"id\":8,\"cmd\":\"continue\"}\n"));
  ASSERT_TRUE(c.read_reply(&line));
  // The cancelled step gets its error before continue gets its own reply, so each request is
  // answered once and in order.
  EXPECT_EQ(line, "{\"id\":7,\"ok\":false,\"error\":\"owner review step cancelled by continue\"}");
  ASSERT_TRUE(c.read_reply(&line));
  EXPECT_EQ(line, "{\"id\":8,\"ok\":true}");
  const int64_t running = ping(&c);
  usleep(200000);
  EXPECT_GT(ping(&c), running) << "frames run after continue";
  // play after pause also lets it run.
  EXPECT_EQ(member(c.request("{\"id\":9,\"cmd\":\"owner_review\",\"action\":\"pause\"}"), "id"), 9);
  const std::string play = c.request("{\"id\":10,\"cmd\":\"owner_review\",\"action\":\"play\"}");
  EXPECT_EQ(play.rfind("{\"id\":10,\"ok\":true,\"owner_review\":true,\"paused\":false,\"current_frame\":", 0), 0u) << play;
  const int64_t played = ping(&c);
  usleep(200000);
  EXPECT_GT(ping(&c), played);
  EXPECT_EQ(c.request("{\"id\":11,\"cmd\":\"quit\"}"), "{\"id\":11,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
}

// Tries the server with more replies than a client takes, a client that leaves them unread, a
// second client kept waiting, and 200 short connections. After each of these the same child must
// still serve.
TEST_F(CmdServerProcess, BoundedLoad) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART)) << err();
  // Pings and pauses alternating: the pauses' long refusals make the replies
  // (about 4.4 MB) outgrow what the sockets buffer, so the server must queue
  // them.
  const int kRequests = 40000;
  // Odd ids are pings and even ids are pauses. The reading loop uses the same parity to tell which
  // answer belongs to which id.
  std::string requests;
  for (int i = 1; i <= kRequests; ++i)
    requests += "{\"id\":" + std::to_string(i) + ",\"cmd\":\"" + (i % 2 ? "ping" : "pause") + "\"}\n";

  // Pipelined requests read late through a small receive buffer: every reply
  // arrives, in order.
  {
    CmdClient c;
    ASSERT_TRUE(connect(&c, 4096));
    // All requests, about 1 MB, are sent before a single reply is read. The server must go on
    // taking input while its output is stuck, otherwise both sides would wait for each other.
    ASSERT_TRUE(c.send_text(requests));
    usleep(300000);
    // The buffer was small so that replies piled up in the server. It is enlarged now so that
    // reading the rest does not take long.
    c.set_receive_buffer(4 << 20);
    std::string line;
    for (int i = 1; i <= kRequests; ++i) {
      ASSERT_TRUE(c.read_reply(&line)) << i;
      ASSERT_EQ(member(line, "id"), i) << line;
      ASSERT_NE(line.find(i % 2 ? "\"frame\":" : "pause is disabled"), std::string::npos) << line;
    }
  }
  // A client that leaves with replies queued ends its connection only.
  {
    CmdClient c;
    ASSERT_TRUE(connect(&c, 4096));
    // The scope ends right after the send, so the client goes away with its replies unread.
    ASSERT_TRUE(c.send_text(requests));
  }
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  const int64_t frame = ping(&c, 1);
  ASSERT_GE(frame, 0);
  usleep(200000);
  EXPECT_GT(ping(&c, 2), frame) << "the game runs on";

  // A second client waits for the first.
  CmdClient second;
  ASSERT_TRUE(connect(&second));
  ASSERT_TRUE(second.send_text("{\"id\":3,\"cmd\":\"ping\"}\n"));
  std::string line;
  // The connection itself succeeds because the system completes it in the listener's backlog. No
  // reply within 300 ms shows that the server has not taken it up while the first client is
  // connected.
  EXPECT_FALSE(second.read_line(&line, 300)) << line;
  EXPECT_GE(ping(&c, 4), 0);
  // Closing the first client is what lets the waiting one in. Its request was sent before that and
  // must not have been lost.
  c.close_now();
  ASSERT_TRUE(second.read_reply(&line));
  EXPECT_EQ(member(line, "id"), 3) << line;
  second.close_now();

  // Connections that come and go, half of them served on the way.
  for (int i = 0; i < 200; ++i) {
    CmdClient brief;
    ASSERT_TRUE(connect(&brief)) << i;
    // Odd rounds ask for one ping, even rounds leave without having sent anything, so both kinds
    // of departure occur.
    if (i % 2) {
      ASSERT_GE(ping(&brief, i), 0) << i;
    }
  }
  ASSERT_TRUE(connect(&c));
  EXPECT_GE(ping(&c, 5), 0);
  EXPECT_EQ(c.request("{\"id\":6,\"cmd\":\"quit\"}"), "{\"id\":6,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
  const std::string e = err();
  // The last client is still connected when quit ends the server, so there is one more connect
  // line than disconnect lines. A larger difference would mean a departure that went unnoticed.
  EXPECT_EQ(count_of(e, "[cmd] Client connected\n"), count_of(e, "[cmd] Client disconnected\n") + 1) << e.substr(0, 2000);
}

// A game's command rows are tried before the built-in ones and answer
// through the server's services.
TEST_F(CmdServerProcess, GameRowsComeFirst) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART_FIXTURE)) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  // The game under way (a first poll may come before its first frame).
  for (int i = 0; i < 3000 && ping(&c) < 2; ++i) usleep(10000);
  // Both requests travel in one segment and are served in the same poll, so the frame in the
  // game's answer can be compared for equality with the one from ping.
  ASSERT_TRUE(c.send_text("{\"id\":1,\"cmd\":\"ping\"}\n{\"id\":2,\"cmd\":\"pause\"}\n"));
  std::string ping_reply, pause_reply;
  ASSERT_TRUE(c.read_reply(&ping_reply));
  ASSERT_TRUE(c.read_reply(&pause_reply));
  JsonDoc doc;
  std::string error;
  ASSERT_TRUE(doc.parse(pause_reply, &error)) << pause_reply;
  // The built-in pause would refuse by policy. A reply with a "game" member shows that the game's
  // own row answered.
  EXPECT_EQ(doc.at(doc.get(doc.root(), "game")).text, "pause") << pause_reply;
  EXPECT_EQ(doc.get_int(doc.root(), "id"), 2);
  EXPECT_EQ(doc.get_int(doc.root(), "frame"), member(ping_reply, "frame"));
  // The stack pointer has to lie in work RAM, 0xFF0000 to 0xFFFFFF.
  const int64_t a7 = doc.get_int(doc.root(), "a7");
  EXPECT_TRUE(a7 >= 0xFF0000 && a7 <= 0xFFFFFF) << a7;
  EXPECT_EQ(doc.get_int(doc.root(), "sprite"), (152 << 16) | 104) << "X then Y of the still sprite";
  EXPECT_EQ(c.request("{\"id\":3,\"cmd\":\"quit\"}"), "{\"id\":3,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
}

// ---- Frame history ------------------------------------------------------------------

// The string member of a parsed reply ("" when absent).
std::string text_of(const JsonDoc& doc, uint32_t obj, const char* key) {
  // get() gives node 0 for a member that is absent, so 0 is tested before the node is read. The
  // text is returned as it stands in the reply, with its escapes left in.
  const uint32_t n = doc.get(obj, key);
  return n ? std::string(doc.at(n).text) : std::string();
}

// Held by owner review, 601 frames are recorded (the step's frame and 600
// extra ones) and the game stays as the last of them left it.
TEST_F(CmdServerProcess, FrameHistoryOfAHeldGame) {
  env_["GENESIS_OWNER_REVIEW"] = "1";
  ASSERT_TRUE(start(VASK_TESTCART_FIXTURE)) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  ASSERT_TRUE(c.send_text("{\"id\":1,\"cmd\":\"owner_review\",\"action\":\"step\"}\n"
                          "{\"id\":2,\"cmd\":\"run_frames\",\"count\":600}\n"));
  // The extra frames run within the step's pass, so run_frames is answered first and the step
  // after it. Frames 0 to 600 are then recorded. The ring holds 600 of them, so frame 0 has
  // dropped out and the oldest is 1.
  std::string line;
  ASSERT_TRUE(c.read_reply(&line, 60000));
  EXPECT_EQ(line, "{\"id\":2,\"ok\":true,\"frames_run\":600}");
  ASSERT_TRUE(c.read_reply(&line, 60000));
  EXPECT_EQ(member(line, "id"), 1) << line;
  EXPECT_EQ(c.request("{\"id\":3,\"cmd\":\"frame_info\"}"),
            "{\"id\":3,\"ok\":true,\"current_frame\":601,\"oldest_frame\":1,\"capacity\":600}");
  EXPECT_EQ(ping(&c, 4), 600);
  EXPECT_EQ(c.request("{\"id\":5,\"cmd\":\"get_frame\",\"frame\":0}"),
            "{\"id\":5,\"ok\":false,\"error\":\"frame not in ring buffer\"}");

  // Request rows: the reply exactly, or its start with "*".
  const std::string none1 = "{\"frame\":0,\"available\":false}";
  // Frame 1 is the oldest still recorded and reads as zeros in all these members. Frame 0 has been
  // overwritten and is marked unavailable instead, so a reply can hold both kinds side by side.
  const std::string zeros1 = "{\"frame\":1,\"x\":0,\"y\":0,\"xvel\":0,\"yvel\":0,\"inertia\":0,\"routine\":0,\"status\":0,"
                             "\"angle\":0,\"game_mode\":0,\"joy_held\":0,\"joy_press\":0}";
  // Both ends of a range are included: 0 to 600 is 601 frames and refused, 0 to 599 is allowed. A
  // frame outside the ring does not fail the request but gives a placeholder, "available":false or
  // null, as for frame 0 and for frame 601, which has not run yet. An unknown field gives null for
  // each frame rather than an error.
  const struct {
    std::string request, reply;
  } rows[] = {
      {"{\"id\":6,\"cmd\":\"tervik_history\",\"start\":10,\"end\":9}", "{\"id\":6,\"ok\":false,\"error\":\"invalid start/end\"}"},
      {"{\"id\":6,\"cmd\":\"tervik_history\",\"start\":0,\"end\":600}",
       "{\"id\":6,\"ok\":false,\"error\":\"max 600 frames per request\"}"},
      {"{\"id\":6,\"cmd\":\"tervik_history\",\"end\":5}", "{\"id\":6,\"ok\":false,\"error\":\"invalid start/end\"}"},
      {"{\"id\":6,\"cmd\":\"tervik_history\",\"start\":0,\"end\":1}",
       "{\"id\":6,\"ok\":true,\"frames\":[" + none1 + "," + zeros1 + "]}"},
      {"{\"id\":7,\"cmd\":\"frame_range\",\"start\":0}", "{\"id\":7,\"ok\":false,\"error\":\"invalid start/end\"}"},
      {"{\"id\":7,\"cmd\":\"frame_range\",\"start\":0,\"end\":\"1\"}", "{\"id\":7,\"ok\":false,\"error\":\"invalid start/end\"}"},
      {"{\"id\":7,\"cmd\":\"frame_range\",\"start\":600,\"end\":601}",
       "{\"id\":7,\"ok\":true,\"frames\":[{\"frame\":600,\"game_mode\":0,\"yvel\":0,\"routine\":0,\"joy\":0,\"scroll_x\":0},"
       "{\"frame\":601,\"available\":false}]}"},
      {"{\"id\":8,\"cmd\":\"addr_history\",\"start\":0,\"end\":5}", "{\"id\":8,\"ok\":false,\"error\":\"missing addr\"}"},
      {"{\"id\":8,\"cmd\":\"addr_history\",\"addr\":\"10\",\"start\":5,\"end\":0}",
       "{\"id\":8,\"ok\":false,\"error\":\"invalid start/end\"}"},
      {"{\"id\":8,\"cmd\":\"addr_history\",\"addr\":\"10\",\"start\":0,\"end\":5,\"size\":2}",
       "{\"id\":8,\"ok\":false,\"error\":\"addr_history requires watchpoint recording (use watch + tervik_history for "
       "now)\"}"},
      {"{\"id\":9,\"cmd\":\"frame_timeseries\",\"from\":0,\"field\":\"m68k.SR\"}",
       "{\"id\":9,\"ok\":false,\"error\":\"invalid from/to\"}"},
      {"{\"id\":9,\"cmd\":\"frame_timeseries\",\"from\":0,\"to\":600,\"field\":\"m68k.SR\"}",
       "{\"id\":9,\"ok\":false,\"error\":\"range exceeds ring\"}"},
      {"{\"id\":9,\"cmd\":\"frame_timeseries\",\"from\":5,\"to\":4,\"field\":\"m68k.SR\"}",
       "{\"id\":9,\"ok\":false,\"error\":\"invalid from/to\"}"},
      {"{\"id\":9,\"cmd\":\"frame_timeseries\",\"from\":0,\"to\":2}", "{\"id\":9,\"ok\":false,\"error\":\"missing field\"}"},
      {"{\"id\":9,\"cmd\":\"frame_timeseries\",\"from\":0,\"to\":2,\"field\":\"nope\"}",
       "{\"id\":9,\"ok\":true,\"field\":\"nope\",\"values\":[null,null,null]}"},
      {"{\"id\":9,\"cmd\":\"frame_timeseries\",\"from\":0,\"to\":1,\"field\":\"verify_pass\"}",
       "{\"id\":9,\"ok\":true,\"field\":\"verify_pass\",\"values\":[null,-1]}"},
      {"{\"id\":10,\"cmd\":\"get_frame\"}", "{\"id\":10,\"ok\":false,\"error\":\"missing or invalid frame\"}"},
      {"{\"id\":10,\"cmd\":\"get_frame\",\"frame\":-1}", "{\"id\":10,\"ok\":false,\"error\":\"missing or invalid frame\"}"},
      {"{\"id\":10,\"cmd\":\"get_frame\",\"frame\":\"5\"}", "{\"id\":10,\"ok\":false,\"error\":\"missing or invalid frame\"}"},
  };
  // The game is held, so nothing moves between the rows and the replies can be compared in full.
  for (const auto& row : rows) EXPECT_EQ(c.request(row.request), row.reply) << row.request;

  // 600 entries, one per frame.
  JsonDoc doc;
  std::string error;
  const std::string list = c.request("{\"id\":11,\"cmd\":\"tervik_history\",\"start\":0,\"end\":599}");
  ASSERT_TRUE(doc.parse(list, &error)) << error;
  // 0 to 599 makes 600 entries, counting the placeholder for frame 0.
  EXPECT_EQ(doc.at(doc.get(doc.root(), "frames")).count, 600u);
  // The cartridge's frame counter, frame by frame: one more each frame.
  const std::string series = c.request("{\"id\":12,\"cmd\":\"frame_timeseries\",\"from\":2,\"to\":599,\"field\":\"wram32[0]\"}");
  ASSERT_TRUE(doc.parse(series, &error)) << error;
  const uint32_t values = doc.get(doc.root(), "values");
  // 2 to 599 makes 598 values. The loop below compares each with the one before it, so a frame
  // missing from the ring or recorded twice breaks the sequence.
  ASSERT_EQ(doc.at(values).count, 598u);
  for (uint32_t i = 1; i < 598; ++i)
    ASSERT_EQ(doc.at(doc.child(values, i)).integer, doc.at(doc.child(values, i - 1)).integer + 1) << i;

  // The step's frame is the only normal one: one timing row.
  const std::string performance = c.request("{\"id\":13,\"cmd\":\"frame_performance\"}");
  ASSERT_TRUE(doc.parse(performance, &error)) << error << performance;
  EXPECT_EQ(performance.rfind("{\"id\":13,\"ok\":true,\"columns\":[\"frame\",\"input_us\",\"machine_us\",\"chips_us\","
                              "\"bookkeeping_us\",\"device_us\",\"persistence_us\",\"present_us\",\"vblank_us\"],"
                              "\"rows\":[[",
                              0),
            0u)
      << performance;
  const uint32_t timing = doc.get(doc.root(), "rows");
  ASSERT_EQ(doc.at(timing).count, 1u);
  EXPECT_EQ(doc.at(doc.child(timing, 0)).count, 9u);

  // The live state, as the game holds it, against the newest frame.
  JsonDoc live;
  const std::string dump = c.request("{\"id\":14,\"cmd\":\"dump_live\"}");
  ASSERT_TRUE(live.parse(dump, &error)) << error;
  // Reading in small portions makes the client slow to empty its socket, so the server has to send
  // the large reply over many turns.
  c.set_read_size(1000);
  const std::string all = c.request("{\"id\":15,\"cmd\":\"get_frame\",\"frame\":600,\"include\":\"all\"}");
  // The work RAM and VRAM give 131,072 hexadecimal digits each and the Z80 RAM 16,384, together
  // 278,528. Anything under 270,000 would lack one of them or part of it.
  EXPECT_GT(all.size(), 270000u);
  ASSERT_TRUE(doc.parse(all, &error)) << error;
  const uint32_t root = doc.root();
  EXPECT_EQ(doc.get_int(root, "frame"), 600);
  EXPECT_EQ(doc.get_int(root, "verify_pass"), -1);
  // The game has been held since frame 600, so the live memory and the recorded frame must agree
  // digit by digit.
  EXPECT_EQ(text_of(doc, root, "wram"), text_of(live, live.root(), "wram"));
  const uint32_t vdp = doc.get(root, "vdp");
  EXPECT_EQ(text_of(doc, vdp, "vram"), text_of(live, live.root(), "vram"));
  EXPECT_EQ(doc.at(doc.get(vdp, "cram")).count, 64u);
  EXPECT_EQ(doc.at(doc.get(vdp, "vsram")).count, 64u);
  EXPECT_EQ(text_of(doc, doc.get(root, "z80"), "ram").size(), 16384u);
  EXPECT_EQ(doc.at(doc.get(doc.get(root, "m68k"), "D")).count, 8u);
  EXPECT_EQ(text_of(doc, doc.get(root, "fm"), "raw"), "");
  EXPECT_EQ(text_of(doc, doc.get(root, "game_data"), "raw"), std::string(128, '0'));
  c.set_read_size(65536);

  const std::string wram = c.request("{\"id\":16,\"cmd\":\"get_frame\",\"frame\":600,\"include\":\"wram\"}");
  ASSERT_TRUE(doc.parse(wram, &error)) << error;
  EXPECT_EQ(text_of(doc, doc.root(), "wram").size(), 131072u);
  // Asking for "wram" adds that array alone. The other large arrays are absent, which get() shows
  // as node 0.
  EXPECT_EQ(doc.get(doc.get(doc.root(), "vdp"), "vram"), 0u);
  EXPECT_EQ(doc.get(doc.get(doc.root(), "z80"), "ram"), 0u);
  const std::string plain = c.request("{\"id\":17,\"cmd\":\"get_frame\",\"frame\":1}");
  ASSERT_TRUE(doc.parse(plain, &error)) << error;
  // Without an include list the reply leaves the memory arrays out altogether.
  EXPECT_LT(plain.size(), 2000u) << "no large arrays";
  EXPECT_EQ(doc.get(doc.root(), "wram"), 0u);
  EXPECT_EQ(doc.get(doc.get(doc.root(), "vdp"), "cram"), 0u);
  EXPECT_EQ(c.request("{\"id\":18,\"cmd\":\"quit\"}"), "{\"id\":18,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
}

TEST_F(CmdServerProcess, LeavingMidReplyLeavesTheGameRunning) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART)) << err();
  {
    CmdClient c;
    ASSERT_TRUE(connect(&c, 4096));
    const int64_t frame = ping(&c, 1);
    ASSERT_GE(frame, 0);
    // The frame comes from a ping just before, so it is still in the ring. With the small receive
    // buffer and 1000 bytes read, most of the reply of over 270,000 characters is still to be sent
    // when the client goes out of scope.
    ASSERT_TRUE(c.send_text("{\"id\":2,\"cmd\":\"get_frame\",\"frame\":" + std::to_string(frame) +
                            ",\"include\":\"all\"}\n"));
    ASSERT_GT(c.read_some(1000), 0u);
  }
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  const int64_t frame = ping(&c, 3);
  ASSERT_GE(frame, 0);
  usleep(200000);
  EXPECT_GT(ping(&c, 4), frame);
  EXPECT_EQ(c.request("{\"id\":5,\"cmd\":\"quit\"}"), "{\"id\":5,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
}

// ---- Write traces ---------------------------------------------------------------------

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the newline and still yields a last line that has none, so a log ending in a
  // newline does not gain an empty line at its end.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The address and value fields of a write-log line (its 4th and 5th).
std::pair<std::string, std::string> address_value(const std::string& line) {
  std::istringstream in(line);
  std::string field[5];
  // Fields are split at blanks and stay empty if the line is too short. The first three are the
  // two frame numbers and the game mode, then come the address at index 3 and the value at index
  // 4.
  for (std::string& f : field) in >> f;
  return {field[3], field[4]};
}

TEST_F(CmdServerProcess, WriteLogOfTheFrameCounter) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART, {"--turbo"})) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  const std::string status0 = "{\"id\":1,\"active\":false,\"frames\":0,\"addrs\":0}";
  // Each start with an unusable list is refused before anything is set up. The status row at the
  // end repeats the first one to show that no frame or address count was left behind.
  const struct {
    std::string request, reply;
  } rows[] = {
      {"{\"id\":1,\"cmd\":\"memory_write_log\"}", status0},
      {"{\"id\":1,\"cmd\":\"memory_write_log\",\"action\":\"start\"}", "{\"id\":1,\"ok\":false,\"error\":\"action must be on or off\"}"},
      {"{\"id\":1,\"cmd\":\"memory_write_log\",\"action\":\"on\"}", "{\"id\":1,\"ok\":false,\"error\":\"missing addrs array\"}"},
      {"{\"id\":1,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"addrs\":16711680}",
       "{\"id\":1,\"ok\":false,\"error\":\"addrs must be an array\"}"},
      {"{\"id\":1,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"addrs\":[ ]}", "{\"id\":1,\"ok\":false,\"error\":\"addrs empty\"}"},
      {"{\"id\":1,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"addrs\":[\"16711680\"]}",
       "{\"id\":1,\"ok\":false,\"error\":\"addrs must hold numbers\"}"},
      {"{\"id\":1,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"addrs\":[16711680,x]}",
       "{\"id\":1,\"ok\":false,\"error\":\"addrs must hold numbers\"}"},
      {"{\"id\":1,\"cmd\":\"memory_write_log\"}", status0},
  };
  for (const auto& row : rows) EXPECT_EQ(c.request(row.request), row.reply) << row.request;
  EXPECT_FALSE(std::ifstream(dir_ + "/mem_write_log_native.log").good()) << "nothing started";

  // The four bytes of the counter, in every base the list takes.
  EXPECT_EQ(c.request("{\"id\":2,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"frames\":5,"
                      "\"addrs\":[16711680, 0xFF0001,\t0X00FF0002 ,077600003]}"),
            "{\"id\":2,\"ok\":true,\"file\":\"mem_write_log_native.log\",\"max_frames\":5,\"addrs\":4}");
  // 16711680 is 0xFF0000 in decimal and 077600003 is 0xFF0003 in octal, so the list names four
  // consecutive bytes. The capture stops by itself after five frames, and this line marks the
  // moment from which the file can be read complete.
  ASSERT_TRUE(await_err("[MEM-WRITE-LOG] Captured 5 frames\n")) << err();
  EXPECT_EQ(c.request("{\"id\":3,\"cmd\":\"memory_write_log\"}"), "{\"id\":3,\"active\":false,\"frames\":5,\"addrs\":4}");
  const std::vector<std::string> lines = lines_of(slurp(dir_ + "/mem_write_log_native.log"));
  // Two heading lines, then one line per byte for each of five frames: 22 in all.
  ASSERT_EQ(lines.size(), 2u + 5 * 4) << slurp(dir_ + "/mem_write_log_native.log");
  EXPECT_EQ(lines[0], "# wall_frame internal_frame game_mode address value a7 ret0 ret1 ret2 ret3 target_cycle yield");
  EXPECT_EQ(lines[1], "# watching: 0xFF0000 0xFF0001 0xFF0002 0xFF0003");
  uint32_t previous = 0;
  for (int frame = 0; frame < 5; ++frame) {
    uint32_t counter = 0;
    for (int byte = 0; byte < 4; ++byte) {
      const std::string& line = lines[size_t(2 + frame * 4 + byte)];
      EXPECT_EQ(line.rfind(std::to_string(frame) + " ", 0), 0u) << line;
      EXPECT_EQ(line.back(), ' ') << line;
      EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 12) << line;  // 12 fields, the last followed by a blank
      const auto [address, value] = address_value(line);
      char expected_address[16];
      snprintf(expected_address, sizeof expected_address, "0x%06X", 0xFF0000 + byte);
      EXPECT_EQ(address, expected_address) << line;
      // The cartridge's counter is stored with its highest byte first, so each byte shifts the
      // earlier ones up: 00, 00, 01, 2C gives 300.
      counter = counter << 8 | uint32_t(std::stoul(value, nullptr, 16));
    }
    if (frame > 0) {
      EXPECT_EQ(counter, previous + 1) << "frame " << frame;
    }
    previous = counter;
  }

  // No frames asked: 600.
  EXPECT_EQ(c.request("{\"id\":4,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"frames\":0,\"addrs\":[16711683]}"),
            "{\"id\":4,\"ok\":true,\"file\":\"mem_write_log_native.log\",\"max_frames\":600,\"addrs\":1}");
  ASSERT_TRUE(await_err("[MEM-WRITE-LOG] Captured 600 frames\n")) << err();
  EXPECT_EQ(lines_of(slurp(dir_ + "/mem_write_log_native.log")).size(), 2u + 600);
  // And off.
  EXPECT_EQ(c.request("{\"id\":5,\"cmd\":\"memory_write_log\",\"action\":\"on\",\"addrs\":[16711683]}"),
            "{\"id\":5,\"ok\":true,\"file\":\"mem_write_log_native.log\",\"max_frames\":600,\"addrs\":1}");
  EXPECT_EQ(c.request("{\"id\":6,\"cmd\":\"memory_write_log\",\"action\":\"off\"}"), "{\"id\":6,\"ok\":true}");
  // Nothing but the inactive state is checked, because the number of frames captured before "off"
  // depends on timing. The "Stopped (" text below is matched without its number for the same
  // reason.
  EXPECT_NE(c.request("{\"id\":7,\"cmd\":\"memory_write_log\"}").find("\"active\":false"), std::string::npos);
  EXPECT_NE(err().find("[MEM-WRITE-LOG] Stopped ("), std::string::npos);

  // The FM trace: no write reaches its hook, so a trace is its header.
  EXPECT_EQ(c.request("{\"id\":8,\"cmd\":\"fm_trace\",\"action\":\"on\",\"frames\":0}").rfind(
                "{\"id\":8,\"ok\":true,\"file\":\"fm_trace_native.log\",\"max_frames\":300,\"start_frame\":", 0),
            0u);
  // A frame count of 0 asks for the default, which is 300 here and 600 for the memory log.
  ASSERT_TRUE(await_err("[FM-TRACE] Captured 300 frames\n")) << err();
  EXPECT_EQ(slurp(dir_ + "/fm_trace_native.log"), "# frame master_cycle address value a7 ret0 ret1 ret2 ret3\n");
  EXPECT_EQ(c.request("{\"id\":9,\"cmd\":\"fm_trace\"}"), "{\"id\":9,\"active\":false,\"frames\":300}");
  EXPECT_EQ(c.request("{\"id\":10,\"cmd\":\"quit\"}"), "{\"id\":10,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
}

// From the command line, without the server: two bytes of the counter's long
// write, for ten frames.
TEST_F(CmdServerProcess, WriteLogFromTheCommandLine) {
  // The range is given with its ends swapped and the log must still cover both bytes. There is no
  // debug.ini, so start() is told not to wait for a listening line, and the frame limit ends the
  // run.
  ASSERT_TRUE(start(VASK_TESTCART, {"--turbo", "--max-frames", "30", "--mem-write-log", "0xFF0002-0xFF0001@10"}, false));
  EXPECT_EQ(exit_code(), 0) << err();
  const std::string e = err();
  const std::string path = dir_ + "/mem_write_log_native.log";
  // A range counts as one entry, whatever number of bytes it covers.
  EXPECT_NE(e.find("[MEM-WRITE-LOG] Started (CLI): " + path + " (1 addrs, 10 frames)\n"), std::string::npos) << e;
  EXPECT_NE(e.find("[MEM-WRITE-LOG] Captured 10 frames\n"), std::string::npos) << e;
  EXPECT_EQ(e.find("[cmd]"), std::string::npos) << "no server";
  const std::vector<std::string> lines = lines_of(slurp(path));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "# watching: 0xFF0001-0xFF0002");
  // Two lines a frame; frame 0 also clears the variables at start-up.
  std::map<int, int> per_frame;
  for (size_t i = 2; i < lines.size(); ++i) {
    // The first log line has index 2, so even indexes hold the lower address and odd ones the
    // higher. The order holds in frame 0 as well, where there are more lines.
    EXPECT_EQ(address_value(lines[i]).first, i % 2 ? "0xFF0002" : "0xFF0001") << lines[i];
    // stoi reads the leading frame number and stops at the blank after it.
    per_frame[std::stoi(lines[i])] += 1;
  }
  ASSERT_EQ(per_frame.size(), 10u);
  // The map is sorted, so its last key is the highest frame. Ten keys ending at 9 mean that frames
  // 0 to 9 are all there.
  EXPECT_EQ(per_frame.rbegin()->first, 9);
  for (int f = 1; f < 10; ++f) EXPECT_EQ(per_frame[f], 2) << f;
}

// A log that outgrows the file-size limit stops with its line; the run goes on.
TEST_F(CmdServerProcess, WriteLogStopsWhenAWriteFails) {
  // The shell gets program as $0 and the other arguments as "$@", then replaces itself with it, so
  // pid_ is the program's own id. Ignoring XFSZ survives the exec: a write past the limit then
  // returns an error instead of killing the process. The limit is 64 blocks of 512 bytes, 32,768
  // in all, too little for the 2,400 or more lines that 600 frames of four bytes would need.
  ASSERT_TRUE(start(VASK_TESTCART, {"--turbo", "--max-frames", "600", "--mem-write-log", "0xFF0000-0xFF0003"}, false,
                    {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\""}));
  EXPECT_EQ(exit_code(), 0) << err();
  const std::string e = err();
  EXPECT_NE(e.find("[MEM-WRITE-LOG] write failed; log stopped\n"), std::string::npos) << e;
  EXPECT_NE(e.find("[session] loop ended: running=0 frame=600\n"), std::string::npos) << e;
  EXPECT_LE(slurp(dir_ + "/mem_write_log_native.log").size(), 64u * 512);
}

// ---- The command table ------------------------------------------------------------------

std::string upper_hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // The loop variable is unsigned so that a byte such as 0xA1 gives the indexes 10 and 1. As a
  // signed char it would be negative and the shift would index before the table.
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

std::string upper(std::string text) {
  // Changes a to f and nothing else, which is enough for digits. It is needed because get_frame
  // answers in lowercase and read_vram in uppercase.
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
  return text;
}

bool exists(const std::string& path) {
  struct stat st;
  // True for folders as well as files. Any failure of stat counts as not existing.
  return stat(path.c_str(), &st) == 0;
}

// Every reply of the exchange parses; the members a row names match.
struct TableRow {
  std::string request;
  std::string reply;  // exactly, or its start with "*"
};

// Sends the rows one by one and reads one reply for each, so a later row may rely on what an
// earlier one wrote. The checks do not stop at a failure, so one bad row still leaves the others
// reported.
void expect_rows(CmdClient* c, const std::vector<TableRow>& rows) {
  for (const TableRow& row : rows) {
    const std::string reply = c->request(row.request);
    JsonDoc doc;
    std::string error;
    EXPECT_TRUE(doc.parse(reply, &error)) << row.request << ": " << error << " in " << reply;
    EXPECT_TRUE(matches(reply, row.reply)) << row.request << ": " << reply;
  }
}

// Guest memory by bus address and by work-RAM offset, and writes to it.
TEST_F(CmdServerProcess, MemoryTable) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART)) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  // The game under way: its start-up clears work RAM.
  for (int i = 0; i < 3000 && ping(&c) < 30; ++i) usleep(10000);
  const std::string image = slurp(VASK_E2E_IMAGE);
  // The expected texts are cut from the image at fixed offsets. A shorter image would quietly
  // yield shorter expectations.
  ASSERT_EQ(image.size(), 32768u);
  const std::string rom0 = upper_hex(image.substr(0, 16));
  const std::string rom200 = upper_hex(image.substr(0x200, 4096));
  const std::string size_error = "\"ok\":false,\"error\":\"size must be 1-4096\"}";
  // The rows depend on their order: those reading offset 4000 check what the writes before them
  // left, and id 17 shows that the refused writes changed nothing. An odd digit at the end is
  // dropped, so "DEF" writes the one byte DE. A size given as a string counts as absent and gives
  // the default of 16. Z80 address 8064 is 0x1F80, the byte written through bus address A01F80.
  expect_rows(&c, {
      {"{\"id\":1,\"cmd\":\"read_memory\",\"addr\":\"0\"}", "{\"id\":1,\"ok\":true,\"addr\":\"0x000000\",\"size\":16,\"hex\":\"" + rom0 + "\"}"},
      {"{\"id\":2,\"cmd\":\"read_memory\",\"addr\":\"0x200\",\"size\":4096}",
       "{\"id\":2,\"ok\":true,\"addr\":\"0x000200\",\"size\":4096,\"hex\":\"" + rom200 + "\"}"},
      // Above $FFFFFF: masked to 24 bits.
      {"{\"id\":3,\"cmd\":\"read_memory\",\"addr\":\"7F000200\",\"size\":2}",
       "{\"id\":3,\"ok\":true,\"addr\":\"0x000200\",\"size\":2,\"hex\":\"" + rom200.substr(0, 4) + "\"}"},
      {"{\"id\":4,\"cmd\":\"read_memory\",\"addr\":\"0\",\"size\":0}", "{\"id\":4," + size_error},
      {"{\"id\":5,\"cmd\":\"read_memory\",\"addr\":\"0\",\"size\":4097}", "{\"id\":5," + size_error},
      {"{\"id\":6,\"cmd\":\"read_memory\",\"addr\":\"0\",\"size\":\"8\"}", "{\"id\":6,\"ok\":true,\"addr\":\"0x000000\",\"size\":16,\"hex\":\"" + rom0 + "\"}"},
      {"{\"id\":7,\"cmd\":\"read_memory\",\"size\":4}", "{\"id\":7,\"ok\":false,\"error\":\"missing addr\"}"},
      {"{\"id\":8,\"cmd\":\"read_ram\",\"addr\":12,\"size\":4}", "{\"id\":8,\"ok\":false,\"error\":\"missing addr\"}"},
      {"{\"id\":9,\"cmd\":\"read_ram\",\"addr\":\"0\",\"size\":-1}", "{\"id\":9," + size_error},
      // Writes, read back by offset.
      {"{\"id\":10,\"cmd\":\"write_memory\",\"addr\":\"FF4000\",\"hex\":\"a1B2c3\"}", "{\"id\":10,\"ok\":true,\"bytes_written\":3}"},
      {"{\"id\":11,\"cmd\":\"read_ram\",\"addr\":\"4000\",\"size\":4}", "{\"id\":11,\"ok\":true,\"addr\":\"0x4000\",\"size\":4,\"hex\":\"A1B2C300\"}"},
      {"{\"id\":12,\"cmd\":\"write_memory\",\"addr\":\"FF4010\",\"hex\":\"DEF\"}", "{\"id\":12,\"ok\":true,\"bytes_written\":1}"},
      {"{\"id\":13,\"cmd\":\"write_memory\",\"addr\":\"FF4010\",\"hex\":\"\"}", "{\"id\":13,\"ok\":true,\"bytes_written\":0}"},
      {"{\"id\":14,\"cmd\":\"read_ram\",\"addr\":\"0x4010\",\"size\":2}", "{\"id\":14,\"ok\":true,\"addr\":\"0x4010\",\"size\":2,\"hex\":\"DE00\"}"},
      // A pair that is not two hex digits refuses the whole request.
      {"{\"id\":15,\"cmd\":\"write_memory\",\"addr\":\"FF4000\",\"hex\":\"1z\"}", "{\"id\":15,\"ok\":false,\"error\":\"invalid hex data\"}"},
      {"{\"id\":16,\"cmd\":\"write_memory\",\"addr\":\"FF4000\",\"hex\":\"0102 3\"}", "{\"id\":16,\"ok\":false,\"error\":\"invalid hex data\"}"},
      {"{\"id\":17,\"cmd\":\"read_ram\",\"addr\":\"4000\",\"size\":3}", "{\"id\":17,\"ok\":true,\"addr\":\"0x4000\",\"size\":3,\"hex\":\"A1B2C3\"}"},
      {"{\"id\":18,\"cmd\":\"write_memory\",\"addr\":\"FF4000\"}", "{\"id\":18,\"ok\":false,\"error\":\"missing hex data\"}"},
      {"{\"id\":19,\"cmd\":\"write_memory\",\"addr\":\"FF4000\",\"hex\":12}", "{\"id\":19,\"ok\":false,\"error\":\"missing hex data\"}"},
      {"{\"id\":20,\"cmd\":\"write_memory\",\"hex\":\"12\"}", "{\"id\":20,\"ok\":false,\"error\":\"missing addr\"}"},
      // Z80 RAM through the bus's poke, read back through its peek.
      {"{\"id\":21,\"cmd\":\"write_memory\",\"addr\":\"A01F80\",\"hex\":\"5AA5\"}", "{\"id\":21,\"ok\":true,\"bytes_written\":2}"},
      {"{\"id\":22,\"cmd\":\"read_z80_ram\",\"addr\":8064,\"len\":2}", "{\"id\":22,\"ok\":true,\"addr\":8064,\"len\":2,\"data\":\"5aa5\"}"},
  });
  // Offset $FFFF and size 2 wraps to offset 0; the same bytes by address, in
  // the same poll.
  ASSERT_TRUE(c.send_text("{\"id\":30,\"cmd\":\"read_ram\",\"addr\":\"FFFF\",\"size\":2}\n"
                          "{\"id\":31,\"cmd\":\"read_memory\",\"addr\":\"FFFFFF\",\"size\":1}\n"
                          "{\"id\":32,\"cmd\":\"read_memory\",\"addr\":\"FF0000\",\"size\":1}\n"));
  std::string wrapped, high, low;
  ASSERT_TRUE(c.read_reply(&wrapped));
  ASSERT_TRUE(c.read_reply(&high));
  ASSERT_TRUE(c.read_reply(&low));
  JsonDoc a, b, d;
  std::string error;
  ASSERT_TRUE(a.parse(wrapped, &error) && b.parse(high, &error) && d.parse(low, &error)) << error;
  EXPECT_EQ(text_of(a, a.root(), "addr"), "0xFFFF");
  // The two-byte read at offset FFFF must equal the last byte of work RAM followed by the first.
  // All three requests are served in one poll, so the game cannot change a byte between them.
  EXPECT_EQ(text_of(a, a.root(), "hex"), text_of(b, b.root(), "hex") + text_of(d, d.root(), "hex"));
  EXPECT_EQ(c.request("{\"id\":33,\"cmd\":\"quit\"}"), "{\"id\":33,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
  // The writes are in the run's feedback replay, which plays back to its end.
  const std::string replay = slurp(dir_ + "/logs/TestcartAOT-feedback.replay");
  // The newline in front ties the text to the start of a line. The replay writes addresses and
  // bytes in lowercase, whatever the request used.
  for (const char* line : {"\nX BYTES ff4000 a1b2c3\n", "\nX BYTES ff4010 de\n", "\nX BYTES a01f80 5aa5\n"})
    EXPECT_NE(replay.find(line), std::string::npos) << line << replay;
  // Without debug.ini the second child runs no server, so start() must not wait for one. That
  // child truncates the log file, so the text found below comes from the playback.
  std::remove((dir_ + "/debug.ini").c_str());
  ASSERT_TRUE(start(VASK_TESTCART, {"--replay-diagnostic", "logs/TestcartAOT-feedback.replay"}, false));
  EXPECT_EQ(exit_code(), 0) << err();
  EXPECT_NE(err().find("recorded executions matched"), std::string::npos) << err();
}

// Registers and video memory sent in one segment with ping see the machine as
// the ring recorded the frame ping names.
TEST_F(CmdServerProcess, LiveStateMatchesTheRecordedFrame) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART)) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  // The game under way (a first poll may come before its first frame).
  for (int i = 0; i < 3000 && ping(&c) < 30; ++i) usleep(10000);
  // Everything is asked in one segment so that it is answered between two frames. The sixteen
  // reads of 4096 bytes at 0000, 1000 up to F000 cover the 65,536 bytes of VRAM, as 4096 is the
  // most one request may ask for.
  std::string segment = "{\"id\":1,\"cmd\":\"ping\"}\n{\"id\":2,\"cmd\":\"get_registers\"}\n";
  for (int i = 0; i < 16; ++i) {
    char addr[8];
    snprintf(addr, sizeof addr, "%X000", i);
    segment += "{\"id\":" + std::to_string(10 + i) + ",\"cmd\":\"read_vram\",\"addr\":\"" + addr + "\",\"size\":4096}\n";
  }
  segment += "{\"id\":3,\"cmd\":\"read_cram\"}\n{\"id\":4,\"cmd\":\"read_vsram\"}\n";
  ASSERT_TRUE(c.send_text(segment));
  std::string ping_reply, registers, vram[16], cram, vsram;
  ASSERT_TRUE(c.read_reply(&ping_reply));
  ASSERT_TRUE(c.read_reply(&registers));
  for (std::string& v : vram) ASSERT_TRUE(c.read_reply(&v));
  ASSERT_TRUE(c.read_reply(&cram));
  ASSERT_TRUE(c.read_reply(&vsram));
  const int64_t frame = member(ping_reply, "frame");
  c.set_read_size(65536);
  // The game has moved on by now, but the ring keeps the frame under its number, so it can be
  // fetched after the live replies. Too long a delay would let the ring overwrite it.
  const std::string recorded =
      c.request("{\"id\":5,\"cmd\":\"get_frame\",\"frame\":" + std::to_string(frame) + ",\"include\":\"vram,cram,vsram\"}");
  JsonDoc f, r, cr, vs;
  std::string error;
  ASSERT_TRUE(f.parse(recorded, &error)) << error << recorded.substr(0, 200);
  ASSERT_TRUE(r.parse(registers, &error)) << error << registers;
  ASSERT_TRUE(cr.parse(cram, &error)) << error << cram;
  ASSERT_TRUE(vs.parse(vsram, &error)) << error << vsram;

  const uint32_t m68k = f.get(f.root(), "m68k");
  const uint32_t d = f.get(m68k, "D"), a = f.get(m68k, "A");
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(r.get_int(r.root(), ("D" + std::to_string(i)).c_str()), f.at(f.child(d, i)).integer) << "D" << i;
    EXPECT_EQ(r.get_int(r.root(), ("A" + std::to_string(i)).c_str()), f.at(f.child(a, i)).integer) << "A" << i;
  }
  for (const char* key : {"PC", "SR", "USP"}) EXPECT_EQ(r.get_int(r.root(), key), f.get_int(m68k, key)) << key;
  const int64_t sr = r.get_int(r.root(), "SR");
  // The single flags must be the bits of the SR in the same reply. An SR of 0x2704, for instance,
  // has Z and S set and an interrupt mask of 7.
  const struct {
    const char* flag;
    int64_t value;
  } flags[] = {{"C", sr & 1},         {"V", (sr >> 1) & 1}, {"Z", (sr >> 2) & 1},       {"N", (sr >> 3) & 1},
               {"X", (sr >> 4) & 1},  {"S", (sr >> 13) & 1}, {"imask", (sr >> 8) & 7}};
  for (const auto& fl : flags) EXPECT_EQ(r.get_int(r.root(), fl.flag, -1), fl.value) << fl.flag << " of SR " << sr;
  EXPECT_EQ(r.get_int(r.root(), "S"), 1) << "the game runs in supervisor mode";

  const uint32_t vdp = f.get(f.root(), "vdp");
  const std::string recorded_vram = upper(text_of(f, vdp, "vram"));
  ASSERT_EQ(recorded_vram.size(), 131072u);
  for (int i = 0; i < 16; ++i) {
    JsonDoc v;
    ASSERT_TRUE(v.parse(vram[i], &error)) << error;
    // Compared as a truth value so that a failure does not print two texts of 8192 digits. Each
    // block of 4096 bytes takes 8192 digits, hence the offset.
    EXPECT_TRUE(text_of(v, v.root(), "hex") == recorded_vram.substr(size_t(i) * 8192, 8192))
        << "VRAM block " << i << ": " << vram[i].substr(0, 120);
  }
  // Guards the comparisons above: they would also hold if both sides were nothing but zeros.
  EXPECT_TRUE(recorded_vram != std::string(131072, '0')) << "the cartridge's patterns are in VRAM";
  const std::string cram_hex = text_of(cr, cr.root(), "hex");
  // 64 colours of four digits each.
  ASSERT_EQ(cram_hex.size(), 256u);
  EXPECT_EQ(cr.get_int(cr.root(), "entries"), 64);
  const uint32_t cram_words = f.get(vdp, "cram");
  for (uint32_t i = 0; i < 64; ++i)
    EXPECT_EQ(std::stoll(cram_hex.substr(i * 4, 4), nullptr, 16), f.at(f.child(cram_words, i)).integer) << i;
  const uint32_t vsram_live = vs.get(vs.root(), "vsram"), vsram_words = f.get(vdp, "vsram");
  ASSERT_EQ(vs.at(vsram_live).count, 64u);
  for (uint32_t i = 0; i < 64; ++i) {
    EXPECT_EQ(vs.at(vs.child(vsram_live, i)).integer, f.at(f.child(vsram_words, i)).integer) << i;
    // The VDP has 40 words of vertical scroll memory. The array has 64 entries, and those past the
    // 40 read as zero.
    if (i >= 40) {
      EXPECT_EQ(vs.at(vs.child(vsram_live, i)).integer, 0) << i;
    }
  }

  const std::string range = "\"ok\":false,\"error\":\"addr+size exceeds 64KB VRAM\"}";
  // FFFFFFF0 plus 32 wraps around to 10 in 32 bits and must still be refused. FFE0 with the
  // default size of 32 ends exactly at 64 KB and is served, FFE1 ends one byte past it and is not.
  // The served row is compared with an earlier frame, so it counts on the cartridge leaving the
  // end of VRAM alone.
  expect_rows(&c, {
      {"{\"id\":6,\"cmd\":\"read_vram\",\"addr\":\"FFFFFFF0\",\"size\":32}", "{\"id\":6," + range},
      {"{\"id\":6,\"cmd\":\"read_vram\",\"addr\":\"FFE1\"}", "{\"id\":6," + range},
      {"{\"id\":6,\"cmd\":\"read_vram\",\"addr\":\"FFE0\",\"size\":\"x\"}",
       "{\"id\":6,\"ok\":true,\"addr\":\"0xFFE0\",\"size\":32,\"hex\":\"" + recorded_vram.substr(0xFFE0 * 2) + "\"}"},
      {"{\"id\":6,\"cmd\":\"read_vram\",\"addr\":\"0\",\"size\":4097}", "{\"id\":6,\"ok\":false,\"error\":\"size must be 1-4096\"}"},
      {"{\"id\":6,\"cmd\":\"read_vram\"}", "{\"id\":6,\"ok\":false,\"error\":\"missing addr\"}"},
  });
  // The VRAM dump: offset 65535 takes one byte; more, or a negative size,
  // is refused and writes nothing.
  const std::string dump_range = "\"ok\":false,\"error\":\"offset+size exceeds 64KB VRAM\"}";
  expect_rows(&c, {
      {"{\"id\":7,\"cmd\":\"dump_vram\",\"path\":\"last.bin\",\"offset\":65535,\"size\":1}",
       "{\"id\":7,\"ok\":true,\"path\":\"last.bin\",\"offset\":65535,\"size\":1}"},
      {"{\"id\":8,\"cmd\":\"dump_vram\",\"path\":\"two.bin\",\"offset\":65535,\"size\":2}", "{\"id\":8," + dump_range},
      {"{\"id\":9,\"cmd\":\"dump_vram\",\"path\":\"minus.bin\",\"offset\":65535,\"size\":-1}", "{\"id\":9," + dump_range},
      {"{\"id\":10,\"cmd\":\"dump_vram\",\"path\":\"before.bin\",\"offset\":-1,\"size\":1}", "{\"id\":10," + dump_range},
      {"{\"id\":11,\"cmd\":\"dump_vram\"}", "{\"id\":11,\"ok\":true,\"path\":\"vram_dump.bin\",\"offset\":0,\"size\":65536}"},
  });
  // Byte 65535 is the last pair of digits, which starts at 2 * 65535 = 0x1FFFE.
  EXPECT_EQ(slurp(dir_ + "/last.bin"), std::string(1, char(std::stoi(recorded_vram.substr(0x1FFFE), nullptr, 16))));
  for (const char* name : {"two.bin", "minus.bin", "before.bin"}) EXPECT_FALSE(exists(dir_ + "/" + name)) << name;
  EXPECT_EQ(slurp(dir_ + "/vram_dump.bin").size(), 65536u);
  EXPECT_EQ(c.request("{\"id\":12,\"cmd\":\"quit\"}"), "{\"id\":12,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
}

uint32_t be32(const std::string& bytes, size_t at) {
  // Bytes go through uint8_t first, since a plain char of 0x80 or more would be sign-extended and
  // fill the upper bits. at + 3 must lie within the string. Used for the PNG header, which stores
  // numbers highest byte first.
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

uint32_t le32(const std::string& bytes, size_t at) {
  // The counterpart of be32 for the WAV header, which stores numbers lowest byte first. The same
  // bounds apply.
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
         uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// A state saved, frames run, the state loaded: work RAM is back; screenshots
// and every path command stay inside the user folder.
TEST_F(CmdServerProcess, StateFilesScreenshotsAndPaths) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART)) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  // The game under way (a first poll may come before its first frame).
  for (int i = 0; i < 3000 && ping(&c) < 30; ++i) usleep(10000);
  // The read travels with the save, so its bytes are those of the state just written and no frame
  // lies between the two.
  ASSERT_TRUE(c.send_text("{\"id\":1,\"cmd\":\"save_state\"}\n{\"id\":2,\"cmd\":\"read_ram\",\"addr\":\"0\",\"size\":32}\n"));
  std::string saved, before;
  ASSERT_TRUE(c.read_reply(&saved));
  ASSERT_TRUE(c.read_reply(&before));
  EXPECT_EQ(saved, "{\"id\":1,\"ok\":true,\"cmd\":\"save_state\",\"path\":\"tcp_save.bin\"}") << err();
  EXPECT_TRUE(exists(dir_ + "/tcp_save.bin"));
  EXPECT_EQ(c.request("{\"id\":3,\"cmd\":\"run_frames\",\"count\":30}"), "{\"id\":3,\"ok\":true,\"frames_run\":30}");
  // Cutting the first ten characters removes the ids, which differ, so the comparison is about the
  // memory alone. Both ids have one digit, so both texts lose the same part.
  EXPECT_NE(c.request("{\"id\":4,\"cmd\":\"read_ram\",\"addr\":\"0\",\"size\":32}").substr(10), before.substr(10))
      << "the frame counter moved";
  // The read after the load reuses id 2, so the whole reply can be compared with the one from
  // before. Sending both together keeps a frame from running in between and moving the counter on.
  ASSERT_TRUE(c.send_text("{\"id\":5,\"cmd\":\"load_state\",\"path\":\"tcp_save.bin\"}\n"
                          "{\"id\":2,\"cmd\":\"read_ram\",\"addr\":\"0\",\"size\":32}\n"));
  std::string loaded, after;
  ASSERT_TRUE(c.read_reply(&loaded));
  ASSERT_TRUE(c.read_reply(&after));
  EXPECT_EQ(loaded, "{\"id\":5,\"ok\":true,\"cmd\":\"load_state\",\"path\":\"tcp_save.bin\"}") << err();
  EXPECT_EQ(after, before);
  EXPECT_EQ(c.request("{\"id\":6,\"cmd\":\"load_state\",\"path\":\"none.bin\"}"),
            "{\"id\":6,\"ok\":false,\"error\":\"load_state failed\"}");

  // Screenshots: a PNG of the frame's size; a quote ends the path member, so
  // the backslash before it is the name's last character, escaped in the reply.
  EXPECT_EQ(c.request("{\"id\":7,\"cmd\":\"screenshot\"}"),
            "{\"id\":7,\"ok\":true,\"cmd\":\"screenshot\",\"path\":\"tcp_screenshot.png\"}");
  const std::string quoted = c.request("{\"id\":8,\"cmd\":\"screenshot\",\"path\":\"shot\\\"1.png\"}");
  JsonDoc doc;
  std::string error;
  ASSERT_TRUE(doc.parse(quoted, &error)) << error << " in " << quoted;
  EXPECT_EQ(text_of(doc, doc.root(), "path"), "shot\\\\") << quoted;  // the raw text of the escaped name
  for (const std::string name : {"tcp_screenshot.png", "shot\\"}) {
    const std::string png = slurp(dir_ + "/" + name);
    // A PNG starts with 8 bytes of signature and a 25-byte IHDR chunk, 33 in all. The chunk's name
    // is at 12, the width at 16 and the height at 20.
    ASSERT_GE(png.size(), 33u) << name;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
    EXPECT_EQ(png.substr(12, 4), "IHDR") << name;
    EXPECT_EQ(be32(png, 16), 320u) << name;
    EXPECT_EQ(be32(png, 20), 224u) << name;
  }

  // Absolute paths and ".." components: refused by every path command with
  // its own error, nothing created.
  const std::string outside = dir_ + "/../" + "outside_" + std::to_string(port_);
  // Four ways out of the folder: a path from the test's own folder, a plain step up, a step up
  // hidden behind a subfolder, and one written with backslashes. The port in the names tells this
  // run's files from another's.
  const std::vector<std::string> paths = {outside, "../outside_" + std::to_string(port_),
                                          "sub/../../outside_" + std::to_string(port_), "..\\\\outside"};
  for (const std::string& path : paths) {
    const std::string p = "\"path\":\"" + path + "\"";
    expect_rows(&c, {
        {"{\"id\":9,\"cmd\":\"save_state\"," + p + "}", "{\"id\":9,\"ok\":false,\"error\":\"save_state failed\"}"},
        {"{\"id\":9,\"cmd\":\"load_state\"," + p + "}", "{\"id\":9,\"ok\":false,\"error\":\"load_state failed\"}"},
        {"{\"id\":9,\"cmd\":\"screenshot\"," + p + "}", "{\"id\":9,\"ok\":false,\"error\":\"screenshot failed\"}"},
        {"{\"id\":9,\"cmd\":\"dump_vram\"," + p + "}", "{\"id\":9,\"ok\":false,\"error\":\"cannot open file\"}"},
        {"{\"id\":9,\"cmd\":\"audio_delivery_dump\"," + p + "}", "{\"id\":9,\"ok\":false,\"error\":\"cannot open dump file\"}"},
        {"{\"id\":9,\"cmd\":\"audio_wav\",\"action\":\"start\"," + p + "}", "{\"id\":9,\"ok\":false,\"error\":\"cannot open wav file\"}"},
        {"{\"id\":9,\"cmd\":\"snd_dump\",\"prefix\":\"" + path + "\"}", "{\"id\":9,\"ok\":false,\"error\":\"cannot open dump file\"}"},
    });
  }
  // The refused starts must not have left a capture switched on.
  EXPECT_EQ(c.request("{\"id\":10,\"cmd\":\"audio_wav\",\"action\":\"status\"}"), "{\"id\":10,\"ok\":true,\"active\":0}");
  std::vector<std::string> strays;
  FILE* ls = popen(("ls -A '" + dir_ + "/..' | grep outside").c_str(), "r");
  ASSERT_NE(ls, nullptr);
  char name[512];
  while (fgets(name, sizeof name, ls)) strays.push_back(name);
  pclose(ls);
  // The message is evaluated when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(strays.empty()) << strays.front();
  EXPECT_EQ(c.request("{\"id\":11,\"cmd\":\"quit\"}"), "{\"id\":11,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
}

// Held keys reach the pad port as the game reads it; the fixed replies and
// the counters of the core.
TEST_F(CmdServerProcess, PadProbeAndCoreRows) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART)) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  EXPECT_EQ(c.request("{\"id\":1,\"cmd\":\"set_input\",\"keys\":\"0x90\"}"), "{\"id\":1,\"ok\":true}");
  EXPECT_EQ(c.request("{\"id\":2,\"cmd\":\"run_frames\",\"count\":2}"), "{\"id\":2,\"ok\":true,\"frames_run\":2}");
  // Start and B held: TH low reads A released (bit 4) and Up, Down; TH high
  // C and the directions released.
  const std::string probe = c.request("{\"id\":3,\"cmd\":\"read_joypad_port\"}");
  // The pad lines read 0 when pressed. Start is bit 5 with TH low, so 0x33 becomes 0x13, and B is
  // bit 4 with TH high, so 0x7F becomes 0x6F. The combined byte is the inverse of the keys: 0xFF -
  // 0x90 = 0x6F.
  EXPECT_TRUE(matches(probe,
                      "{\"id\":3,\"ok\":true,\"phase0_raw\":\"0x13\",\"phase1_raw\":\"0x6F\",\"combined\":\"0x6F\","
                      "\"buttons\":\"0x90\",\"F604_held\":*"))
      << probe;
  EXPECT_EQ(c.request("{\"id\":4,\"cmd\":\"set_input\",\"keys\":\"release\"}"), "{\"id\":4,\"ok\":true}");
  EXPECT_EQ(c.request("{\"id\":5,\"cmd\":\"run_frames\",\"count\":2}"), "{\"id\":5,\"ok\":true,\"frames_run\":2}");
  EXPECT_TRUE(matches(c.request("{\"id\":6,\"cmd\":\"read_joypad_port\"}"),
                      "{\"id\":6,\"ok\":true,\"phase0_raw\":\"0x33\",\"phase1_raw\":\"0x7F\",\"combined\":\"0xFF\","
                      "\"buttons\":\"0x00\",*"));

  const std::string chip = "\"ok\":false,\"error\":\"chip-state snapshot is dev/oracle-only (not on the own backend)\"}";
  expect_rows(&c, {
      {"{\"id\":7,\"cmd\":\"fm_state\"}", "{\"id\":7," + chip},
      {"{\"id\":8,\"cmd\":\"psg_state\"}", "{\"id\":8," + chip},
      {"{\"id\":9,\"cmd\":\"coverage_dump\"}", "{\"id\":9,\"ok\":false,\"error\":\"coverage_dump only available in interpreter mode\"}"},
      {"{\"id\":10,\"cmd\":\"io_log\",\"enable\":1}", "{\"id\":10,\"ok\":true,\"enabled\":1,\"logged\":0}"},
      {"{\"id\":11,\"cmd\":\"run_frames\",\"count\":2}", "{\"id\":11,\"ok\":true,\"frames_run\":2}"},
  });
  // The pad reads of the two frames were logged; a negative or non-numeric
  // switch only reports.
  const std::string logged = c.request("{\"id\":12,\"cmd\":\"io_log\",\"enable\":-1}");
  // -1 leaves the switch as it was, so the log enabled before is still on and has counted the
  // reads since. The rows below show the same for a quoted "0", while the number 0 turns it off
  // and empties it.
  EXPECT_EQ(member(logged, "enabled"), 1) << logged;
  EXPECT_GT(member(logged, "logged"), 0) << logged;
  expect_rows(&c, {
      {"{\"id\":13,\"cmd\":\"io_log\",\"enable\":\"0\"}", "{\"id\":13,\"ok\":true,\"enabled\":1,\"logged\":*"},
      {"{\"id\":14,\"cmd\":\"io_log\",\"enable\":0}", "{\"id\":14,\"ok\":true,\"enabled\":0,\"logged\":0}"},
      {"{\"id\":15,\"cmd\":\"vblank_info\"}", "{\"id\":15,\"ok\":true,\"cycle_accum\":*"},
      {"{\"id\":16,\"cmd\":\"dispatch_miss_info\"}",
       "{\"id\":16,\"ok\":true,\"count\":0,\"unique_count\":0,\"last_addr\":0,\"last_frame\":0,\"unique\":[]}"},
      {"{\"id\":17,\"cmd\":\"ws_set\",\"on\":0}", "{\"id\":17,\"ok\":true,\"ws_user_on\":0}"},
      {"{\"id\":18,\"cmd\":\"video_configure\",\"window_width\":-5,\"window_height\":100}",
       "{\"id\":18,\"ok\":false,\"error\":\"invalid custom video mode or window dimensions\"}"},
  });
  const std::string vblank = c.request("{\"id\":20,\"cmd\":\"vblank_info\"}");
  // Three run_frames of two frames each make six extra frames, and the passes that carried them
  // add their own.
  EXPECT_GT(member(vblank, "frame_count"), 6) << vblank;
  EXPECT_GT(member(vblank, "threshold"), 0) << vblank;
  EXPECT_EQ(c.request("{\"id\":21,\"cmd\":\"quit\"}"), "{\"id\":21,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
}

// WAV capture into the user folder, the statistics and the sound dumps.
TEST_F(CmdServerProcess, SoundRows) {
  debug_ini();
  ASSERT_TRUE(start(VASK_TESTCART)) << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  const std::string actions = "\"ok\":false,\"error\":\"action must be start/stop/status\"}";
  expect_rows(&c, {
      {"{\"id\":1,\"cmd\":\"audio_wav\"}", "{\"id\":1,\"ok\":false,\"error\":\"missing action (start/stop/status)\"}"},
      {"{\"id\":2,\"cmd\":\"audio_wav\",\"action\":\"Start\"}", "{\"id\":2," + actions},
      {"{\"id\":3,\"cmd\":\"audio_wav\",\"action\":\"start\"}", "{\"id\":3,\"ok\":true}"},
      {"{\"id\":4,\"cmd\":\"audio_wav\",\"action\":\"status\"}", "{\"id\":4,\"ok\":true,\"active\":1}"},
  });
  // 60 normal frames (extra frames drop their sound).
  const int64_t started = ping(&c);
  // The frames must be normal ones, so the test polls ping until 60 have passed instead of asking
  // for run_frames. It gives up after 3000 rounds, and the size check below then reports what is
  // lacking.
  for (int i = 0; i < 3000 && ping(&c) < started + 60; ++i) usleep(10000);
  // The capture is stopped before the file is read, so the sizes in its header can be held against
  // its final length.
  expect_rows(&c, {
      {"{\"id\":6,\"cmd\":\"audio_stats\"}", "{\"id\":6,\"ok\":true,\"last_fm_frames\":*"},
      {"{\"id\":7,\"cmd\":\"audio_wav\",\"action\":\"stop\"}", "{\"id\":7,\"ok\":true}"},
      {"{\"id\":8,\"cmd\":\"audio_wav\",\"action\":\"status\"}", "{\"id\":8,\"ok\":true,\"active\":0}"},
      {"{\"id\":9,\"cmd\":\"audio_delivery_dump\"}", "{\"id\":9,\"ok\":true,\"path\":\"audio_delivery_ring.txt\"}"},
      {"{\"id\":10,\"cmd\":\"snd_dump\",\"prefix\":\"p_\"}",
       "{\"id\":10,\"ok\":true,\"chip_ring\":\"p_chip_ring.txt\",\"snd_ring\":\"p_snd_ring.txt\",\"z80_ram\":\"p_z80_ram.bin\"}"},
  });
  // A valid WAV: 16-bit stereo at the mixer's rate, the data chunk filling
  // the rest of the file.
  const std::string wav = slurp(dir_ + "/audio_capture.wav");
  // 44 bytes is the header: RIFF and its size, the format chunk, then the data chunk's name at 36
  // and its size at 40. The RIFF size leaves out the first 8 bytes and the data size leaves out
  // all 44.
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(uint8_t(wav[22]), 2) << "channels";
  EXPECT_EQ(le32(wav, 24), 223721u);
  EXPECT_EQ(uint8_t(wav[34]), 16) << "bits";
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(le32(wav, 40), wav.size() - 44);
  // A stereo frame of 16-bit samples takes 4 bytes, and 223,721 a second over 60 video frames is
  // about 3,729 each. Asking for 3000 a frame, 720,000 bytes in all, leaves a margin for frames
  // that carry less.
  EXPECT_GT(wav.size() - 44, 60u * 3000 * 4) << "60 frames of about 3,700 stereo frames";
  EXPECT_GT(slurp(dir_ + "/audio_delivery_ring.txt").size(), 0u);
  // The reply names the three files although none is written. The notices on standard error are
  // what tells the user so.
  for (const char* name : {"p_chip_ring.txt", "p_snd_ring.txt", "p_z80_ram.bin"}) EXPECT_FALSE(exists(dir_ + "/" + name));
  EXPECT_EQ(c.request("{\"id\":11,\"cmd\":\"quit\"}"), "{\"id\":11,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
  const std::string e = err();
  for (const char* notice : {"[CHIP] trace not compiled in: this build keeps no chip trace and writes no file\n",
                             "[SND] trace not compiled in: this build keeps no sound trace and writes no file\n",
                             "[SND] z80 dump not compiled in: this build writes no Z80 RAM dump\n"})
    EXPECT_NE(e.find(notice), std::string::npos) << notice << e;
}

// The block trail named from the symbol file beside the image.
TEST_F(CmdServerProcess, CrashTrailNamesBlocksFromTheSymbolFile) {
  debug_ini();
  // The symbol file is looked for beside the image, so the image is copied into the test's folder
  // first. The stream is a temporary and closes at the end of its statement, so the copy is
  // complete before the child opens it.
  rom_ = dir_ + "/game.bin";
  std::ofstream(rom_, std::ios::binary) << slurp(VASK_E2E_IMAGE);
  {
    // The inner scope closes the file, and so writes it out, before the child starts.
    std::ofstream csv(dir_ + "/annotations_from_disasm.csv");
    csv << "address,name\n# blocks\n";
    // Names of 200 characters; the first 120 of each hold twenty quotes.
    for (int i = 0; i < 64; ++i) {
      std::string name = "blk" + std::to_string(100 + i);
      // Six characters of "blk100" and twenty pairs of a quote and an x make 46, and the resize
      // fills up to 200 with n. The quotes need escaping in the reply, so a name takes more room
      // there than here.
      for (int q = 0; q < 20; ++q) name += "\"x";
      name.resize(200, 'n');
      char line[16];
      snprintf(line, sizeof line, "0x%X,", 0x1000 + 0x200 * i);
      csv << line << name << ",more\n";
    }
    // The address has no 0x and is still hexadecimal: it is the block recorded below as 65536.
    // With the 64 names above it makes the 65 symbols of the load line.
    csv << "10000," << std::string(150, '"') << "\n";
  }
  ASSERT_TRUE(start(VASK_TESTCART_FIXTURE)) << err();
  EXPECT_NE(err().find("[crash_report] loaded 65 symbols from " + dir_ + "/annotations_from_disasm.csv\n"),
            std::string::npos)
      << err();
  CmdClient c;
  ASSERT_TRUE(connect(&c));
  EXPECT_EQ(c.request("{\"id\":1,\"cmd\":\"crash_trail\"}"), "{\"id\":1,\"ok\":true,\"total\":0,\"blocks\":[]}");
  // Two named blocks, one 256 bytes past a symbol, one with no symbol, then
  // one whose escaped name makes an entry over 191 characters: the list ends there.
  EXPECT_EQ(c.request("{\"id\":2,\"cmd\":\"record_blocks\",\"first\":4096,\"step\":256,\"count\":2}"), "{\"id\":2,\"ok\":true}");
  EXPECT_EQ(c.request("{\"id\":2,\"cmd\":\"record_blocks\",\"first\":256,\"step\":0,\"count\":1}"), "{\"id\":2,\"ok\":true}");
  EXPECT_EQ(c.request("{\"id\":2,\"cmd\":\"record_blocks\",\"first\":65536,\"step\":0,\"count\":1}"), "{\"id\":2,\"ok\":true}");
  EXPECT_EQ(c.request("{\"id\":2,\"cmd\":\"record_blocks\",\"first\":4096,\"step\":0,\"count\":1}"), "{\"id\":2,\"ok\":true}");
  // The expected name is the first 120 characters, 46 and 74 n, with a backslash before each of
  // the twenty quotes: 140 characters. Block 0x1100 has no symbol of its own and takes the one at
  // 0x1000 before it. 0x100 lies before the first symbol and gets an empty name. The list stops at
  // 0x10000, whose 120 quotes take 240 characters, but total still counts all five.
  std::string first_name = "blk100";
  for (int q = 0; q < 20; ++q) first_name += "\\\"x";
  first_name += std::string(120 - 46, 'n');
  const std::string named = "{\"addr\":\"001000\",\"name\":\"" + first_name + "\"}";
  EXPECT_EQ(c.request("{\"id\":3,\"cmd\":\"crash_trail\"}"),
            "{\"id\":3,\"ok\":true,\"total\":5,\"blocks\":[" + named + ",{\"addr\":\"001100\",\"name\":\"" + first_name +
                "\"},{\"addr\":\"000100\",\"name\":\"\"}]}");

  // 64 more: the newest 64, capped at 10,368 bytes.
  EXPECT_EQ(c.request("{\"id\":4,\"cmd\":\"record_blocks\",\"first\":4096,\"step\":512,\"count\":64}"), "{\"id\":4,\"ok\":true}");
  const std::string trail = c.request("{\"id\":5,\"cmd\":\"crash_trail\"}");
  EXPECT_LE(trail.size(), 10367u);
  JsonDoc doc;
  std::string error;
  ASSERT_TRUE(doc.parse(trail, &error)) << error << trail.substr(0, 200);
  // Five blocks recorded earlier and 64 now. The total goes on counting although the list holds
  // the newest 64 at most.
  EXPECT_EQ(doc.get_int(doc.root(), "total"), 69);
  const uint32_t blocks = doc.get(doc.root(), "blocks");
  const uint32_t n = doc.at(blocks).count;
  EXPECT_GT(n, 55u);
  // An entry has 27 characters around its 140-character name and a comma, so about 61 of them fit
  // under the cap.
  EXPECT_LT(n, 64u) << "entries of 168 characters outgrow the cap";
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t entry = doc.child(blocks, i);
    char addr[8];
    // The list starts at 0x1000, the first of the 64 just recorded, so the five older blocks have
    // dropped out and the order is oldest first. When the cap is reached it is the newest entries
    // that are left off.
    snprintf(addr, sizeof addr, "%06X", 0x1000 + 0x200 * i);
    EXPECT_EQ(text_of(doc, entry, "addr"), addr);
    EXPECT_EQ(text_of(doc, entry, "name").substr(0, 6), "blk" + std::to_string(100 + i)) << i;
  }
  EXPECT_GT(trail.size() + 170, 10367u) << "the next entry would not have fitted";
  EXPECT_EQ(c.request("{\"id\":6,\"cmd\":\"quit\"}"), "{\"id\":6,\"ok\":true}");
  EXPECT_EQ(exit_code(), 0);
}

}  // namespace
