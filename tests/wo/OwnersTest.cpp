// The owners: the ownership rules once, on a fake release that counts (one release on scope exit,
// none after a move or release(), the old value released on reset and move-assignment), then each
// owner type against the window system: what it acquired is given back, and only once.
#include "BoxRecorder.h"

#include "imaging/BufferLocks.h"

#include "platform/win/Gdi.h"
#include "platform/win/Memory.h"
#include "platform/win/User.h"
#include "platform/win/UserClipboard.h"
#include "tests/support/PlainWindow.h"
#include "wo/Owners.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The release function is a template argument and can carry no state of its own, so it logs to
// this global, which each test must start empty.
std::vector<int> released;
void CountRelease(int value) { released.push_back(value); }
using FakeOwner = Owner<int, &CountRelease>;

class OwnerRules : public ::testing::Test {
protected:
    void SetUp() override { released.clear(); }
};

TEST_F(OwnerRules, ScopeExitReleasesOnceAndEmptyReleasesNothing)
{
    {
        FakeOwner owner(7);
        EXPECT_TRUE(owner);
        EXPECT_EQ(owner.get(), 7);
        FakeOwner empty;
        // A value of 0 counts as empty, just like a default-made owner, so it is not released: the
        // list below holds 7 alone.
        FakeOwner zero(0);
        EXPECT_FALSE(empty);
        EXPECT_FALSE(zero);
    }
    EXPECT_EQ(released, std::vector<int> { 7 });
}

TEST_F(OwnerRules, MovedFromAndReleasedOwnersGiveNothingBack)
{
    int handedOver = 0;
    {
        FakeOwner first(1);
        FakeOwner second(std::move(first));
        EXPECT_FALSE(first); // NOLINT(bugprone-use-after-move): the moved-from state is the point
        FakeOwner third(3);
        handedOver = third.release();
        EXPECT_FALSE(third);
        // Neither the move nor release() calls the release function. At the end of the scope
        // second gives back 1, while first and third are empty.
        EXPECT_TRUE(released.empty());
    }
    EXPECT_EQ(handedOver, 3);
    EXPECT_EQ(released, std::vector<int> { 1 });
}

TEST_F(OwnerRules, ResetAndMoveAssignmentReleaseTheOldValueFirst)
{
    {
        FakeOwner owner(1);
        owner.reset(2);
        EXPECT_EQ(released, std::vector<int> { 1 });
        FakeOwner other(3);
        // other is empty after this, so 3 has one owner. Releasing the old value without a check
        // for self-assignment would, on the self-move below, release 3 and leave the owner with a
        // dead value.
        owner = std::move(other);
        EXPECT_EQ(released, (std::vector<int> { 1, 2 }));
        EXPECT_EQ(owner.get(), 3);
        FakeOwner& same = owner;
        owner = std::move(same); // a self-move keeps the value and releases nothing
        // NOLINTNEXTLINE(bugprone-use-after-move): what a self-move leaves is the point
        EXPECT_EQ(owner.get(), 3);
        owner.reset();
        EXPECT_EQ(released, (std::vector<int> { 1, 2, 3 }));
    }
    EXPECT_EQ(released, (std::vector<int> { 1, 2, 3 }));
}

class OwnerTypes : public WOTest {
protected:
    void SetUp() override
    {
        // The recording host goes in before the window is made, and TearDown works backwards:
        // ResetUser() runs while that host is still installed.
        WOTest::SetUp();
        window = CreatePlainWindow("OwnersTestWindow", 40, 30);
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        ResetUser();
        WOTest::TearDown();
    }
    HWND window;
};

TEST_F(OwnerTypes, GdiObjectsAndMemoryDCsAreDeletedOnce)
{
    // Plain copies of the handles outlive the owners, so that the calls after the scope can probe
    // whether the objects still exist.
    HPEN pen;
    HDC memory;
    {
        UniquePen owned(CreatePen(PS_SOLID, 1, RGB(1, 2, 3)));
        pen = owned.get();
        LOGPEN record;
        ASSERT_NE(GetObject(pen, sizeof record, &record), 0);
        WindowDC screen(window);
        UniqueMemoryDC dc(CreateCompatibleDC(screen.dc()));
        memory = dc.get();
        ASSERT_TRUE(memory);
    }
    LOGPEN record;
    EXPECT_EQ(GetObject(pen, sizeof record, &record), 0) << "the pen was deleted";
    EXPECT_FALSE(DeleteObject(pen)) << "and only once";
    EXPECT_FALSE(DeleteDC(memory)) << "the memory DC was deleted";

    UniquePen kept(CreatePen(PS_SOLID, 1, RGB(1, 2, 3)));
    const HPEN handedOver = kept.release();
    EXPECT_TRUE(DeleteObject(handedOver)) << "release() handed the pen over undeleted";
}

TEST_F(OwnerTypes, GlobalAndLocalBlocksAreUnlockedThenFreed)
{
    HGLOBAL global;
    HLOCAL local;
    {
        UniqueGlobal block(GlobalAlloc(GHND, 64));
        global = block.get();
        // Declared after its block and so destroyed before it, which gives the order unlock, then
        // free. The low byte of GlobalFlags is the lock count.
        const GlobalLockOwner lock(global);
        ASSERT_NE(lock.address(), nullptr);
        EXPECT_EQ(GlobalFlags(global) & 0xFF, 1u) << "locked once";
        UniqueLocal localBlock(LocalAlloc(LHND, 16));
        local = localBlock.get();
        const LocalLockOwner localLock(local);
        EXPECT_NE(localLock.address(), nullptr);
    }
    EXPECT_EQ(GlobalSize(global), 0u) << "the block was freed";
    EXPECT_EQ(LocalSize(local), 0u);

    const GlobalLockOwner none { HGLOBAL() };
    EXPECT_FALSE(none) << "a failed lock holds nothing to unlock";
}

TEST_F(OwnerTypes, WindowStateIsPutBack)
{
    {
        const MouseCapture capture(window);
        EXPECT_EQ(GetCapture(), window);
    }
    EXPECT_FALSE(GetCapture());

    {
        const WindowTimer timer(window, 5, 100);
        EXPECT_TRUE(timer);
    }
    EXPECT_FALSE(KillTimer(window, 5)) << "the timer was killed";

    {
        const OpenedClipboard clipboard(window);
        // EmptyClipboard succeeds only while the clipboard is open, and CloseClipboard fails when
        // it is not, so the two calls show both ends of the owner's life.
        EXPECT_TRUE(EmptyClipboard()) << "open while the owner lives";
    }
    EXPECT_FALSE(CloseClipboard()) << "closed when it went";
}

TEST_F(OwnerTypes, SelectionsAndPaintsAreUndone)
{
    const WindowDC screen(window);
    ASSERT_TRUE(screen.dc());
    // A known pen goes in first. SelectObject returns what it replaces, so the last such call both
    // tells which pen was put back and restores the DC.
    const HGDIOBJ before = SelectObject(screen.dc(), GetStockObject(BLACK_PEN));
    {
        UniquePen pen(CreatePen(PS_SOLID, 1, RGB(9, 9, 9)));
        // Has to end before the pen does, as a pen should not be deleted while it is selected into
        // a DC. Reverse destruction order sees to that.
        const ObjectSelection selection(screen.dc(), pen.get());
        EXPECT_TRUE(selection);
    }
    EXPECT_EQ(SelectObject(screen.dc(), before), GetStockObject(BLACK_PEN)) << "the black pen is back";

    // Without an invalid area GetUpdateRect would return FALSE even if the paint had done nothing.
    InvalidateRect(window, nullptr, FALSE);
    {
        const PaintDC paint(window);
        EXPECT_TRUE(paint.dc());
    }
    RECT left;
    EXPECT_FALSE(GetUpdateRect(window, &left)) << "the paint ended and validated the window";
}

TEST_F(OwnerTypes, PictureBlocksAreUnlockedOnTheWayOut)
{
    GlobalBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(32, 1));
    {
        const GlobalBufferLock lock(buffer);
        ASSERT_NE(lock.address(), nullptr);
        EXPECT_EQ(GlobalFlags(buffer.Handle()) & 0xFF, 1u);
    }
    EXPECT_EQ(GlobalFlags(buffer.Handle()) & 0xFF, 0u);

    SphereCanvas canvas;
    ASSERT_EQ(canvas.Resize(8, 8, 8), 0);
    {
        // Made before the pointers are asked for: Bits() leaves its block locked, and the guard
        // takes off the locks gathered during its life, also when an ASSERT returns early.
        const CanvasBuffersUnlock unlock(canvas);
        ASSERT_NE(canvas.Bits(), nullptr);
        ASSERT_NE(canvas.DepthBits(), nullptr);
        EXPECT_EQ(GlobalFlags(canvas.DibBitmap::Memory().Handle()) & 0xFF, 1u);
    }
    // Both bases have a Memory(), so each call names the one it means.
    EXPECT_EQ(GlobalFlags(canvas.DibBitmap::Memory().Handle()) & 0xFF, 0u);
    EXPECT_EQ(GlobalFlags(canvas.DepthBuffer::Memory().Handle()) & 0xFF, 0u);
}

} // namespace
