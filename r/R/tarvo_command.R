# The tarvo command the package calls; see man/tarvo_command.Rd. In this
# order: options(tarvo.command = ...); TARVO_COMMAND; the command beside the
# library named by TARVO_LIBRARY (<prefix>/bin/tarvo for
# <prefix>/lib/libtarvo.so, app/tarvo in a build tree); in a source checkout
# (the working directory or a folder above it), its build/app/tarvo or the
# ./tarvo script that builds it; tarvo on the PATH. A relative path counts
# from the working directory and is made absolute, so that a run in another
# folder still finds it. The command itself finds the library beside it, or
# through TARVO_LIBRARY.
tarvo_command <- function() {
  named <- list(list(value = getOption("tarvo.command", ""), what = "options(tarvo.command)"),
                list(value = Sys.getenv("TARVO_COMMAND"), what = "TARVO_COMMAND"))
  for (setting in named) {
    if (length(setting$value) == 1L && nzchar(setting$value)) return(named_command(setting$value, setting$what))
  }
  for (candidate in c(beside_library(), in_checkout())) {
    if (is_program(candidate)) return(normalizePath(candidate))
  }
  found <- Sys.which("tarvo")
  if (nzchar(found)) {
    return(unname(found))
  }
  tarvo_stop("tarvo_error", paste(
    "the tarvo command was not found: name it with options(tarvo.command = \"path/to/tarvo\")",
    "or the environment variable TARVO_COMMAND; or work in a source checkout of tarvo, whose",
    "build/app/tarvo or ./tarvo is used; or put tarvo on the PATH (cmake --install)"))
}
