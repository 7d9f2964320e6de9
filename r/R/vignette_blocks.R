# The blocks of a vignette written as a plain R session: lines starting with
# % are its header (the vignette's index entry and engine), lines starting
# with "#'" are prose, every other line is code. Consecutive lines of one
# kind make a block; returns a list of list(kind = "prose" | "code", lines).
vignette_blocks <- function(file) {
  lines <- readLines(file, warn = FALSE, encoding = "UTF-8")
  lines <- lines[!grepl("^[[:space:]]*%", lines)]
  kinds <- ifelse(grepl("^#'", lines), "prose", "code")
  texts <- ifelse(kinds == "prose", sub("^#' ?", "", lines), lines)
  runs <- rle(kinds)
  ends <- cumsum(runs$lengths)
  starts <- ends - runs$lengths + 1L
  blocks <- lapply(seq_along(starts), function(i) {
    list(kind = runs$values[i], lines = texts[starts[i]:ends[i]])
  })
  Filter(function(block) any(nzchar(trimws(block$lines))), blocks)
}
