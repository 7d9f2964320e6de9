\name{tarvo_calibrate}
\alias{tarvo_calibrate}
\title{Calibrate a Model Against Observations}
\description{
Searches the values of a model's named inputs within ranges that make its
results reproduce observations, through \command{tarvo calibrate}. Every
evaluation is a run of the model stored in the calibration folder; a
generation of an island of the search is a batch of runs made at once.
}
\usage{
tarvo_calibrate(model, observations, ranges, base = NULL, metric = "kge",
                log = NULL, weights = NULL, algorithm = NULL, budget = NULL,
                seed = NULL, population = NULL, islands = NULL, polish = FALSE,
                jobs = NULL, out = NULL, progress = TRUE)
}
\arguments{
  \item{model}{the model (see \code{\link{tarvo_models}}).}
  \item{observations}{a data frame, or the path of a CSV file, with the
    columns \code{variable} (a result column name), \code{time} and
    \code{value}, and optionally \code{weight} or \code{sd}, \code{file}
    and \code{set_run}.}
  \item{ranges}{a named list of ranges, as \code{list(growth_max = c(1, 3))}.}
  \item{base}{a folder with the base inputs; \code{NULL} takes the bundled
    example.}
  \item{metric}{\code{"kge"}, \code{"kge2012"}, \code{"nse"}, \code{"rmse"},
    \code{"pbias"} or \code{"loglik"} (needs \code{sd}).}
  \item{log}{names of inputs searched on a log scale.}
  \item{weights}{a named list or vector of weights of the observed variables
    in the sum of their metrics.}
  \item{algorithm}{\code{"pso_gen"} (the default), \code{"gaco"}, or
    \code{"nsga2"}, which keeps each observed variable an objective of its
    own.}
  \item{budget}{the most runs (the command's default: 1000).}
  \item{seed}{the seed of the search: the same seed gives the same
    calibration.}
  \item{population}{runs per generation of an island.}
  \item{islands}{populations searched apart at once, each with an equal share
    of the budget (default one per 500 runs of the budget, at most 6).}
  \item{polish}{a local search (BOBYQA) from the best point with a fifth of
    the budget.}
  \item{jobs}{how many runs at once; \code{NULL}: one per core.}
  \item{out}{the calibration folder; \code{NULL} makes a new temporary one.
    Calling again with the same arguments after an interruption carries on.}
  \item{progress}{\code{TRUE} shows the runs' progress while it works: a
    bar in a notebook or a knitted document, a message per report elsewhere
    (a console, a log); \code{FALSE} hides it; a
    \code{function(done, total, line)} receives it instead.}
}
\value{
A list: \code{best}, a data frame of one row (the best run:
\code{generation}, \code{run}, one column per calibrated input, the metric
and \code{objective}); \code{history}, the same columns for every run;
\code{observations}, as stored; \code{dir}, the calibration folder, whose
\file{best} folder holds the inputs with the best values and their results.
}
\section{Errors}{
Observations with an unknown variable, a time outside the printed times, a
value that is not a number or a variable observed twice at one time, and a
range its input cannot take, are refused before anything runs with a
condition of class \code{tarvo_input_error}.
}
\seealso{\code{\link{tarvo_sweep}}, \code{\link{tarvo_run}}}
\examples{
\dontrun{
observed <- data.frame(variable = "nitrogen", time = c(30, 90, 180), value = c(2.1, 1.7, 1.2))
fit <- tarvo_calibrate("river", observed, ranges = list(n_half = c(0.01, 0.1)), budget = 200)
fit$best
}
}
