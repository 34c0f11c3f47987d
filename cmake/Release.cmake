# The plugin as a user installs it: the plugin, the platform's install text, the project's licence
# and the licence notes.
#   cmake --install BUILD --prefix DIR --component plugin
# Left out of a plain install, which lays out qorfx and its plugin instead. .ci/release packs the
# three platforms' builds the same way, stripped, into versioned archives.
if(APPLE)
  set(QORFX_RELEASE_PLATFORM macos)
  install(TARGETS QorFXTidewrap LIBRARY DESTINATION . COMPONENT plugin EXCLUDE_FROM_ALL)
else()
  if(WIN32)
    set(QORFX_RELEASE_PLATFORM windows)
  else()
    set(QORFX_RELEASE_PLATFORM linux)
  endif()
  install(FILES $<TARGET_FILE:QorFXTidewrap> DESTINATION . COMPONENT plugin EXCLUDE_FROM_ALL)
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/release/INSTALL-${QORFX_RELEASE_PLATFORM}.txt DESTINATION . RENAME INSTALL.txt
        COMPONENT plugin EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT plugin EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/release/LICENSES.txt DESTINATION . COMPONENT plugin EXCLUDE_FROM_ALL)
