# The command's plan options from the arguments of tarvo_sweep: --set per
# grid entry, --lhs with its ranges and seed.
sweep_arguments <- function(grid, lhs) {
  arguments <- character()
  for (name in names(grid)) {
    values <- grid[[name]]
    listed <- if (is.character(values)) {
      paste(values, collapse = ",")
    } else {
      paste(vapply(values, value_text, character(1L)), collapse = ",")
    }
    arguments <- c(arguments, "--set", paste0(name, "=", listed))
  }
  if (!is.null(lhs)) {
    arguments <- c(arguments, "--lhs", as.character(as.integer(lhs$runs)))
    for (name in names(lhs$ranges)) {
      range <- lhs$ranges[[name]]
      arguments <- c(arguments, "--range",
                     paste0(name, "=", value_text(range[[1L]]), ":", value_text(range[[2L]])))
    }
    if (!is.null(lhs$seed)) arguments <- c(arguments, "--seed", as.character(as.integer(lhs$seed)))
  }
  arguments
}
