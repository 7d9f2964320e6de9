in_notebook <- function() {
  isNamespaceLoaded("IRkernel") || isTRUE(getOption("knitr.in.progress"))
}
