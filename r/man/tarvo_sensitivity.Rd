\name{tarvo_sensitivity}
\alias{tarvo_sensitivity}
\title{Which Inputs Matter: Sobol Indices and Morris Screening}
\description{
Runs a sensitivity study of one model through \command{tarvo sensitivity}:
a Saltelli design for first-order and total Sobol indices, or Morris
trajectories for elementary effects, over ranges of named inputs, every run
in a folder of its own, several at once. Returns the table of indices with
their 95 \% bootstrap intervals.
}
\usage{
tarvo_sensitivity(model, ranges, outputs, method = "sobol", base = NULL,
                  log = NULL, statistic = NULL, at = NULL, n = NULL,
                  trajectories = NULL, levels = NULL, seed = NULL,
                  bootstrap = NULL, until_width = NULL, max_runs = NULL,
                  jobs = NULL, out = NULL, force = FALSE,
                  progress = TRUE)
}
\arguments{
  \item{model}{the model (see \code{\link{tarvo_models}}).}
  \item{ranges}{a named list of ranges, as
    \code{list(growth_max = c(0.05, 0.2), depth = c(1, 4))}; the names are
    those of \code{\link{tarvo_inputs}}. A range must lie inside what the
    entry accepts, its low end below its high end.}
  \item{outputs}{result columns, as \code{c("chlorophyll", "nitrogen")};
    \code{"basal_area[*]"} for every index of a column.}
  \item{method}{\code{"sobol"} or \code{"morris"}.}
  \item{base}{a folder with the base inputs; \code{NULL} takes the bundled
    example.}
  \item{log}{names of ranges sampled on a logarithmic scale.}
  \item{statistic}{what a run gives an output: \code{"mean"} (the default),
    \code{"last"}, \code{"max"} or \code{"min"} of the printed rows of its
    first run.}
  \item{at}{instead of a statistic, the value at this printed time.}
  \item{n}{Sobol: groups of the first round, a power of two (1024).}
  \item{trajectories, levels}{Morris: trajectories (20) and levels (4).}
  \item{seed}{the seed of the design and the bootstrap (1).}
  \item{bootstrap}{bootstrap resamples (1000, at least 100).}
  \item{until_width}{double the design round after round, reusing every
    run, until every interval is narrower than this.}
  \item{max_runs}{with \code{until_width}: no round beyond this many runs.}
  \item{jobs}{how many runs at once; \code{NULL}: one per core.}
  \item{out}{the study's folder; \code{NULL} makes a new temporary one.
    Calling again with the same folder resumes the study.}
  \item{force}{replace another experiment that \code{out} holds.}
  \item{progress}{\code{TRUE} shows the runs' progress while it works: a
    bar in a notebook or a knitted document, a message per report elsewhere
    (a console, a log); \code{FALSE} hides it; a
    \code{function(done, total, line)} receives it instead.}
}
\value{
A data frame with one row per round, output, parameter and index: columns
\code{round}, \code{runs}, \code{output}, \code{statistic},
\code{parameter}, \code{index_name} (\code{S1} and \code{ST}, or \code{mu},
\code{mu_star} and \code{sigma}), \code{value}, \code{low}, \code{high}
and \code{flag} (\code{"negative S1"} or \code{"S1 above ST"} where the
runs are too few). Its attribute \code{dir} names the study's folder.
}
\section{Errors}{
An unknown input, a range the entry cannot take, an output the model does
not print or a setting out of bounds (\code{n} not a power of two) is
refused before anything runs, with a condition of class
\code{tarvo_input_error}.
}
\seealso{\code{\link{tarvo_sweep}}, \code{\link{tarvo_inputs}}}
\examples{
\dontrun{
indices <- tarvo_sensitivity("river", list(growth_max = c(0.05, 0.2),
                                           graze_max = c(0.5, 1.5),
                                           steele_opt = c(100, 300)),
                             "chlorophyll", n = 64, jobs = 4)
subset(indices, index_name == "ST" & round == max(round))
}
}
