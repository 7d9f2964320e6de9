test_that("the report of a sweep is one page beside it or where asked", {
  skip_without_subcommand("sweep", "report")
  out <- tempfile()
  tarvo_sweep("river", grid = list(depth = c(1, 2)), jobs = 2, out = out)
  page <- tarvo_report(out)
  expect_equal(page, file.path(out, "report.html"))
  text <- paste(readLines(page, warn = FALSE), collapse = "\n")
  expect_true(startsWith(text, "<!DOCTYPE html>"))
  expect_true(grepl("\"title\":\"dissolved nitrogen (mg/l)\"", text, fixed = TRUE))
  chosen <- tempfile(fileext = ".html")
  expect_equal(tarvo_report(out, file = chosen, outputs = "nitrogen"), chosen)
  expect_false(grepl("\"name\":\"phosphorus\"", paste(readLines(chosen, warn = FALSE), collapse = "\n"), fixed = TRUE))
})

test_that("a folder without an experiment is an error", {
  skip_without_subcommand("report")
  expect_error(tarvo_report(tempfile()), "no such folder", class = "tarvo_error")
})
