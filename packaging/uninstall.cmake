# Removes every file the last `cmake --install` wrote, then rebuilds the
# desktop's caches so the menu and the file associations forget the program.
# Folders are left: other programs may share them.
if(NOT EXISTS "${UNINSTALL_LIST}")
  message(FATAL_ERROR "Nothing to uninstall: ${UNINSTALL_LIST} is written by cmake --install.")
endif()
file(STRINGS "${UNINSTALL_LIST}" files)
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "Could not remove ${file}")
    endif()
  endif()
  # The prefix is what stands before the data folder in the desktop entry's path.
  if(file MATCHES "^(.*)/${TESMORA_DATADIR}/applications/[^/]+\\.desktop$")
    set(CMAKE_INSTALL_PREFIX "${CMAKE_MATCH_1}")
  endif()
endforeach()
file(REMOVE "${UNINSTALL_LIST}")
if(CMAKE_INSTALL_PREFIX)
  include(${CMAKE_CURRENT_LIST_DIR}/refresh_desktop_caches.cmake)
endif()
