# Skips for a machine without the tarvo command, and for a command that lacks
# a subcommand a test needs.
has_command <- function() {
  found <- tryCatch(tarvo_command(), tarvo_error = function(e) "")
  nzchar(found)
}

skip_without_command <- function() {
  if (!has_command()) skip("the tarvo command is not found (set TARVO_COMMAND or TARVO_LIBRARY)")
}

skip_without_subcommand <- function(...) {
  skip_without_command()
  for (name in c(...)) {
    if (tarvo_call(c(name, "--help"))$status != 0L) skip(paste0("this tarvo command has no `", name, "`"))
  }
}

# A stand-in command, a shell script, named by TARVO_COMMAND until the
# calling test ends.
with_fake_command <- function(script, code) {
  path <- tempfile("fake-tarvo-")
  writeLines(c("#!/bin/sh", script), path)
  Sys.chmod(path, "0755")
  old <- Sys.getenv("TARVO_COMMAND", unset = NA)
  Sys.setenv(TARVO_COMMAND = path)
  on.exit({
    if (is.na(old)) Sys.unsetenv("TARVO_COMMAND") else Sys.setenv(TARVO_COMMAND = old)
    unlink(path)
  }, add = TRUE)
  force(code)
}

# Inputs the models refuse, written over the example: the file (its content
# NA: removed) and the text the report must hold.
broken_inputs <- data.frame(
  model = c("semi", "forsucc", "river", "cerio", "morva"),
  file = c("semi_inp.txt", "forsucc_inp.txt", "river_inp.txt", "cerio_inp.txt", "m_species_inp.txt"),
  text = c("      5\n   x.10     10  30.00\n", "Sensitivity dbh_max\nEnd 40\n",
           "Sensitivity p_load\nEnd 30000\n", "", NA),
  reported = c("semi_inp.txt:2", "forsucc_inp.txt", "river_inp.txt", "cerio_inp.txt:1: End of file",
               "File 'm_species_inp.txt' does not exist"),
  stringsAsFactors = FALSE)

export_columns <- c("model", "file", "set_run", "row", "time", "variable", "value", "unit")
