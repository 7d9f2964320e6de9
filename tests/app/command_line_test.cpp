// The command line of tarvo: help for every subcommand, usage errors with
// exit status 2, the model list and how the library is found.
#include <gtest/gtest.h>

#include "app/app_runner.h"

namespace tarvo::test {
namespace {

// Runs the command with given arguments in a WorkDir directory and checks the exit status,
// standard output and standard error that come back in an AppResult. The help and usage-error
// tests walk fixed tables of arguments, and each also requires the other stream to be empty, so
// text on the wrong stream fails. The model tests build what they expect from model_cases() and
// model_built(), so they follow the registry and what this build contains. The last test calls
// run_program directly because it has to choose TARVO_LIBRARY itself. No test depends on another
// having run.
TEST(CommandLine, EverySubcommandHasHelp) {
  struct Case {
    std::vector<std::string> args;
    const char* usage;  // first line of the help
  };
  const Case cases[] = {
      {{"--help"}, "Usage: tarvo COMMAND"},
      {{"-h"}, "Usage: tarvo COMMAND"},
      {{"help"}, "Usage: tarvo COMMAND"},
      {{"help", "run"}, "Usage: tarvo run MODEL [DIR]"},
      {{"models", "--help"}, "Usage: tarvo models"},
      {{"example", "--help"}, "Usage: tarvo example MODEL [DIR] [--force]"},
      {{"example", "river", "-h"}, "Usage: tarvo example MODEL [DIR] [--force]"},
      {{"run", "--help"}, "Usage: tarvo run MODEL [DIR]"},
      {{"plot", "--help"}, "Usage: tarvo plot FILE... [-o DIR] [--png]"},
  };
  WorkDir dir;
  for (const Case& c : cases) {
    // back() needs a non-empty vector, so a case without arguments cannot go into this table; the
    // bare command is covered among the usage errors.
    SCOPED_TRACE(c.args.back());
    const AppResult result = run_tarvo(c.args, dir.path());
    EXPECT_EQ(result.status, 0);
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means the
    // output starts with the usage text. Options printed after it on the same line do not matter.
    EXPECT_EQ(result.out.rfind(c.usage, 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
  }
  // Asking for help writes nothing into the directory.
  EXPECT_FALSE(dir.exists("river_inp.txt"));
}

// The version is asked for with an option that the top-level help names.
TEST(CommandLine, HelpNamesTheVersionOptionAndItAnswers) {
  WorkDir dir;
  const AppResult help = run_tarvo({"--help"}, dir.path());
  ASSERT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
  const AppResult version = run_tarvo({"--version"}, dir.path());
  EXPECT_EQ(version.status, 0);
  // The version line, the commit the program was built from (a hash, or
  // "unknown" outside a checkout), then where the commands are listed.
  EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1), std::string("tarvo ") + TARVO_VERSION + "\n");
  const auto commit = version.out.find("built from commit ");
  ASSERT_NE(commit, std::string::npos) << version.out;
  const std::string hash = version.out.substr(commit + 18, version.out.find('\n', commit) - commit - 18);
  EXPECT_TRUE(hash == "unknown" || (hash.size() >= 7 && hash.find_first_not_of("0123456789abcdef") == std::string::npos))
      << hash;
  EXPECT_NE(version.out.find("--help"), std::string::npos) << version.out;
}

// A command line the command cannot follow ends with 64, an input it
// refuses with 2, so that a caller (the Python and R packages) can tell them
// apart.
TEST(CommandLine, UsageErrorsExitWithStatusSixtyFour) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // part of what standard error says
  };
  const Case cases[] = {
      {{}, "Usage: tarvo COMMAND"},
      {{"simulate"}, "unknown command \"simulate\""},
      {{"models", "extra"}, "unexpected argument \"extra\""},
      {{"run"}, "which model?"},
      {{"run", "lake"}, "unknown model \"lake\"; the models are semi, forsucc, river, cerio, morva"},
      {{"run", "river", "a", "b"}, "too many arguments"},
      {{"run", "river", "--fast"}, "unknown option \"--fast\""},
      {{"example"}, "which model?"},
      {{"example", "gap"}, "unknown model \"gap\""},
      {{"example", "rivr"}, "unknown model \"rivr\" (did you mean river?); the models are"},
      {{"run", "Forest_Sucession"}, "(did you mean forsucc?)"},
      {{"set", "--model", "cerioo", "x=1"}, "(did you mean cerio?)"},
      {{"example", "cerio", "--overwrite"}, "unknown option \"--overwrite\""},
      {{"plot"}, "which result files?"},
      {{"plot", "river_out.txt", "-o"}, "-o needs a directory"},
      {{"plot", "river_out.txt", "--pdf"}, "unknown option \"--pdf\""},
  };
  WorkDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const AppResult result = run_tarvo(c.args, dir.path());
    EXPECT_EQ(result.status, 64);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

// A hint names the command as the user called it: by the checkout's script,
// by its path, or as `tarvo` when that is what the PATH finds.
TEST(CommandLine, HintsNameTheCommandAsItWasCalled) {
  const std::string program = TARVO_APP_PATH;
  const std::string folder = program.substr(0, program.rfind('/'));
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string called;
  };
  const Case cases[] = {
      {"by the checkout's script", {"TARVO_CALLED_AS=./tarvo"}, "./tarvo"},
      {"by a path the PATH does not lead to", {"TARVO_CALLED_AS=", "PATH=/usr/bin:/bin"}, program},
      {"by a path the PATH leads to", {"TARVO_CALLED_AS=", "PATH=" + folder + ":/usr/bin:/bin"}, "tarvo"},
  };
  WorkDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AppResult result = run_tarvo({"plot"}, dir.path(), c.env);
    EXPECT_EQ(result.status, 64);
    EXPECT_NE(result.err.find("For example: " + c.called + " plot river_out.txt\nTry `" + c.called + " plot --help`."),
              std::string::npos)
        << result.err;
  }
}

TEST(CommandLine, RefusedInputsExitWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"set", ".", "time_step=-1"}, "nothing was changed"},
      {{"set", ".", "no_such_entry=1"}, "nothing was changed"},
      {{"check", "cerio", "."}, "time_step"},
      {{"run", "cerio", "."}, "the run did not start"},
      {{"export", "missing_out.txt"}, "no such file"},
  };
  WorkDir dir;
  ASSERT_EQ(run_tarvo({"example", "cerio", "."}, dir.path()).status, 0);
  // A time step of 0 is refused by the check and the model alike.
  ASSERT_EQ(run_tarvo({"set", ".", "time_step=0.25"}, dir.path()).status, 0);
  std::string text = dir.read("cerio_inp.txt");
  const auto at = text.find("0.25");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 4, "0.00");
  dir.write("cerio_inp.txt", text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const AppResult result = run_tarvo(c.args, dir.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST(CommandLine, ModelsListsEveryModelWithItsFiles) {
  WorkDir dir;
  const AppResult result = run_tarvo({"models"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  for (const ModelCase& model : model_cases()) {
    SCOPED_TRACE(model.name);
    // The line break and two blanks before the name and the blank after it tie the match to the
    // start of a listing line, so a name inside a path or a title does not count.
    EXPECT_NE(result.out.find(std::string("\n  ") + model.name + " "), std::string::npos);
    EXPECT_NE(result.out.find(std::string("entry point: ") + model.entry + "()"), std::string::npos);
    for (const std::string& file : model.inputs) EXPECT_NE(result.out.find(file), std::string::npos);
    for (const std::string& file : model.results) EXPECT_NE(result.out.find(file), std::string::npos);
    // A model left out of this build of the library is marked as such.
    const bool marked = result.out.find(std::string(model.entry) + "()  [not in this build") != std::string::npos ||
                        result.out.find(std::string(model.entry) + "(), returns a status (0: done)  [not in this build") !=
                            std::string::npos;
    // This checks both directions: a built model that is marked fails, and so does a missing model
    // without the mark. Two texts are searched above because some entry points are listed with a
    // note on their returned status between the parentheses and the mark.
    EXPECT_EQ(marked, !model_built(model));
  }
  EXPECT_NE(result.out.find("also called: forest_succession"), std::string::npos);
}

TEST(CommandLine, ModelsAsATableGiveOneLinePerModel) {
  WorkDir dir;
  const AppResult result = run_tarvo({"models", "--tsv"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  const auto lines = lines_of(result.out);
  // One line more than there are models, for the header. It is an ASSERT because the loop below
  // indexes lines[i + 1].
  ASSERT_EQ(lines.size(), model_cases().size() + 1) << result.out;
  EXPECT_EQ(lines[0], "name\tfolder\ttitle\tentry\tbuilt\tinputs\tresults");
  for (std::size_t i = 0; i < model_cases().size(); ++i) {
    const ModelCase& model = model_cases()[i];
    std::string inputs, results;
    // The blank goes in front of every file but the first, so two files a and b give "a b" with no
    // blank at either end.
    for (const std::string& file : model.inputs) inputs += (inputs.empty() ? "" : " ") + file;
    for (const std::string& file : model.results) results += (results.empty() ? "" : " ") + file;
    // The title lies between start and end and is not compared; the columns on both sides of it
    // are matched exactly.
    const std::string start = std::string(model.name) + "\t" + model.folder + "\t";
    const std::string end = std::string("\t") + model.entry + "\t" + (model_built(model) ? "yes" : "no") + "\t" +
                            inputs + "\t" + results;
    EXPECT_EQ(lines[i + 1].rfind(start, 0), 0u) << lines[i + 1];
    EXPECT_TRUE(lines[i + 1].ends_with(end)) << lines[i + 1] << "\nexpected the end " << end;
  }
}

TEST(CommandLine, FindsTheLibraryOfItsBuildTreeWithoutHelp) {
  WorkDir dir;
  const AppResult found = run_program(TARVO_APP_PATH, {"models"}, dir.path(), {"TARVO_LIBRARY="});
  ASSERT_EQ(found.status, 0) << found.err;
  EXPECT_NE(found.out.find(std::string("Library: ") + TARVO_LIBRARY_PATH), std::string::npos) << found.out;

  // A library named by TARVO_LIBRARY that is not there is reported, not replaced.
  const AppResult missing =
      run_program(TARVO_APP_PATH, {"run", "river", dir.path()}, dir.path(), {"TARVO_LIBRARY=/nonexistent/libtarvo.so"});
  // Status 1, not 2: the command line itself is valid and the failure comes while carrying it out.
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot load the tarvo library"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("/nonexistent/libtarvo.so"), std::string::npos);
  EXPECT_NE(missing.err.find("TARVO_LIBRARY"), std::string::npos);

  // A library without the model's entry point: the call is not made.
  const AppResult other =
      run_program(TARVO_APP_PATH, {"run", "river", dir.path()}, dir.path(), {"TARVO_LIBRARY=libm.so.6"});
  // The math library exists and can be loaded, so this run gets past the loading error above and
  // fails only when the entry point is looked up.
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("the library libm.so.6 has no entry point river"), std::string::npos) << other.err;
  EXPECT_FALSE(dir.exists("river_out.txt"));
}

}  // namespace
}  // namespace tarvo::test
