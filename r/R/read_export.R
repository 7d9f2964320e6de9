# Reads a CSV file written by `tarvo export`: text columns as text (empty
# where empty), numbers as numbers, with NaN and infinities.
read_export <- function(path) {
  text_columns <- c("model", "file", "variable", "unit", "status", "message", "host")
  header <- names(read.csv(path, nrows = 1L, check.names = FALSE))
  classes <- ifelse(header %in% text_columns, "character", NA_character_)
  names(classes) <- header
  table <- read.csv(path, check.names = FALSE, colClasses = classes, na.strings = "",
                    stringsAsFactors = FALSE)
  for (column in intersect(header, text_columns)) {
    table[[column]][is.na(table[[column]])] <- ""
  }
  table
}
