# The vignette engine's tangle: the code of a plain R session, its prose as
# comments.
vignette_tangle <- function(file, ...) {
  output <- sub("[.][^.]*$", ".R", basename(file))
  lines <- unlist(lapply(vignette_blocks(file), function(block) {
    if (block$kind == "prose") paste("#", block$lines) else block$lines
  }))
  writeLines(lines, output, useBytes = TRUE)
  output
}
