# One run of a model with named values changed; see man/tarvo_run.Rd.
tarvo_run <- function(model, dir = NULL, values = list(), keep = FALSE) {
  inputs <- model_files(model, "inputs")
  temporary <- is.null(dir)
  if (temporary) {
    dir <- tempfile(paste0("tarvo-", model, "-"))
    # The temporary folder goes once its results are read, however the run ends.
    if (!isTRUE(keep)) on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  }
  dir.create(dir, recursive = TRUE, showWarnings = FALSE)
  if (!any(file.exists(file.path(dir, inputs)))) {
    tarvo_example(model, dir)
  }
  set_values(dir, values)
  started <- proc.time()[["elapsed"]]
  # The model reads its input itself, so that a refusal is reported as the
  # model reports it (the command's own check would report first).
  tarvo_checked(c("run", model, dir, "--no-check"))
  seconds <- proc.time()[["elapsed"]] - started
  # Only this model's result files: the folder may hold others'.
  files <- file.path(dir, model_files(model, "results"))
  files <- files[file.exists(files)]
  results <- tarvo_read(files)
  removed <- temporary && !isTRUE(keep)
  attr(results, "dir") <- if (removed) NULL else dir
  attr(results, "files") <- if (removed) basename(files) else files
  attr(results, "seconds") <- seconds
  results
}
