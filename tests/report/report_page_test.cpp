// The report's page without a browser: what it carries (provenance, the
// runs, the registry's names, its chart library inline and nothing from the
// network), how large it grows with the runs, what it does with text that
// could break it, and the command's errors.
#include <gtest/gtest.h>

#include "app/report/page.h"
#include "report/report_fixture.h"

namespace tarvo::test {
namespace {

TEST(ReportPage, CarriesProvenanceRunsNamesAndItsChartLibrary) {
  WorkDir dir;
  store_from_fixture(dir, "sensitivity");
  const std::string page = app::report::report_page(dir.path());
  for (const char* expected : {
           "<th>commit</th><td><code>0123abc</code>",
           "<th>command_line</th><td><code>tarvo sensitivity river base -o out</code>",
           "<th>checksum river_inp.txt</th><td><code>00ff</code>",
           "<span class=\"ok\">5 ok</span>",
           "1 failed",
           "river_inp.txt: depth: the reach runs dry",
           // The registry's description and unit of the output and the varied inputs.
           "\"title\":\"dissolved nitrogen (mg/l)\"",
           "\"title\":\"depth of the water column (m)\"",
           "\"time_title\":\"time (d)\"",
           // uPlot and its licence, inline.
           "https://github.com/leeoniya/uPlot (v1.6.32)",
           "The MIT License (MIT)",
       })
    EXPECT_NE(page.find(expected), std::string::npos) << expected;
  // Nothing is fetched: no element loads a file, no address is linked.
  for (const char* fetching : {" src=", "<link", "href=\"http", "@import"})
    EXPECT_EQ(page.find(fetching), std::string::npos) << fetching;
}

TEST(ReportPage, SpeciesGoByTheNamesOfTheBaseInputs) {
  WorkDir dir;
  execute_sql(dir.file("results.sqlite"),
              "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL); INSERT INTO meta VALUES ('model', 'morva');"
              "CREATE TABLE runs (run INTEGER PRIMARY KEY, seed INTEGER, status TEXT, message TEXT);"
              "INSERT INTO runs VALUES (1, 1, 'ok', '');"
              "CREATE TABLE results (run INTEGER, model TEXT, file TEXT, set_run INTEGER, row INTEGER, time REAL,"
              " variable TEXT, value REAL, unit TEXT);"
              "INSERT INTO results VALUES (1, 'morva', 'm_tracer_out.txt', 1, 1, 0, 'basal_area[3]', 0.5, 'm²/ha');");
  // Without the base inputs the species are numbered; with them, named.
  EXPECT_NE(app::report::report_page(dir.path()).find("\"heading\":\"basal area of species 3\""), std::string::npos);
  ASSERT_EQ(run_tarvo({"example", "morva", "base"}, dir.path()).status, 0);
  EXPECT_NE(app::report::report_page(dir.path()).find("\"heading\":\"basal area of eastern hemlock\""), std::string::npos);
}

TEST(ReportPage, TextFromTheStoreCannotBreakThePage) {
  WorkDir dir;
  store_from_fixture(dir, "sensitivity");
  execute_sql(dir.file("results.sqlite"),
              "UPDATE runs SET message = '</script><script>alert(1)</script>' WHERE run = 4;"
              "INSERT INTO meta VALUES ('plan', 'a < b & \"c\"');"
              "INSERT INTO results VALUES (1, 'river', 'river_out.txt', 1, 1, 0, 'x</script>', 1, 'mg/l');");
  const std::string page = app::report::report_page(dir.path());
  // Three script elements (data, uPlot, the page's own) and no other.
  EXPECT_EQ(count_of(page, "<script"), 3u);
  EXPECT_EQ(count_of(page, "</script>"), 3u);
  EXPECT_NE(page.find("&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("a &lt; b &amp; &quot;c&quot;"), std::string::npos);
  EXPECT_NE(page.find("x\\u003c/script\\u003e"), std::string::npos);
}

TEST(ReportPage, TenThousandRunsOfTenOutputsStayUnderAMegabyte) {
  WorkDir dir;
  write_large_sweep(dir, 10000, 10, 12);
  const std::string page = app::report::report_page(dir.path());
  EXPECT_LT(page.size(), 1000000u);
  // Every output is there, its band over all the runs.
  for (const char* output : {"\"name\":\"nitrogen\"", "\"name\":\"temperature\"", "\"name\":\"radiation\""})
    EXPECT_NE(page.find(output), std::string::npos) << output;
  EXPECT_NE(page.find("\"runs\":10000"), std::string::npos);
  EXPECT_NE(page.find("\"total\":10000"), std::string::npos);
}

TEST(ReportCommand, WritesThePageOrSaysWhatIsWrong) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {"no folder", {"report"}, 64, "which experiment?"},
      {"a folder that is not there", {"report", "nowhere"}, 1, "nowhere: no such folder"},
      {"a folder without a store", {"report", "."}, 1, "holds no results.sqlite"},
      {"an unknown option", {"report", "out", "--pdf"}, 64, "unknown option \"--pdf\""},
      {"two folders", {"report", "out", "other"}, 64, "one experiment folder at a time"},
  };
  WorkDir dir;
  dir.make_directory("out");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AppResult result = run_tarvo(c.args, dir.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
  WorkDir experiment;
  store_from_fixture(experiment, "calibration");
  const AppResult written = run_tarvo({"report", ".", "-o", "page.html", "--outputs", "nitrogen"}, experiment.path());
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "page.html\n");
  EXPECT_NE(experiment.read("page.html").find("\"pareto\":"), std::string::npos);
  const AppResult beside = run_tarvo({"report", "."}, experiment.path());
  ASSERT_EQ(beside.status, 0) << beside.err;
  EXPECT_TRUE(experiment.exists("report.html"));
}

}  // namespace
}  // namespace tarvo::test
