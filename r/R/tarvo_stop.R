# Signals an error of the given class (also "tarvo_error", "error" and
# "condition"), carrying the report as the command or the model wrote it and
# the command's exit status.
tarvo_stop <- function(class, message, status = NA_integer_, call = sys.call(-1L)) {
  classes <- unique(c(class, "tarvo_error", "error", "condition"))
  condition <- structure(list(message = message, call = call, status = status), class = classes)
  stop(condition)
}
