\name{tarvo_models}
\alias{tarvo_models}
\title{The Models of the tarvo Library}
\description{
Lists the five models of the library as the \command{tarvo} command knows
them: the names the other functions take, what each simulates, its entry
point, and the input and result files it reads and writes in its run folder.
}
\usage{
tarvo_models()
}
\value{
A data frame with one row per model and the columns \code{name} (what
\code{\link{tarvo_run}} takes), \code{folder} (also accepted as a name),
\code{title}, \code{entry} (the library's entry point), \code{built}
(\code{TRUE} when the library holds the model), \code{inputs} and
\code{results} (file names separated by spaces).
}
\details{
Every function of the package calls the \command{tarvo} command in a child
process. It is found through the environment variable \env{TARVO_COMMAND}
(the program), or beside the library named by \env{TARVO_LIBRARY}
(\file{<prefix>/bin/tarvo} for \file{<prefix>/lib/libtarvo.so}), or on the
\env{PATH}; the command finds the library beside it.
}
\seealso{\code{\link{tarvo_run}}, \code{\link{tarvo_example}}}
\examples{
if (tarvo_available()) {
  tarvo_models()[, c("name", "title")]
}
}
