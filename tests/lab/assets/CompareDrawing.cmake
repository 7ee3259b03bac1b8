# Runs SCRIPT into OUT and fails unless OUT equals the checked-in DRAWN.
execute_process(COMMAND python3 ${SCRIPT} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${DRAWN} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${DRAWN} is not what ${SCRIPT} draws: run it again and check the file in")
endif()
