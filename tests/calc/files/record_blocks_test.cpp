// The record allocator of saves and opens keeps the last large block freed and hands it to the
// next large block that fits; the larger of two freed blocks is the one kept.
#include <gtest/gtest.h>

#include <cstring>

#include "huge_page_allocator.hpp"

namespace kestova::calc::test {
namespace {

struct Page {
    char bytes[4096];
};
using Blocks = HugePageAllocator<Page>;

TEST(RecordBlocks, AFreedLargeBlockServesTheNextThatFits) {
    Blocks blocks;
    Page* eight = blocks.allocate(2048);  // 8 MiB
    std::memset(eight, 0x5A, 2048 * sizeof(Page));
    blocks.deallocate(eight, 2048);

    Page* six = blocks.allocate(1536);  // fits in the kept block
    EXPECT_EQ(six, eight);
    Page* twelve = blocks.allocate(3072);  // nothing kept that is large enough
    EXPECT_NE(twelve, six);
    // A fresh block and a reused one are both writable to their ends.
    std::memset(six, 0, 1536 * sizeof(Page));
    std::memset(twelve, 0, 3072 * sizeof(Page));
    EXPECT_EQ(six[1535].bytes[4095], 0);

    blocks.deallocate(six, 1536);     // kept
    blocks.deallocate(twelve, 3072);  // larger: kept in its place
    Page* ten = blocks.allocate(2560);
    EXPECT_EQ(ten, twelve);
    Page* again = blocks.allocate(2560);  // the kept block is in use: a fresh one
    EXPECT_NE(again, ten);

    // Small blocks come from the heap and never take the kept block.
    blocks.deallocate(again, 2560);
    Page* small = blocks.allocate(4);
    EXPECT_NE(small, again);
    blocks.deallocate(small, 4);
    blocks.deallocate(ten, 2560);
}

}  // namespace
}  // namespace kestova::calc::test
