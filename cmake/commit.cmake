# Writes OUT (a header) with the commit of the source tree SOURCE, as
# `git rev-parse` gives it, or "unknown" outside a git checkout. The file is
# rewritten only when the commit changed, so that a build without a new
# commit recompiles nothing.
execute_process(COMMAND git rev-parse --short=12 HEAD
  WORKING_DIRECTORY ${SOURCE} OUTPUT_VARIABLE commit
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE found)
if(NOT found EQUAL 0 OR commit STREQUAL "")
  set(commit "unknown")
endif()
set(text "#define TARVO_COMMIT \"${commit}\"\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUT} "${text}")
endif()
