"""The environment the editor runs in during a test."""

import os


def editor_env(x_env, workdir):
    """The environment the editor runs in: a home of its own under workdir
    (made when missing) and the X server's display."""
    home = os.path.join(workdir, "home")
    runtime = os.path.join(workdir, "runtime")
    os.makedirs(home, exist_ok=True)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(x_env)
    # No desktop around it: Qt's own widgets dialogs, no scaling, and
    # nothing remembered from the user who runs the test.
    for var in (
        "QT_QPA_PLATFORMTHEME",
        "QT_STYLE_OVERRIDE",
        "QT_SCALE_FACTOR",
        "QT_SCREEN_SCALE_FACTORS",
        "QT_ENABLE_HIGHDPI_SCALING",
        "QT_FONT_DPI",
        "XDG_CURRENT_DESKTOP",
        "DESKTOP_SESSION",
        "KDE_FULL_SESSION",
        "GNOME_DESKTOP_SESSION_ID",
        "DBUS_SESSION_BUS_ADDRESS",
    ):
        env.pop(var, None)
    env.update(
        QT_QPA_PLATFORM="xcb",
        HOME=home,
        XDG_CONFIG_HOME=os.path.join(home, ".config"),
        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
        XDG_CACHE_HOME=os.path.join(home, ".cache"),
        # The recovery journals too, never the user's own.
        XDG_STATE_HOME=os.path.join(home, ".local", "state"),
        XDG_RUNTIME_DIR=runtime,
        LANG="C.UTF-8",
        NO_AT_BRIDGE="1",
        QT_ACCESSIBILITY="0",
    )
    return env
