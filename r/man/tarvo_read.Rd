\name{tarvo_read}
\alias{tarvo_read}
\title{Read Results as One Tidy Data Frame}
\description{
Reads the result files of a run, or the database of a sweep, through
\command{tarvo export}.
}
\usage{
tarvo_read(path)
}
\arguments{
  \item{path}{a result file, a run folder (every result file in it) or the
    \file{results.sqlite} of a sweep; several paths make one table.}
}
\value{
A data frame with the columns \code{model}, \code{file}, \code{set_run},
\code{row}, \code{time}, \code{variable}, \code{value} and \code{unit}; for
a sweep's database the columns of its run table (\code{run}, the planned
values, \code{status} and the others) are joined in. Numbers are numeric,
with \code{NaN} and infinities where the files print them; \code{time} is
\code{NA} where a row has none.
}
\seealso{\code{\link{tarvo_run}}, \code{\link{tarvo_sweep}}}
\examples{
if (tarvo_available()) {
  folder <- attr(tarvo_run("cerio", keep = TRUE), "dir")
  tarvo_read(file.path(folder, "cerio_dex.txt"))
  unlink(folder, recursive = TRUE)
}
}
