// The report's page in a real browser (Debian's chromium-headless-shell):
// the page of a small sweep, a small sensitivity analysis and a small
// calibration loads from disk, draws every chart it makes and logs no error.
// Each page and its screenshot stay in the test's output folder. Skipped
// where the browser is not installed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

#include "report/report_fixture.h"

namespace tarvo::test {
namespace {

std::string browser() {
  if (const char* chosen = std::getenv("TARVO_BROWSER")) return chosen;
  for (const char* path : {"/usr/bin/chromium-headless-shell", "/usr/lib/chromium/headless_shell", "/usr/bin/chromium"})
    if (::access(path, X_OK) == 0) return path;
  return "";
}

// Where the pages and screenshots of the test stay.
std::string output_folder() {
  const std::string dir = std::string(TARVO_TEST_OUTPUT) + "/report-browser";
  ::mkdir(TARVO_TEST_OUTPUT, 0755);
  ::mkdir(dir.c_str(), 0755);
  return dir;
}

struct Loaded {
  AppResult dump;  // --dump-dom: the page after its script ran
  AppResult shot;
};

Loaded load(const std::string& page, const std::string& screenshot) {
  WorkDir profile;
  std::vector<std::string> common = {"--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                                     "--disable-component-update", "--disable-sync", "--enable-logging=stderr", "--v=0",
                                     "--user-data-dir=" + profile.path()};
  // The sandbox needs a user other than root.
  if (::geteuid() == 0) common.push_back("--no-sandbox");
  Loaded loaded;
  std::vector<std::string> dump = common;
  dump.push_back("--dump-dom");
  dump.push_back("file://" + page);
  loaded.dump = run_program(browser(), dump, profile.path());
  std::vector<std::string> shot = common;
  shot.push_back("--window-size=1280,2400");
  shot.push_back("--screenshot=" + screenshot);
  shot.push_back("file://" + page);
  loaded.shot = run_program(browser(), shot, profile.path());
  return loaded;
}

std::string attribute(const std::string& dom, const std::string& name) {
  std::smatch found;
  if (std::regex_search(dom, found, std::regex(name + "=\"([^\"]*)\""))) return found[1];
  return "";
}

TEST(ReportBrowser, EveryChartOfEveryKindOfExperimentIsDrawnWithoutAnError) {
  if (browser().empty()) GTEST_SKIP() << "no chromium-headless-shell (Debian package chromium-headless-shell)";
  const std::string out = output_folder();
  struct Case {
    const char* name;
    const char* fixture;  // nullptr: a real sweep
    const char* section;  // a heading the page's script adds
    const char* change = "";  // SQL run on the fixture
  };
  const Case cases[] = {
      {"sweep", nullptr, "Outputs"},
      {"sensitivity", "sensitivity", "Sensitivity"},
      // Elementary effects: bars of mu* and sigma.
      {"morris", "sensitivity", "Sensitivity",
       "UPDATE sensitivity SET index_name = 'mu_star' WHERE index_name = 'S1';"
       "UPDATE sensitivity SET index_name = 'sigma' WHERE index_name = 'ST'; UPDATE sensitivity SET flag = '';"},
      {"calibration", "calibration", "Calibration"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    if (c.fixture != nullptr) {
      store_from_fixture(dir, c.fixture);
      execute_sql(dir.file("results.sqlite"), c.change);
    } else {
      ASSERT_EQ(run_tarvo({"example", "river", "base"}, dir.path()).status, 0);
      const AppResult sweep =
          run_tarvo({"sweep", "river", "base", "-o", ".", "--set", "depth=1,2", "--jobs", "2"}, dir.path());
      ASSERT_EQ(sweep.status, 0) << sweep.err;
    }
    const std::string page = out + "/" + c.name + ".html";
    const AppResult report = run_tarvo({"report", ".", "-o", page}, dir.path());
    ASSERT_EQ(report.status, 0) << report.err;
    const Loaded loaded = load(page, out + "/" + c.name + ".png");
    ASSERT_EQ(loaded.dump.status, 0) << loaded.dump.err;
    const std::string& dom = loaded.dump.out;
    const std::string drawn = attribute(dom, "data-charts-drawn");
    const std::string expected = attribute(dom, "data-charts-expected");
    EXPECT_NE(expected, "");
    EXPECT_NE(expected, "0");
    EXPECT_EQ(drawn, expected);
    // As many chart boxes as the script counted, each holding its canvas.
    EXPECT_EQ(std::to_string(count_of(dom, "<figure class=\"chart\"")), expected);
    EXPECT_EQ(std::to_string(count_of(dom, "<canvas")), expected);
    EXPECT_NE(dom.find("<h2>" + std::string(c.section) + "</h2>"), std::string::npos);
    // No error: none the page caught, none the browser logged from its console.
    EXPECT_EQ(attribute(dom, "data-page-errors"), "0") << dom.substr(dom.find("page-errors") == std::string::npos ? 0 : dom.find("page-errors"), 2000);
    for (const std::string* log : {&loaded.dump.err, &loaded.shot.err})
      for (const char* error : {"Uncaught", "CONSOLE(", "SyntaxError", "TypeError"})
        EXPECT_EQ(log->find(error), std::string::npos) << *log;
    ASSERT_EQ(loaded.shot.status, 0) << loaded.shot.err;
    struct stat image {};
    ASSERT_EQ(::stat((out + "/" + c.name + ".png").c_str(), &image), 0);
    EXPECT_GT(image.st_size, 10000);
  }
}

}  // namespace
}  // namespace tarvo::test
