# Signals the error a failed command's exit status means: tarvo_input_error
# for a refused input (2), tarvo_output_error for a result file that could
# not be written (3), tarvo_usage_error for a command line it could not
# follow (64), tarvo_error for anything else. Nothing when it succeeded.
tarvo_status_error <- function(done, arguments, call) {
  if (done$status == 0L) {
    return(invisible(NULL))
  }
  message <- trimws(done$err)
  if (!nzchar(message)) message <- trimws(done$out)
  if (!nzchar(message)) message <- paste("tarvo", paste(arguments, collapse = " "), "failed")
  class <- switch(as.character(done$status), "2" = "tarvo_input_error", "3" = "tarvo_output_error",
                  "64" = "tarvo_usage_error", "tarvo_error")
  tarvo_stop(class, message, done$status, call = call)
}
