# The release folder of each platform: the plugin and a short readme for its users.
#   cmake --install BUILD --prefix release/<platform> --component plugin
# Left out of a plain install, which lays out qorfx and its plugin instead.
if(APPLE)
  install(TARGETS QorFXTidewrap LIBRARY DESTINATION . COMPONENT plugin EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/release/README-macos.txt DESTINATION . RENAME README.txt COMPONENT plugin EXCLUDE_FROM_ALL)
elseif(WIN32)
  install(FILES $<TARGET_FILE:QorFXTidewrap> DESTINATION . COMPONENT plugin EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/release/README-windows.txt DESTINATION . RENAME README.txt COMPONENT plugin EXCLUDE_FROM_ALL)
else()
  install(FILES $<TARGET_FILE:QorFXTidewrap> DESTINATION . COMPONENT plugin EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/release/README-linux.txt DESTINATION . RENAME README.txt COMPONENT plugin EXCLUDE_FROM_ALL)
endif()
