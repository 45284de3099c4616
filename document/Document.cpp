#include "document/Document.h"

#include "import/StructureFileReader.h"

#include <cassert>

std::int16_t Document::Open(const char* path, ModelReaderHost& host, const std::atomic<bool>* cancel)
{
    assert(model != nullptr && "Document::Open: give the document its model first (SetModel)");
    // Read beside the one kept, which a failed read leaves as it was.
    Structure read;
    const std::int16_t status = ReadStructureFile(path, *model, host, cancel, &read);
    if (status == 0) {
        structure = std::move(read);
        ResetState();
    }
    return status;
}

std::int16_t Document::OpenText(std::string_view bytes, std::string_view name, ModelReaderHost& host)
{
    assert(model != nullptr && "Document::OpenText: give the document its model first (SetModel)");
    Structure read;
    const std::int16_t status = ReadStructureText(bytes, name, *model, host, &read);
    if (status == 0) {
        structure = std::move(read);
        ResetState();
    }
    return status;
}

std::int64_t Document::AtomOfPlace(std::int64_t place) const
{
    if (model == nullptr || place >= model->placeCount || !model->HasAtom(place))
        return -1;
    return FromStructureFile() ? place : place + 1;
}

std::int64_t Document::PlaceOfAtom(std::int64_t atom) const
{
    if (model == nullptr)
        return -1;
    const std::int64_t place = FromStructureFile() ? atom : atom - 1;
    return place < model->placeCount && model->HasAtom(place) ? place : -1;
}

FilePoint Document::FilePosition(std::int64_t place) const
{
    if (model == nullptr || place >= model->placeCount || !model->HasAtom(place))
        return {};
    return model->fit.ModelToFile(model->positions[place]);
}
