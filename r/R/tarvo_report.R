# One HTML page about an experiment; see man/tarvo_report.Rd.
tarvo_report <- function(out, file = NULL, outputs = NULL) {
  arguments <- c("report", out)
  if (!is.null(file)) arguments <- c(arguments, "-o", file)
  if (length(outputs) > 0) arguments <- c(arguments, "--outputs", paste(outputs, collapse = ","))
  done <- tarvo_checked(arguments)
  trimws(done$out)
}
