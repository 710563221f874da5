// The main of every test program: Google Test's own, except that a run whose
// every selected case skipped ends with 77, the tests' SKIP_RETURN_CODE, so
// CTest lists the program as skipped instead of passed; and that, with
// VASK_SKIP_REPORT naming a folder, each skipped case is told there in
// "<program>.skips", one "Suite.Case<TAB>reason" a line (scripts/test checks
// that no window test skipped a case under its display); a line that cannot
// be written there ends the program with 1.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class SkipReport : public ::testing::EmptyTestEventListener {
 public:
  SkipReport(const char* folder, const char* program) {
    const char* slash = strrchr(program, '/');
    path_ = std::string(folder) + "/" + (slash ? slash + 1 : program) + ".skips";
  }

  // Appended at once, a line in one write: a program that dies later, or its
  // children writing the same file, lose nothing. A line that cannot be
  // written is told at once and fails the program (lost() below): the skip
  // would slip past the suite's check.
  void OnTestEnd(const ::testing::TestInfo& info) override {
    const ::testing::TestResult* result = info.result();
    if (!result->Skipped()) return;
    std::string reason;
    for (int i = 0; i < result->total_part_count(); ++i)
      if (result->GetTestPartResult(i).skipped()) reason += result->GetTestPartResult(i).message();
    for (char& c : reason)
      if (c == '\n' || c == '\t') c = ' ';
    const std::string line = std::string(info.test_suite_name()) + "." + info.name() + "\t" + reason + "\n";
    FILE* f = fopen(path_.c_str(), "a");
    bool written = f && fwrite(line.data(), 1, line.size(), f) == line.size();
    if (f && fclose(f) != 0) written = false;
    if (written) return;
    fprintf(stderr, "[test] cannot write the skip report %s: %s\n", path_.c_str(), strerror(errno));
    lost_ = true;
  }

  bool lost() const { return lost_; }

 private:
  std::string path_;
  bool lost_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const char* folder = getenv("VASK_SKIP_REPORT");
  SkipReport* report = nullptr;
  if (folder && folder[0] && argc > 0) {
    report = new SkipReport(folder, argv[0]);
    ::testing::UnitTest::GetInstance()->listeners().Append(report);  // owned by the list
  }
  const int result = RUN_ALL_TESTS();
  if (report && report->lost()) return 1;
  const ::testing::UnitTest* run = ::testing::UnitTest::GetInstance();
  const int selected = run->test_to_run_count();
  if (result == 0 && selected > 0 && run->skipped_test_count() == selected) return 77;
  return result;
}
