\name{tarvo_inputs}
\alias{tarvo_inputs}
\title{The Named Inputs of a Model and Their Values}
\description{
Lists every named input entry of a model with its value in a folder's input
files, its unit and what it means, as \command{tarvo inputs --tsv} prints
them.
}
\usage{
tarvo_inputs(model, dir = NULL)
}
\arguments{
  \item{model}{the model (see \code{\link{tarvo_models}}).}
  \item{dir}{a folder holding the model's input files; \code{NULL} (or a
    folder holding none) lists the bundled example.}
}
\value{
A data frame whose columns begin with \code{name} (what
\code{\link{tarvo_run}} takes in \code{values}), \code{file}, \code{value},
\code{unit} and \code{description}, followed by whatever else the command
lists. Every cell is text; values stand as they are written in the file.
}
\seealso{\code{\link{tarvo_run}}}
\examples{
if (tarvo_available()) {
  inputs <- tarvo_inputs("cerio")
  inputs[, c("name", "value", "unit")]
}
}
