#include "document/Document.h"

#include "import/StructureFileReader.h"

#include <cassert>

std::int16_t Document::Open(const char* path, ModelReaderHost& host, const std::atomic<bool>* cancel)
{
    assert(model != nullptr && "Document::Open: give the document its model first (SetModel)");
    const std::int16_t status = ReadStructureFile(path, *model, host, cancel, &structure);
    if (status == 0)
        ResetState();
    return status;
}

std::int16_t Document::OpenText(std::string_view bytes, std::string_view name, ModelReaderHost& host)
{
    assert(model != nullptr && "Document::OpenText: give the document its model first (SetModel)");
    const std::int16_t status = ReadStructureText(bytes, name, *model, host, &structure);
    if (status == 0)
        ResetState();
    return status;
}

void Document::TakeFrom(Document& other)
{
    assert(
        model != nullptr && other.model != nullptr && "Document::TakeFrom: both documents need their models");
    if (&other == this)
        return;
    model->TakeFrom(*other.model);
    structure = std::move(other.structure);
    other.structure = Structure();
    // Another file: what was selected, hidden or measured named the last one's atoms.
    ResetState();
    other.ResetState();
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
    // The structure names the places of the model it was read with, and no other.
    if (FromStructureFile() && structure.atoms.Size() == static_cast<std::size_t>(model->placeCount)) {
        const StructureAtom& atom = structure.atoms[static_cast<std::size_t>(place)];
        return { atom.x, atom.y, atom.z };
    }
    return model->fit.ModelToFile(model->positions[place]);
}
