# cmake -DCOMMAND="program;arg;..." -DEXPECT=REGEX -P RunExpect.cmake: runs the command and
# passes only when it exits with 0 and its standard output matches the expression.
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "exit ${result}: ${err}")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the output does not match '${EXPECT}'")
endif()
