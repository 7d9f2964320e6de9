# Like tarvo_call, but a failure signals a classed error (tarvo_status_error);
# progress, when given, shows the command's progress lines while it runs
# (see tarvo_followed.R).
tarvo_checked <- function(arguments, progress = FALSE) {
  done <- if (isFALSE(progress) || is.null(progress)) tarvo_call(arguments) else tarvo_followed(arguments, progress)
  tarvo_status_error(done, arguments, call = sys.call(-1L))
  done
}
