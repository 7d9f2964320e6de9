# The working directory or the nearest folder above it that is a source
# checkout of tarvo (it holds r/DESCRIPTION and the ./tarvo script).
in_checkout <- function() {
  folder <- normalizePath(getwd())
  repeat {
    if (file.exists(file.path(folder, "r", "DESCRIPTION")) && file.exists(file.path(folder, "CMakeLists.txt")) &&
        is_program(file.path(folder, "tarvo"))) {
      return(c(file.path(folder, "build", "app", "tarvo"), file.path(folder, "tarvo")))
    }
    parent <- dirname(folder)
    if (parent == folder) return(character())
    folder <- parent
  }
}
