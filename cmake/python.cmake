# The Python package: installed into the prefix's site-packages (the folder
# the chosen interpreter searches under a prefix), found by
# `import tarvo` there; it finds the command and the library beside it.
if(EXISTS /usr/bin/python3)
  set(tarvo_default_python /usr/bin/python3)
else()
  find_program(tarvo_default_python NAMES python3)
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
