// Owners of the locks on the picture's memory blocks, so that every way out of a piece of work
// leaves them unlocked: a locked block can be neither resized nor handed to the clipboard.
//
// CanvasBuffersUnlock  a canvas locks its depth buffer and bitmap as it reads or writes them and
//                      keeps them locked; the owner calls UnlockBuffers when it goes.
// GlobalBufferLock     locks a GlobalBuffer for its life and unlocks it when it goes; address() is
//                      null when the block could not be locked (or there is none).
#pragma once

#include "imaging/GlobalBuffer.h"
#include "imaging/SphereCanvas.h"
#include "wo/Owners.h"

namespace owners {
inline void UnlockCanvasBuffers(SphereCanvas* canvas) { canvas->UnlockBuffers(); }
inline void UnlockGlobalBuffer(GlobalBuffer* buffer) { (void)buffer->Unlock(); }
} // namespace owners

class CanvasBuffersUnlock : public Owner<SphereCanvas*, &owners::UnlockCanvasBuffers> {
public:
    explicit CanvasBuffersUnlock(SphereCanvas& canvas)
        : Owner(&canvas)
    {
    }
};

class GlobalBufferLock : public Owner<GlobalBuffer*, &owners::UnlockGlobalBuffer> {
public:
    explicit GlobalBufferLock(GlobalBuffer& buffer)
        : Owner(&buffer)
        , locked(buffer.Lock())
    {
    }
    void* address() const { return locked; }

private:
    void* locked;
};
