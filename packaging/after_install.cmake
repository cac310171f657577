# Runs last in `cmake --install`. Staging into DESTDIR or building a package
# installs for another system, whose package manager refreshes its caches
# with its own triggers: nothing is done then.
if(DEFINED ENV{DESTDIR} OR CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/")
  return()
endif()
list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" installed)
file(WRITE "${TESMORA_UNINSTALL_LIST}" "${installed}\n")
include(${CMAKE_CURRENT_LIST_DIR}/refresh_desktop_caches.cmake)
