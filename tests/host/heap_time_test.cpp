// Private heaps, the tick clock and COM start-up.
#include <gtest/gtest.h>

#include <cstring>

#include "win32.h"
#include "platform/host/internal/clock.h"

namespace {

// Walks one heap through zeroed allocation, growth, refused frees and destruction. A second heap
// supplies the wrong handle, a third has a size limit, and the process heap comes last.
TEST(Heap, BlocksBelongToTheirHeap) {
    HANDLE heap = HeapCreate(0, 0, 0);
    HANDLE other = HeapCreate(0, 0, 0);
    ASSERT_NE(nullptr, heap);
    auto* zeroed = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 660 * 32));
    ASSERT_NE(nullptr, zeroed);
    for (size_t i = 0; i < 660 * 32; ++i) ASSERT_EQ(0, zeroed[i]);
    memset(zeroed, 0xAB, 16);
    // Growing from 21120 to 42240 bytes must keep the old contents. Byte 15 is the last one set to
    // 0xAB, so it shows the copy reached the end of the marked part.
    auto* grown = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, zeroed, 660 * 64));
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(0xAB, grown[15]);
    EXPECT_EQ(0, grown[660 * 64 - 1]);  // the new part is zeroed too

    // A block of another heap, or an address inside a block, is refused and left alone.
    EXPECT_FALSE(HeapFree(other, 0, grown));
    EXPECT_FALSE(HeapFree(heap, 0, grown + 8));
    EXPECT_EQ(nullptr, HeapReAlloc(other, 0, grown, 8));
    EXPECT_EQ(0xAB, grown[0]);
    EXPECT_TRUE(HeapFree(heap, 0, grown));
    EXPECT_FALSE(HeapFree(heap, 0, grown));  // twice
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));

    // A request for zero bytes still yields a non-null block.
    void* zero = HeapAlloc(heap, 0, 0);
    EXPECT_NE(nullptr, zero);
    for (int i = 0; i < 100; ++i) HeapAlloc(heap, 0, 100);  // freed with the heap
    EXPECT_TRUE(HeapDestroy(heap));
    EXPECT_FALSE(HeapDestroy(heap));
    EXPECT_EQ(nullptr, HeapAlloc(heap, 0, 8));
    // Read straight after the failed allocation, before another call can replace the thread's last
    // error.
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_TRUE(HeapDestroy(other));

    // The third argument caps the heap at 1000 bytes: one block of 600 fits, a second would need
    // 1200, and freeing the first makes room again.
    HANDLE bounded = HeapCreate(0, 0, 1000);
    void* fits = HeapAlloc(bounded, 0, 600);
    EXPECT_NE(nullptr, fits);
    EXPECT_EQ(nullptr, HeapAlloc(bounded, 0, 600));
    EXPECT_TRUE(HeapFree(bounded, 0, fits));
    EXPECT_NE(nullptr, HeapAlloc(bounded, 0, 600));
    HeapDestroy(bounded);

    void* shared = HeapAlloc(GetProcessHeap(), 0, 32);
    EXPECT_NE(nullptr, shared);
    EXPECT_FALSE(CloseHandle(GetProcessHeap()));
    EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, shared));
}

TEST(Clock, VirtualClockWrapsAt32Bits) {
    // Starts 0x100 ticks before the 32-bit limit, so the two advances, 0x180 in all, end at 0x80
    // past zero.
    HostUseVirtualClock(0xFFFFFF00u);
    EXPECT_TRUE(HostClockIsVirtual());
    DWORD start = GetTickCount();
    EXPECT_EQ(0xFFFFFF00u, start);
    HostAdvanceClock(0x80);
    EXPECT_EQ(0xFFFFFF80u, GetTickCount());
    HostAdvanceClock(0x100);
    EXPECT_EQ(0x80u, GetTickCount());
    EXPECT_EQ(0x180u, GetTickCount() - start);  // unsigned differences survive the wrap
    Sleep(20);  // a sleep under the virtual clock moves it
    // 0x80 plus 20 ms (0x14) is 0x94.
    EXPECT_EQ(0x94u, GetTickCount());
    HostUseVirtualClock(1000);
    EXPECT_EQ(1000u, GetTickCount());
}

TEST(Clock, LocalAndSystemTimeAreCalendarTimes) {
    SYSTEMTIME local, utc;
    GetLocalTime(&local);
    GetSystemTime(&utc);
    // The fields are unsigned, so those that may be zero need only an upper bound.
    for (const SYSTEMTIME* t : {&local, &utc}) {
        EXPECT_GE(t->wYear, 2024);
        EXPECT_GE(t->wMonth, 1);
        EXPECT_LE(t->wMonth, 12);
        EXPECT_LE(t->wDayOfWeek, 6);
        EXPECT_LE(t->wHour, 23);
        EXPECT_LE(t->wMilliseconds, 999);
    }
}

TEST(Com, StartsAreCountedPerThread) {
    EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    // S_FALSE is also a success and needs its own CoUninitialize.
    EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    CoUninitialize();
    CoUninitialize();
    // S_OK rather than S_FALSE shows that the two calls above brought the count back to zero.
    EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    CoUninitialize();
}

}  // namespace
