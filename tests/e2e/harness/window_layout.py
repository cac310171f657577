"""Where the main window stands and where its controls lie: the window's own
layout at scale 1, in pixels of its client area (below the menu bar)."""

TITLE = "Tesmora ："
WINDOW_POS = (213, 106)
CLIENT_SIZE = (391, 320)

# Client coordinates of the controls the tests look at or click.
IMAGE2 = (16, 16)  # magnified view, 256 x 256, 8 screen pixels per image pixel
IMAGE1 = (320, 20)  # actual-size view, 32 x 32
PANEL3 = (296, 64)
TOOL_BUTTONS = {
    "dot": (8, 4),
    "line": (41, 4),
    "rects": (8, 32),
    "fillrects": (41, 32),
    "en": (8, 60),
    "fillen": (41, 60),
    "flood": (8, 88),
    "spoite": (41, 88),
}
# The selection tools, in a row of their own below the designed controls.
PANEL5 = (296, 284)
SELECTION_TOOL_BUTTONS = {
    "rectsel": (8, 4),
    "colorsel": (41, 4),
}
PEN_PANEL = (304, 196, 25, 25)
BRUSH_PANEL = (344, 196, 25, 25)
TRANS_PANEL = (296, 225, 81, 25)
