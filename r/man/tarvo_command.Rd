\name{tarvo_command}
\alias{tarvo_command}
\alias{tarvo_available}
\title{The tarvo Command the Package Calls}
\description{
Every function of the package runs the \command{tarvo} command in a child
process. \code{tarvo_command} tells which one it finds, and
\code{tarvo_available} whether it finds one.
}
\usage{
tarvo_command()
tarvo_available()
}
\details{
The command is looked for in this order:
\enumerate{
  \item \code{options(tarvo.command = "path/to/tarvo")};
  \item the environment variable \env{TARVO_COMMAND};
  \item beside the library named by \env{TARVO_LIBRARY}
    (\file{<prefix>/bin/tarvo} for \file{<prefix>/lib/libtarvo.so},
    \file{app/tarvo} in a build folder);
  \item in a source checkout of tarvo (the working directory or a folder
    above it): its \file{build/app/tarvo}, else its \file{./tarvo} script,
    which builds the command on first use;
  \item \command{tarvo} on the \env{PATH} (after \command{cmake --install}).
}
A relative path counts from the working directory and is made absolute; a
name without a folder is looked up on the \env{PATH}. When none is found,
the error names every way to give it.
}
\value{
\code{tarvo_command}: the absolute path of the command; a condition of
class \code{tarvo_error} when there is none. \code{tarvo_available}:
\code{TRUE} or \code{FALSE}.
}
\seealso{\code{\link{tarvo_run}}}
\examples{
if (tarvo_available()) tarvo_command()
}
