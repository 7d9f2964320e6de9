run_values <- function(table, name) sort(unique(table[[name]]))

test_that("a grid sweep gives every value and the results of each run", {
  skip_without_subcommand("sweep", "export", "set")
  out <- tempfile()
  sweep <- tarvo_sweep("cerio", grid = list(time_step = c(0.125, 0.25)), jobs = 2, out = out)
  expect_true(file.exists(file.path(out, "results.sqlite")))
  expect_equal(attr(sweep, "dir"), out)
  expect_true(all(c(export_columns, "run", "time_step", "status") %in% names(sweep)))
  expect_equal(run_values(sweep, "time_step"), c(0.125, 0.25))
  runs <- attr(sweep, "runs")
  expect_equal(nrow(runs), 2)
  expect_equal(sort(runs$time_step), c(0.125, 0.25))
  alone <- tarvo_run("cerio", values = list(time_step = 0.25))
  part <- sweep[sweep$time_step == 0.25, export_columns]
  rownames(part) <- NULL
  expect_equal(part, alone, ignore_attr = TRUE)
  expect_equal(tarvo_read(file.path(out, "results.sqlite")), sweep, ignore_attr = TRUE)
})

test_that("a Latin hypercube is the same for the same seed; a plan table gives its rows", {
  skip_without_subcommand("sweep", "export", "set")
  lhs <- list(runs = 3, ranges = list(time_step = c(0.1, 0.3)), seed = 7)
  first <- tarvo_sweep("cerio", lhs = lhs)
  second <- tarvo_sweep("cerio", lhs = lhs)
  expect_length(run_values(first, "time_step"), 3)
  expect_equal(run_values(first, "time_step"), run_values(second, "time_step"))
  planned <- tarvo_sweep("cerio", plan = data.frame(time_step = c(0.2, 0.1)))
  expect_equal(run_values(planned, "time_step"), c(0.1, 0.2))
})

test_that("a plan with an unknown name is refused whole", {
  skip_without_subcommand("sweep")
  out <- tempfile()
  expect_error(tarvo_sweep("cerio", grid = list(time_stpe = c(0.1, 0.2)), out = out), "time_stpe",
               class = "tarvo_input_error")
  expect_false(file.exists(file.path(out, "results.sqlite")))
})

test_that("the progress of a sweep reaches the caller, as messages by default", {
  skip_without_subcommand("sweep", "export", "set")
  seen <- list()
  tarvo_sweep("cerio", grid = list(time_step = c(0.1, 0.125, 0.2, 0.25)), jobs = 2, out = tempfile(),
              progress = function(done, total, line) seen[[length(seen) + 1L]] <<- c(done, total))
  # A line at every tenth of the runs: each of the four.
  expect_equal(seen, list(c(1L, 4L), c(2L, 4L), c(3L, 4L), c(4L, 4L)))
  expect_message(tarvo_sweep("cerio", grid = list(time_step = c(0.1, 0.2)), out = tempfile()),
                 "tarvo sweep: 2/2 runs stored")
  expect_silent(tarvo_sweep("cerio", grid = list(time_step = c(0.1, 0.2)), out = tempfile(), progress = FALSE))
  # A failing sweep through the followed path still signals its class.
  expect_error(tarvo_sweep("cerio", grid = list(time_stpe = 0.1), out = tempfile()), "time_stpe",
               class = "tarvo_input_error")
})
