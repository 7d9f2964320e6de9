# Every named input of a model with its value; see man/tarvo_inputs.Rd.
tarvo_inputs <- function(model, dir = NULL) {
  arguments <- c("inputs", model)
  if (!is.null(dir)) arguments <- c(arguments, dir)
  read_tsv(tarvo_checked(c(arguments, "--tsv"))$out)
}
