// Scene: what the picture of the molecule is made from, and the code that makes and paints it.
//
// The main window owns one Scene (the command-line renderer owns one too, so both run the same
// code): the document it shows, the camera, the off-screen SphereCanvas, the window flags the
// renderer reads (lineOn, noPicture, animating), the colour mode and palette, the spin step of the
// mouse rotation and the render statistics. Its state is private: callers change it through the
// functions below (a view as a whole through ApplyView), so that the picture always follows.
//
// A frame is two stages. RenderScene draws every atom as a shaded sphere into the canvas; hidden
// surfaces go by the canvas's depth buffer and on equal depths the lower place keeps the pixel,
// the picture DrawSphere gives atom after atom in place order (the SceneRasteriser draws it front
// to back, skipping what is hidden). Paint copies the picture to a device context and draws the
// lines and texts on top; it never renders.
//
// Screen values near the eye can leave 16 bits; they are never wrapped:
// - an atom whose centre is at or behind the eye (d <= 0), or whose column, row or radius does not
//   fit 16 bits, is skipped;
// - a centre depth beyond 16 bits (a far atom at a high zoom step in a large window) is saturated
//   to -32768 .. 32767, so that the atom shows and stays behind (or in front of) the rest;
// - a connecting line with either end at or behind the eye draws nothing; otherwise it is clipped
//   to the 16-bit square before it is drawn. Both depend only on the two end points, so drawing a
//   line twice with R2_NOT restores the pixels exactly.
//
// Row order: the picture's rows count up from its bottom edge and screen rows down from the top.
// A sphere centre goes to picture row H - Y (not H - 1 - Y) while DrawAtomLine puts the same point
// on screen row Y: spheres sit one row above their lines, as they always have.
#pragma once

#include "document/Document.h"
#include "document/ViewState.h"
#include "geometry/Camera.h"
#include "imaging/ColourMode.h"
#include "imaging/CylinderShader.h"
#include "imaging/Lighting.h"
#include "imaging/SceneRasteriser.h"
#include "imaging/SphereCanvas.h"
#include "imaging/TextRasteriser.h"
#include "imaging/TrueColourRasteriser.h"
#include "model/MoleculeModel.h"
#include "platform/win/Gdi.h"
#include "platform/win/Types.h"
#include "selection/JsonLines.h"
#include "wo/Owners.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr char PictureTitle[] = "OrbiTrax";
// Shown (exclamation icon) when the picture buffers cannot be made for a new size.
inline constexpr char NoPictureMemoryMessage[] = "Not enough memory\nTry a smaller windows.";
// Painted on red while there is no picture, and over an empty model.
inline constexpr char NoPictureText[] = "Try a smaller Window.";
inline constexpr char EmptyModelText[] = "Use File|Open to load a molecule.";
// One line, centred both ways in the client area, drawn whole even where it runs past the edges.
inline constexpr UINT PaintTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP;

enum class SizeOutcome {
    Rendered, // the picture was made and rendered
    OutOfMemory, // no picture for an area of at least 1 x 1 pixel: noPicture is set, tell the user
    NoArea, // no picture for an area 0 pixels wide or high: nothing to report
};

enum class ZoomStep { In, Out, Normal };

// What a pixel of the picture shows: an atom (its place), a bond (its line in the model), or
// nothing.
struct PickedPrimitive {
    enum class Kind { None, Atom, Bond };
    Kind kind = Kind::None;
    std::int64_t index = -1;
};

class Scene {
public:
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // ---- What is drawn ----

    // The document shown, kept by the owner; null (or one without a model) draws as an empty model.
    void SetDocument(const Document* shown) { document = shown; }
    const Document* GetDocument() const { return document; }
    // The document's model, or null.
    MoleculeModel* Model() const { return document != nullptr ? document->Model() : nullptr; }

    // ---- The view ----

    // The view as a value: orientation, zoom step, client size, lighting, colour mode, lines, the
    // centre, and the document's frame.
    ViewState View() const;

    // Takes every part of view but the frame (the document's: Document::SetFrame) and rebuilds the picture at
    // its size, as a size message does (the render statistics restart); solid becomes the background index of
    // the mode. In Palette256 the palette is made first when there is none yet.
    [[nodiscard]] SizeOutcome ApplyView(const ViewState& view, std::int16_t& solid);

    const Camera& GetCamera() const { return camera; }
    // Replaces the orientation and rebuilds the view matrix; nothing is rendered.
    void SetOrientation(const Matrix4& rotation) { camera.SetRotation(rotation); }
    // The fixed view from that side as the orientation; nothing is rendered.
    void SetViewSide(ViewSide side) { camera.ViewFrom(side); }
    // Sets the zoom step (clamped to the camera's range) and refits; nothing is rendered.
    void SetZoomStep(std::int16_t step);

    DrawStyle Style() const { return style; }
    // The style the next render draws in; nothing is rendered.
    void SetStyle(DrawStyle newStyle) { style = newStyle; }

    bool LineOn() const { return lineOn; }
    // Draw Lines: only the next paint shows the change.
    void SetLineOn(bool on) { lineOn = on; }

    ColourMode Mode() const { return colourMode; }
    // The colour mode the next SetSize builds the picture in.
    void SetColourMode(ColourMode mode) { colourMode = mode; }
    HPALETTE Palette() const { return palette.get(); }

    // The true-colour picture's colour scheme; the next render in that mode shows the change.
    ColourScheme Scheme() const { return colourScheme; }
    void SetColourScheme(ColourScheme scheme) { colourScheme = scheme; }

    // The lighting last given to ApplyLighting.
    const Lighting& GetLighting() const { return lighting; }

    // ---- The picture ----

    // The off-screen picture, for the owners that copy it (paint, clipboard, picture files).
    SphereCanvas& Canvas() { return canvas; }
    const SphereCanvas& Canvas() const { return canvas; }

    // The depth the picture's pixels held before the last render drew into them: a pixel that
    // still holds it shows the background (no sphere depth equals it).
    std::int16_t BackgroundDepth() const { return backgroundDepth; }

    // True while no picture could be made for the current size.
    bool NoPicture() const { return noPicture; }
    // For an owner that knows the picture is gone (and tests that stage it); the next SetSize
    // decides again.
    void SetNoPicture(bool none) { noPicture = none; }

    // How many threads share a large frame (SceneRasteriser::SetThreadCount).
    void SetThreadCount(int threads) { rasteriser.SetThreadCount(threads); }

    // True while the animation timer runs: the renders leave the cursor alone.
    bool Animating() const { return animating; }
    void SetAnimating(bool on) { animating = on; }

    // The spin step: the turn in pixels of mouse movement, horizontal and vertical.
    float SpinX() const { return spinX; }
    float SpinY() const { return spinY; }
    void SetSpin(float x, float y)
    {
        spinX = x;
        spinY = y;
    }

    // Milliseconds in RenderScene and RenderScene calls since the last reset.
    DWORD RenderTimeTotal() const { return renderTimeTotal; }
    DWORD RenderCount() const { return renderCount; }
    void ResetRenderStatistics() { SetRenderStatistics(0, 0); }
    // For owners that carry the statistics over (and tests that stage them).
    void SetRenderStatistics(DWORD timeTotal, DWORD count)
    {
        renderTimeTotal = timeTotal;
        renderCount = count;
    }

    // ---- Making and painting the picture ----

    // Switches the depth test and the bitmap on, then ApplyLighting: the start of a picture.
    void SetUpCanvas(const Lighting& startLighting);

    // Every relighting goes through here: the shader gets the light direction and rebuilds its
    // shade and colour tables from the surface and background. The picture is neither rendered nor
    // recoloured; see RefreshPalette.
    void ApplyLighting(const Lighting& newLighting);

    // In Palette256 the picture's colour table and the palette are refilled from the shader's
    // colour table (entry flags 0) and the buffers are left unlocked; in Dither nothing happens.
    void RefreshPalette();

    // The Surface command's OK: relights with lighting, clears to solid and renders, and in
    // Palette256 refills the palette. RenderScene's status.
    [[nodiscard]] bool Relight(const Lighting& newLighting, std::int16_t solid);

    // The Background command's colour, in the lighting, then by colour mode:
    //   Palette256  solid = 0; RefreshPalette recolours colour-table entry 0 in the bitmap and the
    //               palette. Nothing is rendered: the background pixels already hold index 0.
    //   Dither      solid = SolidColourIndex(colour); the picture is cleared to it and rendered.
    // False when that render could not draw the whole picture.
    [[nodiscard]] bool SetBackground(COLORREF colour, std::int16_t& solid);

    // Makes `palette` from the shader's colour table, each component OR 3. False when the
    // temporary record or the palette cannot be had (`palette` is then 0).
    [[nodiscard]] bool CreateScenePalette();

    // Draws every atom into the canvas; the caller has cleared it. Counts the time and the call,
    // shows the hourglass meanwhile unless animating, and leaves the buffers unlocked. False when
    // the picture could not be drawn whole for want of memory: noPicture is then set, so that
    // the incomplete picture is neither shown nor taken for the model's.
    [[nodiscard]] bool RenderScene();

    // The picture at (0, 0), then the lines when lineOn is set, then DrawOverlay, then the red
    // screen or the empty model's prompt. With an update rectangle only that part of the picture
    // is converted and copied; the rest of the DC must still show it (a partial repaint). Lines
    // and texts are drawn whole, which leaves the pixels outside the rectangle as they were; with
    // an overlay (blended text, which drawn twice would darken) the whole picture is copied.
    void Paint(HDC dc, const RECT* update = nullptr);

    // Projects both view-space points and draws the line from a's image to b's with the DC's pen
    // and raster operation, the end pixel left out.
    void DrawAtomLine(HDC dc, Vector3 a, Vector3 b) const;

    // ---- Picking and what is drawn over the picture ----

    // The place whose sphere shows at pixel (x, y) of the picture as written and painted (x from
    // the left, y from the top), found as the rasteriser decides it: among the spheres of the
    // last render that cover the pixel the nearest depth, on equal depths the lower place.
    // -1 over the background, outside the picture and without one. Hidden atoms are not drawn,
    // so never picked. Costs a test of each drawn sphere; needs no memory.
    std::int64_t AtomAt(int x, int y) const;
    // The atom or bond shown at the pixel by the same rule over the spheres and the cylinders
    // of the last render: the nearest depth, on equal depths the lower primitive, atoms before
    // bonds. A bond is a cylinder in the styles that draw them (not a wireframe line).
    PickedPrimitive PrimitiveAt(int x, int y) const;
    // What the pixel shows as a pick prints it: the atom and what its file says, or over a bond
    // the atoms it joins (numbered as atoms are) and its length; x and y filled in.
    PickRecord PickAt(int x, int y) const;

    // True when Paint draws something of the document over the picture: the marks of the
    // selected atoms, labels or measurements.
    bool HasOverlay() const;
    // Off during a drag (as the wireframe then stands for the picture): Paint leaves it out.
    void SetOverlayShown(bool shown) { overlayShown = shown; }
    bool OverlayShown() const { return overlayShown; }
    // The font file of labels and values; empty (the default) for DejaVu Sans as found. Opened
    // when first needed; without a font, labels and values are left out and the rest is drawn.
    void SetLabelFont(const std::string& path);
    // Labels and values are this many pixels high (the em square).
    static constexpr int LabelPixelSize = 13;
    // Places labelled when none is selected: all, up to this many atoms.
    static constexpr std::int32_t MostLabelledAtoms = 500;
    // What Paint draws over the picture (when shown): a ring around each selected atom outside
    // its sphere's pixels, the labels of the document's kind next to the selected atoms (all of
    // them when none is and there are at most MostLabelledAtoms) and the atoms' own labels
    // (Document::ShownLabel), and each measurement as a
    // dashed line through its atoms with its value. Light and dark together, as the text's
    // outline, so that all of it reads on any background. Drawn onto the DC's 32-bit surface;
    // nothing on a DC without one.
    void DrawOverlay(HDC dc);

    // Rebuilds the picture for a new client size in the current colour mode and renders it, as the
    // size message does. solid becomes the background index of the mode. The render statistics
    // restart.
    [[nodiscard]] SizeOutcome SetSize(
        int clientWidth, int clientHeight, COLORREF background, std::int16_t& solid);

    // Clears the picture to solid and renders; RenderScene's status. The rasteriser clears each
    // band of rows just before it draws there.
    [[nodiscard]] bool Redraw(std::int16_t solid);

    // A view-direction command: the new orientation, then Redraw, whose status it returns. The
    // caller invalidates.
    [[nodiscard]] bool ViewFrom(ViewSide side, std::int16_t solid);

    // A zoom command. Does nothing without a picture or when the step is at its limit; otherwise
    // Redraw. True when it redrew (the caller then invalidates); a redraw that failed for want of
    // memory has set noPicture.
    [[nodiscard]] bool Zoom(ZoomStep step, std::int16_t solid);

    // Turns the rotation by the spin step about the screen axes and rebuilds the view matrix.
    void TurnBySpin();

private:
    // RenderScene, after clearing the picture to *clearTo unless it is null.
    bool Render(const std::int16_t* clearTo);
    // The camera's look-at point for the view's centre through the document's fit.
    void UpdateLookAt();

    void DrawPicturePart(HDC dc, const RECT& update);
    // The bonds' radius in model units: 0.15 angstrom through the fit, or for a model file as
    // thick beside its mean radius as that is beside carbon's 1.70.
    float BondRadius() const;
    // The model's lines as cylinders of that radius, into cylinders.
    void AddBondCylinders(float bondRadius);
    // The screen point (column, row from the top) of a place's centre as its sphere is drawn;
    // false when it is at or behind the eye or beyond 16 bits.
    bool ScreenCentre(std::int64_t place, int& x, int& y) const;
    // The sphere that shows at pixel x, y (from the top left) by the rasteriser's depth and tie rule,
    // and in depthShown its depth there (backgroundDepth where none does); none outside the picture.
    PickedPrimitive SphereAt(int x, int y, int& depthShown) const;

    const Document* document = nullptr;
    Camera camera;
    SphereCanvas canvas;
    SceneRasteriser rasteriser; // RenderScene's sphere list, tiles and threads, kept between frames
    // The places projected in one piece of work, and each piece's count of spheres.
    static constexpr std::size_t ProjectionChunk = 16384;
    std::vector<std::size_t> projectedCounts;
    TrueColourRasteriser trueColour; // the true-colour picture's spheres and level rows
    GrowableArray<std::uint32_t> schemeColours; // the scheme's colour of each place
    std::vector<std::int32_t> spherePlaces; // the place of each sphere of the last render
    bool overlayShown = true;
    std::string labelFont;
    std::unique_ptr<TextRasteriser> text; // opened on first use
    bool textFailed = false; // the font could not be opened: not tried again
    Lighting lighting; // as last applied
    bool lineOn = false; // Draw Lines
    DrawStyle style = DrawStyle::Spacefill;
    std::vector<SceneCylinder> cylinders; // the bonds of a render in a style that draws them
    std::vector<std::int32_t> cylinderBonds; // the line of each cylinder
    std::vector<ProjectedPoint> placeImages; // each place's image, for the cylinders' ends
    std::vector<std::size_t> bondCounts; // cylinders per projection chunk
    std::vector<std::uint32_t> cylinderColours; // true colour: two per cylinder
    CylinderRasteriser cylinderRasteriser;
    bool noPicture = true; // no picture could be made for the current size
    bool animating = false; // the animation timer runs: the cursor is left alone
    ColourMode colourMode = ColourMode::Palette256;
    ColourScheme colourScheme = ColourScheme::Default;
    // The view's centre in the file's coordinates (ViewState::centre), made a model point for
    // the camera at each render, since opening a file or a molecule refits the model.
    // A file or molecule read since the centre was given drops it (Document::Generation).
    bool centred = false;
    FilePoint centre;
    std::uint64_t centreGeneration = 0;
    std::int16_t backgroundDepth = -32768; // the cleared depth of the last render
    UniquePalette palette; // the 256-entry palette of Palette256 mode, made by CreateScenePalette
    float spinX = 0.0f; // turn step in pixels of mouse movement, horizontal
    float spinY = 0.0f; // and vertical
    DWORD renderTimeTotal = 0; // milliseconds in RenderScene since the last reset
    DWORD renderCount = 0; // RenderScene calls since the last reset
};
