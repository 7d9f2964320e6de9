# One run of a model with named values changed; see man/tarvo_run.Rd.
tarvo_run <- function(model, dir = NULL, values = list()) {
  inputs <- model_files(model, "inputs")
  if (is.null(dir)) {
    dir <- tempfile(paste0("tarvo-", model, "-"))
  }
  dir.create(dir, recursive = TRUE, showWarnings = FALSE)
  if (!any(file.exists(file.path(dir, inputs)))) {
    tarvo_example(model, dir)
  }
  if (length(values) > 0L) {
    if (is.null(names(values)) || any(!nzchar(names(values)))) {
      stop("values must be named by the inputs' names, as list(time_step = 0.05)", call. = FALSE)
    }
    settings <- vapply(seq_along(values), function(i) {
      paste0(names(values)[i], "=", value_text(values[[i]]))
    }, character(1L))
    tarvo_checked(c("set", dir, settings))
  }
  started <- proc.time()[["elapsed"]]
  # The model reads its input itself, so that a refusal is reported as the
  # model reports it (the command's own check would report first).
  tarvo_checked(c("run", model, dir, "--no-check"))
  seconds <- proc.time()[["elapsed"]] - started
  # Only this model's result files: the folder may hold others'.
  files <- file.path(dir, model_files(model, "results"))
  files <- files[file.exists(files)]
  results <- tarvo_read(files)
  attr(results, "dir") <- dir
  attr(results, "files") <- files
  attr(results, "seconds") <- seconds
  results
}
