# Many runs of a model through the command's sweep; see man/tarvo_sweep.Rd.
tarvo_sweep <- function(model, base = NULL, grid = NULL, lhs = NULL, plan = NULL, jobs = NULL,
                        out = NULL, replicates = NULL, progress = TRUE) {
  if (is.null(out)) out <- tempfile(paste0("tarvo-sweep-", model, "-"))
  arguments <- c("sweep", model)
  if (!is.null(base)) arguments <- c(arguments, base)
  arguments <- c(arguments, "-o", out, sweep_arguments(grid, lhs))
  if (!is.null(jobs)) arguments <- c(arguments, "-j", as.character(as.integer(jobs)))
  if (!is.null(replicates)) arguments <- c(arguments, "--replicates", as.character(as.integer(replicates)))
  if (is.data.frame(plan)) {
    plan_file <- tempfile("tarvo-plan-", fileext = ".csv")
    on.exit(unlink(plan_file), add = TRUE)
    write.csv(plan, plan_file, row.names = FALSE, quote = FALSE)
    arguments <- c(arguments, "--plan", plan_file)
  } else if (!is.null(plan)) {
    arguments <- c(arguments, "--plan", plan)
  }
  tarvo_checked(arguments, progress = progress)
  database <- file.path(out, "results.sqlite")
  results <- tarvo_read(database)
  attr(results, "dir") <- out
  attr(results, "runs") <- read_runs(database)
  results
}
