\name{tarvo_sweep}
\alias{tarvo_sweep}
\title{Many Runs of a Model: Grids, Latin Hypercubes and Plans}
\description{
Runs a plan of many runs of one model through \command{tarvo sweep}, each
run in a folder of its own, several at once, and returns the results of
every run joined with the run table.
}
\usage{
tarvo_sweep(model, base = NULL, grid = NULL, lhs = NULL, plan = NULL,
            jobs = NULL, out = NULL, replicates = NULL, progress = TRUE)
}
\arguments{
  \item{model}{the model (see \code{\link{tarvo_models}}).}
  \item{base}{a folder with the base inputs; \code{NULL} takes the bundled
    example.}
  \item{grid}{a named list of values per input, as
    \code{list(time_step = c(0.1, 0.2))}; several entries give every
    combination. A text \code{"FROM:TO:N"} gives N evenly spaced values.}
  \item{lhs}{a Latin hypercube, as \code{list(runs = 20, ranges =
    list(time_step = c(0.1, 0.3)), seed = 1)}; the same seed gives the same
    plan.}
  \item{plan}{a data frame, or the path of a CSV file, with one row per run
    and input names as column names.}
  \item{jobs}{how many runs at once; \code{NULL}: one per core.}
  \item{out}{the sweep folder; \code{NULL} makes a new temporary one.
    Sweeping the same plan into it again resumes the sweep.}
  \item{replicates}{for the gap model, copies of every plan point with seeds
    1 to \code{replicates}.}
  \item{progress}{\code{TRUE} shows the sweep's progress while it runs: a
    bar in a notebook or a knitted document, a message at every tenth of the
    runs elsewhere (a console, a log); \code{FALSE} hides it; a
    \code{function(done, total, line)} receives it instead.}
}
\value{
A data frame with the columns of \code{\link{tarvo_read}} and those of the
run table (\code{run}, one column per planned input, \code{status},
\code{message}, \code{seconds}, \code{host}). Its attribute \code{dir} names
the sweep folder and \code{runs} holds the run table itself, failed runs
included.
}
\section{Errors}{
A plan with an unknown input name or a value out of range is refused whole
with a condition of class \code{tarvo_input_error}.
}
\seealso{\code{\link{tarvo_run}}, \code{\link{tarvo_read}}}
\examples{
if (tarvo_available()) {
  sweep <- tarvo_sweep("cerio", grid = list(time_step = c(0.125, 0.25)), jobs = 2)
  table(sweep$run)
  unlink(attr(sweep, "dir"), recursive = TRUE)
}
}
