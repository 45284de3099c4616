// GMem: reservations and growth, writes that must stay inside the block whatever the offset and
// count, the failure codes and their messages (injected allocation failures, a block locked or
// freed behind GMem's back), copies and hand-over of the block.
#include "BoxRecorder.h"

#include "platform/win/Memory.h"
#include "wo/GMem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using GMemTest = WOTest;

// The constructor's block counts as full from the start: size and use are both 100, so even one
// more byte finds no room. GlobalSize gives 103 because 100 | 3 = 103.
TEST_F(GMemTest, ConstructedBlockIsFullAndUnlocked)
{
    GMem memory(100);
    ASSERT_TRUE(memory.handle());
    EXPECT_EQ(memory.size(), 100);
    EXPECT_EQ(memory.inUse(), 100);
    EXPECT_FALSE(memory.isLocked());
    EXPECT_EQ(GlobalFlags(memory.handle()), 0u) << "no lock left on the block";
    EXPECT_EQ(GlobalSize(memory.handle()), 103u) << "the two low bits of the size are set";
    EXPECT_EQ(memory.reserve(1), -1) << "no room, and the block may not grow";
    EXPECT_EQ(memory.size(), 100);
    EXPECT_EQ(memory.inUse(), 100);
}

// A count of zero or less is answered with -1, the same as a refusal, and neither creates a block
// nor moves the use count.
TEST_F(GMemTest, ReservationOfNothingChangesNothing)
{
    GMem empty;
    EXPECT_EQ(empty.reserve(0), -1);
    EXPECT_FALSE(empty.handle());
    GMem memory;
    ASSERT_TRUE(memory.allocate(10, GMem::Grow, 16));
    EXPECT_EQ(memory.reserve(0), -1);
    EXPECT_EQ(memory.reserve(-5), -1);
    EXPECT_EQ(memory.size(), 10);
    EXPECT_EQ(memory.inUse(), 0);
}

TEST_F(GMemTest, ReservationThatExactlyFillsTheBlockGrowsIt)
{
    GMem memory;
    ASSERT_TRUE(memory.allocate(100, GMem::Grow, 4096));
    // Taking all 100 free bytes already triggers growth, so a block that may grow still has room
    // after this reservation. The growth is count | step, not the larger of the two: 100 | 4096 =
    // 4196, as the two share no bits.
    EXPECT_EQ(memory.reserve(100), 0);
    EXPECT_EQ(memory.size(), 100 + (100 | 4096)); // 4296
    EXPECT_EQ(memory.inUse(), 100);
    EXPECT_EQ(memory.reserve(8), 100) << "the next reservation follows the first";
    EXPECT_EQ(memory.inUse(), 108);
}

TEST_F(GMemTest, AppendingWritesKeepTheirBytes)
{
    GMem memory;
    ASSERT_TRUE(memory.allocate(4, GMem::Grow, 4));
    const char first[] = "abcdef";
    const char second[] = "XYZ";
    // Six bytes do not fit in 4, so the block grows by 6 | 4 = 6 to 10. The next three end at 9
    // and need no growth, which leaves index 9 as the one byte never written.
    EXPECT_EQ(memory.write(first, 6), 0);
    EXPECT_EQ(memory.write(second, 3), 6);
    EXPECT_EQ(memory.write(second, 1, 2), 2) << "a write in place";
    EXPECT_EQ(memory.inUse(), 9);
    ASSERT_TRUE(memory.addressOf(0));
    EXPECT_EQ(std::memcmp(memory.addressOf(0), "abXdefXYZ", 9), 0);
    // What the growth added beyond the written bytes reads zero.
    EXPECT_EQ(*static_cast<char*>(memory.addressOf(memory.size() - 1)), 0);
    EXPECT_EQ(memory.takeUse(), 9);
    EXPECT_EQ(memory.inUse(), 0);
}

TEST_F(GMemTest, WritesOutsideTheBlockAreRefused)
{
    GMem memory;
    ASSERT_TRUE(memory.allocate(16, 0, 0));
    // As long as the largest count in the table, so a write wrongly let through still reads inside
    // its source.
    const unsigned char data[0x20] = { 1, 2, 3 };
    struct Case {
        const char* name;
        LONG bytes;
        LONG offset;
        LONG expected;
    };
    // An offset of -1 means append; a position from 0 up must satisfy offset + bytes <= 16, so 12
    // + 4 passes and 13 + 4 does not. In 32 bits 0x7FFFFFF0 + 0x20 wraps to a negative number,
    // which a plain comparison of the sum with the size would accept.
    const Case cases[] = {
        { "fits exactly at the end", 4, 12, 12 },
        { "one byte past the end", 4, 13, -1 },
        { "offset at the size, nothing written", 0, 16, 16 },
        { "offset past the size", 0, 17, -1 },
        // offset + bytes would leave the 32-bit range and look small.
        { "offset 0x7FFFFFF0 with 0x20 bytes", 0x20, 0x7FFFFFF0, -1 },
        { "negative count", -1, 0, -1 },
        { "negative count, appending", -16, -1, -1 },
        { "more than the block, appending without growth", 17, -1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(memory.write(data, c.bytes, c.offset), c.expected);
        // One block serves all cases because neither a refusal nor a write at a given offset
        // changes its size or use.
        EXPECT_EQ(memory.size(), 16);
        EXPECT_EQ(memory.inUse(), 0);
    }
}

TEST_F(GMemTest, GrowthThatWouldOverflowIsRefused)
{
    GMem memory;
    ASSERT_TRUE(memory.allocate(100, GMem::Grow, 4096));
    // 100 + (0x7FFFFFF0 | 4096) is beyond the 32-bit range.
    EXPECT_EQ(memory.reserve(0x7FFFFFF0), -1);
    EXPECT_EQ(memory.size(), 100);
    EXPECT_EQ(memory.inUse(), 0);
    EXPECT_EQ(memory.error(), GMem::NoError);
}

TEST_F(GMemTest, AddressOfStaysInsideTheSize)
{
    GMem memory;
    auto* base = static_cast<unsigned char*>(memory.allocate(8, 0, 0));
    ASSERT_TRUE(base);
    EXPECT_EQ(memory.addressOf(7), base + 7);
    EXPECT_EQ(memory.addressOf(8), nullptr);
    EXPECT_EQ(memory.addressOf(-1), nullptr);
    // allocate() left the block locked, so it is unlocked first to show that addressOf() takes the
    // lock itself.
    memory.unlock();
    EXPECT_TRUE(memory.addressOf(0)) << "locks again when needed";
    EXPECT_TRUE(memory.isLocked());
}

TEST_F(GMemTest, FailedResizeIsStickyUntilTheNextAllocation)
{
    for (BYTE report : { BYTE { 0 }, GMem::Report }) {
        SCOPED_TRACE(report ? "reported" : "silent");
        boxes().clear();
        GMem memory;
        ASSERT_TRUE(memory.allocate(8, static_cast<BYTE>(GMem::Grow | report), 8));
        ASSERT_EQ(memory.write("12345678", 8), 0) << "grows to 8 + (8 | 8)";
        // Use is 8 of 16 now, so 16 more bytes need growth and run into the injected failure. One
        // byte would fit, yet it is refused as long as the error stands.
        FailAllocationAfter(0);
        EXPECT_EQ(memory.reserve(16), -1);
        EXPECT_EQ(memory.error(), GMem::ResizeFailed);
        EXPECT_EQ(memory.size(), 16) << "the block stays as it was";
        EXPECT_EQ(std::memcmp(memory.addressOf(0), "12345678", 8), 0);
        EXPECT_EQ(memory.reserve(1), -1) << "fits, but the error is still set";
        if (report)
            EXPECT_EQ(boxes(),
                (std::vector<Box> { { "GlobalReAlloc failed!", "GMem::resize(long)", ExclamationBox } }));
        else
            EXPECT_TRUE(boxes().empty());
        // The injected failure was spent on the resize, so this allocation succeeds, clears the
        // error and starts again with nothing in use.
        ASSERT_TRUE(memory.allocate(8, 0, 0));
        EXPECT_EQ(memory.error(), GMem::NoError);
        EXPECT_EQ(memory.reserve(1), 0);
    }
}

TEST_F(GMemTest, LockAndFreeFailuresAreReported)
{
    GMem memory;
    ASSERT_TRUE(memory.allocate(16, GMem::Report, 0));
    // free() forgets the handle even when the block could not be freed, so the test needs its own
    // copy to unlock and free the block afterwards.
    HGLOBAL block = memory.handle();

    // Someone else holds a lock: the block cannot be freed.
    ASSERT_TRUE(GlobalLock(block));
    memory.free();
    EXPECT_EQ(memory.error(), GMem::FreeFailed);
    EXPECT_FALSE(memory.handle());
    EXPECT_EQ(memory.size(), 0);
    (void)GlobalUnlock(block);
    // GlobalFree returns null on success. A single unlock was enough, so free() had already given
    // up GMem's own lock.
    EXPECT_FALSE(GlobalFree(block));

    // The block vanished behind GMem's back: locking it fails.
    ASSERT_TRUE(memory.allocate(16, GMem::Report, 0));
    block = memory.handle();
    memory.unlock();
    ASSERT_FALSE(GlobalFree(block));
    EXPECT_EQ(memory.lock(), nullptr);
    EXPECT_EQ(memory.error(), GMem::LockFailed);
    EXPECT_EQ(memory.reserve(1), -1);

    const std::vector<Box> expected = {
        { "GlobalFree failed!", "GMem::free()", ExclamationBox },
        { "GlobalLock failed!", "GMem::lock()", ExclamationBox },
    };
    EXPECT_EQ(boxes(), expected);
}

TEST_F(GMemTest, FailedAllocationHoldsNothingAndSaysNothing)
{
    std::size_t blocks = LiveGlobalBlocks();
    GMem memory;
    // With no capacity the allocation fails. Even with Report set, only the null result tells of
    // it, while a failed resize, lock or free shows a box.
    SetGlobalCapacity(0);
    EXPECT_EQ(memory.allocate(64, GMem::Report, 0), nullptr);
    EXPECT_EQ(memory.allocate(-1, GMem::Report, 0), nullptr);
    EXPECT_FALSE(memory.handle());
    EXPECT_EQ(memory.write("x", 1), -1);
    EXPECT_EQ(LiveGlobalBlocks(), blocks);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(GMemTest, AssignCopiesContentsUseFlagsAndStep)
{
    GMem source;
    ASSERT_TRUE(source.allocate(10, GMem::Grow, 32));
    ASSERT_EQ(source.write("hello", 5), 0);
    source.unlock();
    GMem copy(3);
    ASSERT_EQ(copy.assign(source), 0u);
    EXPECT_NE(copy.handle(), source.handle());
    EXPECT_EQ(copy.size(), 10);
    EXPECT_EQ(copy.inUse(), 5);
    EXPECT_EQ(copy.flags(), GMem::Grow);
    EXPECT_EQ(copy.step(), 32);
    EXPECT_EQ(std::memcmp(copy.addressOf(0), "hello", 5), 0);
    EXPECT_FALSE(source.isLocked()) << "the source is read without changing its state";

    GMem empty;
    ASSERT_EQ(copy.assign(empty), 0u);
    EXPECT_FALSE(copy.handle());

    // assign() answers 0 for success and 1 when the new block cannot be had; the target then holds
    // nothing.
    FailAllocationAfter(0);
    EXPECT_EQ(copy.assign(source), 1u);
    EXPECT_FALSE(copy.handle());
}

TEST_F(GMemTest, BlockIsFreedOnScopeExitAndNotAfterDetach)
{
    std::size_t blocks = LiveGlobalBlocks();
    HGLOBAL kept;
    {
        GMem freed(32);
        // Locked before detach(), so that the lock count of zero checked below is detach()'s
        // doing.
        GMem handedOver(32);
        (void)handedOver.lock();
        kept = handedOver.detach();
        EXPECT_FALSE(handedOver.handle());
        EXPECT_EQ(handedOver.size(), 0);
        EXPECT_EQ(LiveGlobalBlocks(), blocks + 2);
    }
    EXPECT_EQ(LiveGlobalBlocks(), blocks + 1);
    EXPECT_EQ(GlobalFlags(kept), 0u) << "handed over unlocked, so that its new owner can free it";
    EXPECT_FALSE(GlobalFree(kept));
    EXPECT_EQ(LiveGlobalBlocks(), blocks);
}

} // namespace
