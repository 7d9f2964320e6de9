# A command named by a setting: a path, or a bare name looked up on the PATH.
named_command <- function(chosen, what) {
  if (!grepl("/", chosen, fixed = TRUE)) {
    found <- Sys.which(chosen)
    if (nzchar(found)) return(normalizePath(unname(found)))
  }
  if (!is_program(chosen)) {
    tarvo_stop("tarvo_error", paste0(what, " names ", chosen, ", which is not an executable program"))
  }
  normalizePath(chosen)
}
