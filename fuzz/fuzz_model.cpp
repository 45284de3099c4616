// Feeds arbitrary bytes to the model reader as a file's text, in memory, then checks what the
// reader promises and pushes every atom through the camera the way the renderer will.
//
// Besides the sanitizers' reports, a broken promise aborts: a status other than 0 or 1, counts out
// of range, a line naming an empty place, a non-finite position or radius, an atom reaching beyond
// the 1.8 bound in a model without negative radii, or a wrong order of the calls on the window.
#include "geometry/Camera.h"
#include "model/ModelFileReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

class CheckingHost final : public ModelReaderHost {
public:
    void ResetRenderStatistics() override { Expect(calls++ == 0); }
    void ShowMessage(const char* text, const char* caption, std::uint16_t style) override
    {
        Expect(calls++ == 1 && text != nullptr && std::string_view(caption) == ModelMessageCaption
            && style == ModelMessageStyle && std::string_view(text).size() < 256);
        messages++;
    }
    void EnableModelCommands(std::uint16_t flag) override
    {
        Expect(calls++ == 1 && (flag == ModelCommandsEnabled || flag == ModelCommandsGrayed));
        enabled = flag == ModelCommandsEnabled;
    }
    void ShowTip(std::uint16_t bit) override { Expect(calls++ == 2 && enabled && bit == RotateTipBit); }

    static void Expect(bool promise)
    {
        if (!promise)
            std::abort();
    }

    int calls = 0;
    int messages = 0;
    bool enabled = false;
};

void CheckModel(const MoleculeModel& model, std::int16_t status, const CheckingHost& host)
{
    CheckingHost::Expect(status == 0 || status == 1);
    CheckingHost::Expect(model.placeCount >= 0 && model.placeCount <= MaxPlaces);
    CheckingHost::Expect(model.lineCount >= 0 && model.lineCount <= MaxLines);
    if (status == 1) {
        CheckingHost::Expect(model.placeCount == 0 && model.lineCount == 0 && host.messages == 1);
        return;
    }
    CheckingHost::Expect(host.messages == 0 && host.calls >= 2);
    CheckingHost::Expect(host.enabled == (model.placeCount > 0 && model.lineCount > 0));
    bool negativeRadius = false;
    for (int i = 0; i < model.placeCount; ++i) {
        if (!model.HasAtom(i))
            continue;
        const Vector3 p = model.positions[i];
        CheckingHost::Expect(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        CheckingHost::Expect(std::isfinite(model.radii[i]));
        CheckingHost::Expect(model.colours[i] >= 0 && model.colours[i] <= 7);
        negativeRadius = negativeRadius || model.radii[i] < 0;
    }
    if (!negativeRadius) {
        for (int i = 0; i < model.placeCount; ++i) {
            if (model.HasAtom(i)) {
                const double reach = static_cast<double>(VectorLength(model.positions[i]))
                    + static_cast<double>(model.radii[i]);
                CheckingHost::Expect(reach <= 1.8 + 1e-4);
            }
        }
    }
    for (int j = 0; j < model.lineCount; ++j)
        CheckingHost::Expect(model.HasAtom(model.lines[j].first) && model.HasAtom(model.lines[j].second));
}

// What the renderer does with each atom: transform, skip at or behind the eye, project, and
// narrow to the 16-bit values of the drawing calls.
std::int64_t ProjectAll(const MoleculeModel& model, const Camera& camera)
{
    std::int64_t sum = 0;
    for (int i = 0; i < model.placeCount; ++i) {
        if (!model.HasAtom(i))
            continue;
        const Vector3 view = Transform(model.positions[i], camera.viewMatrix);
        const ProjectedPoint image = camera.ProjectPoint(view);
        if (!image.inFront || !image.FitsScreen())
            continue;
        const std::int64_t radius = camera.ProjectedRadius(model.radii[i], image.z);
        sum += SaturateToInt16(image.x) + SaturateToInt16(image.y) + SaturateToInt16(radius)
            + SaturateToInt16(TruncToInt64(static_cast<double>(image.z)));
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    alignas(16) static unsigned char block[ModelBlockSize];
    MoleculeModel model(block);
    CheckingHost host;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::int16_t status = ReadModelText(text, model, host);
    CheckModel(model, status, host);

    Camera camera;
    camera.SetPictureSize(400, 300);
    volatile std::int64_t sink = ProjectAll(model, camera);
    while (camera.ZoomIn() != 0) { }
    camera.ViewFrom(ViewSide::Right);
    sink = sink + ProjectAll(model, camera);
    camera.SetPictureSize(0, 0);
    sink = sink + ProjectAll(model, camera);
    static_cast<void>(sink);
    return 0;
}
