# The Python package: installed into the prefix's site-packages (the folder
# the chosen interpreter searches under a prefix), found by
# `import tarvo` there; it finds the command and the library beside it.
#
# The interpreter: the first of Debian's /usr/bin/python3 and the python3
# on the PATH that imports pandas (the package's one dependency), so that a
# PATH led elsewhere (pyenv, a venv without pandas) does not hide the one the
# system's packages went into; else the first of them that exists.
set(tarvo_python_candidates)
if(EXISTS /usr/bin/python3)
  list(APPEND tarvo_python_candidates /usr/bin/python3)
endif()
find_program(tarvo_path_python NAMES python3 NO_CACHE)
if(tarvo_path_python)
  list(APPEND tarvo_python_candidates ${tarvo_path_python})
endif()
set(tarvo_default_python "")
foreach(candidate ${tarvo_python_candidates})
  execute_process(COMMAND ${candidate} -c "import pandas" RESULT_VARIABLE lacks_pandas OUTPUT_QUIET ERROR_QUIET)
  if(NOT lacks_pandas)
    set(tarvo_default_python ${candidate})
    break()
  endif()
endforeach()
if(NOT tarvo_default_python AND tarvo_python_candidates)
  list(GET tarvo_python_candidates 0 tarvo_default_python)
endif()
set(TARVO_PYTHON "${tarvo_default_python}" CACHE FILEPATH
  "Python interpreter whose site-packages receives the package and that runs its tests")

set(tarvo_python_site "")
if(TARVO_PYTHON)
  # Debian's interpreters search dist-packages under a prefix, others
  # site-packages.
  execute_process(
    COMMAND ${TARVO_PYTHON} -c
      "import sys, sysconfig; v = '%d.%d' % sys.version_info[:2]; print('lib/python' + v + ('/dist-packages' if 'deb_system' in sysconfig.get_scheme_names() else '/site-packages'))"
    OUTPUT_VARIABLE tarvo_python_site OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE tarvo_python_failed)
  if(tarvo_python_failed)
    set(tarvo_python_site "")
  endif()
endif()
if(NOT tarvo_python_site)
  set(tarvo_python_site "lib/python3/site-packages")
endif()
set(TARVO_PYTHON_INSTALL_DIR "${tarvo_python_site}" CACHE STRING
  "Folder under the prefix that receives the Python package tarvo")

install(DIRECTORY python/tarvo DESTINATION ${TARVO_PYTHON_INSTALL_DIR}
  FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
