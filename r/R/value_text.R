# A value as the command's `set` takes it: numbers with up to 15 significant
# digits (what a number typed in R holds), text as it is.
value_text <- function(value) {
  if (length(value) != 1L || is.na(value)) {
    stop("a model input takes one value, not ", deparse(value), call. = FALSE)
  }
  if (is.logical(value)) {
    stop("a model input takes a number or a text, not TRUE or FALSE", call. = FALSE)
  }
  if (is.numeric(value)) {
    if (!is.finite(value)) stop("a model input takes a finite number, not ", value, call. = FALSE)
    return(trimws(formatC(value, digits = 15L, format = "g")))
  }
  as.character(value)
}
