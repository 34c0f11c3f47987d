# The release folder of each platform: the plugin and a short readme for its users.
#   cmake --install BUILD --prefix release/<platform> --component plugin
if(APPLE)
  install(TARGETS QorFXTidewrap LIBRARY DESTINATION . COMPONENT plugin)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/release/README-macos.txt DESTINATION . RENAME README.txt COMPONENT plugin)
elseif(WIN32)
  install(FILES $<TARGET_FILE:QorFXTidewrap> DESTINATION . COMPONENT plugin)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/release/README-windows.txt DESTINATION . RENAME README.txt COMPONENT plugin)
else()
  install(FILES $<TARGET_FILE:QorFXTidewrap> DESTINATION . COMPONENT plugin)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/release/README-linux.txt DESTINATION . RENAME README.txt COMPONENT plugin)
endif()
