# Runs the plain host and the host that defines library names of its own, each
# in a fresh folder, and compares their result files byte for byte.
# -DPLAIN=... -DINTERPOSING=... -DEXAMPLES=... -DWORK=...
foreach(host PLAIN INTERPOSING)
  set(dir ${WORK}/${host})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${${host}} ${EXAMPLES} ${dir} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${host} host failed: ${status}")
  endif()
endforeach()
foreach(result forsucc_out.txt forsucc_dex.txt river_out.txt river_dex.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/PLAIN/${result} ${WORK}/INTERPOSING/${result}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${result} differs when the host defines monod and height_dbh")
  endif()
endforeach()
