"""What the end-to-end tests share: servers to run the real editor on, the
editor driven through them, and the pictures they compare.

  waiting         Failure, wait_until and the deadline every wait keeps
  processes       stopping helper processes, and ending them with the test
  needed_tools    skipping (or, in CI, failing) when the machine lacks a tool
  journals        a run's recovery journal read from outside: its strokes
  pictures        screenshots as rasters, pictures made and read back
  crafted_pictures  small files whose decoding would cost far beyond their size
  window_layout   where the window's controls lie in its client area
  editor_env      the environment the editor runs in, apart from the user's
  x11             an Xvfb of the test's own
  x11_editor      the editor on that X server, pointer and keys by xdotool
  wayland         a headless sway, whom it runs as, a virtual pointer
  wayland_editor  the editor on that sway, read back in device pixels

The tests run as scripts from this folder's parent, so they import these as
`from harness.x11 import XServer`.
"""
