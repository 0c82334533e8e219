# Generates the Japanese and Korean tables into OUTPUT with GENERATOR and
# compares them with the COMMITTED file.
execute_process(
  COMMAND ${PYTHON} ${GENERATOR} --output ${OUTPUT} --iconv ${ICONV}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${result})")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is out of date: run\n"
    "  ${GENERATOR} --output ${COMMITTED}")
endif()
