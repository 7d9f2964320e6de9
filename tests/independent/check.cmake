# Runs one independent calculation of tests/data/<model>/ in a fresh directory
# and compares what it writes byte for byte with the committed expected files,
# so that an expected file cannot drift from the calculation that made it.
#
#   cmake -DPYTHON=... -DPROGRAM=.../independent_model.py -DWORK=dir
#         -DINPUT=case.txt -DEXPECTED=a_out.txt,a_dex.txt    (INPUT OUT DEX programs)
#   cmake ... -DCASE_DIR=dir -DEXPECTED=m_print_out.txt,...   (programs run in a folder of inputs)
#         -P check.cmake
string(REPLACE "," ";" EXPECTED "${EXPECTED}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

if(DEFINED INPUT)
  set(written)
  foreach(expected IN LISTS EXPECTED)
    get_filename_component(name "${expected}" NAME)
    list(APPEND written "${WORK}/${name}")
  endforeach()
  execute_process(COMMAND "${PYTHON}" "${PROGRAM}" "${INPUT}" ${written}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
else()
  file(GLOB inputs "${CASE_DIR}/*_inp.txt")
  file(COPY ${inputs} DESTINATION "${WORK}")
  set(written)
  foreach(expected IN LISTS EXPECTED)
    get_filename_component(name "${expected}" NAME)
    list(APPEND written "${WORK}/${name}")
  endforeach()
  execute_process(COMMAND "${PYTHON}" "${PROGRAM}" WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${status}):\n${errors}")
endif()

set(differing)
foreach(expected made IN ZIP_LISTS EXPECTED written)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${expected}" "${made}" RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    execute_process(COMMAND diff -u "${expected}" "${made}" OUTPUT_VARIABLE difference)
    string(SUBSTRING "${difference}" 0 4000 difference)
    message("${expected} differs from what the independent calculation writes:\n${difference}")
    list(APPEND differing "${expected}")
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "expected files no longer follow their independent calculation: ${differing}")
endif()
file(REMOVE_RECURSE "${WORK}")
