is_program <- function(path) {
  file.exists(path) && !dir.exists(path) && file.access(path, 1L) == 0L
}
