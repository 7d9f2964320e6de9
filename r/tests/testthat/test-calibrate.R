# Calibration from R: observations as a data frame, the best values and the
# history back as data frames, refused observations as a classed error.
river_base <- function() {
  base <- tempfile("base-")
  tarvo_example("river", base)
  tarvo_run("river", base, values = list(increment = 0))
  base
}

observed_chlorophyll <- function(base, growth_max) {
  truth <- tempfile("truth-")
  dir.create(truth)
  file.copy(file.path(base, "river_inp.txt"), truth)
  rows <- tarvo_run("river", truth, values = list(growth_max = growth_max))
  rows <- rows[rows$file == "river_out.txt" & rows$variable == "chlorophyll" & rows$set_run == 1, ]
  times <- as.numeric(rows$time)
  keep <- !is.na(times) & times %% 10 == 0
  data.frame(variable = "chlorophyll", time = times[keep], value = as.numeric(rows$value[keep]))
}

test_that("a calibration finds the known value and returns its history", {
  skip_without_subcommand("calibrate", "set", "run")
  base <- river_base()
  observations <- observed_chlorophyll(base, 0.12)
  out <- tempfile("fit-")
  fit <- tarvo_calibrate("river", observations, ranges = list(growth_max = c(0.05, 0.15)), base = base,
                         metric = "nse", budget = 200, seed = 2, islands = 2, out = out)
  expect_equal(nrow(fit$best), 1)
  expect_equal(fit$best$growth_max, 0.12, tolerance = 0.002)
  expect_equal(fit$best$nse, 1, tolerance = 1e-3)
  expect_equal(nrow(fit$history), 200)
  expect_true(all(c("generation", "island", "run", "growth_max", "nse", "objective") %in% names(fit$history)))
  expect_equal(sort(unique(fit$history$island)), c(0, 1))
  expect_equal(fit$best$objective, min(fit$history$objective))
  expect_equal(nrow(fit$observations), nrow(observations))
  expect_true(file.exists(file.path(out, "best", "river_out.txt")))
})

test_that("observations of an unknown variable are refused before anything runs", {
  skip_without_subcommand("calibrate")
  base <- river_base()
  out <- tempfile("fit-")
  observations <- data.frame(variable = "chlorophyl", time = 10, value = 3)
  expect_error(tarvo_calibrate("river", observations, ranges = list(growth_max = c(0.05, 0.15)),
                               base = base, out = out),
               "chlorophyl", class = "tarvo_input_error")
  expect_false(file.exists(file.path(out, "results.sqlite")))
})
