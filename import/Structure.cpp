// The name pool and the structure's view of one atom's records.
#include "import/Structure.h"

namespace {

std::uint32_t HashName(std::string_view name)
{
    // FNV-1a: names are short and the pool is small.
    std::uint32_t hash = 2166136261u;
    // The cast keeps a byte above 127 from being sign-extended where char is signed, so that it
    // changes just the low eight bits before the multiply.
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// Counts the room taken from the heap, not the items in use, so an array that Push has grown ahead
// reports more than its size.
template <class T> std::size_t HeldBytes(const GrowableArray<T>& array)
{
    return array.Capacity() * sizeof(T);
}

} // namespace

std::string_view NamePool::Name(std::uint32_t id) const
{
    // starts_ is empty until the first name is interned, so id 0 is answered before any lookup; an
    // id past the end gives the empty name too. The view returned points into text_ and may dangle
    // once a new name makes that array grow.
    if (id == 0 || id >= starts_.Size())
        return {};
    const std::uint32_t start = starts_[id];
    // With "CA" and then "N" interned into an empty pool, text_ is "CAN" and starts_ is 0, 0, 2:
    // id 1 runs from 0 to 2, and id 2, the last, from 2 to the end of the text.
    const std::uint32_t end
        = id + 1 < starts_.Size() ? starts_[id + 1] : static_cast<std::uint32_t>(text_.Size());
    return { text_.Data() + start, end - start };
}

bool NamePool::Grow()
{
    // The sizes go 64, 128, 256: powers of two, which the masking with size - 1 here and in Intern
    // depends on. The new table is built aside, so the old one stays in place when memory runs
    // out.
    const std::size_t size = slots_.Empty() ? 64 : slots_.Size() * 2;
    GrowableArray<std::uint32_t> grown;
    if (!grown.Resize(size))
        return false;
    for (std::uint32_t id = 1; id < starts_.Size(); ++id) {
        std::size_t slot = HashName(Name(id)) & (size - 1);
        // The pool's names are distinct, so the first free slot will do and no names are compared.
        while (grown[slot] != 0)
            slot = (slot + 1) & (size - 1);
        grown[slot] = id;
    }
    slots_ = std::move(grown);
    return true;
}

bool NamePool::Intern(std::string_view name, std::uint32_t& id)
{
    if (name.empty()) {
        id = 0;
        return true;
    }
    if (lastId_ != 0 && Name(lastId_) == name) {
        id = lastId_;
        return true;
    }
    // Takes id 0 for the empty name, so that the first real name gets id 1 and 0 can mark a free
    // slot.
    if (starts_.Empty() && !starts_.Push(0))
        return false;
    // At most half full, so that a probe ends soon.
    if ((starts_.Size() + 1) * 2 > slots_.Size() && !Grow())
        return false;
    // Taken after the growth check, which makes the first table and may change the size. With 64
    // slots the table grows once starts_ holds 32 entries, as 33 * 2 is more than 64; the probe
    // below therefore meets a free slot.
    const std::size_t mask = slots_.Size() - 1;
    std::size_t slot = HashName(name) & mask;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
        if (Name(slots_[slot]) == name) {
            id = lastId_ = slots_[slot];
            return true;
        }
    }
    // Offsets and ids are held in 32 bits, and the casts below would wrap beyond that.
    if (text_.Size() + name.size() > UINT32_MAX || starts_.Size() >= UINT32_MAX)
        return false;
    const std::size_t start = text_.Size();
    if (!text_.Resize(start + name.size()) || !starts_.Push(static_cast<std::uint32_t>(start)))
        return false;
    std::memcpy(text_.Data() + start, name.data(), name.size());
    id = lastId_ = static_cast<std::uint32_t>(starts_.Size() - 1);
    // This is the free slot where the probe stopped. It is filled last, so that an id is listed
    // only when its start and text are in place.
    slots_[slot] = id;
    return true;
}

std::size_t NamePool::Bytes() const { return HeldBytes(text_) + HeldBytes(starts_) + HeldBytes(slots_); }

std::uint32_t Structure::Columns() const
{
    const std::size_t n = atoms.Size();
    // Without atoms every empty column would match the count of 0 and be reported as present.
    if (n == 0)
        return 0;
    std::uint32_t columns = 0;
    auto has = [n, &columns](std::size_t size, StructureColumn column) {
        if (size == n)
            columns |= column;
    };
    has(atomName.Size(), AtomNameColumn);
    has(alternateLocation.Size(), AlternateLocationColumn);
    has(residueName.Size(), ResidueNameColumn);
    has(residueNumber.Size(), ResidueNumberColumn);
    has(insertionCode.Size(), InsertionCodeColumn);
    has(chain.Size(), ChainColumn);
    has(serial.Size(), SerialColumn);
    has(occupancy.Size(), OccupancyColumn);
    has(bFactor.Size(), BFactorColumn);
    has(formalCharge.Size(), FormalChargeColumn);
    has(label.Size(), LabelColumn);
    has(chainNumber.Size(), ChainNumberColumn);
    has(labelChain.Size(), LabelChainColumn);
    has(labelResidueNumber.Size(), LabelResidueNumberColumn);
    return columns;
}

StructureAtomRecord Structure::Record(std::size_t atom) const
{
    StructureAtomRecord record;
    if (atom >= atoms.Size())
        return record;
    const StructureAtom& a = atoms[atom];
    record.element = a.element;
    record.x = a.x;
    record.y = a.y;
    record.z = a.z;
    // A set bit means the column has exactly one entry per atom, so atom is a valid index into it;
    // a column filled partway counts as absent and leaves the default. The names in the record are
    // views into the pool, not copies.
    const std::uint32_t columns = Columns();
    if (columns & AtomNameColumn)
        record.atomName = names.Name(atomName[atom]);
    if (columns & AlternateLocationColumn)
        record.alternateLocation = alternateLocation[atom];
    if (columns & ResidueNameColumn)
        record.residueName = names.Name(residueName[atom]);
    if (columns & ResidueNumberColumn)
        record.residueNumber = residueNumber[atom];
    if (columns & InsertionCodeColumn)
        record.insertionCode = insertionCode[atom];
    if (columns & ChainColumn)
        record.chain = names.Name(chain[atom]);
    if (columns & SerialColumn)
        record.serial = serial[atom];
    if (columns & OccupancyColumn)
        record.occupancy = occupancy[atom];
    if (columns & BFactorColumn)
        record.bFactor = bFactor[atom];
    if (columns & FormalChargeColumn)
        record.formalCharge = formalCharge[atom];
    if (columns & LabelColumn)
        record.label = names.Name(label[atom]);
    if (columns & ChainNumberColumn)
        record.chainNumber = chainNumber[atom];
    if (columns & LabelChainColumn)
        record.labelChain = names.Name(labelChain[atom]);
    if (columns & LabelResidueNumberColumn)
        record.labelResidueNumber = labelResidueNumber[atom];
    return record;
}

std::size_t Structure::AtomBytes() const
{
    // The title is left out, as the bonds are.
    return HeldBytes(atoms) + HeldBytes(atomName) + HeldBytes(residueName) + HeldBytes(chain)
        + HeldBytes(label) + HeldBytes(alternateLocation) + HeldBytes(insertionCode)
        + HeldBytes(residueNumber) + HeldBytes(serial) + HeldBytes(chainNumber) + HeldBytes(occupancy)
        + HeldBytes(bFactor) + HeldBytes(formalCharge) + HeldBytes(namedByBondTable) + HeldBytes(labelChain)
        + HeldBytes(labelResidueNumber) + names.Bytes();
}
