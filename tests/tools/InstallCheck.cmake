# Installs the build into a fresh prefix and runs the installed qorfx from there: it must find
# its default plugin relative to itself.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P InstallCheck.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE installed
                OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
execute_process(COMMAND ${PREFIX}/bin/qorfx info RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT out MATCHES "Qor FX Tidewrap")
  message(FATAL_ERROR "the installed qorfx did not find its plugin (exit ${code}):\n${out}${err}")
endif()
string(REGEX MATCH "file +[^\n]*" file "${out}")
if(NOT file MATCHES "^file +${PREFIX}/")
  message(FATAL_ERROR "the installed qorfx used a plugin outside its prefix: ${file}")
endif()
message(STATUS "installed qorfx runs with its ${file}")
