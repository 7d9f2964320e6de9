test_that("a Morris study returns its indices; an unused input gets none", {
  skip_without_subcommand("sensitivity")
  out <- tempfile()
  # The bundled river example uses Smith's light model: Steele's optimal
  # light is read and never used.
  seen <- list()
  indices <- tarvo_sensitivity("river", list(growth_max = c(0.05, 0.2), steele_opt = c(100, 300)),
                               "chlorophyll", method = "morris", trajectories = 8, bootstrap = 100,
                               jobs = 2, out = out,
                               progress = function(done, total, line) seen[[length(seen) + 1L]] <<- c(done, total))
  # The runs' progress reaches the caller, up to the last of the 24.
  expect_equal(seen[[length(seen)]], c(24, 24))
  expect_equal(names(indices), c("round", "runs", "output", "statistic", "parameter", "index_name",
                                 "value", "low", "high", "flag"))
  expect_equal(attr(indices, "dir"), out)
  expect_setequal(unique(indices$index_name), c("mu", "mu_star", "sigma"))
  mu_star <- indices[indices$index_name == "mu_star", ]
  expect_equal(mu_star$value[mu_star$parameter == "steele_opt"], 0)
  expect_gt(mu_star$value[mu_star$parameter == "growth_max"], 0)
})

test_that("a range the entry cannot take is refused before anything runs", {
  skip_without_subcommand("sensitivity")
  out <- tempfile()
  expect_error(tarvo_sensitivity("river", list(c_per_chl = c(0, 40)), "chlorophyll", n = 16, out = out),
               "c_per_chl", class = "tarvo_input_error")
  expect_false(file.exists(file.path(out, "results.sqlite")))
})
