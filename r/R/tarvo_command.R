# The tarvo command the package calls: the program named by TARVO_COMMAND;
# the command beside the library named by TARVO_LIBRARY (<prefix>/bin/tarvo
# for <prefix>/lib/libtarvo.so, app/tarvo in a build tree); tarvo on the PATH.
# The command itself finds the library beside it, or through TARVO_LIBRARY.
tarvo_command <- function() {
  chosen <- Sys.getenv("TARVO_COMMAND")
  if (nzchar(chosen)) {
    if (!file.exists(chosen) || file.access(chosen, 1L) != 0L) {
      tarvo_stop("tarvo_error",
                 paste0("TARVO_COMMAND names ", chosen, ", which is not an executable program"))
    }
    return(chosen)
  }
  candidates <- character()
  library <- Sys.getenv("TARVO_LIBRARY")
  if (nzchar(library)) {
    folder <- dirname(normalizePath(library, mustWork = FALSE))
    # <prefix>/lib or <prefix>/lib/<multiarch> of an installation, or a
    # build folder.
    candidates <- c(file.path(dirname(folder), "bin", "tarvo"),
                    file.path(dirname(dirname(folder)), "bin", "tarvo"),
                    file.path(folder, "app", "tarvo"), file.path(folder, "tarvo"))
  }
  for (candidate in candidates) {
    if (file.exists(candidate) && !dir.exists(candidate) && file.access(candidate, 1L) == 0L) {
      return(candidate)
    }
  }
  found <- Sys.which("tarvo")
  if (nzchar(found)) {
    return(unname(found))
  }
  tarvo_stop("tarvo_error", paste(
    "the tarvo command was not found; install tarvo (cmake --install) and put its bin folder",
    "on the PATH, or set TARVO_COMMAND to the command or TARVO_LIBRARY to the installed libtarvo.so"))
}
