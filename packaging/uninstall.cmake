# Removes every file the last `cmake --install` wrote, then rebuilds the
# desktop's caches so the menu and the file associations forget the program.
# Folders are left: other programs may share them.
if(NOT EXISTS "${UNINSTALL_LIST}")
  message(FATAL_ERROR "Nothing to uninstall: ${UNINSTALL_LIST} is written by cmake --install.")
endif()
include("${UNINSTALL_LIST}")
foreach(file IN LISTS installed_files)
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "Could not remove ${file}")
    endif()
  endif()
endforeach()
file(REMOVE "${UNINSTALL_LIST}")
include(${CMAKE_CURRENT_LIST_DIR}/refresh_desktop_caches.cmake)
