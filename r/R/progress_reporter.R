# The reporter progress asks for: TRUE gives a bar in a notebook (a Jupyter
# kernel or a knitted document) and a line on standard error (a console or
# a log) elsewhere; a function(done, total, line) receives the reports
# itself.
progress_reporter <- function(progress) {
  if (is.function(progress)) return(progress)
  if (in_notebook()) {
    bar <- NULL
    return(function(done, total, line) {
      if (is.null(bar)) bar <<- utils::txtProgressBar(min = 0, max = max(total, 1L), style = 3)
      utils::setTxtProgressBar(bar, done)
      if (done >= total) close(bar)
    })
  }
  function(done, total, line) message(line)
}
