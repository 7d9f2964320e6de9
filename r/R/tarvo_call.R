# Runs the tarvo command with these arguments, each quoted for the shell
# that system2 uses, so that no argument can change the command line.
# Returns the exit status and what it wrote on standard output and error.
tarvo_call <- function(arguments) {
  program <- tarvo_command()
  out <- tempfile("tarvo-out-")
  err <- tempfile("tarvo-err-")
  on.exit(unlink(c(out, err)), add = TRUE)
  status <- suppressWarnings(system2(program, args = shQuote(as.character(arguments)),
                                     stdout = out, stderr = err, stdin = ""))
  read_all <- function(path) {
    if (!file.exists(path)) return("")
    paste(readLines(path, warn = FALSE, encoding = "UTF-8"), collapse = "\n")
  }
  list(status = as.integer(status), out = read_all(out), err = read_all(err))
}
