# Generates the BIG5-to-GB table into OUTPUT and compares it with COMMITTED.
execute_process(
  COMMAND ${PYTHON} ${GENERATOR} --output ${OUTPUT} --opencc-dict ${OPENCC_DICT} --unihan ${UNIHAN}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_big5_table.py failed (${result})")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is out of date: run\n"
    "  ${GENERATOR} --output ${COMMITTED}")
endif()
