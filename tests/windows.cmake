# The Windows build of the tests: the host-level programs that make sense against the DLL
# (information, parameters, frames with read-back, GL state on return, the end-to-end pictures),
# run under Wine by .ci/windows. GoogleTest is built from source with the same toolchain.
set(QORFX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${QORFX_GTEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL)
# GoogleTest is not ours to hold to our warning flags.
set_property(TARGET gtest gtest_main PROPERTY COMPILE_OPTIONS "")

qorfx_sources(QORFX_TEST_SUPPORT_SOURCES support/*.cpp support/host/*.cpp)
add_library(qorfx_test_support STATIC ${QORFX_TEST_SUPPORT_SOURCES})
target_include_directories(qorfx_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(qorfx_test_support PUBLIC qorfx_host gtest)
target_compile_definitions(qorfx_test_support PRIVATE QORFX_PROBE_PATH="$<TARGET_FILE_NAME:QorFXProbe>")

file(GLOB QORFX_PROBE_SOURCES CONFIGURE_DEPENDS probe/*.cpp)
add_library(QorFXProbe SHARED ${QORFX_PROBE_SOURCES})
target_link_libraries(QorFXProbe PRIVATE qorfx_framework qorfx_ffgl qorfx_gl)
set_target_properties(QorFXProbe PROPERTIES PREFIX "")
target_link_options(QorFXProbe PRIVATE -static-libgcc -static-libstdc++ -static)

# Wine runs the programs from the build folder, where the DLLs sit beside them (the top level
# puts every Windows binary there): the plugins are named without a folder and found there.
function(qorfx_windows_test name)
  add_executable(qorfx_test_${name} ${ARGN})
  target_link_libraries(qorfx_test_${name} PRIVATE qorfx_test_support gtest_main)
  target_compile_definitions(qorfx_test_${name} PRIVATE
    QORFX_PLUGIN_PATH="$<TARGET_FILE_NAME:QorFXTidewrap>" QORFX_PROBE_PATH="$<TARGET_FILE_NAME:QorFXProbe>"
    QORFX_THUMBNAIL_FILE="${QORFX_THUMBNAIL_FILE}")
  add_dependencies(qorfx_test_${name} QorFXTidewrap QorFXProbe)
endfunction()
qorfx_windows_test(host host/TidewrapPanelTest.cpp host/GlStateTest.cpp host/PluginLifecycleTest.cpp
                   host/ProbeParametersTest.cpp host/ProbeTimingTest.cpp)
qorfx_windows_test(e2e e2e/EndToEndTest.cpp)

add_executable(qorfx_render_scenarios tools/RenderScenarios.cpp)
target_link_libraries(qorfx_render_scenarios PRIVATE qorfx_host)
add_dependencies(qorfx_render_scenarios QorFXTidewrap)
