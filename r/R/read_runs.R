# The run table of a sweep's results database: one row per run, failed runs
# included.
read_runs <- function(database) {
  connection <- DBI::dbConnect(RSQLite::SQLite(), database, flags = RSQLite::SQLITE_RO)
  on.exit(DBI::dbDisconnect(connection), add = TRUE)
  DBI::dbReadTable(connection, "runs", check.names = FALSE)
}
