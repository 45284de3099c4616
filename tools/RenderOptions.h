// The command line of orbitrax-render:
//
//   orbitrax-render MODEL.MOL OUT.(bmp|png) [--size WxH] [--mode 256|dither] [--settings FILE] [--lines]
//                   [--view right|left|top|bottom|front|back | --zoom in|out|normal | --turn DX,DY]...
//
// Options may stand before, between or after the two file names. --view, --zoom and --turn are
// actions, kept in the order given; the other options may be given once each (the last one
// counts). The output format is the output name's extension, .bmp or .png in any case.
#pragma once

#include "geometry/Camera.h"
#include "render/Scene.h"

#include <string>
#include <vector>

enum class ImageFormat { Bmp, Png };

struct RenderAction {
    enum class Kind { View, Zoom, Turn };
    Kind kind = Kind::View;
    ViewSide side = ViewSide::Front;
    ZoomStep step = ZoomStep::Normal;
    int dx = 0; // --turn: the mouse movement in pixels, -32768 .. 32767 each
    int dy = 0;
};

struct RenderOptions {
    static constexpr int LargestSide = 32766; // so that the picture, one pixel larger, fits 16 bits

    bool help = false;
    std::string modelPath;
    std::string outputPath;
    ImageFormat format = ImageFormat::Png;
    int clientWidth = 400;
    int clientHeight = 300;
    bool dither = false;
    std::string settingsPath; // empty: the built-in defaults
    bool lines = false;
    std::vector<RenderAction> actions;
};

inline constexpr char RenderUsage[]
    = "usage: orbitrax-render MODEL.MOL OUT.(bmp|png) [--size WxH] [--mode 256|dither] [--settings "
      "ORBITRAX.INI]\n"
      "                       [--lines] [--view right|left|top|bottom|front|back | --zoom in|out|normal\n"
      "                       | --turn DX,DY]...\n";

inline constexpr char RenderHelp[]
    = "Renders a model file to an image, as the viewer's window would show it.\n"
      "\n"
      "  --size WxH       client area in pixels (default 400x300); the picture is one pixel larger each way\n"
      "  --mode 256|dither  256-colour palette picture (default) or dithered 16-colour picture\n"
      "  --settings FILE  lighting and background from a settings file (default: built-in settings)\n"
      "  --lines          draw the connecting lines over the spheres\n"
      "  --view SIDE      look from that side, as View|From does\n"
      "  --zoom STEP      zoom in, out or back to normal, as View|Zoom does\n"
      "  --turn DX,DY     turn as one mouse drag of DX, DY pixels does\n"
      "  --help           show this text\n"
      "\n"
      "The actions run in the order given. A .bmp without --lines holds the picture's memory block\n"
      "exactly; a .png, or a .bmp with --lines, holds what the window shows, in 24-bit colour.\n"
      "Exit status: 0 done, 1 the model file could not be read or the image not written, 2 usage error.\n";

// False with a short reason in error when the command line is not understood.
[[nodiscard]] bool ParseRenderOptions(
    int argc, const char* const* argv, RenderOptions& options, std::string& error);
