# The progress a long command reports, shown where the work is watched. The
# command prints a line such as "tarvo sweep: 30/100 runs stored, 0 failed,
# 4.1 runs/s, 17 s left" at every tenth of its runs when its output is no
# terminal; tarvo_followed hands each to a reporter while the command runs.
# Every long call of the package (a sweep, and the analyses built on the
# engine's runs) goes through it.

# Runs the command with its standard output read line by line as it comes
# (through a pipe of the shell, every argument quoted), its standard error
# into a file; returns what tarvo_call returns.
tarvo_followed <- function(arguments, progress = TRUE) {
  report <- progress_reporter(progress)
  err <- tempfile("tarvo-err-")
  on.exit(unlink(err), add = TRUE)
  line <- paste(c(shQuote(tarvo_command()), shQuote(as.character(arguments))), collapse = " ")
  connection <- pipe(paste(line, "2>", shQuote(err), "< /dev/null"), open = "r", encoding = "UTF-8")
  out <- character()
  status <- tryCatch({
    while (length(got <- readLines(connection, n = 1L, warn = FALSE)) > 0L) {
      out <- c(out, got)
      counts <- regmatches(got, regexec("^tarvo [[:alnum:]_-]+: ([0-9]+)/([0-9]+) runs\\b", got))[[1L]]
      if (length(counts) == 3L) report(as.integer(counts[2L]), as.integer(counts[3L]), got)
    }
    close(connection)
  }, interrupt = function(condition) {
    close(connection)
    stop(condition)
  })
  # The shell's wait status: the exit status in its high byte.
  status <- if (is.null(status)) 0L else as.integer(status) %/% 256L
  errors <- if (file.exists(err)) readLines(err, warn = FALSE, encoding = "UTF-8") else character()
  list(status = status, out = paste(out, collapse = "\n"), err = paste(errors, collapse = "\n"))
}
