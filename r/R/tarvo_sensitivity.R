# Which inputs matter, through the command's sensitivity study; see
# man/tarvo_sensitivity.Rd.
tarvo_sensitivity <- function(model, ranges, outputs, method = "sobol", base = NULL, log = NULL,
                              statistic = NULL, at = NULL, n = NULL, trajectories = NULL,
                              levels = NULL, seed = NULL, bootstrap = NULL, until_width = NULL,
                              max_runs = NULL, jobs = NULL, out = NULL, force = FALSE,
                              progress = TRUE) {
  if (is.null(out)) out <- tempfile(paste0("tarvo-sensitivity-", model, "-"))
  arguments <- c("sensitivity", model)
  if (!is.null(base)) arguments <- c(arguments, base)
  arguments <- c(arguments, "-o", out, "--method", method, "--outputs", paste(outputs, collapse = ","))
  for (name in names(ranges)) {
    range <- ranges[[name]]
    arguments <- c(arguments, "--range",
                   paste0(name, "=", value_text(range[[1L]]), ":", value_text(range[[2L]])))
  }
  for (name in log) arguments <- c(arguments, "--log", name)
  options <- list(`--statistic` = statistic, `--at` = at, `--n` = n, `--trajectories` = trajectories,
                  `--levels` = levels, `--seed` = seed, `--bootstrap` = bootstrap,
                  `--until-width` = until_width, `--max-runs` = max_runs, `-j` = jobs)
  for (option in names(options)) {
    value <- options[[option]]
    if (is.null(value)) next
    arguments <- c(arguments, option, if (is.character(value)) value else value_text(value))
  }
  if (isTRUE(force)) arguments <- c(arguments, "--force")
  tarvo_checked(arguments, progress = progress)
  indices <- read_store_table(file.path(out, "results.sqlite"), "sensitivity")
  attr(indices, "dir") <- out
  indices
}
