beside_library <- function() {
  library <- Sys.getenv("TARVO_LIBRARY")
  if (!nzchar(library)) return(character())
  folder <- dirname(normalizePath(library, mustWork = FALSE))
  # <prefix>/lib or <prefix>/lib/<multiarch> of an installation, or a
  # build folder.
  c(file.path(dirname(folder), "bin", "tarvo"), file.path(dirname(dirname(folder)), "bin", "tarvo"),
    file.path(folder, "app", "tarvo"), file.path(folder, "tarvo"))
}
