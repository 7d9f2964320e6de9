# A tab-separated table that the command printed, every cell as text.
read_tsv <- function(text) {
  read.delim(text = text, sep = "\t", quote = "", colClasses = "character", na.strings = character(),
             check.names = FALSE, comment.char = "")
}
