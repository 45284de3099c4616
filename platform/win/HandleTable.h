// A fixed table of objects addressed by small handle values, for the kernel and GDI modules.
//
// A handle value is (generation << 16) | (slot + 1): never 0, and a handle of a freed slot stops
// matching once the slot is reused, so stale handles are refused instead of reaching another
// object. The table never allocates; when it is full, Add fails and the caller returns 0.
//
// The slots are shared by every thread of the program (orbitrax-render runs several pictures at
// once), so the table's own state is changed and read under its lock. An object found stays where
// it is until removed, and only its owner removes it, so it is used outside the lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

template <class T, std::size_t Capacity> class HandleTable {
    static_assert(Capacity > 0 && Capacity < 0xFFFF, "slot numbers must fit the low 16 bits");

public:
    // Returns the new handle value and its object (reset to T{}), or 0 and nullptr when full.
    std::uint32_t Add(T** object)
    {
        const std::lock_guard<std::mutex> hold(lock);
        for (std::size_t i = 0; i < Capacity; ++i) {
            std::size_t index = (next + i) % Capacity;
            Slot& slot = slots[index];
            if (slot.used)
                continue;
            slot.used = true;
            slot.generation = static_cast<std::uint16_t>(slot.generation + 1);
            slot.object = T {};
            next = (index + 1) % Capacity;
            ++live;
            *object = &slot.object;
            return (static_cast<std::uint32_t>(slot.generation) << 16)
                | static_cast<std::uint32_t>(index + 1);
        }
        *object = nullptr;
        return 0;
    }

    T* Find(std::uint32_t value)
    {
        const std::lock_guard<std::mutex> hold(lock);
        return FindLocked(value);
    }

    void Remove(std::uint32_t value)
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (FindLocked(value) == nullptr)
            return;
        Slot& slot = slots[(value & 0xFFFF) - 1];
        slot.used = false;
        slot.object = T {};
        --live;
    }

    std::size_t Live() const
    {
        const std::lock_guard<std::mutex> hold(lock);
        return live;
    }

    // Calls f(handleValue, object) for every live object; f must not add or remove.
    template <class F> void ForEach(F f)
    {
        const std::lock_guard<std::mutex> hold(lock);
        for (std::size_t i = 0; i < Capacity; ++i) {
            Slot& slot = slots[i];
            if (slot.used)
                f((static_cast<std::uint32_t>(slot.generation) << 16) | static_cast<std::uint32_t>(i + 1),
                    slot.object);
        }
    }

private:
    T* FindLocked(std::uint32_t value)
    {
        std::size_t index = (value & 0xFFFF);
        if (index == 0 || index > Capacity)
            return nullptr;
        Slot& slot = slots[index - 1];
        if (!slot.used || slot.generation != static_cast<std::uint16_t>(value >> 16))
            return nullptr;
        return &slot.object;
    }

    struct Slot {
        T object {};
        std::uint16_t generation = 0;
        bool used = false;
    };
    std::array<Slot, Capacity> slots {};
    std::size_t next = 0;
    std::size_t live = 0;
    mutable std::mutex lock;
};
