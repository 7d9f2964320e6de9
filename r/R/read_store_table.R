# One table of an experiment's results database, in the order it was written.
read_store_table <- function(database, table) {
  connection <- DBI::dbConnect(RSQLite::SQLite(), database, flags = RSQLite::SQLITE_RO)
  on.exit(DBI::dbDisconnect(connection), add = TRUE)
  DBI::dbGetQuery(connection, paste0("SELECT * FROM ", DBI::dbQuoteIdentifier(connection, table),
                                     " ORDER BY rowid"))
}
