/*
 * Reads a ball model from a file or from text in memory, both through the same record loop. Each
 * entry point resets the render statistics, wraps its source in a ModelLineReader and runs a
 * RecordReader over it. Records go straight into the caller's model, and a bad one empties it
 * again and stops the loop. Scaling, the automatic chain and the menu update wait until the last
 * record has been read.
 */
#include "model/ModelFileReader.h"

#include "geometry/Numeric.h"
#include "model/ModelFit.h"
#include "model/ModelMessages.h"
#include "model/ModelTokens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both token counts include the keyword: ATOM, place, x, y, z, radius and colour make 7.
constexpr int AtomTokenCount = 7;
constexpr int LineTokenCount = 3;

// A chain through the defined places in ascending order: n atoms give n - 1 lines.
void AddAutomaticLines(MoleculeModel& model)
{
    // Atoms at places 1, 3 and 4 (indices 0, 2 and 3) give the lines { 2, 0 } and { 3, 2 }; the
    // gap at place 2 is passed over.
    std::int32_t previous = -1;
    for (std::int32_t i = 0; i < model.placeCount; ++i) {
        if (!model.HasAtom(i))
            continue;
        if (previous >= 0)
            model.lines[model.lineCount++] = { i, previous };
        previous = i;
    }
}

// Must hold before a place is turned into an index, since place - 1 subscripts the model's arrays.
bool IsPlaceInRange(std::int32_t place) { return place >= 1 && place <= MaxPlaces; }

// Good for one read: the line number starts at 0 with the object and is not reset. It keeps
// references only, so the line source, model and host must outlive it.
class RecordReader {
public:
    RecordReader(ModelLineReader& lines, MoleculeModel& model, ModelReaderHost& host)
        : lines_(lines)
        , model_(model)
        , host_(host)
    {
    }

    std::int16_t Read()
    {
        model_.UseFixedBlock();
        model_.Clear();
        // A negative count ends the input, while 0 is a line without tokens, which still advances
        // the line number.
        for (std::int16_t count = lines_.ReadTokens(); count >= 0; count = lines_.ReadTokens()) {
            // Saturates rather than wraps for files of more than 2^31 lines.
            lineNumber_
                = std::min(lineNumber_ + 1, std::int64_t { std::numeric_limits<std::int32_t>::max() });
            if (count == 0)
                continue;
            const std::string_view keyword = lines_.Token(0);
            if (keyword.front() == ';')
                continue;
            bool good = true;
            if (keyword == "ATOM")
                good = ReadAtom(count);
            else if (keyword == "LINE")
                good = ReadLine(count);
            if (!good)
                return 1;
        }
        // The scale depends on the atom reaching furthest, so it can be worked out only once every
        // atom is in.
        NormaliseModel(model_);
        if (model_.lineCount == 0)
            AddAutomaticLines(model_);
        // A single atom without LINE records gets no chain, so its commands are grayed although
        // the read succeeds.
        if (model_.lineCount > 0 && model_.placeCount > 0) {
            host_.EnableModelCommands(ModelCommandsEnabled);
            host_.ShowTip(RotateTipBit);
        } else {
            host_.EnableModelCommands(ModelCommandsGrayed);
        }
        return 0;
    }

private:
    bool ReadAtom(std::int16_t count)
    {
        if (count != AtomTokenCount)
            return Fail(AtomOperandsMessage, { lineNumber_ });
        const std::int32_t place = ParsePlaceNumber(lines_.Token(1));
        if (!IsPlaceInRange(place))
            return Fail(AtomPlaceRangeMessage, { lineNumber_, place, MaxPlaces });
        // This is the highest place used, not the number of atoms: a file with only place 5 gives
        // 5. Loops up to it must therefore ask HasAtom.
        model_.placeCount = std::max(model_.placeCount, place);
        const int index = place - 1;
        if (model_.HasAtom(index))
            return Fail(AtomPlaceInUseMessage, { lineNumber_, place });
        const std::int16_t colour = FindColour(lines_.Token(6));
        if (colour < 0)
            return Fail(ColourUnknownMessage, { lineNumber_, lines_.Token(6) });
        model_.colours[index] = colour;
        model_.positions[index] = { ParseCoordinate(lines_.Token(2)), ParseCoordinate(lines_.Token(3)),
            ParseCoordinate(lines_.Token(4)) };
        model_.radii[index] = ParseCoordinate(lines_.Token(5));
        return true;
    }

    bool ReadLine(std::int16_t count)
    {
        if (count != LineTokenCount)
            return Fail(LineOperandsMessage, { lineNumber_ });
        const std::int32_t first = ParsePlaceNumber(lines_.Token(1));
        if (!IsPlaceInRange(first))
            return Fail(LinePlaceRangeMessage, { lineNumber_, first, MaxPlaces });
        const std::int32_t second = ParsePlaceNumber(lines_.Token(2));
        if (!IsPlaceInRange(second))
            return Fail(LinePlaceRangeMessage, { lineNumber_, second, MaxPlaces });
        if (!model_.HasAtom(first - 1))
            return Fail(NoAtomMessage, { lineNumber_, first });
        if (!model_.HasAtom(second - 1))
            return Fail(NoAtomMessage, { lineNumber_, second });
        if (model_.lineCount >= MaxLines)
            return Fail(LineListFullMessage, { lineNumber_, MaxLines });
        model_.lines[model_.lineCount++] = { second - 1, first - 1 };
        return true;
    }

    // Always returns false, so a record method can report and leave in one statement; Read then
    // returns 1 before any scaling or menu change.
    bool Fail(const char* format, std::initializer_list<MessageArgument> arguments)
    {
        const MessageText message = FormatMessageText(format, arguments);
        host_.ShowMessage(message.text, ModelMessageCaption, ModelMessageStyle);
        model_.lineCount = 0;
        model_.placeCount = 0;
        return false;
    }

    ModelLineReader& lines_;
    MoleculeModel& model_;
    ModelReaderHost& host_;
    // 64 bits wide so that adding 1 at the cap of 2^31 - 1 cannot overflow before std::min brings
    // it back.
    std::int64_t lineNumber_ = 0;
};

} // namespace

FileHandle OpenRegularFile(const char* path)
{
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return nullptr;
    struct stat status { };
    // Asking the open descriptor rather than the path means the file checked is the very one that
    // will be read.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    FileHandle file(::fdopen(descriptor, "r"));
    // fdopen takes over the descriptor only when it succeeds; after that, closing the handle
    // closes it too.
    if (!file)
        ::close(descriptor);
    return file;
}

std::int16_t ReadModelFile(const char* path, MoleculeModel& model, ModelReaderHost& host)
{
    host.ResetRenderStatistics();
    const char* shownPath = path != nullptr ? path : "";
    FileHandle file = OpenRegularFile(shownPath);
    if (!file) {
        const MessageText message = FormatMessageText(CouldNotOpenMessage, { shownPath });
        host.ShowMessage(message.text, ModelMessageCaption, ModelMessageStyle);
        return 1;
    }
    // The reader gets a bare pointer, so the handle has to stay in scope until Read returns.
    ModelLineReader lines(file.get());
    return RecordReader(lines, model, host).Read();
}

std::int16_t ReadModelText(std::string_view text, MoleculeModel& model, ModelReaderHost& host)
{
    host.ResetRenderStatistics();
    ModelLineReader lines(text);
    return RecordReader(lines, model, host).Read();
}
