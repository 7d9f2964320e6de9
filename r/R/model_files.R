# The input ("inputs") or result ("results") file names of a model given by
# name or folder name, as the command lists them.
model_files <- function(model, kind) {
  table <- tarvo_models()
  row <- which(table$name == model | table$folder == model)
  if (length(row) == 0L) {
    tarvo_stop("tarvo_usage_error", paste0("tarvo: unknown model \"", model, "\"; the models are ",
                                           paste(table$name, collapse = ", ")), 64L)
  }
  strsplit(table[[kind]][row[1L]], " ", fixed = TRUE)[[1L]]
}
