# Writes the named values into the input files in dir; nothing changes when
# one is refused.
set_values <- function(dir, values) {
  if (length(values) == 0L) return(invisible(NULL))
  if (is.null(names(values)) || any(!nzchar(names(values)))) {
    stop("values must be named by the inputs' names, as list(time_step = 0.05)", call. = FALSE)
  }
  settings <- vapply(seq_along(values), function(i) {
    paste0(names(values)[i], "=", value_text(values[[i]]))
  }, character(1L))
  tarvo_checked(c("set", dir, settings))
  invisible(NULL)
}
