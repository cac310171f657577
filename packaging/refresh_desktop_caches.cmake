# Rebuilds the desktop's caches under CMAKE_INSTALL_PREFIX: the table of which
# program opens which file type, and the icon theme's index where the theme
# has one. A missing tool is no error: the desktop rebuilds them itself later.
set(data ${CMAKE_INSTALL_PREFIX}/${TESMORA_DATADIR})
find_program(update_desktop_database update-desktop-database)
if(update_desktop_database AND IS_DIRECTORY ${data}/applications)
  message(STATUS "Updating the desktop database: ${data}/applications")
  execute_process(COMMAND ${update_desktop_database} -q ${data}/applications)
endif()
find_program(update_icon_cache gtk-update-icon-cache)
if(update_icon_cache AND EXISTS ${data}/icons/hicolor/index.theme)
  message(STATUS "Updating the icon cache: ${data}/icons/hicolor")
  execute_process(COMMAND ${update_icon_cache} -q -t -f ${data}/icons/hicolor)
endif()
