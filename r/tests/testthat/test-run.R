broken_folder <- function(case) {
  folder <- tarvo_example(case$model, tempfile())
  if (is.na(case$text)) {
    unlink(file.path(folder, case$file))
  } else {
    cat(case$text, file = file.path(folder, case$file))
  }
  folder
}

test_that("a refused input signals tarvo_input_error, twice, and the session goes on", {
  skip_without_command()
  for (i in seq_len(nrow(broken_inputs))) {
    case <- broken_inputs[i, ]
    folder <- broken_folder(case)
    for (attempt in 1:2) {
      finished <- FALSE
      condition <- tryCatch(tarvo_run(case$model, folder), tarvo_input_error = identity,
                            finally = finished <- TRUE)
      expect_true(finished)
      expect_s3_class(condition, "tarvo_input_error")
      expect_true(grepl(case$reported, conditionMessage(condition), fixed = TRUE),
                  info = conditionMessage(condition))
      expect_true(startsWith(conditionMessage(condition), "tarvo: "))
    }
  }
})

test_that("a result file that cannot be written signals tarvo_output_error", {
  skip_without_command()
  for (model in broken_inputs$model) {
    folder <- tarvo_example(model, tempfile())
    blocked <- model_files(model, "results")[1]
    dir.create(file.path(folder, blocked))
    expect_error(tarvo_run(model, folder), blocked, fixed = TRUE, class = "tarvo_output_error")
  }
})

test_that("every model runs in a new folder and returns its results as a tidy table", {
  skip_without_subcommand("export")
  for (model in broken_inputs$model) {
    results <- tarvo_run(model, keep = TRUE)
    folder <- attr(results, "dir")
    expect_true(dir.exists(folder))
    expected <- file.path(folder, model_files(model, "results"))
    expect_equal(attr(results, "files"), expected)
    expect_equal(names(results), export_columns)
    expect_gt(nrow(results), 0)
    expect_type(results$value, "double")
    expect_setequal(unique(results$file), basename(expected))
    # The table is the command's export of the run folder; one result file
    # reads as its part of it.
    expect_equal(tarvo_read(folder), results, ignore_attr = TRUE)
    alone <- tarvo_read(expected[1])
    part <- results[results$file == basename(expected[1]), ]
    rownames(part) <- NULL
    expect_equal(alone, part, ignore_attr = TRUE)
  }
})

test_that("values reach the input files and the results; refused values change nothing", {
  skip_without_subcommand("export", "set", "inputs")
  plain <- tarvo_run("cerio")
  folder <- tempfile()
  changed <- tarvo_run("cerio", folder, values = list(time_step = 0.125))
  inputs <- tarvo_inputs("cerio", folder)
  expect_equal(as.numeric(inputs$value[inputs$name == "time_step"]), 0.125)
  expect_false(identical(changed$value, plain$value))

  before <- readLines(file.path(folder, "cerio_inp.txt"))
  expect_error(tarvo_run("cerio", folder, values = list(time_stpe = 0.1)), "time_stpe",
               class = "tarvo_input_error")
  expect_error(tarvo_run("cerio", folder, values = list(time_step = -1)), class = "tarvo_input_error")
  expect_equal(readLines(file.path(folder, "cerio_inp.txt")), before)
})

test_that("a folder shared with another model gives only the run's own results", {
  skip_without_subcommand("export")
  folder <- tempfile()
  tarvo_run("cerio", folder)
  river <- tarvo_run("river", folder)
  expect_equal(unique(river$model), "river")
  expect_setequal(unique(tarvo_read(folder)$model), c("cerio", "river"))
})

test_that("a run without a folder leaves none behind unless kept; a folder runs twice", {
  skip_without_subcommand("export", "set")
  before <- list.files(tempdir())
  results <- tarvo_run("cerio")
  expect_null(attr(results, "dir"))
  expect_equal(attr(results, "files"), c("cerio_out.txt", "cerio_dex.txt"))
  expect_gt(nrow(results), 0)
  expect_error(tarvo_run("cerio", values = list(time_step = -1)), class = "tarvo_input_error")
  expect_setequal(list.files(tempdir()), before)
  kept <- tarvo_run("cerio", keep = TRUE)
  expect_true(file.exists(file.path(attr(kept, "dir"), "cerio_out.txt")))
  unlink(attr(kept, "dir"), recursive = TRUE)

  folder <- tempfile("twice-")
  first <- tarvo_run("cerio", folder, values = list(time_step = 0.125))
  second <- tarvo_run("cerio", folder, values = list(time_step = 0.125))
  expect_equal(second, first, ignore_attr = "seconds")
})
