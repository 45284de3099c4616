// Picking, and what the scene draws over the picture. See Scene.h.
#include "render/Scene.h"

#include "geometry/Numeric.h"
#include "imaging/CircleHeights.h"
#include "platform/win/Surface.h"
#include "render/ScreenClip.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A dash of this many pixels in the light ink, then as many in the dark one.
constexpr int DashLength = 4;

void Plot(Surface& surface, int x, int y, std::uint32_t colour)
{
    if (surface.Contains(x, y))
        surface.Row(y)[x] = colour;
}

// The pixels from (x0, y0) to (x1, y1), both ends included, in dashes of the two inks.
void DashedLine(Surface& surface, int x0, int y0, int x1, int y1, const TextInk& ink)
{
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    // Whole 16-bit coordinates: at most 65536 steps each way, and the error term fits an int.
    int error = dx + dy;
    for (int step = 0;; ++step) {
        Plot(surface, x0, y0, (step / DashLength) % 2 == 0 ? ink.text : ink.outline);
        if (x0 == x1 && y0 == y1)
            return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

// A ring of radius r about (cx, cy) (midpoint circle), leaving out the pixels for which keep is
// false.
template <class Keep> void Ring(Surface& surface, int cx, int cy, int r, std::uint32_t colour, Keep keep)
{
    const auto put = [&](int x, int y) {
        if (keep(x, y))
            Plot(surface, x, y, colour);
    };
    int x = r;
    int y = 0;
    int error = 1 - r;
    while (x >= y) {
        put(cx + x, cy + y);
        put(cx + y, cy + x);
        put(cx - y, cy + x);
        put(cx - x, cy + y);
        put(cx - x, cy - y);
        put(cx - y, cy - x);
        put(cx + y, cy - x);
        put(cx + x, cy - y);
        ++y;
        if (error < 0) {
            error += 2 * y + 1;
        } else {
            --x;
            error += 2 * (y - x) + 1;
        }
    }
}

} // namespace

bool Scene::HasOverlay() const
{
    const MoleculeModel* model = Model();
    if (model == nullptr || model->placeCount == 0)
        return false;
    return document->SelectedCount() != 0 || !document->Measurements().empty()
        || document->AnyLabelShown(MostLabelledAtoms);
}

void Scene::SetLabelFont(const std::string& path)
{
    labelFont = path;
    text.reset();
    textFailed = false;
}

bool Scene::ScreenCentre(std::int64_t place, int& x, int& y) const
{
    const MoleculeModel* model = Model();
    if (model == nullptr || !model->HasAtom(place) || place >= model->placeCount)
        return false;
    const ProjectedPoint image = camera.ProjectPoint(Transform(model->positions[place], camera.viewMatrix));
    // The sphere sits one row above the point's line pixel (see the row order above).
    if (!image.inFront || !FitsInt16(image.x) || !FitsInt16(image.y - 1))
        return false;
    x = static_cast<int>(image.x);
    y = static_cast<int>(image.y - 1);
    return true;
}

void Scene::DrawOverlay(HDC dc)
{
    Surface* surface = GetDCSurface(dc);
    const MoleculeModel* model = Model();
    if (surface == nullptr || model == nullptr || noPicture)
        return;
    const TextInk ink = InkFor(PixelFromColour(lighting.background));
    const int height = canvas.DibBitmap::Height();
    const std::vector<SceneSphere>& spheres = rasteriser.Spheres();

    // The rings first, so that labels and values lie over them.
    const bool anySelected = document->SelectedCount() != 0;
    if (anySelected) {
        for (std::size_t k = 0; k < spheres.size(); ++k) {
            if (!document->IsSelected(spherePlaces[k]))
                continue;
            const SceneSphere& s = spheres[k];
            const int cy = height - 1 - s.y;
            // Outside the sphere's own disc: its pixels stay as shaded.
            const auto outside = [&](int x, int y) {
                int depth = 0;
                return !SphereDepthAt(s.x, s.y, s.depth, s.radius, x, height - 1 - y, depth);
            };
            Ring(*surface, s.x, cy, s.radius + 2, ink.text, outside);
            Ring(*surface, s.x, cy, s.radius + 3, ink.outline, outside);
        }
    }

    // The screen centres of a measurement's atoms; false where one is hidden or off the screen.
    const auto measuredPoints = [&](const Measurement& measurement, int(&xs)[4], int(&ys)[4]) {
        for (int i = 0; i < measurement.count; ++i) {
            const std::int64_t place = measurement.places[static_cast<std::size_t>(i)];
            if (document->IsHidden(place) || !ScreenCentre(place, xs[i], ys[i]))
                return false;
        }
        return true;
    };

    for (const Measurement& measurement : document->Measurements()) {
        int xs[4];
        int ys[4];
        if (!measuredPoints(measurement, xs, ys))
            continue;
        for (int i = 0; i + 1 < measurement.count; ++i) {
            int ends[4] = {};
            if (ClipToScreenRange(xs[i], ys[i], xs[i + 1], ys[i + 1], ends))
                DashedLine(*surface, ends[0], ends[1], ends[2], ends[3], ink);
        }
    }

    if (!text && !textFailed) {
        text = std::make_unique<TextRasteriser>();
        std::string reason;
        if (!text->Open(labelFont, reason)) {
            text.reset();
            textFailed = true;
        }
    }
    if (!text)
        return;
    // A text with its left edge at x and its middle at row y.
    const auto write = [&](const std::string& words, int x, int y) {
        const TextMask* mask = words.empty() ? nullptr : text->Mask(words, LabelPixelSize);
        if (mask != nullptr)
            DrawTextMask(*surface, x, y - mask->height / 2, *mask, ink);
    };

    if (document->AnyLabelShown(MostLabelledAtoms)) {
        for (std::size_t k = 0; k < spheres.size(); ++k) {
            const std::int32_t place = spherePlaces[k];
            const LabelKind kind = document->ShownLabel(place, MostLabelledAtoms);
            if (kind == LabelKind::None)
                continue;
            const SceneSphere& s = spheres[k];
            // To the upper right of the sphere, clear of its edge.
            const int offset = s.radius * 7 / 10;
            write(document->LabelText(place, kind), s.x + offset + 2, height - 1 - s.y - offset);
        }
    }

    for (const Measurement& measurement : document->Measurements()) {
        int xs[4];
        int ys[4];
        if (!measuredPoints(measurement, xs, ys))
            continue;
        // A distance at the middle of its line, an angle at its vertex, a torsion at the middle
        // of its axis.
        const int a = measurement.count == 3 ? 1 : measurement.count / 2 - 1;
        const int b = measurement.count == 3 ? 1 : measurement.count / 2;
        const int x = static_cast<int>((static_cast<long long>(xs[a]) + xs[b]) / 2);
        const int y = static_cast<int>((static_cast<long long>(ys[a]) + ys[b]) / 2);
        write(document->MeasurementText(measurement), x + 4, y - LabelPixelSize);
    }
}
