# Like tarvo_call, but a failure signals a classed error: tarvo_input_error
# for a refused input (exit status 2), tarvo_output_error for a result file
# that could not be written (3), tarvo_error for anything else.
tarvo_checked <- function(arguments) {
  done <- tarvo_call(arguments)
  if (done$status == 0L) {
    return(done)
  }
  message <- trimws(done$err)
  if (!nzchar(message)) message <- trimws(done$out)
  if (!nzchar(message)) message <- paste("tarvo", paste(arguments, collapse = " "), "failed")
  class <- switch(as.character(done$status), "2" = "tarvo_input_error", "3" = "tarvo_output_error",
                  "tarvo_error")
  tarvo_stop(class, message, done$status, call = sys.call(-1L))
}
