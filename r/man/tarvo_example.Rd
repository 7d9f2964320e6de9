\name{tarvo_example}
\alias{tarvo_example}
\title{Write the Bundled Example Input of a Model}
\description{
Writes the example input file(s) that come with the library for one model
into a folder, to run as they are or to edit.
}
\usage{
tarvo_example(model, dir, force = FALSE)
}
\arguments{
  \item{model}{the model: \code{"semi"}, \code{"forsucc"}, \code{"river"},
    \code{"cerio"} or \code{"morva"} (see \code{\link{tarvo_models}}).}
  \item{dir}{the folder, created when missing.}
  \item{force}{whether to replace input files that \code{dir} holds already
    and that differ from the example's; without it such a folder is refused
    with an error. Files that are the example's own are left as they are, so
    the same call may run twice.}
}
\value{\code{dir}, invisibly.}
\seealso{\code{\link{tarvo_inputs}}, \code{\link{tarvo_run}}}
\examples{
if (tarvo_available()) {
  folder <- tarvo_example("cerio", file.path(tempdir(), "trial"))
  list.files(folder)
  # The same files again: nothing to do, and no error.
  tarvo_example("cerio", folder)
  unlink(folder, recursive = TRUE)
}
}
