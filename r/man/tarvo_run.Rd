\name{tarvo_run}
\alias{tarvo_run}
\title{Run a Model With Named Values Changed}
\description{
Runs one model in a folder of its own, after setting the named input values,
and returns every number of its result files as a tidy data frame. The run
happens in a child process: a refused input signals an error that the session
can catch, and an interrupt ends the run.
}
\usage{
tarvo_run(model, dir = NULL, values = list(), keep = FALSE)
}
\arguments{
  \item{model}{the model (see \code{\link{tarvo_models}}).}
  \item{dir}{the run folder. \code{NULL} makes a new temporary folder
    holding the bundled example, removed once the results are read unless
    \code{keep} is \code{TRUE}; a folder without the model's input files
    receives the bundled example first, and one that holds them runs as it
    is, so the same call may run twice.}
  \item{values}{a named list of input values, by the names of
    \code{\link{tarvo_inputs}}, indexed entries as
    \code{list("dbh_max[2]" = 40)}. They are written into the input files of
    \code{dir} before the run; when one is refused no file changes.}
  \item{keep}{whether the temporary folder of a run without \code{dir}
    stays.}
}
\value{
A data frame with one row per printed number and the columns of
\command{tarvo export}: \code{model}, \code{file}, \code{set_run},
\code{row}, \code{time}, \code{variable}, \code{value}, \code{unit}. Its
attributes \code{dir} (the run folder; \code{NULL} once a temporary one
was removed), \code{files} (the result files, by name alone once their
folder was removed) and
\code{seconds} (how long the run took) describe the run.
}
\section{Errors}{
A refused input, or a refused value, signals a condition of class
\code{tarvo_input_error} whose message is the report as the model writes it
(file, record, column, field and reason); a result file that cannot be
written signals \code{tarvo_output_error}; any other failure
\code{tarvo_error}; a call the command cannot follow (an unknown model)
\code{tarvo_usage_error}. All of them are also of class \code{tarvo_error} and
\code{error}, and carry the command's exit status as \code{status}.
}
\seealso{\code{\link{tarvo_read}}, \code{\link{tarvo_sweep}}}
\examples{
if (tarvo_available()) {
  results <- tarvo_run("river", values = list(time_step = 0.05))
  head(results)
  attr(results, "seconds")
  outcome <- tryCatch(tarvo_run("river", values = list(time_step = -1)),
                      tarvo_input_error = function(e) conditionMessage(e))
  outcome
}
}
