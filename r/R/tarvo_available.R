# Whether the package finds a tarvo command; see man/tarvo_command.Rd.
tarvo_available <- function() {
  !inherits(tryCatch(tarvo_command(), tarvo_error = function(e) e), "tarvo_error")
}
