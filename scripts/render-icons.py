#!/usr/bin/python3
# Renders resources/icons/pallowmere.svg into the PNG sizes the application and the desktop use, with
# librsvg and cairo through ctypes (Qt reads no SVG without an extra module). Run it after editing the
# SVG and commit the PNGs.
import ctypes
import pathlib

SIZES = (16, 32, 48, 64, 128, 256)
DRAWN_AT = 256.0

folder = pathlib.Path(__file__).resolve().parent.parent / "resources" / "icons"
rsvg = ctypes.CDLL("librsvg-2.so.2")
cairo = ctypes.CDLL("libcairo.so.2")
rsvg.rsvg_handle_new_from_file.restype = ctypes.c_void_p
rsvg.rsvg_handle_new_from_file.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
rsvg.rsvg_handle_render_cairo.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
cairo.cairo_image_surface_create.restype = ctypes.c_void_p
cairo.cairo_create.restype = ctypes.c_void_p
cairo.cairo_create.argtypes = [ctypes.c_void_p]
cairo.cairo_scale.argtypes = [ctypes.c_void_p, ctypes.c_double, ctypes.c_double]
cairo.cairo_surface_write_to_png.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
cairo.cairo_destroy.argtypes = [ctypes.c_void_p]
cairo.cairo_surface_destroy.argtypes = [ctypes.c_void_p]

handle = rsvg.rsvg_handle_new_from_file(str(folder / "pallowmere.svg").encode(), None)
if not handle:
    raise SystemExit("cannot read pallowmere.svg")
CAIRO_FORMAT_ARGB32 = 0
for size in SIZES:
    surface = cairo.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size)
    context = cairo.cairo_create(surface)
    cairo.cairo_scale(context, size / DRAWN_AT, size / DRAWN_AT)
    rsvg.rsvg_handle_render_cairo(handle, context)
    cairo.cairo_surface_write_to_png(surface, str(folder / f"pallowmere-{size}.png").encode())
    cairo.cairo_destroy(context)
    cairo.cairo_surface_destroy(surface)
