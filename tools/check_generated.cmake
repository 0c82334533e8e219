# Makes a generated file again and fails when it differs from the one in the
# tree. GENERATOR_COMMAND: the generator and its arguments, separated by "|",
# writing OUTPUT; COMMITTED: the file in the tree; REGENERATE: the command
# line that brings it up to date, shown when it is out of date.
string(REPLACE "|" ";" command "${GENERATOR_COMMAND}")
execute_process(COMMAND ${command} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  string(REPLACE "|" " " shown "${GENERATOR_COMMAND}")
  message(FATAL_ERROR "${shown} failed (${result})")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is out of date: run\n  ${REGENERATE}")
endif()
