// Arbitrary bytes as a multi-frame file (XYZ, PDB, SD or CML, plain or gzip, the format told by
// content as ever, the first byte choosing the name that breaks ties), indexed on this thread and
// every frame read. A broken promise aborts: a problem without text, records out of order or
// outside the text, a frame read with coordinates that are not finite or beyond 1e6.
#include "import/Trajectory.h"

#include <cmath>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void Expect(bool promise)
{
    if (!promise)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const names[] = { "f.xyz", "f.pdb", "f.sdf", "f.cml" };
    const char* name = names[data[0] % 4];
    const int descriptor = memfd_create("frames", MFD_CLOEXEC);
    if (descriptor < 0)
        return 0;
    for (std::size_t written = 1; written < size;) {
        const ssize_t n = write(descriptor, data + written, size - written);
        if (n <= 0) {
            close(descriptor);
            return 0;
        }
        written += static_cast<std::size_t>(n);
    }
    Trajectory trajectory(2);
    ReadProblem problem;
    if (!trajectory.Adopt(descriptor, name, problem)) {
        Expect(problem.text[0] != '\0');
        return 0;
    }
    trajectory.Index().Run();
    Expect(trajectory.Index().Done());
    const std::size_t frames = trajectory.Index().FramesFound();
    std::uint64_t previousEnd = 0;
    std::int64_t previousLine = 1;
    for (std::size_t k = 0; k < frames; ++k) {
        FrameRecord record;
        Expect(trajectory.Index().Frame(k, record));
        Expect(record.offset >= previousEnd && record.end >= record.offset && record.line >= previousLine
            && record.line > 0);
        previousEnd = record.end;
        previousLine = record.line;
    }
    std::vector<double> xyz;
    for (std::size_t k = 0; k < frames && k < 64; ++k) {
        if (!trajectory.ReadFirstFrame(problem)) {
            Expect(problem.text[0] != '\0');
            break;
        }
        xyz.resize(3 * trajectory.AtomCount());
        if (!trajectory.ReadFrame(k, xyz.data(), problem)) {
            Expect(problem.text[0] != '\0' && problem.line >= 0);
            continue;
        }
        for (const double value : xyz)
            Expect(std::isfinite(value) && std::fabs(value) <= 1e6);
    }
    if (frames > 0 && trajectory.AtomCount() >= 2) {
        std::vector<double> distances(frames);
        if (!trajectory.MeasureDistance(0, 1, 0, frames - 1, 1, distances.data(), problem))
            Expect(problem.text[0] != '\0');
    }
    return 0;
}
