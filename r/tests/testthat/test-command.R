test_that("exit statuses of the command become classed conditions", {
  cases <- data.frame(status = c(2L, 3L, 64L, 1L),
                      class = c("tarvo_input_error", "tarvo_output_error", "tarvo_usage_error", "tarvo_error"),
                      stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    script <- c("echo 'tarvo: cerio_inp.txt:2:18: bad' >&2", paste("exit", cases$status[i]))
    with_fake_command(script, {
      condition <- tryCatch(tarvo_checked(c("run", "cerio")), condition = identity)
      expect_s3_class(condition, cases$class[i])
      expect_s3_class(condition, "tarvo_error")
      expect_s3_class(condition, "error")
      expect_equal(conditionMessage(condition), "tarvo: cerio_inp.txt:2:18: bad")
      expect_equal(condition$status, cases$status[i])
    })
  }
})

test_that("arguments reach the command one by one, never through the shell", {
  with_fake_command('for a in "$@"; do printf "[%s]" "$a"; done', {
    done <- tarvo_checked(c("set", "a b", "$(id)", "x=1;y", "it's"))
    expect_equal(done$out, "[set][a b][$(id)][x=1;y][it's]")
  })
})

test_that("the command beside the library is found", {
  old <- Sys.getenv(c("TARVO_COMMAND", "TARVO_LIBRARY"), unset = NA)
  on.exit({
    for (name in names(old)) {
      if (is.na(old[[name]])) Sys.unsetenv(name) else do.call(Sys.setenv, as.list(old[name]))
    }
  })
  # An installation's <prefix>/bin beside <prefix>/lib (with or without a
  # multiarch folder), or a build folder's app/.
  cases <- data.frame(library_dir = c("lib", "lib/x86_64-linux-gnu", "build"),
                      program_dir = c("bin", "bin", "build/app"), stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    prefix <- tempfile("prefix-")
    dir.create(file.path(prefix, cases$program_dir[i]), recursive = TRUE)
    dir.create(file.path(prefix, cases$library_dir[i]), recursive = TRUE, showWarnings = FALSE)
    program <- file.path(prefix, cases$program_dir[i], "tarvo")
    writeLines(c("#!/bin/sh", "exit 0"), program)
    Sys.chmod(program, "0755")
    file.create(file.path(prefix, cases$library_dir[i], "libtarvo.so"))
    Sys.unsetenv("TARVO_COMMAND")
    Sys.setenv(TARVO_LIBRARY = file.path(prefix, cases$library_dir[i], "libtarvo.so"))
    expect_equal(normalizePath(tarvo_command()), normalizePath(program), info = cases$library_dir[i])
    unlink(prefix, recursive = TRUE)
  }
  Sys.setenv(TARVO_COMMAND = "/nonexistent/tarvo")
  expect_error(tarvo_models(), "TARVO_COMMAND", class = "tarvo_error")
})

test_that("values are written so that they read back", {
  cases <- list(list(40, "40"), list(-3L, "-3"), list(0.05, "0.05"), list(1e-7, "1e-07"),
                list(123456.5, "123456.5"), list("Egg_mort", "Egg_mort"))
  for (case in cases) expect_equal(value_text(case[[1]]), case[[2]])
  expect_error(value_text(TRUE), "not TRUE or FALSE")
  expect_error(value_text(Inf), "finite")
  expect_error(value_text(c(1, 2)), "one value")
  expect_error(value_text(NA_real_), "one value")
})

test_that("grids and hypercubes become the sweep's options", {
  expect_equal(sweep_arguments(list(time_step = c(0.1, 0.25), egg_mort = "0:0.1:3"), NULL),
               c("--set", "time_step=0.1,0.25", "--set", "egg_mort=0:0.1:3"))
  expect_equal(sweep_arguments(NULL, list(runs = 5, ranges = list(time_step = c(0.1, 0.3)), seed = 2)),
               c("--lhs", "5", "--range", "time_step=0.1:0.3", "--seed", "2"))
})

test_that("the command is found through the option, TARVO_COMMAND, a checkout or the PATH", {
  old <- Sys.getenv(c("TARVO_COMMAND", "TARVO_LIBRARY", "PATH"), unset = NA)
  old_option <- options(tarvo.command = NULL)
  old_dir <- getwd()
  on.exit({
    setwd(old_dir)
    options(old_option)
    for (name in names(old)) {
      if (is.na(old[[name]])) Sys.unsetenv(name) else do.call(Sys.setenv, as.list(old[name]))
    }
  })
  program <- function(path) {
    dir.create(dirname(path), recursive = TRUE, showWarnings = FALSE)
    writeLines(c("#!/bin/sh", "exit 0"), path)
    Sys.chmod(path, "0755")
    normalizePath(path)
  }
  root <- normalizePath(tempfile("finding-"), mustWork = FALSE)
  checkout <- file.path(root, "checkout")
  script <- program(file.path(checkout, "tarvo"))
  dir.create(file.path(checkout, "r"))
  file.create(file.path(checkout, "r", "DESCRIPTION"), file.path(checkout, "CMakeLists.txt"))
  on_path <- program(file.path(root, "bin", "tarvo"))
  chosen <- program(file.path(root, "tools", "tarvo"))
  Sys.unsetenv(c("TARVO_COMMAND", "TARVO_LIBRARY"))
  Sys.setenv(PATH = paste(file.path(root, "bin"), "/usr/bin:/bin", sep = ":"))

  setwd(root)
  expect_equal(tarvo_command(), on_path)
  # In a checkout (or below it): its script, then its build once there is one.
  dir.create(file.path(checkout, "runs", "a"), recursive = TRUE)
  setwd(file.path(checkout, "runs", "a"))
  expect_equal(tarvo_command(), script)
  built <- program(file.path(checkout, "build", "app", "tarvo"))
  expect_equal(tarvo_command(), built)
  # TARVO_COMMAND, relative to the working directory, before the checkout.
  setwd(root)
  Sys.setenv(TARVO_COMMAND = "tools/tarvo")
  expect_equal(tarvo_command(), chosen)
  # The option before everything.
  options(tarvo.command = on_path)
  expect_equal(tarvo_command(), on_path)

  # None of them: one message naming all four ways.
  options(tarvo.command = NULL)
  Sys.unsetenv("TARVO_COMMAND")
  Sys.setenv(PATH = "/nonexistent")
  condition <- tryCatch(tarvo_command(), tarvo_error = identity)
  for (way in c("options(tarvo.command", "TARVO_COMMAND", "source checkout", "PATH")) {
    expect_match(conditionMessage(condition), way, fixed = TRUE)
  }
  expect_false(tarvo_available())
  unlink(root, recursive = TRUE)
})
