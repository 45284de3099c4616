// Global and local memory blocks, the allocation faults and the tick counter.
#include "platform/win/Memory.h"
#include "platform/win/Tick.h"

#include "WinTest.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Runs the handle-based memory calls through allocation, pinning, resizing and release, then
// injected failures, the byte capacity and a replaceable tick source. The fixture notes the live
// global and local block counts once the base setup is done and compares them before the base
// teardown, so a test that leaves a block behind fails even if its own checks pass. Tests that set
// a capacity state it relative to the bytes already charged, so they do not depend on a zero
// start.
class KernelTest : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        globalsBefore = LiveGlobalBlocks();
        localsBefore = LiveLocalBlocks();
    }
    void TearDown() override
    {
        // Checked before the base teardown, so the counts show what the test itself left behind.
        EXPECT_EQ(LiveGlobalBlocks(), globalsBefore);
        EXPECT_EQ(LiveLocalBlocks(), localsBefore);
        WinTest::TearDown();
    }
    std::size_t globalsBefore = 0;
    std::size_t localsBefore = 0;
};

// Stops at the first byte that is not zero; a length of 0 counts as all zero.
bool AllZero(const unsigned char* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

TEST_F(KernelTest, GlobalBlockIsZeroedContiguousAndPinned)
{
    // Larger than 64 KB: one flat block, zero-filled, exactly the size asked for.
    constexpr DWORD size = 70001;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalSize(block), size);
    EXPECT_EQ(LiveGlobalBlocks(), globalsBefore + 1);

    auto* first = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(AllZero(first, size));
    // Marks the last byte, index 70000, so the refused release below can be shown to leave even
    // the far end of the block alone.
    first[size - 1] = 0xA5;
    // A second lock pins again and gives the same address.
    EXPECT_EQ(GlobalLock(block), first);
    // With these blocks the flags carry the lock count: two locks, so 2.
    EXPECT_EQ(GlobalFlags(block), 2u);

    // Refused while pinned: the handle comes back and the block keeps its contents.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GlobalSize(block), size);
    EXPECT_EQ(first[size - 1], 0xA5);

    // The result tells whether the block is still locked afterwards, not whether the call worked:
    // 2 to 1 gives TRUE, 1 to 0 gives FALSE.
    EXPECT_EQ(GlobalUnlock(block), TRUE) << "still pinned once";
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    EXPECT_EQ(GlobalUnlock(block), FALSE) << "the count stays at 0";
    EXPECT_EQ(GlobalFlags(block), 0u);
    // One lock after the extra unlocks is enough to refuse a release again.
    EXPECT_EQ(GlobalLock(block), first);
    // A count that had gone to -1 in the extra unlock would be back at 0 here, and the release
    // would go through.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GlobalUnlock(block), FALSE);

    // A null result is success; a refusal hands the handle back, as above.
    EXPECT_FALSE(GlobalFree(block));
    // The handle is stale now: nothing answers to it.
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_FALSE(GlobalFree(block));
}

TEST_F(KernelTest, ReAllocKeepsContentsAndZeroFillsGrowth)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_TRUE(block);
    auto* p = static_cast<unsigned char*>(GlobalLock(block));
    // Bytes 1 to 16, none of them zero, so old contents cannot pass for zero fill later.
    for (int i = 0; i < 16; ++i)
        p[i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(GlobalUnlock(block), FALSE);

    // Shrink then grow: the first 8 bytes survive, the rest reads zero, not the old bytes.
    ASSERT_EQ(GlobalReAlloc(block, 8, GMEM_MOVEABLE), block);
    EXPECT_EQ(GlobalSize(block), 8u);
    ASSERT_EQ(GlobalReAlloc(block, 100000, GMEM_MOVEABLE), block);
    EXPECT_EQ(GlobalSize(block), 100000u);
    // The handle stays the same across a reallocation but the address may not, so the pointer has
    // to be fetched again.
    p = static_cast<unsigned char*>(GlobalLock(block));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], i + 1) << "byte " << i;
    // Bytes 8 to 15 held 9 to 16 before the shrink; they must not reappear when the block grows
    // over them.
    EXPECT_TRUE(AllZero(p + 8, 100000 - 8));

    // A pinned block is not moved: the reallocation fails and the block stays as it was.
    EXPECT_FALSE(GlobalReAlloc(block, 200000, GMEM_MOVEABLE));
    EXPECT_EQ(GlobalSize(block), 100000u);
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    EXPECT_FALSE(GlobalFree(block));
}

TEST_F(KernelTest, FailedReAllocLeavesOldBlockValid)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1000);
    ASSERT_TRUE(block);
    static_cast<unsigned char*>(GlobalLock(block))[999] = 0x77;
    EXPECT_EQ(GlobalUnlock(block), FALSE);

    // The 1000 bytes of the block are already charged, so this leaves room for 500 more. Growing
    // to 2000 needs another 1000 and is refused.
    SetGlobalCapacity(ChargedBytes() + 500);
    EXPECT_FALSE(GlobalReAlloc(block, 2000, GMEM_MOVEABLE)) << "over the capacity";
    // 0 means that no allocation succeeds first: the very next one fails. The growth to 1200 adds
    // only 200 bytes, which the 500 left would cover.
    FailAllocationAfter(0);
    EXPECT_FALSE(GlobalReAlloc(block, 1200, GMEM_MOVEABLE)) << "injected failure";

    EXPECT_EQ(GlobalSize(block), 1000u);
    auto* p = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[999], 0x77);
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    EXPECT_FALSE(GlobalFree(block));
}

TEST_F(KernelTest, CapacityCountsLiveBytes)
{
    // Room for exactly 1000 bytes on top of whatever is charged already.
    SetGlobalCapacity(ChargedBytes() + 1000);
    HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 600);
    ASSERT_TRUE(a);
    EXPECT_FALSE(GlobalAlloc(GMEM_MOVEABLE, 500)) << "600 + 500 is over 1000";
    HLOCAL local = LocalAlloc(LMEM_MOVEABLE, 400);
    EXPECT_TRUE(local) << "local blocks share the capacity: 600 + 400 fits";
    EXPECT_FALSE(LocalFree(local));
    EXPECT_FALSE(GlobalFree(a));
    // Fits only if both the 600 and the 400 bytes were given back.
    HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 1000);
    EXPECT_TRUE(b) << "freed bytes come back";
    EXPECT_FALSE(GlobalFree(b));
    // All 1000 bytes are free again here, so it is the size that is refused, not the lack of room.
    EXPECT_FALSE(GlobalAlloc(GMEM_MOVEABLE, 0)) << "an empty block is refused";
}

TEST_F(KernelTest, FailTheNthAllocationOnceForEveryAllocator)
{
    // The device context draws on this surface, so it is deleted at the end of the test while the
    // surface still exists.
    Surface screen;
    screen.Resize(4, 4, White);
    HDC dc = CreateSurfaceDC(&screen, HWND());
    LOGPALETTE record { 0x300, 1, { { 1, 2, 3, 0 } } };
    // Handles travel as their raw numbers so that global, local and GDI handles fit one table; 0
    // stands for a failed allocation.
    struct Allocator {
        const char* name;
        std::function<std::uint32_t()> make;
        std::function<void(std::uint32_t)> free;
    };
    const std::vector<Allocator> allocators = {
        { "GlobalAlloc", [] { return GlobalAlloc(GMEM_MOVEABLE, 64).value; },
            [](std::uint32_t h) { EXPECT_FALSE(GlobalFree(HGLOBAL(h))); } },
        { "LocalAlloc", [] { return LocalAlloc(LMEM_MOVEABLE, 64).value; },
            [](std::uint32_t h) { EXPECT_FALSE(LocalFree(HLOCAL(h))); } },
        { "CreatePen", [] { return CreatePen(PS_SOLID, 1, RGB(1, 2, 3)).value; },
            [](std::uint32_t h) { EXPECT_TRUE(DeleteObject(HGDIOBJ(h))); } },
        { "CreateSolidBrush", [] { return CreateSolidBrush(RGB(1, 2, 3)).value; },
            [](std::uint32_t h) { EXPECT_TRUE(DeleteObject(HGDIOBJ(h))); } },
        { "CreatePalette", [&] { return CreatePalette(&record).value; },
            [](std::uint32_t h) { EXPECT_TRUE(DeleteObject(HGDIOBJ(h))); } },
        { "CreateCompatibleBitmap", [&] { return CreateCompatibleBitmap(dc, 8, 8).value; },
            [](std::uint32_t h) { EXPECT_TRUE(DeleteObject(HGDIOBJ(h))); } },
    };
    for (const Allocator& allocator : allocators) {
        SCOPED_TRACE(allocator.name);
        // Two succeed, the third fails, and the switch is spent: the fourth succeeds.
        FailAllocationAfter(2);
        std::uint32_t results[4];
        for (std::uint32_t& result : results)
            result = allocator.make();
        EXPECT_NE(results[0], 0u);
        EXPECT_NE(results[1], 0u);
        EXPECT_EQ(results[2], 0u);
        EXPECT_NE(results[3], 0u);
        for (std::uint32_t result : results)
            if (result != 0)
                allocator.free(result);
        // A capacity too small for the object refuses it as well.
        SetGlobalCapacity(ChargedBytes());
        EXPECT_EQ(allocator.make(), 0u);
        // Lifts the limit again; otherwise the next allocator would fail from its first call.
        SetGlobalCapacity(SIZE_MAX);
    }
    EXPECT_EQ(LivePalettes(), 0u);
    DeleteSurfaceDC(dc);
}

TEST_F(KernelTest, LocalBlocksFollowTheGlobalRules)
{
    // The 1032-byte palette record the program builds in a local block.
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, 1032);
    ASSERT_TRUE(block);
    EXPECT_EQ(LocalSize(block), 1032u);
    EXPECT_EQ(LiveLocalBlocks(), localsBefore + 1);
    auto* p = static_cast<unsigned char*>(LocalLock(block));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 1032));
    // A single lock is enough to refuse the release.
    EXPECT_EQ(LocalFree(block), block) << "refused while locked";
    // Both unlocks give FALSE: the first takes the count from 1 to 0, the second finds it at 0 and
    // leaves it there.
    EXPECT_EQ(LocalUnlock(block), FALSE);
    EXPECT_EQ(LocalUnlock(block), FALSE);
    EXPECT_FALSE(LocalFree(block));
    EXPECT_EQ(LocalLock(block), nullptr) << "stale handle";
}

TEST_F(KernelTest, HandleZeroDoesNothing)
{
    EXPECT_EQ(GlobalLock(HGLOBAL()), nullptr);
    EXPECT_EQ(GlobalUnlock(HGLOBAL()), FALSE);
    // Null is also the result of a successful release, so freeing handle 0 looks like success to
    // the caller.
    EXPECT_FALSE(GlobalFree(HGLOBAL()));
    EXPECT_EQ(GlobalSize(HGLOBAL()), 0u);
    EXPECT_FALSE(GlobalReAlloc(HGLOBAL(), 10, GMEM_MOVEABLE));
    EXPECT_EQ(LocalLock(HLOCAL()), nullptr);
    EXPECT_FALSE(LocalFree(HLOCAL()));
    // A global handle value is not a local one.
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, 4);
    // The global block is still live at this point, so its number is refused for being of the
    // other kind, not for being stale.
    EXPECT_EQ(LocalLock(HLOCAL(global.value)), nullptr);
    EXPECT_FALSE(GlobalFree(global));
}

// At namespace scope, so the lambda that serves as tick source needs no capture.
DWORD fakeNow = 0;

TEST_F(KernelTest, TickSourceIsInjectableAndTheClockSteady)
{
    SetTickSource([] { return fakeNow; });
    fakeNow = 0xFFFFFFF0u;
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010; the low 32 bits are 0x10.
    fakeNow += 0x20; // wraps modulo 2^32, as callers expect
    EXPECT_EQ(GetTickCount(), 0x10u);
    // Puts the real clock back, so that no later test reads the fake time.
    SetTickSource(nullptr);
    DWORD a = GetTickCount();
    DWORD b = GetTickCount();
    // The unsigned difference holds even if the counter wraps between the calls: 0x10 - 0xFFFFFFF0
    // is 0x20. A clock that stepped back would give a huge value and fail.
    EXPECT_LE(static_cast<DWORD>(b - a), 1000u) << a << " then " << b;
}

} // namespace
