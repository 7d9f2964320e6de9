\name{tarvo_report}
\alias{tarvo_report}
\title{A Page About an Experiment}
\description{
Writes one HTML page about the experiment in a folder (a sweep, a
sensitivity analysis or a calibration) with \command{tarvo report}. The page
opens from disk with no network: the provenance, the runs and their
failures grouped by message, every output's median with its 25--75 \% and
5--95 \% bands over time, its mean over each run against every varied input,
and the charts of the method (the indices with their intervals and their
convergence; the search over the generations, the best run against the
observations, the Pareto front).
}
\usage{
tarvo_report(out, file = NULL, outputs = NULL)
}
\arguments{
\item{out}{the experiment's folder, holding \file{results.sqlite}.}
\item{file}{the page to write; by default \file{report.html} in \code{out}.}
\item{outputs}{result columns to show (registry names; \code{"name[*]"} for
every index); by default every series over time.}
}
\value{The path of the page written.}
\details{A folder without an experiment signals a \code{tarvo_error}.}
\seealso{\code{\link{tarvo_sweep}}}
\examples{
\dontrun{
sweep <- tarvo_sweep("river", grid = list(depth = c(1, 2)))
browseURL(tarvo_report(attr(sweep, "dir")))
}
}
