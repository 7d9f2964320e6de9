# Results as one tidy data frame; see man/tarvo_read.Rd. Several paths may
# be given; the package reads a run's result files together.
tarvo_read <- function(path) {
  scratch <- tempfile("tarvo-export-", fileext = ".csv")
  on.exit(unlink(scratch), add = TRUE)
  tarvo_checked(c("export", path, "-o", scratch))
  read_export(scratch)
}
