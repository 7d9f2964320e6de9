# Calibration against observations through the command's calibrate; see
# man/tarvo_calibrate.Rd.
tarvo_calibrate <- function(model, observations, ranges, base = NULL, metric = "kge", log = NULL,
                            weights = NULL, algorithm = NULL, budget = NULL, seed = NULL,
                            population = NULL, islands = NULL, polish = FALSE, jobs = NULL,
                            out = NULL, progress = TRUE) {
  if (is.null(out)) out <- tempfile(paste0("tarvo-calibrate-", model, "-"))
  arguments <- c("calibrate", model)
  if (!is.null(base)) arguments <- c(arguments, base)
  arguments <- c(arguments, "-o", out, "--metric", metric)
  for (name in names(ranges)) {
    range <- ranges[[name]]
    arguments <- c(arguments, "--range",
                   paste0(name, "=", value_text(range[[1L]]), ":", value_text(range[[2L]])))
  }
  for (name in log) arguments <- c(arguments, "--log", name)
  if (length(weights) > 0L) {
    listed <- vapply(names(weights), function(name) paste0(name, "=", value_text(weights[[name]])),
                     character(1L))
    arguments <- c(arguments, "--weights", paste(listed, collapse = ","))
  }
  if (!is.null(algorithm)) arguments <- c(arguments, "--algorithm", algorithm)
  numbers <- list("--budget" = budget, "--seed" = seed, "--population" = population,
                  "--islands" = islands, "-j" = jobs)
  for (option in names(numbers)) {
    if (!is.null(numbers[[option]])) {
      arguments <- c(arguments, option, as.character(as.integer(numbers[[option]])))
    }
  }
  if (isTRUE(polish)) arguments <- c(arguments, "--polish")
  # A data frame goes to the command as a file kept with the calibration,
  # so that calling again finds the same observations.
  if (is.data.frame(observations)) {
    dir.create(out, showWarnings = FALSE, recursive = TRUE)
    observations_file <- file.path(out, "observations.csv")
    write.csv(observations, observations_file, row.names = FALSE, quote = FALSE, na = "")
  } else {
    observations_file <- observations
  }
  tarvo_checked(c(arguments, "--observations", observations_file), progress = progress)
  read_calibration(out)
}
