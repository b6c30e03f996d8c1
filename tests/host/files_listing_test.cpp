// A repeated search over a folder sees every change made between its listings, though the host
// keeps what it stat'ed of the folder's entries from one listing to the next.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "win32.h"
#include "platform/host/files/listing_stats.h"
#include "platform/host/internal/utf.h"
#include "support/temp_device.h"

namespace {

// One directory entry as a search reports it, or as stat does once turned into the same units.
// Equality is memberwise, so a listing passes only if names, attributes, sizes and both times
// agree and the entries come in the same order.
struct Seen {
    std::string name;
    DWORD attributes;
    uint64_t size;
    uint64_t writeTime;
    uint64_t accessTime;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this operator by the argument's type and uses it to print both lists when they
// differ.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << seen.name << " attributes " << seen.attributes << " size " << seen.size << " written "
               << seen.writeTime << " read " << seen.accessTime;
}

uint64_t Ticks(const FILETIME& time) { return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// Turns seconds since 1970 into the 100-nanosecond ticks since 1601 that a FILETIME counts; the
// two starts lie 11644473600 seconds apart. A write time of 1000000000 becomes 12644473600 *
// 10000000 = 126444736000000000. Nanoseconds below a full tick are dropped.
uint64_t Ticks(const struct timespec& time) {
    return (static_cast<uint64_t>(time.tv_sec) + 11644473600ULL) * 10000000ULL + time.tv_nsec / 100;
}

// Gives the entries in the order the host returns them, unsorted, so that comparing with Expected
// also checks the order. A search that finds nothing gives an empty list, as does one that fails.
std::vector<Seen> Search(const std::u16string& pattern) {
    std::vector<Seen> found;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        found.push_back({HostToUtf8(data.cFileName), data.dwFileAttributes,
                         (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                         Ticks(data.ftLastWriteTime), Ticks(data.ftLastAccessTime)});
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return found;
}

// The same entries stat'ed afresh, in name order.
// The pattern of a device folder's shortcuts, appended piece by piece: gcc 12 sees a false
// overlap in the inlined insert of `literal + string&&`.
std::u16string ShortcutsOf(const std::string& folder) {
    std::u16string pattern = u"\\";
    pattern += HostFromUtf8(folder.c_str());
    pattern += u"\\*.lnk";
    return pattern;
}

// Reads the folder directly through the system, bypassing the host's search. It doesn't filter by
// extension, so it equals a search for *.lnk only while the folder's direct entries all end in
// .lnk, as those made by Populate do.
std::vector<Seen> Expected(const std::string& folder) {
    std::vector<Seen> expected;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat info;
        // stat follows links, so link.lnk is expected with the size and times of its target. That
        // is why rewriting the target counts as a change to this folder's listing.
        if (stat(entry.path().c_str(), &info) != 0) continue;
        bool isFolder = S_ISDIR(info.st_mode);
        DWORD attributes = isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        // Only the owner's write bit decides the read-only attribute: mode 0444 sets it, 0644 does
        // not.
        if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
        expected.push_back({entry.path().filename().string(), attributes,
                            isFolder ? 0 : static_cast<uint64_t>(info.st_size), Ticks(info.st_mtim),
                            Ticks(info.st_atim)});
    }
    // Directory iteration has no set order, so the names are sorted to give the order the search
    // is expected to produce.
    std::sort(expected.begin(), expected.end(), [](const Seen& a, const Seen& b) { return a.name < b.name; });
    return expected;
}

// Opening the stream truncates an existing file in place, so its other hard links see the new
// content too. The temporary stream is closed at the end of the statement, and the bytes are on
// file before the next listing.
void Write(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

void SetTimes(const std::string& path, time_t access, time_t write) {
    struct timespec times[2] = {{access, 0}, {write, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

// Asks through a descriptor of the folder itself how many of its entries the host holds records
// for; the descriptor is needed just for the question.
size_t KeptEntries(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    size_t kept = HostKeptEntryCount(fd);
    close(fd);
    return kept;
}

// Plain files (one read long ago), a folder, a link and a file with a second name elsewhere.
void Populate(const std::string& folder, const std::string& other, const std::string& content) {
    std::filesystem::create_directories(folder + "/Sub.lnk");
    std::filesystem::create_directories(other);
    for (const char* name : {"/a.lnk", "/b.lnk", "/c.lnk"}) Write(folder + name, content);
    // The last read lies before the last write. Linux mounts with relatime move the access time on
    // a read in that state, so the case that reads this file can change what a listing shows.
    SetTimes(folder + "/a.lnk", 946684800, 1000000000);
    // With fixed old times on the subfolder, adding a file inside it visibly moves its write time.
    SetTimes(folder + "/Sub.lnk", 1000000000, 1000000000);
    Write(other + "/target", content);
    std::filesystem::create_symlink(other + "/target", folder + "/link.lnk");
    Write(other + "/twin", content);
    // Both names lead to one inode. A write through the name in the other folder changes this
    // entry without touching the listed folder itself.
    std::filesystem::create_hard_link(other + "/twin", folder + "/twin.lnk");
}

TEST(DeviceListings, ARepeatedSearchSeesEveryChange) {
    TempDevice device;
    struct Case {
        const char* change;
        std::function<void(const std::string& folder, const std::string& other)> make;
    } cases[] = {
        {"a file rewritten to a new size", [](auto& folder, auto&) { Write(folder + "/a.lnk", "rewritten, longer"); }},
        {"a file's times set", [](auto& folder, auto&) { SetTimes(folder + "/b.lnk", 1200000000, 1300000000); }},
        {"a file made read-only", [](auto& folder, auto&) { chmod((folder + "/c.lnk").c_str(), 0444); }},
        {"a file replaced by a rename over it",
         [](auto& folder, auto& other) {
             // The new file is prepared outside the folder, so the rename swaps the file behind
             // b.lnk in one step while the name stays the same.
             Write(other + "/replacement", "another file");
             std::filesystem::rename(other + "/replacement", folder + "/b.lnk");
         }},
        {"a file deleted", [](auto& folder, auto&) { std::filesystem::remove(folder + "/b.lnk"); }},
        {"a file added", [](auto& folder, auto&) { Write(folder + "/d.lnk", "new"); }},
        {"a file read", [](auto& folder, auto&) { std::ifstream(folder + "/a.lnk").get(); }},
        {"a file written through its other name",
         [](auto&, auto& other) { std::ofstream(other + "/twin", std::ios::app) << " and more"; }},
        {"a link's target rewritten", [](auto&, auto& other) { Write(other + "/target", "a longer target"); }},
        {"a file added in a subfolder", [](auto& folder, auto&) { Write(folder + "/Sub.lnk/x", ""); }},
        {"the folder removed and made again",
         [](auto& folder, auto& other) {
             // Both folders have to go first, as creating the symbolic link and the hard link
             // throws if their names are still taken.
             std::filesystem::remove_all(folder);
             std::filesystem::remove_all(other);
             Populate(folder, other, "made again");
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].change);
        // A pair of folders for each case keeps one change from affecting the next, and gives the
        // host a folder it hasn't listed before.
        std::string name = "Case" + std::to_string(i);
        std::string folder = device.Path(name);
        std::string other = device.Path("Other" + std::to_string(i));
        Populate(folder, other, "content");
        std::u16string pattern = ShortcutsOf(name);
        // Repeating the search gives the host the chance to keep records and answer from them, and
        // the answers have to stay right while nothing changes.
        for (int listing = 0; listing < 3; ++listing) EXPECT_EQ(Expected(folder), Search(pattern));
        EXPECT_GT(KeptEntries(folder), 0u);  // so the change is seen past what was kept
        cases[i].make(folder, other);
        // The first search after the change must notice it; the second must still be right with
        // whatever records the first one left behind.
        EXPECT_EQ(Expected(folder), Search(pattern));
        EXPECT_EQ(Expected(folder), Search(pattern));
    }
    // More folders listed than are kept: the first one's records were let go, not left stale.
    for (int i = 0; i < 20; ++i) {
        std::string name = "More" + std::to_string(i);
        device.WriteFile(name + "/x.lnk", "x");
        // Two listings per folder, since one alone need not make the host keep anything.
        for (int listing = 0; listing < 2; ++listing) Search(ShortcutsOf(name));
    }
    // Case0 had only its a.lnk rewritten, so c.lnk is still a plain writable file with its first
    // content.
    Write(device.Path("Case0/c.lnk"), "changed after the others");
    EXPECT_EQ(Expected(device.Path("Case0")), Search(u"\\Case0\\*.lnk"));
}

TEST(DeviceListings, MatchesComeInCodeUnitOrder) {
    TempDevice device;
    // Names sharing a long start, names that agree past it for a while, some the start of others.
    std::vector<std::u16string> names = {u"Program 10.lnk",     u"Program 1.lnk",      u"Program 2.lnk",
                                         u"Program 1a.lnk",     u"Program.lnk",        u"Program 100000.lnk",
                                         u"Program 1000b.lnk",  u"Program 1000a.lnk",  u"Program \u00C9.lnk",
                                         u"Program \u00E9.lnk", u"Program \u0416.lnk", u"Program",
                                         u"Program 1",          u"Program 1000a.lnk.lnk"};
    for (const std::u16string& name : names) device.WriteFile("Folder/" + HostToUtf8(name.c_str()), "");
    std::sort(names.begin(), names.end());
    std::vector<std::u16string> found;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(u"\\Folder\\Program*", &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    // FindFirstFileW has already filled in the first match, so it is taken before asking for the
    // next. The result is not sorted here, as its order is what the test checks.
    do found.push_back(data.cFileName);
    while (FindNextFileW(search, &data));
    FindClose(search);
    EXPECT_EQ(names, found);
}

}  // namespace
