// The open-file dialog over stand-in dialog programs on a private PATH.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dialog.h"
#include "platform/process.h"

namespace {

// The test's own folder is the whole of PATH, so a dialog program is installed by writing it there
// and removed by unlinking it. Scripts can therefore use only shell built-ins or full paths such
// as /bin/sleep.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vask-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const char* path = getenv("PATH");
    // Copied before setenv, which may make the pointer that getenv returned stale.
    saved_path_ = path ? path : "";
    setenv("PATH", dir_.c_str(), 1);
    std::ofstream(dir_ + "/rom.bin") << "SEGA";
  }
  void TearDown() override {
    // PATH has to come back first: the shell that system starts looks up rm through it.
    setenv("PATH", saved_path_.c_str(), 1);
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  // A dialog program that records its arguments and answers with body.
  void program(const char* name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    // The script truncates its record with ">", so the record holds the last run only, one
    // argument to a line. The body comes after it and settles the exit status; an empty body exits
    // with 0.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir_ << "/" << name
                        << ".args'\n"
                        << body << "\n";
    // The stream creates the file without execute permission, and without it the script could not
    // be started.
    chmod(path.c_str(), 0755);
  }
  // Gives "" when the program has not run, since there is no record to read; tests use that to
  // show a program was not asked.
  std::string args(const char* name) {
    std::ifstream in(dir_ + "/" + name + ".args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int ask(char* out, size_t cap) {
    // Patterns go in separated by ";" and are expected to reach the programs separated by blanks,
    // with "*.*" turned into "*".
    const PlatformFileFilter filters[] = {{"Genesis/Mega Drive ROM", "*.bin;*.md;*.gen;*.smd"}, {"All Files", "*.*"}};
    return platform_open_file_dialog("Select Synthetic Test Cart ROM", filters, 2, out, cap);
  }
  std::string dir_;
  std::string saved_path_;
};

TEST_F(DialogTest, ZenityAnswerIsTheChosenFile) {
  program("zenity", "printf '%s\\n' '" + dir_ + "/rom.bin'");
  char out[512];
  ASSERT_EQ(ask(out, sizeof out), 1);
  // The script ends its answer with a line feed, which must not become part of the path.
  EXPECT_EQ(std::string(out), dir_ + "/rom.bin");
  EXPECT_EQ(args("zenity"),
            "--file-selection\n--title=Select Synthetic Test Cart ROM\n"
            "--file-filter=Genesis/Mega Drive ROM | *.bin *.md *.gen *.smd\n--file-filter=All Files | *\n");
}

TEST_F(DialogTest, KdialogServesWhenZenityIsMissing) {
  program("kdialog", "printf '%s\\n' '" + dir_ + "/rom.bin'");
  char out[512];
  ASSERT_EQ(ask(out, sizeof out), 1);
  EXPECT_EQ(std::string(out), dir_ + "/rom.bin");
  // kdialog takes the start folder by position, so "." fills the place when none is given. Its
  // filters put the patterns before the name, the reverse of zenity's.
  EXPECT_EQ(args("kdialog"),
            "--title\nSelect Synthetic Test Cart ROM\n--getopenfilename\n.\n"
            "*.bin *.md *.gen *.smd|Genesis/Mega Drive ROM\n*|All Files\n");
}

TEST_F(DialogTest, CancelMissingFileOrNoProgramIsCancelled) {
  char out[512];
  EXPECT_EQ(ask(out, sizeof out), 0) << "neither program installed";
  program("zenity", "exit 1");
  program("kdialog", "printf '%s\\n' '" + dir_ + "/rom.bin'");
  EXPECT_EQ(ask(out, sizeof out), 0) << "zenity ran and was cancelled: kdialog is not asked";
  EXPECT_EQ(args("kdialog"), "");
  // zenity exits with 0 here, so the refusal comes from the file not existing. That check belongs
  // to the open-file call: platform_dialog_run accepts plain "x" as an answer further down.
  program("zenity", "printf '%s\\n' '" + dir_ + "/gone.bin'");
  EXPECT_EQ(ask(out, sizeof out), 0) << "the file must exist";
  EXPECT_STREQ(out, "");
}

TEST_F(DialogTest, PolledDialogRunsThenAnswers) {
  // The program waits for a go file, so the first polls see it running.
  program("zenity", "while [ ! -e '" + dir_ + "/go' ]; do /bin/sleep 0.01; done\nprintf '%s\\n' '" + dir_ + "/rom.bin'");
  PlatformDialogRequest request;
  request.title = "Pick";
  PlatformDialog dialog;
  ASSERT_EQ(platform_dialog_start(&dialog, request), 1);
  EXPECT_EQ(platform_dialog_poll(&dialog), PLATFORM_DIALOG_RUNNING);
  // Opening the stream creates the file, and its existence alone lets the script go on. It must
  // come after the first poll, or that poll could already find an answer.
  std::ofstream(dir_ + "/go") << "";
  PlatformDialogStatus status;
  while ((status = platform_dialog_poll(&dialog)) == PLATFORM_DIALOG_RUNNING) usleep(2000);
  EXPECT_EQ(status, PLATFORM_DIALOG_CHOSEN);
  EXPECT_EQ(std::string(dialog.answer), dir_ + "/rom.bin");
}

TEST_F(DialogTest, ExitStatusGivesTheOutcome) {
  // Status 0 means chosen and 1 means cancelled, even when something was printed; another status
  // or death by a signal means failed.
  const struct {
    const char* body;
    PlatformDialogStatus status;
  } cases[] = {
      {"printf 'x'", PLATFORM_DIALOG_CHOSEN},
      {"printf 'x'; exit 1", PLATFORM_DIALOG_CANCELLED},
      {"exit 5", PLATFORM_DIALOG_FAILED},
      {"kill -9 $$", PLATFORM_DIALOG_FAILED},
  };
  for (const auto& c : cases) {
    program("zenity", c.body);
    PlatformDialogRequest request;
    // Filled beforehand so that a cancelled or failed run must be seen to empty it.
    char out[16] = "stale";
    EXPECT_EQ(platform_dialog_run(request, out, sizeof out), c.status) << c.body;
    EXPECT_STREQ(out, c.status == PLATFORM_DIALOG_CHOSEN ? "x" : "") << c.body;
  }
}

TEST_F(DialogTest, LongAnswerIsCutTo511Bytes) {
  // 100 rounds of 10 bytes print 1000 bytes. The caller's 2048 would hold them all, so the cut at
  // 511 is the dialog's own limit, and the script must still end with status 0 to count as chosen.
  program("zenity", "i=0; while [ $i -lt 100 ]; do printf '0123456789'; i=$((i+1)); done");
  char out[2048];
  ASSERT_EQ(platform_dialog_run(PlatformDialogRequest{}, out, sizeof out), PLATFORM_DIALOG_CHOSEN);
  EXPECT_EQ(std::string(out).size(), 511u);
}

TEST_F(DialogTest, CancelEndsAndReapsTheChild) {
  // exec puts sleep in the shell's place under the same pid, so ending that pid leaves no second
  // process behind.
  program("zenity", "exec /bin/sleep 30");
  PlatformDialog dialog;
  ASSERT_EQ(platform_dialog_start(&dialog, PlatformDialogRequest{}), 1);
  // Kept now because cancelling sets the field to 0.
  const int pid = dialog.pid;
  platform_dialog_cancel(&dialog);
  EXPECT_EQ(dialog.pid, 0);
  EXPECT_EQ(dialog.fd, -1);
  // Signal 0 only asks whether the pid exists. A zombie still exists, so -1 shows that the child
  // was also waited for.
  EXPECT_EQ(kill(pid, 0), -1) << "the child is gone, not a zombie";
}

// A stop request ends a waited dialog (cancelled, the program reaped), and
// a program that exits ends the dialogs it left open: run in a child whose
// exit code is 0 when every check held, else the number of the first that
// failed. The stand-in notes its pid; in the first case it also sends the
// stop request to the program.
TEST_F(DialogTest, AStopRequestOrTheProgramsEndEndsItsDialogs) {
  const std::string noted = dir_ + "/dialog.pid";
  const struct {
    const char* what;
    bool waited;  // platform_dialog_run under a stop request, else a polled dialog left open at exit
  } cases[] = {{"a waited dialog under SIGTERM", true}, {"a polled dialog at exit", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the second case could find the first one's pid, stop waiting too early and
    // check the wrong process.
    unlink(noted.c_str());
    // The pid is noted before the signal goes out, and exec keeps it valid for the sleep. $PPID is
    // the forked child that waits in platform_dialog_run.
    program("zenity", std::string("echo $$ > '") + noted + "'\n" + (c.waited ? "kill -TERM $PPID\n" : "") +
                          "exec /bin/sleep 30");
    // A child process keeps the signal and the exit away from the test runner. Failed gtest checks
    // in it would not reach the parent, hence the numbered exit codes.
    const pid_t child = fork();
    if (child == 0) {
      // Must come before the dialog starts: SIGTERM's default action would kill the child, and
      // WIFEXITED would then be false.
      platform_stop_requests_catch();
      if (c.waited) {
        char out[64] = "x";
        if (platform_dialog_run(PlatformDialogRequest{}, out, sizeof out) != PLATFORM_DIALOG_CANCELLED) _exit(1);
        if (platform_stop_requested() != SIGTERM || out[0]) _exit(2);
        exit(0);
      }
      PlatformDialog dialog;
      if (!platform_dialog_start(&dialog, PlatformDialogRequest{})) _exit(3);
      // Waits at most 500 times 10 ms, 5 seconds, for the program to be running before the exit
      // that should end it.
      for (int i = 0; i < 500 && access(noted.c_str(), F_OK) != 0; ++i) usleep(10000);
      exit(0);  // not reaped: the program's end ends it
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(noted);
    int pid = 0;
    in >> pid;
    // Also guards the kill calls below, since kill with pid 0 signals the caller's whole process
    // group.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), -1) << "the dialog program is gone";
    // Ends a survivor, so a failed check does not leave a process sleeping for 30 seconds.
    if (kill(pid, 0) == 0) kill(pid, SIGKILL);
  }
}

TEST_F(DialogTest, ShellTextReachesTheProgramAsOneArgument) {
  const char* title = "It's \"a\" $(touch pwned); rm -rf / `id`";
  const char* text = "line\nnext; $HOME";
  for (const char* name : {"zenity", "kdialog"}) {
    // The empty body exits with 0, which for a warning is reported as chosen.
    program(name, "");
    PlatformDialogRequest request;
    request.kind = PLATFORM_DIALOG_WARNING;
    request.title = title;
    request.text = text;
    char out[16];
    EXPECT_EQ(platform_dialog_run(request, out, sizeof out), PLATFORM_DIALOG_CHOSEN);
    if (std::string(name) == "zenity") {
      EXPECT_EQ(args(name), std::string("--warning\n--title=") + title + "\n--text=" + text + "\n");
      // zenity is preferred while it is installed, so it has to go before the kdialog round.
      unlink((dir_ + "/zenity").c_str());
    } else {
      EXPECT_EQ(args(name), std::string("--title\n") + title + "\n--sorry\n" + text + "\n");
    }
  }
  // Had a shell run the title, touch would have made the file in the working directory; the
  // scripts' folder is checked as well.
  EXPECT_NE(access((dir_ + "/pwned").c_str(), F_OK), 0);
  EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(DialogTest, SaveAndFolderArguments) {
  program("zenity", "");
  program("kdialog", "");
  const PlatformFileFilter filters[] = {{"Saves", "*.sav"}};
  PlatformDialogRequest save;
  save.kind = PLATFORM_DIALOG_SAVE;
  save.title = "Save file";
  save.filters = filters;
  save.filter_count = 1;
  PlatformDialogRequest folder;
  folder.kind = PLATFORM_DIALOG_FOLDER;
  folder.title = "Select folder";
  folder.start_folder = "/srv/mods";
  char out[64];
  platform_dialog_run(save, out, sizeof out);
  EXPECT_EQ(args("zenity"), "--file-selection\n--title=Save file\n--save\n--confirm-overwrite\n--file-filter=Saves | *.sav\n");
  platform_dialog_run(folder, out, sizeof out);
  // zenity gets the start folder with a "/" added, which makes it open inside that folder; kdialog
  // below gets it unchanged.
  EXPECT_EQ(args("zenity"), "--file-selection\n--title=Select folder\n--directory\n--filename=/srv/mods/\n");
  unlink((dir_ + "/zenity").c_str());
  platform_dialog_run(save, out, sizeof out);
  EXPECT_EQ(args("kdialog"), "--title\nSave file\n--getsavefilename\n.\n*.sav|Saves\n");
  platform_dialog_run(folder, out, sizeof out);
  EXPECT_EQ(args("kdialog"), "--title\nSelect folder\n--getexistingdirectory\n/srv/mods\n");
}

// A start path that begins with "-" reaches kdialog as a path, never as an
// option; zenity takes it inside its own option.
TEST_F(DialogTest, StartPathsAreNeverReadAsOptions) {
  program("kdialog", "");
  // Each row sets either a folder or a file, and the failure message relies on that. Only a
  // leading "-" earns a "./": "--help" becomes "./--help", while "/srv/-mods" stays as it is.
  const struct {
    PlatformDialogKind kind;
    const char* folder;
    const char* file;
    const char* want;
  } cases[] = {
      {PLATFORM_DIALOG_FOLDER, "--help", nullptr, "--title\nt\n--getexistingdirectory\n./--help\n"},
      {PLATFORM_DIALOG_OPEN, nullptr, "-rom.bin", "--title\nt\n--getopenfilename\n./-rom.bin\n"},
      {PLATFORM_DIALOG_SAVE, "-x", nullptr, "--title\nt\n--getsavefilename\n./-x\n"},
      {PLATFORM_DIALOG_FOLDER, "/srv/-mods", nullptr, "--title\nt\n--getexistingdirectory\n/srv/-mods\n"},
  };
  for (const auto& c : cases) {
    PlatformDialogRequest r;
    r.kind = c.kind;
    r.title = "t";
    r.start_folder = c.folder;
    r.start_file = c.file;
    char out[64];
    platform_dialog_run(r, out, sizeof out);
    EXPECT_EQ(args("kdialog"), c.want) << (c.folder ? c.folder : c.file);
  }
}

TEST_F(DialogTest, NoProgramIsUnavailableAndFails) {
  EXPECT_EQ(platform_dialog_available(), 0);
  PlatformDialog dialog;
  EXPECT_EQ(platform_dialog_start(&dialog, PlatformDialogRequest{}), 0);
  char out[8];
  // With no program to start, a run reports failure, whereas platform_open_file_dialog answers 0
  // just as for a cancel.
  EXPECT_EQ(platform_dialog_run(PlatformDialogRequest{}, out, sizeof out), PLATFORM_DIALOG_FAILED);
  program("kdialog", "");
  EXPECT_EQ(platform_dialog_available(), 1);
}

}  // namespace
