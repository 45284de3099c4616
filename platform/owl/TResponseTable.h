// Message-response tables: which member answers which message number or command id.
//
// Each window class has one table, chained to its base class's table; lookups run at run time,
// derived class first, so a derived entry overrides a base one and a response can call another
// response through the table (TWindow::CallResponse). Commands (WM_COMMAND from a menu or a
// control) are keyed by their id, everything else by the message number.
//
//   const TResponseTable& TMyWindow::GetResponseTable() const
//   {
//       static const TResponseTable table(&TWindow::GetResponseTable(), {
//           OnMessage<&TMyWindow::WMSize>(WM_SIZE),
//           OnCommand<&TMyWindow::CMOpen>(102),
//       });
//       return table;
//   }
#pragma once

#include "platform/owl/TMessage.h"

#include <initializer_list>
#include <vector>

class TWindow;

using TResponseFunction = void (*)(TWindow& window, TMessage& message);

struct TResponseEntry {
    bool command = false;
    UINT key = 0;
    TResponseFunction call = nullptr;
};

class TResponseTable {
public:
    TResponseTable(const TResponseTable* baseTable, std::initializer_list<TResponseEntry> list)
        : base(baseTable)
        , entries(list)
    {
    }

    const TResponseEntry* FindMessage(UINT message) const { return Find(false, message); }
    const TResponseEntry* FindCommand(UINT id) const { return Find(true, id); }

private:
    const TResponseEntry* Find(bool command, UINT key) const
    {
        for (const TResponseTable* t = this; t; t = t->base)
            for (const TResponseEntry& e : t->entries)
                if (e.command == command && e.key == key)
                    return &e;
        return nullptr;
    }

    const TResponseTable* base;
    std::vector<TResponseEntry> entries;
};

template <class Member> struct TResponseClass;
template <class Class> struct TResponseClass<void (Class::*)(TMessage&)> {
    using type = Class;
};

// The window is the object the table belongs to, so the downcast is safe.
template <auto Member> void TResponseThunk(TWindow& window, TMessage& message)
{
    using Class = typename TResponseClass<decltype(Member)>::type;
    (static_cast<Class&>(window).*Member)(message);
}

template <auto Member> TResponseEntry OnMessage(UINT message)
{
    return TResponseEntry { false, message, &TResponseThunk<Member> };
}

template <auto Member> TResponseEntry OnCommand(UINT id)
{
    return TResponseEntry { true, id, &TResponseThunk<Member> };
}
