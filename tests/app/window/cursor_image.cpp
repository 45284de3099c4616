// Prints the cursor the X server shows now, read back with XFixes, as one line:
//   WIDTH HEIGHT HOTX HOTY OPAQUE BLACK WHITE OTHER CORNERS
// OPAQUE counts the pixels with any alpha, BLACK and WHITE the opaque ones of those colours, OTHER
// the remaining opaque ones, CORNERS the opaque pixels among the four corners.
// With a path as its argument, also writes the image there as a binary PAM file for a look.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <utility>

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "no XFixes on this display\n");
        return 2;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) {
        std::fprintf(stderr, "no cursor image\n");
        return 2;
    }
    int w = image->width;
    int h = image->height;
    // Each pixel is a premultiplied ARGB value in an unsigned long.
    auto at
        = [&](int x, int y) { return static_cast<unsigned long>(image->pixels[y * w + x]) & 0xFFFFFFFFul; };
    long opaque = 0, black = 0, white = 0, other = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned long p = at(x, y);
            if ((p >> 24) == 0)
                continue;
            ++opaque;
            if (p == 0xFF000000ul)
                ++black;
            else if (p == 0xFFFFFFFFul)
                ++white;
            else
                ++other;
        }
    int corners = 0;
    if (w > 0 && h > 0)
        for (auto [x, y] : { std::pair { 0, 0 }, { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 } })
            corners += (at(x, y) >> 24) != 0 ? 1 : 0;
    std::printf("%d %d %d %d %ld %ld %ld %ld %d\n", w, h, image->xhot, image->yhot, opaque, black, white,
        other, corners);
    if (argc > 1) {
        if (std::FILE* out = std::fopen(argv[1], "wb")) {
            std::fprintf(
                out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    unsigned long p = at(x, y);
                    unsigned char rgba[4]
                        = { static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                              static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 24) };
                    std::fwrite(rgba, 1, 4, out);
                }
            std::fclose(out);
        }
    }
    XFree(image);
    XCloseDisplay(display);
    return 0;
}
