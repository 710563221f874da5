// The shared test main: a program whose every selected case skipped ends
// with 77, which CTest (with SKIP_RETURN_CODE 77) lists as skipped; any case
// that ran keeps Google Test's own code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/text_file.h"

namespace {

// The exit code of command (run by the shell) and its output.
int shell(const std::string& command, std::string* output) {
  const char* user = getenv("GENESIS_USER_DIR");
  const std::string log = std::string(user ? user : "/tmp") + "/gtest_main_test.log";
  const int status = system((command + " >'" + log + "' 2>&1").c_str());
  *output = slurp(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SharedTestMain, EndCodeFollowsWhatRan) {
  const struct {
    const char* filter;
    int code;
  } cases[] = {
      {"Skip.*", 77},      {"Skip.One", 77}, {"Skip.*:Pass.*", 0},
      {"Skip.*:Fail.*", 1}, {"Pass.*", 0},    {"Nothing.*", 0},
  };
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(shell(std::string("'") + VASK_GTEST_FIXTURE + "' --gtest_filter='" + c.filter + "'", &output), c.code)
        << c.filter << "\n" << output;
  }
}

TEST(SharedTestMain, CTestListsAnAllSkippedProgramAsSkipped) {
  const char* user = getenv("GENESIS_USER_DIR");
  ASSERT_TRUE(user && user[0]) << "the test runs with its own GENESIS_USER_DIR";
  const std::string folder = std::string(user) + "/ctest";
  ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
  std::ofstream(folder + "/CTestTestfile.cmake")
      << "add_test(all_skipped \"" << VASK_GTEST_FIXTURE << "\" \"--gtest_filter=Skip.*\")\n"
      << "set_tests_properties(all_skipped PROPERTIES SKIP_RETURN_CODE 77)\n";
  std::string output;
  shell("cd '" + folder + "' && '" + VASK_CTEST + "'", &output);
  EXPECT_NE(output.find("***Skipped"), std::string::npos) << output;
  EXPECT_NE(output.find("all_skipped (Skipped)"), std::string::npos) << output;
}

// scripts/test's check of window tests, per case: one skipped case of a
// window test fails the run although the program passed; the same case of a
// plain test, and a helper case another case runs, do not.
TEST(SharedTestMain, ASkippedCaseOfAWindowTestFailsTheCheck) {
  const char* user = getenv("GENESIS_USER_DIR");
  ASSERT_TRUE(user && user[0]) << "the test runs with its own GENESIS_USER_DIR";
  const struct {
    const char* name;
    const char* filter;
    bool window;
    bool fails;
  } tests[] = {
      {"window_mixed", "Pass.*:Skip.One", true, true},
      {"plain_mixed", "Pass.*:Skip.One", false, false},
      {"window_helper", "Pass.*:Helper.*", true, false},
      {"window_passed", "Pass.*", true, false},
  };
  for (const auto& t : tests) {
    SCOPED_TRACE(t.name);
    const std::string folder = std::string(user) + "/skips_" + t.name;
    ASSERT_EQ(system(("mkdir -p '" + folder + "/skips'").c_str()), 0);
    std::ofstream(folder + "/CTestTestfile.cmake")
        << "add_test(" << t.name << " \"" << VASK_GTEST_FIXTURE << "\" \"--gtest_filter=" << t.filter << "\")\n"
        << "set_tests_properties(" << t.name << " PROPERTIES SKIP_RETURN_CODE 77"
        << (t.window ? " RESOURCE_LOCK x_display" : "") << ")\n";
    std::string output;
    EXPECT_EQ(shell("cd '" + folder + "' && VASK_SKIP_REPORT='" + folder + "/skips' '" + VASK_CTEST +
                        "' --output-junit junit.xml",
                    &output),
              0)
        << output;
    const int code = shell("cd '" + folder + "' && VASK_CTEST='" + VASK_CTEST + "' python3 '" + VASK_WINDOW_SKIPS +
                               "' junit.xml skips",
                           &output);
    EXPECT_EQ(code, t.fails ? 1 : 0) << output;
    const std::string line =
        std::string("window case skipped under the virtual display: ") + t.name + " Skip.One: nothing to run here\n";
    EXPECT_EQ(output, t.fails ? line : "");
  }
}

// The check on small reports of its own: one window test, no program of it
// skipped, one skipped case told in the skip folder. Only the machine's
// reasons, worded as the skips word them, are excused; a folder that is not
// there fails the check instead of switching it off.
TEST(SharedTestMain, TheWindowCheckExcusesOnlyTheMachinesReasons) {
  const char* user = getenv("GENESIS_USER_DIR");
  ASSERT_TRUE(user && user[0]) << "the test runs with its own GENESIS_USER_DIR";
  const std::string folder = std::string(user) + "/reports";
  ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
  std::ofstream(folder + "/CTestTestfile.cmake")
      << "add_test(window_case \"" << VASK_GTEST_FIXTURE << "\")\n"
      << "set_tests_properties(window_case PROPERTIES RESOURCE_LOCK x_display)\n";
  std::ofstream(folder + "/junit.xml") << "<testsuite><testcase name=\"window_case\" status=\"run\"/></testsuite>\n";
  const struct {
    const char* reason;  // null: no skip folder
    bool fails;
  } cases[] = {
      {"run by Pass.One", false},
      {"run by UdpStartup", false},
      {"run by the case below", false},
      {"run by the other cases", false},
      {"run by the compositor, which is not here", true},
      {"run by Pass.One; no display", true},
      {"the picture is not run by the compositor yet", true},
      {"port 47301 is taken on this machine", false},
      {"the window is taken on this machine", true},
      {"no right to mount a small file system here", false},
      {"no right to mount: the display is gone", true},
      {"no pair of free ports near 47300", false},
      {"no pair of free ports: no display to play on", true},
      {"no vask-no-such-tool (scripts/setup)", false},
      {"no sh (scripts/setup)", true},
      {"no display; no vask-no-such-tool (scripts/setup)", true},
      {"nothing to run here", true},
      {nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason ? c.reason : "no skip folder");
    ASSERT_EQ(system(("rm -rf '" + folder + "/skips'").c_str()), 0);
    if (c.reason) {
      ASSERT_EQ(system(("mkdir '" + folder + "/skips'").c_str()), 0);
      std::ofstream(folder + "/skips/gtest_main_fixture.skips") << "Skip.One\t" << c.reason << "\n";
    }
    std::string output;
    const int code = shell("cd '" + folder + "' && VASK_CTEST='" + VASK_CTEST + "' python3 '" + VASK_WINDOW_SKIPS +
                               "' junit.xml skips",
                           &output);
    EXPECT_EQ(code, c.fails ? 1 : 0) << output;
    const std::string told = c.reason ? std::string("window case skipped under the virtual display: window_case "
                                                    "Skip.One: ") + c.reason + "\n"
                                      : "no skip folder skips: the cases of the window tests cannot be checked\n";
    EXPECT_EQ(output, c.fails ? told : "");
  }
}

// A skip line the report folder does not take fails the program, saying why;
// a run that skipped nothing has nothing to write.
TEST(SharedTestMain, ASkipReportThatCannotBeWrittenFailsTheProgram) {
  const char* user = getenv("GENESIS_USER_DIR");
  ASSERT_TRUE(user && user[0]) << "the test runs with its own GENESIS_USER_DIR";
  const std::string there = std::string(user) + "/skips_there", gone = std::string(user) + "/skips_gone";
  ASSERT_EQ(system(("mkdir -p '" + there + "'").c_str()), 0);
  const std::string cannot = "[test] cannot write the skip report " + gone + "/gtest_main_fixture.skips: ";
  const struct {
    const char* filter;
    const std::string* folder;
    int code;
    bool told;
  } cases[] = {
      {"Skip.One", &gone, 1, true},
      {"Pass.*:Skip.One", &gone, 1, true},
      {"Pass.*", &gone, 0, false},
      {"Skip.One", &there, 77, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " into " + *c.folder);
    std::string output;
    EXPECT_EQ(shell("VASK_SKIP_REPORT='" + *c.folder + "' '" + VASK_GTEST_FIXTURE + "' --gtest_filter='" + c.filter +
                        "'",
                    &output),
              c.code)
        << output;
    EXPECT_EQ(output.find(cannot + "No such file or directory\n") != std::string::npos, c.told) << output;
  }
}

}  // namespace
