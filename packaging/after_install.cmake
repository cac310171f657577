# Runs last in `cmake --install`. Staging into DESTDIR (as CPack does for the
# package) installs for another system, whose package manager refreshes its
# caches with its own triggers: nothing is done then.
if(DEFINED ENV{DESTDIR})
  return()
endif()
# What the uninstall target needs, as a script it includes: where, and what.
file(WRITE "${TESMORA_UNINSTALL_LIST}"
     "set(CMAKE_INSTALL_PREFIX [==[${CMAKE_INSTALL_PREFIX}]==])\n"
     "set(TESMORA_DATADIR [==[${TESMORA_DATADIR}]==])\n"
     "set(installed_files [==[${CMAKE_INSTALL_MANIFEST_FILES}]==])\n")
include(${CMAKE_CURRENT_LIST_DIR}/refresh_desktop_caches.cmake)
