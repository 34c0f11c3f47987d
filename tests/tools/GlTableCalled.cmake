# Every entry of the plugin's GL function table is called somewhere in src/. The loader requires
# each entry, so one that nothing calls would refuse, for nothing, a driver that lacks it; a call
# to an entry missing from the table does not compile, so only this direction needs a check.
#
# usage: cmake -DSOURCE_DIR=<repository> -P GlTableCalled.cmake
file(READ "${SOURCE_DIR}/src/gl/GlFunctions.h" header)
string(REGEX MATCHALL "X\\(gl[A-Za-z0-9]+\\)" entries "${header}")
list(LENGTH entries count)
if(count EQUAL 0)
  message(FATAL_ERROR "no table entries found in src/gl/GlFunctions.h")
endif()

file(GLOB_RECURSE sources "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.h")
set(code "")
foreach(source ${sources})
  file(READ "${source}" text)
  string(APPEND code "${text}")
endforeach()

set(uncalled "")
foreach(entry ${entries})
  string(REGEX REPLACE "X\\((gl[A-Za-z0-9]+)\\)" "\\1" name "${entry}")
  string(FIND "${code}" "gl.${name}(" at)
  if(at EQUAL -1)
    list(APPEND uncalled ${name})
  endif()
endforeach()
if(uncalled)
  message(FATAL_ERROR "in the GL table but called nowhere in src/: ${uncalled}")
endif()
message(STATUS "${count} table entries, each called")
