# Writes the bundled example input of a model into dir; see
# man/tarvo_example.Rd.
tarvo_example <- function(model, dir, force = FALSE) {
  arguments <- c("example", model, dir)
  if (isTRUE(force)) arguments <- c(arguments, "--force")
  tarvo_checked(arguments)
  invisible(dir)
}
