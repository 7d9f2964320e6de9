# The models of the library; see man/tarvo_models.Rd.
tarvo_models <- function() {
  table <- read_tsv(tarvo_checked(c("models", "--tsv"))$out)
  table$built <- table$built == "yes"
  table
}
