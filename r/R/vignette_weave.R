# The vignette engine's weave: runs the code blocks of a plain R session in
# order, in one environment, and writes an HTML page of the prose and of
# each block with what it printed. Without a tarvo command the code is shown
# unevaluated, with a note, so that the package still builds.
vignette_weave <- function(file, quiet = FALSE, ...) {
  escape <- function(text) {
    text <- gsub("&", "&amp;", text, fixed = TRUE)
    text <- gsub("<", "&lt;", text, fixed = TRUE)
    gsub(">", "&gt;", text, fixed = TRUE)
  }
  runs <- tarvo_available()
  session <- new.env(parent = globalenv())
  grDevices::pdf(NULL)
  on.exit(grDevices::graphics.off(), add = TRUE)
  html <- c("<!DOCTYPE html>", "<html><head><meta charset=\"utf-8\"><title>tarvo walkthrough</title>",
            "<style>body{max-width:50em;margin:auto;font-family:sans-serif} pre{background:#f4f4f4;padding:.5em}",
            "</style></head><body>")
  if (!runs) html <- c(html, "<p><em>No tarvo command was found when this page was made: the code is shown without its output.</em></p>")
  for (block in vignette_blocks(file)) {
    if (block$kind == "prose") {
      paragraphs <- split(block$lines, cumsum(!nzchar(trimws(block$lines))))
      for (paragraph in paragraphs) {
        text <- trimws(paste(paragraph, collapse = " "))
        if (!nzchar(text)) next
        html <- c(html, if (startsWith(text, "# ")) paste0("<h2>", escape(sub("^# ", "", text)), "</h2>")
                        else paste0("<p>", escape(text), "</p>"))
      }
    } else if (runs) {
      shown <- utils::capture.output(source(exprs = parse(text = block$lines, keep.source = TRUE), local = session,
                                            echo = TRUE, max.deparse.length = Inf, spaced = FALSE,
                                            prompt.echo = "> ", continue.echo = "+ "))
      html <- c(html, paste0("<pre>", paste(escape(shown), collapse = "\n"), "</pre>"))
    } else {
      html <- c(html, paste0("<pre>", paste(escape(block$lines), collapse = "\n"), "</pre>"))
    }
  }
  output <- sub("[.][^.]*$", ".html", basename(file))
  writeLines(c(html, "</body></html>"), output, useBytes = TRUE)
  output
}
