// Files the command writes replace their targets only once complete: a failed
// export leaves the file it was to replace as it was (a bit-flipped store
// used to leave only a header), and no unfinished file stays behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_runner.h"
#include "app/host/replacing_file.h"

namespace tarvo::test {
namespace {

// The names in dir, but for those given.
std::vector<std::string> others_in(const WorkDir& dir, const std::vector<std::string>& known) {
  std::vector<std::string> names;
  // The iterator skips "." and ".." but lists dotfiles, so a hidden temporary file is found too.
  // Its order is unspecified, which does no harm while callers compare the result with an empty
  // list.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) names.push_back(name);
  }
  return names;
}

TEST(ReplacingFile, ReplacesTheTargetOnlyWhenCommitted) {
  WorkDir dir;
  dir.write("table.csv", "earlier\n");
  ::chmod(dir.file("table.csv").c_str(), 0640);
  {
    // The inner block ends this object's life before the checks below, so they see what its
    // destructor leaves behind after a write without a commit.
    app::ReplacingFile file(dir.file("table.csv"));
    ASSERT_TRUE(file.ok()) << file.error();
    ASSERT_TRUE(file.write("half of a table"));
  }  // never committed
  EXPECT_EQ(dir.read("table.csv"), "earlier\n");
  EXPECT_EQ(others_in(dir, {"table.csv"}), std::vector<std::string>{});

  app::ReplacingFile file(dir.file("table.csv"));
  ASSERT_TRUE(file.write("the new table\n"));
  EXPECT_EQ(dir.read("table.csv"), "earlier\n");  // not before the commit
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(dir.read("table.csv"), "the new table\n");
  struct stat status {};
  ASSERT_EQ(::stat(dir.file("table.csv").c_str(), &status), 0);
  // The mask drops the file-type bits of st_mode. Mode 0640 was set before the first write, so a
  // replacement created with the common default of 0644 would fail here.
  EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced file's permissions are kept";
}

TEST(ReplacingFile, ALinkStaysALinkAndADeviceIsWrittenInPlace) {
  WorkDir dir;
  dir.write("real.csv", "earlier\n");
  std::filesystem::create_symlink(dir.file("real.csv"), dir.file("link.csv"));
  // Renaming a finished file onto the link's own path would turn the link into a regular file and
  // leave real.csv with its earlier text; the two checks after the commit catch either.
  app::ReplacingFile through_link(dir.file("link.csv"));
  ASSERT_TRUE(through_link.write("new\n") && through_link.commit()) << through_link.error();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.csv")));
  EXPECT_EQ(dir.read("real.csv"), "new\n");

  app::ReplacingFile device("/dev/null");
  ASSERT_TRUE(device.write("anything") && device.commit()) << device.error();

  // Opening a pipe for writing normally blocks until a reader comes, and none does here, so the
  // refusal has to come from the constructor, before any write.
  dir.make_fifo("pipe.csv");
  app::ReplacingFile pipe(dir.file("pipe.csv"));
  EXPECT_FALSE(pipe.ok());
  EXPECT_NE(pipe.error().find("pipe.csv: it is a named pipe"), std::string::npos) << pipe.error();
}

struct FailedExport {
  const char* name;
  const char* source;       // written into the folder
  const char* source_text;  // its content
  const char* says;         // part of the message
};

const FailedExport failed_exports[] = {
    {"store_that_is_not_a_database", "bad.sqlite", "not a database, bit-flipped\n",
     "cannot export the store bad.sqlite: "},
    {"result_file_broken_midway", "m_tracer_out.txt",
     "10  1780.56   257.05   129.17    45.41     8.33    21.42 22.11\nnot a tracer line\n",
     "m_tracer_out.txt:2: not a tracer line"},
};

void PrintTo(const FailedExport& c, std::ostream* out) { *out << c.name; }

class FailedExports : public testing::TestWithParam<FailedExport> {};

TEST_P(FailedExports, LeaveTheFileTheyWereToReplace) {
  const FailedExport& c = GetParam();
  WorkDir dir;
  dir.write(c.source, c.source_text);
  dir.write("existing.csv", "earlier,table\r\n");
  // Both layouts share one folder, so the second pass also relies on the first having left
  // existing.csv untouched. The store is tried with --comment alone, which makes three exports in
  // all.
  for (const char* layout : {"--comment", "--wide"}) {
    if (std::string(c.source).ends_with(".sqlite") && std::string(layout) == "--wide") continue;
    const AppResult exported = run_tarvo({"export", c.source, layout, "-o", "existing.csv"}, dir.path());
    EXPECT_EQ(exported.status, 1) << exported.err;
    EXPECT_NE(exported.err.find(c.says), std::string::npos) << exported.err;
    EXPECT_NE(exported.err.find("existing.csv was left as it was"), std::string::npos) << exported.err;
    EXPECT_EQ(dir.read("existing.csv"), "earlier,table\r\n");
    EXPECT_EQ(others_in(dir, {c.source, "existing.csv"}), std::vector<std::string>{});
  }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, FailedExports, testing::ValuesIn(failed_exports),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::test
