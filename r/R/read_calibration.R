# The best run, the history and the observations of the calibration in the
# folder out, from its results database.
read_calibration <- function(out) {
  connection <- DBI::dbConnect(RSQLite::SQLite(), file.path(out, "results.sqlite"),
                               flags = RSQLite::SQLITE_RO)
  on.exit(DBI::dbDisconnect(connection), add = TRUE)
  history <- DBI::dbGetQuery(connection, "SELECT * FROM calibration ORDER BY generation, run")
  observations <- DBI::dbReadTable(connection, "calibration_observations")
  best_run <- DBI::dbGetQuery(connection,
                              "SELECT value FROM meta WHERE key = 'calibration_best_run'")$value
  best <- history[history$run == as.integer(best_run), , drop = FALSE]
  rownames(best) <- NULL
  list(best = best, history = history, observations = observations, dir = out)
}
