# Runs psf2cells and fails when its output differs from the committed file.
execute_process(COMMAND ${PSF2CELLS} ${FONT16} ${FONT14} ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "psf2cells failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED}
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is out of date: regenerate it with psf2cells")
endif()
