#include "render/Scene.h"

#include "render/ScreenClip.h"
#include "render/SphereProjection.h"

#include "geometry/Numeric.h"
#include "imaging/BufferLocks.h"
#include "imaging/CircleHeights.h"
#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"
#include "platform/win/Resource.h"
#include "platform/win/Tick.h"
#include "platform/win/User.h"
#include "selection/Measure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr double Lowest16 = std::numeric_limits<std::int16_t>::min();
constexpr double Highest16 = std::numeric_limits<std::int16_t>::max();

// Shows the hourglass for the life of the object and restores the previous cursor, unless the
// animation runs (it renders ten times a second and must not flicker the cursor).
class WaitCursor {
public:
    explicit WaitCursor(bool show)
        : shown(show)
    {
        if (shown)
            previous = SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT));
    }
    ~WaitCursor()
    {
        if (shown)
            SetCursor(previous);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown;
    HCURSOR previous;
};

} // namespace

// Clips the segment p0-p1 to the 16-bit square (Liang-Barsky) and rounds the ends to whole
// pixels. False when no part of it lies inside. Exact integers up to 2^53 survive the doubles,
// and the result depends only on the two ends, so a line drawn twice lands on the same pixels.
bool ClipToScreenRange(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int (&out)[4])
{
    const double startX = static_cast<double>(x0);
    const double startY = static_cast<double>(y0);
    const double dx = static_cast<double>(x1 - x0);
    const double dy = static_cast<double>(y1 - y0);
    double enter = 0.0;
    double leave = 1.0;
    // For each edge: p * t <= q keeps the point start + t * (dx, dy) on the inner side.
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4] = { startX - Lowest16, Highest16 - startX, startY - Lowest16, Highest16 - startY };
    for (int edge = 0; edge < 4; ++edge) {
        if (p[edge] == 0.0) {
            if (q[edge] < 0.0)
                return false;
            continue;
        }
        const double t = q[edge] / p[edge];
        if (p[edge] < 0.0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
    }
    if (enter > leave)
        return false;
    const auto clamp
        = [](double v) { return static_cast<int>(std::clamp(std::round(v), Lowest16, Highest16)); };
    // Unclipped ends are kept exactly, not recomputed through t.
    out[0] = enter > 0.0 ? clamp(startX + enter * dx) : static_cast<int>(x0);
    out[1] = enter > 0.0 ? clamp(startY + enter * dy) : static_cast<int>(y0);
    out[2] = leave < 1.0 ? clamp(startX + leave * dx) : static_cast<int>(x1);
    out[3] = leave < 1.0 ? clamp(startY + leave * dy) : static_cast<int>(y1);
    return true;
}

void Scene::SetUpCanvas(const Lighting& startLighting)
{
    canvas.DepthBuffer::Enabled(1);
    canvas.DibBitmap::Enabled(1);
    ApplyLighting(startLighting);
}

void Scene::ApplyLighting(const Lighting& newLighting)
{
    lighting = newLighting;
    canvas.SetLightDirection(lighting.lightX, lighting.lightY, lighting.lightZ);
    canvas.BuildShadeTables(
        lighting.ambient, lighting.reflect, lighting.specular, lighting.highlight, lighting.background);
}

bool Scene::Relight(const Lighting& newLighting, std::int16_t solid)
{
    ApplyLighting(newLighting);
    const bool drawn = Redraw(solid);
    RefreshPalette();
    return drawn;
}

bool Scene::SetBackground(COLORREF colour, std::int16_t& solid)
{
    Lighting withColour = lighting;
    withColour.background = colour;
    // The light direction is set again unchanged; only the shade tables differ.
    ApplyLighting(withColour);
    if (colourMode == ColourMode::Palette256) {
        // Entries 1 to 255 come out of the tables as before; only entry 0 changes colour.
        solid = 0;
        RefreshPalette();
        return true;
    }
    solid = colourMode == ColourMode::TrueColour ? std::int16_t(0) : SolidColourIndex(colour);
    return Redraw(solid);
}

ViewState Scene::View() const
{
    ViewState view;
    view.orientation = camera.rotation;
    view.zoomStep = camera.zoomLevel;
    // Before the first size, and minimised, the client area is 0 wide or high: a view names 1.
    view.width = std::clamp(camera.pictureWidth - 1, 1, ViewState::LargestSide);
    view.height = std::clamp(camera.pictureHeight - 1, 1, ViewState::LargestSide);
    view.lighting = lighting;
    view.colourMode = colourMode;
    view.lines = lineOn;
    view.style = style;
    view.frame = document != nullptr ? static_cast<std::int64_t>(document->Shown()) : 0;
    view.colourScheme = colourScheme;
    view.centred = centred;
    view.centre = centre;
    return view;
}

void Scene::SetZoomStep(std::int16_t step)
{
    camera.zoomLevel = std::clamp(step, Camera::MinZoomLevel, Camera::MaxZoomLevel);
    camera.FitView();
}

SizeOutcome Scene::ApplyView(const ViewState& view, std::int16_t& solid)
{
    colourMode = view.colourMode;
    ApplyLighting(view.lighting);
    lineOn = view.lines;
    style = view.style;
    colourScheme = view.colourScheme;
    centred = view.centred;
    centre = view.centre;
    centreGeneration = document != nullptr ? document->Generation() : 0;
    UpdateLookAt();
    camera.zoomLevel = std::clamp(view.zoomStep, Camera::MinZoomLevel, Camera::MaxZoomLevel);
    camera.SetRotation(view.orientation);
    // A picture started in Dither has no palette yet.
    if (colourMode == ColourMode::Palette256 && !palette && !CreateScenePalette()) {
        noPicture = true;
        return SizeOutcome::OutOfMemory;
    }
    // The size refits the zoom scale for the step, refills the palette and renders.
    return SetSize(view.width, view.height, view.lighting.background, solid);
}

void Scene::RefreshPalette()
{
    if (colourMode != ColourMode::Palette256)
        return;
    const CanvasBuffersUnlock unlockPicture(canvas);
    canvas.UpdatePalette(palette.get(), 0);
}

bool Scene::CreateScenePalette()
{
    palette.reset();
    HPALETTE made;
    const bool done = CreatePaletteFromColourTable(canvas.ColourTable(), made);
    palette.reset(made);
    return done && palette;
}

bool Scene::RenderScene() { return Render(nullptr); }

void Scene::UpdateLookAt()
{
    if (centred && (document == nullptr || document->Generation() != centreGeneration)) {
        centred = false;
        centre = {};
    }
    Vector3 point;
    if (centred && Model() != nullptr) {
        const FilePoint at = document->Fit().FileToModel(centre);
        point = { ToFiniteFloat(at.x), ToFiniteFloat(at.y), ToFiniteFloat(at.z) };
    }
    if (point.x != camera.lookAt.x || point.y != camera.lookAt.y || point.z != camera.lookAt.z)
        camera.SetLookAt(point);
}

float Scene::BondRadius() const
{
    constexpr double BondAngstrom = 0.15;
    constexpr double CarbonAngstrom = 1.70;
    const MoleculeModel* model = Model();
    if (model == nullptr)
        return 0.0f;
    if (document->FromStructureFile())
        return static_cast<float>(BondAngstrom * document->Fit().scale);
    // A model file has no unit: as thick beside its mean radius as the bond beside carbon.
    double total = 0.0;
    int count = 0;
    for (int i = 0; i < model->placeCount; ++i) {
        if (model->colours[i] == EmptyPlace)
            continue;
        total += static_cast<double>(model->radii[i]);
        ++count;
    }
    return count == 0 ? 0.0f : static_cast<float>(total / count * BondAngstrom / CarbonAngstrom);
}

void Scene::AddBondCylinders(float bondRadius)
{
    const MoleculeModel* model = Model();
    const std::int64_t pictureHeight = camera.pictureHeight;
    // As the spheres: fixed chunks on the frame's threads, each into its own stretch of the list,
    // closed up in chunk order, so that the list keeps bond order whoever projects which chunk.
    // Each place once, as the bonds' ends: a place has several bonds.
    const auto places = static_cast<std::size_t>(std::max(model->placeCount, 0));
    placeImages.resize(places);
    rasteriser.RunChunks(places, (places + ProjectionChunk - 1) / ProjectionChunk, [&](std::size_t chunk) {
        const std::size_t end = std::min(places, (chunk + 1) * ProjectionChunk);
        for (std::size_t i = chunk * ProjectionChunk; i < end; ++i)
            placeImages[i] = camera.ProjectPoint(Transform(model->positions[i], camera.viewMatrix));
    });
    const auto lines = static_cast<std::size_t>(std::max(model->lineCount, 0));
    const std::size_t chunks = (lines + ProjectionChunk - 1) / ProjectionChunk;
    cylinders.resize(lines);
    cylinderBonds.resize(lines);
    bondCounts.resize(chunks);
    rasteriser.RunChunks(lines, chunks, [&](std::size_t chunk) {
        const std::size_t first = chunk * ProjectionChunk;
        const std::size_t last = std::min(lines, first + ProjectionChunk);
        SceneCylinder* out = cylinders.data() + first;
        std::int32_t* outBond = cylinderBonds.data() + first;
        for (std::size_t j = first; j < last; ++j) {
            const AtomLine line = model->lines[j];
            if (line.first < 0 || line.second < 0 || line.first >= model->placeCount
                || line.second >= model->placeCount || document->IsHidden(line.first)
                || document->IsHidden(line.second))
                continue;
            const ProjectedPoint& from = placeImages[static_cast<std::size_t>(line.first)];
            const ProjectedPoint& to = placeImages[static_cast<std::size_t>(line.second)];
            if (!from.inFront || !to.inFront)
                continue;
            const std::int64_t fromRow = pictureHeight - from.y;
            const std::int64_t toRow = pictureHeight - to.y;
            // The images keep the view-space depths.
            const std::int64_t radius = camera.ProjectedRadius(bondRadius, (from.z + to.z) / 2.0f);
            if (!FitsInt16(from.x) || !FitsInt16(fromRow) || !FitsInt16(to.x) || !FitsInt16(toRow)
                || !FitsInt16(radius))
                continue;
            SceneCylinder& cylinder = *out++;
            cylinder.x0 = static_cast<std::int16_t>(from.x);
            cylinder.y0 = static_cast<std::int16_t>(fromRow);
            cylinder.depth0 = SaturateToInt16(TruncToInt64(static_cast<double>(from.z)));
            cylinder.x1 = static_cast<std::int16_t>(to.x);
            cylinder.y1 = static_cast<std::int16_t>(toRow);
            cylinder.depth1 = SaturateToInt16(TruncToInt64(static_cast<double>(to.z)));
            cylinder.radius = static_cast<std::int16_t>(std::max<std::int64_t>(radius, 1));
            cylinder.colour0 = model->colours[line.first];
            cylinder.colour1 = model->colours[line.second];
            *outBond++ = static_cast<std::int32_t>(j);
        }
        bondCounts[chunk] = static_cast<std::size_t>(out - (cylinders.data() + first));
    });
    std::size_t kept = 0;
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
        const std::size_t first = chunk * ProjectionChunk;
        if (kept != first) {
            std::copy_n(cylinders.begin() + static_cast<std::ptrdiff_t>(first), bondCounts[chunk],
                cylinders.begin() + static_cast<std::ptrdiff_t>(kept));
            std::copy_n(cylinderBonds.begin() + static_cast<std::ptrdiff_t>(first), bondCounts[chunk],
                cylinderBonds.begin() + static_cast<std::ptrdiff_t>(kept));
        }
        kept += bondCounts[chunk];
    }
    cylinders.resize(kept);
    cylinderBonds.resize(kept);
}

bool Scene::Render(const std::int16_t* clearTo)
{
    UpdateLookAt();
    const WaitCursor wait(!animating);
    const CanvasBuffersUnlock unlockPicture(canvas);
    const DWORD start = GetTickCount();
    const MoleculeModel* model = Model();
    const std::int32_t placeCount = model != nullptr ? model->placeCount : 0;
    std::vector<SceneSphere>& spheres = rasteriser.Spheres();
    cylinders.clear();
    cylinderBonds.clear();
    const bool trueColours = colourMode == ColourMode::TrueColour;
    const DrawStyle drawStyle = style;
    const float bondRadius = drawStyle == DrawStyle::Spacefill ? 0.0f : BondRadius();
    std::vector<TrueColourSphere>& shaded = trueColour.Spheres();
    shaded.clear();
    if (trueColours && (document == nullptr || !SchemeColours(*document, colourScheme, schemeColours))) {
        schemeColours.Clear();
        if (document != nullptr) { // no memory for the colours: no whole picture
            spheres.clear();
            spherePlaces.clear();
            noPicture = true;
            return false;
        }
    }
    // Projected in fixed chunks on the frame's threads, each chunk into its own stretch of the
    // list, then closed up in chunk order: the list is the same whoever projects which chunk.
    const auto places
        = static_cast<std::size_t>(drawStyle == DrawStyle::Wireframe ? 0 : std::max(placeCount, 0));
    const std::size_t chunks = (places + ProjectionChunk - 1) / ProjectionChunk;
    // Kept at their size from the last frame, so that only what they grow by is initialised (on
    // one thread) before the chunks overwrite them.
    spheres.resize(places);
    spherePlaces.resize(places);
    projectedCounts.resize(chunks);
    const SphereProjection projection(camera);
    rasteriser.RunChunks(places, chunks, [&](std::size_t chunk) {
        const std::size_t first = chunk * ProjectionChunk;
        const std::size_t last = std::min(places, first + ProjectionChunk);
        SceneSphere* out = spheres.data() + first;
        std::int32_t* outPlace = spherePlaces.data() + first;
        for (std::size_t i = first; i < last; ++i) {
            if (model->colours[i] == EmptyPlace || document->IsHidden(static_cast<std::int64_t>(i)))
                continue;
            const float modelRadius = drawStyle == DrawStyle::BallStick ? model->radii[i] / 4.0f
                : drawStyle == DrawStyle::Sticks                        ? bondRadius
                                                                        : model->radii[i];
            // Behind the eye, or too close to it for 16-bit screen values: skipped.
            if (!projection.Project(model->positions[i], modelRadius, *out))
                continue;
            out->colour = model->colours[i];
            ++out;
            *outPlace++ = static_cast<std::int32_t>(i);
        }
        projectedCounts[chunk] = static_cast<std::size_t>(out - (spheres.data() + first));
    });
    std::size_t kept = 0;
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
        const std::size_t first = chunk * ProjectionChunk;
        if (kept != first) {
            std::copy_n(spheres.begin() + static_cast<std::ptrdiff_t>(first), projectedCounts[chunk],
                spheres.begin() + static_cast<std::ptrdiff_t>(kept));
            std::copy_n(spherePlaces.begin() + static_cast<std::ptrdiff_t>(first), projectedCounts[chunk],
                spherePlaces.begin() + static_cast<std::ptrdiff_t>(kept));
        }
        kept += projectedCounts[chunk];
    }
    spheres.resize(kept);
    spherePlaces.resize(kept);
    if (model != nullptr && (drawStyle == DrawStyle::BallStick || drawStyle == DrawStyle::Sticks))
        AddBondCylinders(bondRadius);
    const CylinderRasteriser::ChunkRunner run
        = [this](std::size_t items, std::size_t pieces, const std::function<void(std::size_t)>& job) {
              rasteriser.RunChunks(items, pieces, job);
          };
    if (trueColours) {
        // The same spheres in each place's own colour; the sphere list stays, for picking.
        shaded.reserve(kept);
        for (std::size_t k = 0; k < kept; ++k) {
            const SceneSphere& sphere = spheres[k];
            const auto place = static_cast<std::size_t>(spherePlaces[k]);
            shaded.push_back({ sphere.x, sphere.y, sphere.depth, sphere.radius,
                place < schemeColours.Size() ? schemeColours[place] : 0 });
        }
        // The true-colour picture is cleared with every frame, to the exact background.
        backgroundDepth = -32768;
        bool shown = trueColour.ClearAndDraw(canvas, lighting, rasteriser);
        if (shown && !cylinders.empty()) {
            // Each half in its atom's colour, after the spheres as in the other modes.
            cylinderColours.resize(2 * cylinders.size());
            for (std::size_t k = 0; k < cylinders.size(); ++k) {
                const AtomLine line = model->lines[cylinderBonds[k]];
                const auto first = static_cast<std::size_t>(line.first);
                const auto second = static_cast<std::size_t>(line.second);
                cylinderColours[2 * k] = first < schemeColours.Size() ? schemeColours[first] : 0;
                cylinderColours[2 * k + 1] = second < schemeColours.Size() ? schemeColours[second] : 0;
            }
            shown = cylinderRasteriser.DrawTrueColour(canvas, cylinders, cylinderColours, lighting, run);
        }
        renderTimeTotal += GetTickCount() - start;
        ++renderCount;
        if (!shown)
            noPicture = true;
        return shown;
    }
    // A fresh picture's depths (Resize) are not those of a cleared one; either is below every sphere.
    std::int16_t uniform = -32768;
    backgroundDepth = clearTo == nullptr && canvas.DepthUniform(uniform) ? uniform : std::int16_t(-32768);
    const bool drawn
        = clearTo != nullptr ? rasteriser.ClearAndDraw(canvas, *clearTo) : rasteriser.Draw(canvas);
    // After the spheres: a cylinder takes a pixel only where it is nearer, as in bond order.
    if (drawn && !cylinders.empty())
        cylinderRasteriser.Draw(canvas, cylinders, run);
    renderTimeTotal += GetTickCount() - start;
    ++renderCount;
    if (!drawn)
        noPicture = true;
    return drawn;
}

PickRecord Scene::PickAt(int x, int y) const
{
    const PickedPrimitive picked = PrimitiveAt(x, y);
    PickRecord pick;
    if (document != nullptr) {
        pick = document->Describe(picked.kind == PickedPrimitive::Kind::Atom ? picked.index : -1);
        const MoleculeModel* shown = document->Model();
        if (picked.kind == PickedPrimitive::Kind::Bond && shown != nullptr && picked.index >= 0
            && picked.index < shown->lineCount) {
            const AtomLine line = shown->lines[picked.index];
            pick.bond = { static_cast<std::size_t>(document->NumberOfPlace(line.first)),
                static_cast<std::size_t>(document->NumberOfPlace(line.second)) };
            pick.length
                = Distance(document->FileCoordinates(line.first), document->FileCoordinates(line.second));
        }
    }
    pick.x = x;
    pick.y = y;
    return pick;
}

PickedPrimitive Scene::SphereAt(int x, int y, int& depthShown) const
{
    PickedPrimitive picked;
    depthShown = backgroundDepth;
    if (noPicture)
        return picked;
    const int width = canvas.DibBitmap::Width();
    const int height = canvas.DibBitmap::Height();
    if (x < 0 || y < 0 || x >= width || y >= height)
        return picked;
    // The picture's rows count up from its bottom edge.
    const int row = height - 1 - y;
    const std::vector<SceneSphere>& spheres = rasteriser.Spheres();
    for (std::size_t k = 0; k < spheres.size(); ++k) {
        const SceneSphere& s = spheres[k];
        // The bounding square first: most spheres are far from the pixel.
        if (std::abs(x - s.x) > s.radius || std::abs(row - s.y) > s.radius)
            continue;
        int depth = 0;
        // Strictly nearer: on equal depths the sphere earlier in the list, the lower place, keeps it.
        if (SphereDepthAt(s.x, s.y, s.depth, s.radius, x, row, depth)
            && (picked.kind == PickedPrimitive::Kind::None || depth > depthShown)) {
            picked = { PickedPrimitive::Kind::Atom, spherePlaces[k] };
            depthShown = depth;
        }
    }
    return picked;
}

std::int64_t Scene::AtomAt(int x, int y) const
{
    int depth = 0;
    const PickedPrimitive picked = SphereAt(x, y, depth);
    return picked.kind == PickedPrimitive::Kind::Atom ? picked.index : -1;
}

PickedPrimitive Scene::PrimitiveAt(int x, int y) const
{
    int bestDepth = 0;
    PickedPrimitive picked = SphereAt(x, y, bestDepth);
    const int height = canvas.DibBitmap::Height();
    if (noPicture || x < 0 || y < 0 || x >= canvas.DibBitmap::Width() || y >= height)
        return picked;
    const int row = height - 1 - y;
    // Cylinders after every sphere, each only where strictly nearer than what shows.
    for (std::size_t k = 0; k < cylinders.size(); ++k) {
        const SceneCylinder& c = cylinders[k];
        if (std::abs(x - c.x0) > std::abs(c.x1 - c.x0) + c.radius + 1
            || std::abs(row - c.y0) > std::abs(c.y1 - c.y0) + c.radius + 1)
            continue;
        int depth = 0;
        if (CylinderDepthAt(c, x, row, depth) && depth > bestDepth) {
            picked = { PickedPrimitive::Kind::Bond, cylinderBonds[k] };
            bestDepth = depth;
        }
    }
    return picked;
}

void Scene::Paint(HDC dc, const RECT* update)
{
    if (colourMode == ColourMode::Palette256) {
        SelectPalette(dc, palette.get(), FALSE);
        RealizePalette(dc);
    }
    const bool overlay = overlayShown && !noPicture && HasOverlay();
    // Blended text drawn twice over pixels the partial repaint left would darken them.
    if (overlay)
        update = nullptr;
    {
        const CanvasBuffersUnlock unlockPicture(canvas);
        if (update == nullptr)
            (void)canvas.Draw(dc, 0, 0, HBITMAP());
        else
            DrawPicturePart(dc, *update);
    }

    const MoleculeModel* model = Model();
    const std::int32_t placeCount = model != nullptr ? model->placeCount : 0;
    if ((lineOn || style == DrawStyle::Wireframe) && model != nullptr) {
        // Both ends are transformed per line rather than once per place into a scratch array:
        // the same points, and no array sized to a structure of any size.
        SelectObject(dc, GetStockObject(WHITE_PEN));
        for (std::int32_t j = 0; j < model->lineCount; ++j) {
            const AtomLine line = model->lines[j];
            // A hidden atom takes its lines with it.
            if (document->IsHidden(line.first) || document->IsHidden(line.second))
                continue;
            DrawAtomLine(dc, Transform(model->positions[line.first], camera.viewMatrix),
                Transform(model->positions[line.second], camera.viewMatrix));
        }
    }
    if (overlay)
        DrawOverlay(dc);

    RECT box { 0, 0, camera.pictureWidth, camera.pictureHeight };
    if (noPicture) {
        const UniqueBrush red(CreateSolidBrush(RGB(255, 0, 0)));
        FillRect(dc, &box, red.get());
        DrawText(dc, NoPictureText, -1, &box, PaintTextFormat);
    } else if (placeCount == 0) {
        DrawText(dc, EmptyModelText, -1, &box, PaintTextFormat);
    }
}

void Scene::DrawPicturePart(HDC dc, const RECT& update)
{
    // A repaint converts the indexed picture to the screen's colours pixel by pixel, which for a
    // large window costs tens of milliseconds; an uncovered strip needs only its own pixels.
    const int left = std::max(update.left, 0);
    const int top = std::max(update.top, 0);
    const int right = std::min(update.right, static_cast<int>(canvas.DibBitmap::Width()));
    const int bottom = std::min(update.bottom, static_cast<int>(canvas.DibBitmap::Height()));
    const auto* info = static_cast<const BITMAPINFO*>(canvas.DibBitmap::Memory().Lock());
    if (info == nullptr || left >= right || top >= bottom)
        return;
    // The source rectangle counts its rows up from the picture's bottom edge.
    const int height = canvas.DibBitmap::Height();
    SetDIBitsToDevice(dc, left, top, right - left, bottom - top, left, height - bottom, 0,
        static_cast<UINT>(height), canvas.Bits(), info, DIB_RGB_COLORS);
}

void Scene::DrawAtomLine(HDC dc, Vector3 a, Vector3 b) const
{
    const ProjectedPoint from = camera.ProjectPoint(a);
    const ProjectedPoint to = camera.ProjectPoint(b);
    // An end at or behind the eye has no image; a line through the eye plane would be mirrored.
    if (!from.inFront || !to.inFront)
        return;
    int ends[4] = {};
    if (!ClipToScreenRange(from.x, from.y, to.x, to.y, ends))
        return;
    MoveTo(dc, ends[0], ends[1]);
    LineTo(dc, ends[2], ends[3]);
}

SizeOutcome Scene::SetSize(int clientWidth, int clientHeight, COLORREF background, std::int16_t& solid)
{
    const CanvasBuffersUnlock unlockPicture(canvas);
    renderTimeTotal = 0;
    renderCount = 0;
    camera.SetPictureSize(clientWidth, clientHeight);
    noPicture = false;
    const ColourModeSetUp setUp = SetUpColourMode(
        canvas, colourMode, camera.pictureWidth, camera.pictureHeight, palette.get(), background);
    SizeOutcome outcome = SizeOutcome::Rendered;
    if (setUp.failures != 0) {
        if (camera.pictureWidth > 1 && camera.pictureHeight > 1) {
            noPicture = true;
            outcome = SizeOutcome::OutOfMemory;
        } else {
            outcome = SizeOutcome::NoArea;
        }
    } else {
        solid = static_cast<std::int16_t>(setUp.backgroundIndex);
        // A new 8-bit picture is already clear (Resize); a 4-bit one is cleared to the
        // background's solid colour.
        if (!Render(colourMode == ColourMode::Dither ? &solid : nullptr))
            outcome = SizeOutcome::OutOfMemory;
    }
    return outcome;
}

bool Scene::Redraw(std::int16_t solid) { return Render(&solid); }

bool Scene::ViewFrom(ViewSide side, std::int16_t solid)
{
    camera.ViewFrom(side);
    return Redraw(solid);
}

bool Scene::Zoom(ZoomStep step, std::int16_t solid)
{
    if (noPicture)
        return false;
    std::int16_t changed = 0;
    switch (step) {
    case ZoomStep::In:
        changed = camera.ZoomIn();
        break;
    case ZoomStep::Out:
        changed = camera.ZoomOut();
        break;
    case ZoomStep::Normal:
        changed = camera.ZoomNormal();
        break;
    }
    if (changed == 0)
        return false;
    (void)Redraw(solid); // a failure has set noPicture, which the repaint shows
    return true;
}

void Scene::TurnBySpin()
{
    // Float products, as the angles always were.
    const Matrix4 aboutX = Matrix4::RotationX(spinY * camera.radiansPerPixel);
    const Matrix4 aboutY = Matrix4::RotationY(spinX * camera.radiansPerPixel);
    // Signed comparison, not of the sizes: (5, 5) turns about Y first, (6, 5) about X first.
    if (spinX > spinY)
        camera.SetRotation(Product(Product(camera.rotation, aboutX), aboutY));
    else
        camera.SetRotation(Product(Product(camera.rotation, aboutY), aboutX));
}
