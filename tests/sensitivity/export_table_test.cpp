// `tarvo export OUT/results.sqlite --table sensitivity`: one table of a
// store as CSV, its columns and rows as they stand.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/engine/export.h"
#include "app/engine/store.h"

namespace {

// Builds a small SQLite store on disk for each test, then checks how one table comes out as CSV
// and what is reported when the table does not exist. SetUp closes its own connection before the
// exporter is given the path, and TearDown deletes the directory. The directory name carries the
// process id, so test processes running side by side do not share a store.
class StoreTable : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("tarvo-export-table-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "results.sqlite").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    // The numbers are binary fractions such as -0.125, which a REAL holds exactly, so the expected
    // text involves no rounding. The meta table stays empty; it gives the error message a second
    // name to list.
    const char* sql =
        "CREATE TABLE sensitivity (round INTEGER, runs INTEGER, output TEXT, statistic TEXT, parameter TEXT, "
        "index_name TEXT, value REAL, low REAL, high REAL, flag TEXT);"
        "INSERT INTO sensitivity VALUES (1, 40, 'nitrogen', 'mean', 'depth', 'S1', 0.25, -0.125, 0.5, '');"
        "INSERT INTO sensitivity VALUES (1, 40, 'nitrogen', 'at 120', 'n_load', 'S1', -0.5, -0.75, -0.25, "
        "'negative S1');"
        "CREATE TABLE meta (key TEXT, value TEXT);";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string exported(const std::string& table) {
    std::FILE* out = std::tmpfile();
    tarvo::app::engine::write_store_table(path_, table, out);
    // Writing leaves the stream at its end, so without the rewind the loop below would read
    // nothing.
    std::rewind(out);
    std::string text;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    std::fclose(out);
    return text;
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(StoreTable, IsWrittenAsCsvWithItsColumnsAndRows) {
  EXPECT_EQ(exported("sensitivity"),
            "round,runs,output,statistic,parameter,index_name,value,low,high,flag\r\n"
            "1,40,nitrogen,mean,depth,S1,0.25,-0.125,0.5,\r\n"
            "1,40,nitrogen,at 120,n_load,S1,-0.5,-0.75,-0.25,negative S1\r\n");
}

TEST_F(StoreTable, AMissingTableIsNamedWithThoseThereAre) {
  try {
    exported("sensitivty");
    ADD_FAILURE() << "exported";
  } catch (const tarvo::app::engine::StoreError& error) {
    // The message lists meta before sensitivity although the tables were created in the opposite
    // order.
    EXPECT_NE(std::string(error.what()).find("has no table sensitivty (it has meta, sensitivity)"), std::string::npos)
        << error.what();
  }
}

}  // namespace
