// The device file system: path mapping, wildcard searches, share modes and dispositions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "win32.h"
#include "platform/host/internal/bounded_read.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"
#include "support/odd_files.h"
#include "support/temp_device.h"

namespace {

std::string Narrow(const std::u16string& text) { return HostToUtf8(text.c_str()); }

TEST(DevicePaths, ComponentsAreFoundWithoutRegardToCase) {
    TempDevice device;
    device.WriteFile("Program Files/Tarvel/default.png", "png");
    device.WriteFile("Windows/Start Menu/Programs/Applications/Notes.lnk", "0#x");
    // The matching case below asks for this folder with the case of its letters swapped, so the
    // comparison has to fold accented letters and not just ASCII.
    std::filesystem::create_directories(device.Path("Windows/\xC3\x89t\xC3\xA9"));  // "Été"
    // A device path and the host path it should map to, relative to the device's root. Existing
    // components take the spelling found on disk; slashes of either kind, doubled slashes, a "."
    // component and a trailing slash make no difference.
    struct Case {
        const WCHAR* cePath;
        std::string relative;
    } cases[] = {
        {u"\\Program Files\\Tarvel\\default.png", "Program Files/Tarvel/default.png"},
        {u"\\PROGRAM FILES\\tarvel\\DEFAULT.PNG", "Program Files/Tarvel/default.png"},
        {u"/program files/Tarvel/Default.png", "Program Files/Tarvel/default.png"},
        {u"\\windows\\start menu\\programs\\APPLICATIONS\\notes.LNK",
         "Windows/Start Menu/Programs/Applications/Notes.lnk"},
        {u"\\Windows\\\u00E9T\u00C9", "Windows/\xC3\x89t\xC3\xA9"},
        // Missing components keep the case given, also below an existing one.
        {u"\\program files\\Tarvel\\New Folder\\A.txt", "Program Files/Tarvel/New Folder/A.txt"},
        {u"\\\\Program Files\\.\\Tarvel\\", "Program Files/Tarvel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.cePath));
        std::string host;
        ASSERT_TRUE(HostMapDevicePath(c.cePath, &host));
        EXPECT_EQ(device.Path(c.relative), host);
    }
    std::string host;
    // The device's root maps to the root folder with nothing added. An empty path is refused, and
    // so is one whose ".." components would climb above the root.
    EXPECT_TRUE(HostMapDevicePath(u"\\", &host));
    EXPECT_EQ(device.root(), host);
    EXPECT_FALSE(HostMapDevicePath(u"", &host));
    EXPECT_FALSE(HostMapDevicePath(u"\\Windows\\..\\..\\etc\\passwd", &host));

    std::u16string cePath;
    // Tarvel.exe was never written, so the way back from host path to device path must not depend
    // on the file existing.
    ASSERT_TRUE(HostUnmapDevicePath(device.Path("Program Files/Tarvel/Tarvel.exe"), &cePath));
    EXPECT_EQ(u"\\Program Files\\Tarvel\\Tarvel.exe", cePath);
    // This path begins with the same text as the root but names a sibling folder. A plain prefix
    // comparison would wrongly accept it; the match has to end at a separator.
    EXPECT_FALSE(HostUnmapDevicePath(device.root() + "x/file", &cePath));
    EXPECT_FALSE(HostUnmapDevicePath("/usr/bin/env", &cePath));
    // The hives live beside the device, where no CE path reaches.
    EXPECT_EQ(device.root() + ".registry", HostHiveFolder());
}

// Runs a search to its end and returns the names sorted by byte, with "/" after folders so that
// the expected lists can tell them from files. Sorting puts capitals first and leaves the host's
// own order out of these tests. A search that can't start gives an empty list, whatever the
// reason.
std::vector<std::string> Find(const std::u16string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = Narrow(data.cFileName);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) name += "/";
        names.push_back(name);
    } while (FindNextFileW(search, &data));
    // The loop must have stopped because the matches ran out. The error is checked before
    // FindClose, which could replace it.
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
    EXPECT_TRUE(FindClose(search));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DeviceFiles, WildcardsFollowThePlatformRules) {
    TempDevice device;
    for (const char* name : {"Icon.LNK", "notes.lnk", "Word Mobile.lnk", "a.lnk2", "readme", "x.tar.gz", "ab.txt",
                             "abc.txt", "a.txt"})
        device.WriteFile(std::string("Folder/") + name, "data");
    // A folder whose name fits *.lnk shows that a search returns folders along with files.
    std::filesystem::create_directories(device.Path("Folder/Sub.lnk"));
    struct Case {
        const WCHAR* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {u"\\Folder\\*.lnk", {"Icon.LNK", "Sub.lnk/", "Word Mobile.lnk", "notes.lnk"}},
        {u"\\folder\\*.LNK", {"Icon.LNK", "Sub.lnk/", "Word Mobile.lnk", "notes.lnk"}},
        {u"\\Folder\\icon.lnk", {"Icon.LNK"}},
        {u"\\Folder\\*", {"Icon.LNK", "Sub.lnk/", "Word Mobile.lnk", "a.lnk2", "a.txt", "ab.txt", "abc.txt", "notes.lnk",
                          "readme", "x.tar.gz"}},
        {u"\\Folder\\*.*", {"Icon.LNK", "Sub.lnk/", "Word Mobile.lnk", "a.lnk2", "a.txt", "ab.txt", "abc.txt", "notes.lnk",
                            "readme", "x.tar.gz"}},
        {u"\\Folder\\*.", {"readme"}},
        {u"\\Folder\\a?.txt", {"a.txt", "ab.txt"}},
        {u"\\Folder\\a??.txt", {"a.txt", "ab.txt", "abc.txt"}},
        {u"\\Folder\\?b*", {"ab.txt", "abc.txt"}},
        {u"\\Folder\\*.gz", {"x.tar.gz"}},
        {u"\\Folder\\*o*e*", {"Word Mobile.lnk", "notes.lnk"}},
        {u"\\Folder\\*.exe", {}},
        {u"\\Missing\\*.lnk", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.pattern));
        EXPECT_EQ(c.names, Find(c.pattern));
    }
    // Many stars against a long name that nearly matches: answered, not searched for ever.
    device.WriteFile("Long/" + std::string(200, 'a'), "");
    // No split of the letters among the stars can supply the final b. A matcher that tried them
    // all would need a vast number of steps for 200 letters, so this line would hang rather than
    // fail.
    EXPECT_EQ(std::vector<std::string>{}, Find(u"\\Long\\*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"));
    // The same pattern ending in a does match, which shows that the quick answer above is not just
    // giving up on long names.
    EXPECT_EQ(std::vector<std::string>{std::string(200, 'a')}, Find(u"\\Long\\*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a"));
    WIN32_FIND_DATAW data;
    // Two failures that Find reports alike are told apart here: an existing folder without a match
    // gives ERROR_FILE_NOT_FOUND, a folder that doesn't exist gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileW(u"\\Folder\\*.exe", &data));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileW(u"\\Missing\\*.lnk", &data));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
    HANDLE search = FindFirstFileW(u"\\Folder\\notes.lnk", &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    // The size is that of the four bytes "data" written above.
    EXPECT_EQ(4u, data.nFileSizeLow);
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), data.dwFileAttributes);
    // A value that was never handed out as a handle is refused, and the search opened before it
    // can still be closed normally.
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x1234)));
    EXPECT_TRUE(FindClose(search));
    // Closing the search made its handle invalid, so a second close has to fail.
    EXPECT_FALSE(FindClose(search));
}

// Shortens CreateFileW to the arguments these tests vary. The default disposition opens the file
// or creates it if missing, so a caller need not set it up first.
HANDLE Open(const WCHAR* name, DWORD access, DWORD share, DWORD disposition = OPEN_ALWAYS) {
    return CreateFileW(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(DeviceFiles, ShareModesAreEnforcedBetweenHandles) {
    TempDevice device;
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
    const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // The second open succeeds when the first handle's share mode allows the second's access and
    // the second's share mode allows the first's. W sharing SR followed by R sharing SR fails on
    // the latter: reading is allowed, but the second doesn't put up with the writer already there.
    // R sharing SR followed by W fails on the former. A handle opened with access 0 conflicts with
    // nobody, even when neither side shares.
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    } cases[] = {
        {R, 0, R, SRW, false},   {R, SR, R, SRW, true},   {R, SR, W, SRW, false}, {R, SR, R, 0, false},
        {W, SR, R, SRW, true},   {W, SR, R, SR, false},  {W, SRW, R, SRW, true},  {RW, SRW, RW, SRW, true}, {RW, SR, R, SR, false},
        {R, SRW, W, SR, true},   {R, SW, W, SR, true},    {0, 0, RW, SRW, true},  {RW, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.firstAccess << "/" << c.firstShare << " then "
                                        << c.secondAccess << "/" << c.secondShare);
        // The first case creates the file and later ones find it again, so the handles of one case
        // must all be closed before the next begins.
        HANDLE first = Open(u"\\shared.dat", c.firstAccess, c.firstShare);
        ASSERT_NE(INVALID_HANDLE_VALUE, first);
        // The other spelling must lead to the same file's share state; were handles tracked by the
        // name given, the conflict would go unnoticed.
        HANDLE second = Open(u"\\SHARED.DAT", c.secondAccess, c.secondShare, OPEN_EXISTING);
        EXPECT_EQ(c.secondOpens, second != INVALID_HANDLE_VALUE);
        if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
        else EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
        EXPECT_TRUE(CloseHandle(first));
        // Once closed, the file opens again.
        HANDLE again = Open(u"\\shared.dat", c.secondAccess, c.secondShare, OPEN_EXISTING);
        // The same request that may have been refused now succeeds, so closing a handle releases
        // its hold on the file.
        EXPECT_NE(INVALID_HANDLE_VALUE, again);
        CloseHandle(again);
    }
    // A conflicting CREATE_ALWAYS must not truncate the open file.
    device.WriteFile("keep.dat", "precious");
    HANDLE holder = Open(u"\\keep.dat", GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    // This request shares both reading and writing, so it is refused because of the holder, which
    // shares nothing. The check has to come before the file is emptied, or the old content would
    // be lost although the open failed.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(u"\\keep.dat", GENERIC_WRITE, SRW, CREATE_ALWAYS));
    // Deleting counts as a conflict as well while the holder is open.
    EXPECT_FALSE(DeleteFileW(u"\\keep.dat"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    CloseHandle(holder);
    EXPECT_EQ("precious", device.ReadFile("keep.dat"));
    // Once the holder is closed the deletion goes through, under a different spelling too;
    // repeating it finds no file.
    EXPECT_TRUE(DeleteFileW(u"\\KEEP.dat"));
    EXPECT_FALSE(DeleteFileW(u"\\keep.dat"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST(DeviceFiles, DispositionsAndTheirErrors) {
    // What one disposition does with and without an existing file. CREATE_ALWAYS and OPEN_ALWAYS
    // report ERROR_ALREADY_EXISTS even though they succeed on an existing file, so the error alone
    // doesn't mean failure. An empty contentAfter means that the file is there with no bytes in
    // it.
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        std::string contentAfter;  // "-" when the file should not exist
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "-"},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "-"},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << (c.exists ? " on a file" : " on nothing"));
        // A fresh device per case keeps a file made by one disposition from being found by the
        // next.
        TempDevice device;
        if (c.exists) device.WriteFile("Folder/f.dat", "old");
        else std::filesystem::create_directories(device.Path("Folder"));
        // The file on disk is f.dat, and the request spells it F.dat. An existing file must be
        // found under its own name, while a new one takes the spelling given here.
        HANDLE file = Open(u"\\folder\\F.dat", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(c.opens, file != INVALID_HANDLE_VALUE);
        EXPECT_EQ(c.error, GetLastError());
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        // Either spelling counts as present, since which one exists depends on whether the file
        // was there before or made by the open.
        bool present = std::filesystem::exists(device.Path("Folder/f.dat")) || std::filesystem::exists(device.Path("Folder/F.dat"));
        if (c.contentAfter == "-") EXPECT_FALSE(present);
        else EXPECT_EQ(c.contentAfter, c.exists ? device.ReadFile("Folder/f.dat") : device.ReadFile("Folder/F.dat"));
    }
    TempDevice device;
    // CREATE_ALWAYS makes the file but not the folders leading to it.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(u"\\No Such Folder\\f.dat", GENERIC_WRITE, 0, CREATE_ALWAYS));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
    // TRUNCATE_EXISTING without write access is a bad argument. This device has no f.dat, yet the
    // error is not that of a missing file, so the arguments are checked before the file is looked
    // up.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(u"\\f.dat", GENERIC_READ, 0, TRUNCATE_EXISTING));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

// An existing file emptied by CREATE_ALWAYS or TRUNCATE_EXISTING shows none of its old bytes: not
// in its size, nor read back, nor in a gap left by a seek past the end, nor once closed.
TEST(DeviceFiles, AnEmptiedFileShowsNoneOfItsOldBytes) {
    // In the last case the write lands 5 bytes past the end: 3 bytes of "new", 5 zeros and "!"
    // make 9. The length is passed to std::string because it would otherwise stop at the first
    // NUL.
    struct Case {
        DWORD disposition;
        DWORD share;
        long seekPastEnd;  // 0: none
        std::string contentAfter;
    } cases[] = {
        {CREATE_ALWAYS, 0, 0, "new"},
        {TRUNCATE_EXISTING, 0, 0, "new"},
        {CREATE_ALWAYS, FILE_SHARE_READ, 0, "new"},
        {CREATE_ALWAYS, 0, 5, std::string("new\0\0\0\0\0!", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " share " << c.share << " seek "
                                        << c.seekPastEnd);
        TempDevice device;
        device.WriteFile("f.dat", "an old and much longer content");
        HANDLE file = Open(u"\\f.dat", GENERIC_READ | GENERIC_WRITE, c.share, c.disposition);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        // The size must read as 0 as soon as the file is open, before anything is written.
        EXPECT_EQ(0u, GetFileSize(file, nullptr));
        DWORD done = 0;
        EXPECT_TRUE(WriteFile(file, "new", 3, &done, nullptr));
        EXPECT_EQ(3u, GetFileSize(file, nullptr));
        // Seeking to the end returns 3, so the end follows the new content and not the longer old
        // one. The pointer then goes back to the start for the read.
        EXPECT_EQ(3u, SetFilePointer(file, 0, nullptr, FILE_END));
        EXPECT_EQ(0u, SetFilePointer(file, 0, nullptr, FILE_BEGIN));
        char buffer[64] = {};
        // The request for 64 bytes would have room for the whole old content, so any of it left
        // behind the new bytes would show in the count.
        EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &done, nullptr));
        EXPECT_EQ(3u, done);
        EXPECT_STREQ("new", buffer);
        if (c.seekPastEnd > 0) {
            // The end is at 3, so seeking 5 beyond it gives 8. The seek alone writes nothing; the
            // following byte at offset 8 opens the gap, which has to read as zeros rather than as
            // the old bytes.
            EXPECT_EQ(static_cast<DWORD>(3 + c.seekPastEnd), SetFilePointer(file, c.seekPastEnd, nullptr, FILE_END));
            EXPECT_TRUE(WriteFile(file, "!", 1, &done, nullptr));
        }
        EXPECT_TRUE(CloseHandle(file));
        // Read from the host's file after closing, so it shows what was really left on disk and
        // not what the handle reported.
        EXPECT_EQ(c.contentAfter, device.ReadFile("f.dat"));
    }
}

TEST(DeviceFiles, ReadWriteSeekAndFolders) {
    TempDevice device;
    EXPECT_TRUE(CreateDirectoryW(u"\\Program Files", nullptr));
    // The folder exists under another spelling, and creating it again must fail instead of making
    // a second one that differs only in case.
    EXPECT_FALSE(CreateDirectoryW(u"\\program files", nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    // Folders are made one level at a time: with \a missing, \a\b is refused.
    EXPECT_FALSE(CreateDirectoryW(u"\\a\\b", nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), GetFileAttributesW(u"\\PROGRAM FILES"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"\\nothing"));

    HANDLE file = Open(u"\\Program Files\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(10u, done);
    EXPECT_EQ(10u, GetFileSize(file, nullptr));
    EXPECT_EQ(4u, SetFilePointer(file, 4, nullptr, FILE_BEGIN));
    char buffer[16] = {};
    // Ten bytes less the 4 skipped leave 6, fewer than the 16 asked for. A short read is a
    // success, and the count tells how much of the buffer is valid.
    EXPECT_TRUE(ReadFile(file, buffer, 16, &done, nullptr));
    EXPECT_EQ(6u, done);
    EXPECT_STREQ("456789", buffer);
    EXPECT_TRUE(ReadFile(file, buffer, 16, &done, nullptr));  // the end: success, nothing read
    EXPECT_EQ(0u, done);
    // Two bytes before the end of ten is offset 8.
    EXPECT_EQ(8u, SetFilePointer(file, -2, nullptr, FILE_END));
    // From offset 8, moving back 20 would end at -12. The call fails with its own error instead of
    // stopping at the start.
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(file, -20, nullptr, FILE_CURRENT));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NEGATIVE_SEEK), GetLastError());
    EXPECT_TRUE(CloseHandle(file));
    // A closed handle is no longer known, so closing it again fails without touching anything
    // else.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());

    HANDLE reader = Open(u"\\Program Files\\data.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // The right to write belongs to the handle, fixed when it was opened; this one asked for
    // reading alone.
    EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    CloseHandle(reader);
    // Folders are not files to these calls: one can be neither opened for reading nor removed by
    // DeleteFileW.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(u"\\Program Files", GENERIC_READ, 0, OPEN_EXISTING));
    EXPECT_FALSE(DeleteFileW(u"\\Program Files"));
}

TEST(DeviceFiles, ModuleFileNameIsTheProgramsDevicePath) {
    TempDevice device;
    WCHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    // The returned length leaves out the terminating NUL when the buffer is large enough.
    EXPECT_EQ(length, wcslen(path));
    // The test program lives outside the device: it is named as if installed in the program folder.
    std::u16string name = u"\\Program Files\\Tarvel\\" + HostFromUtf8(std::filesystem::read_symlink("/proc/self/exe").filename().c_str());
    EXPECT_EQ(name, std::u16string(path));
    // A null name stands for the running program. It gives the same handle each time, and asking
    // by the program's full device path gives that handle too.
    EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(nullptr));
    EXPECT_NE(nullptr, GetModuleHandleW(nullptr));
    EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleW(name.c_str()));
    EXPECT_EQ(nullptr, GetModuleHandleW(u"nothing.dll"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
    WCHAR small[8];
    // Eight characters of room take the seven of "\\Progra" and a NUL. The call returns the
    // buffer's size rather than the full length, and the last error tells that the path was cut
    // short.
    EXPECT_EQ(8u, GetModuleFileNameW(nullptr, small, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(0, wcscmp(u"\\Progra", small));
}

// Opened on another thread: a call that waits is let go by opening the FIFO's other end, and fails.
// The opening thread's last error is given in *error.
HANDLE OpenWithoutWaiting(const WCHAR* name, DWORD access, DWORD disposition, const std::string& host, DWORD* error) {
    // The last error belongs to the thread that made the call, so it is fetched inside the task;
    // the calling thread would read its own instead. The pointer is captured by value and must
    // stay valid until the task ends, which both ways out ensure by calling get.
    auto opening = std::async(std::launch::async, [=] {
        HANDLE file = Open(name, access, 0, disposition);
        *error = GetLastError();
        return file;
    });
    if (opening.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return opening.get();
    ADD_FAILURE() << "the open waits";
    // On Linux, opening a FIFO for reading and writing doesn't wait and provides both ends at
    // once, so it releases a blocked open whether that one reads or writes. Without it the get
    // below would wait for ever.
    int other = open(host.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // The other end is kept open until the blocked call has returned; closing it earlier could
    // leave that call waiting again.
    HANDLE file = opening.get();
    if (other >= 0) close(other);
    return file;
}

// What is not a regular file is refused as a folder is, at once, for reading and for writing, and
// stays as it was.
TEST(DeviceFiles, OnlyRegularFilesOpenAndNoneWaits) {
    // Combinations of access and disposition that could open, create or empty a file, so that the
    // refusal is shown for each way in.
    const struct {
        DWORD access;
        DWORD disposition;
    } opens[] = {
        {GENERIC_READ, OPEN_EXISTING},  {GENERIC_READ, OPEN_ALWAYS},     {GENERIC_WRITE, CREATE_ALWAYS},
        {GENERIC_WRITE, OPEN_EXISTING}, {GENERIC_WRITE, TRUNCATE_EXISTING}, {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
    };
    for (const OddFile& odd : OddFiles()) {
        if (std::string(odd.what).find("sparse") != std::string::npos) continue;  // a regular file
        TempDevice device;
        std::string host = device.Path("odd.dat");
        ASSERT_TRUE(odd.make(host)) << odd.what;
        struct stat before;
        // lstat looks at the entry itself, so if one is a symbolic link, it is the link that has
        // to survive and not what it points to.
        ASSERT_EQ(0, lstat(host.c_str(), &before));
        for (const auto& o : opens) {
            SCOPED_TRACE(testing::Message() << odd.what << ", access " << std::hex << o.access << ", disposition "
                                            << o.disposition);
            DWORD error = 0;
            HANDLE file = OpenWithoutWaiting(u"\\odd.dat", o.access, o.disposition, host, &error);
            EXPECT_EQ(INVALID_HANDLE_VALUE, file);
            EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), error);
            // A handle that was wrongly given out is closed, or it would hold the file against the
            // following attempts and blur their results.
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
            struct stat after;
            ASSERT_EQ(0, lstat(host.c_str(), &after));
            // The mode holds the file type as well as the permissions, so an entry replaced by a
            // regular file would show here.
            EXPECT_EQ(before.st_mode, after.st_mode);
        }
    }
}

TEST(DeviceFiles, MoveFileExRenamesInOneStep) {
    // An existing target is refused without MOVEFILE_REPLACE_EXISTING. With the flag a file or a
    // FIFO gives way, but a folder is still refused, with ERROR_ACCESS_DENIED. The prepare step
    // puts the obstacle in place; its lambdas capture nothing, which lets them convert to a plain
    // function pointer.
    struct Case {
        const char* what;
        void (*prepare)(const TempDevice& device);
        DWORD flags;
        bool moves;
        DWORD error;
    } cases[] = {
        {"to a free name", [](const TempDevice&) {}, 0, true, ERROR_SUCCESS},
        {"over a file", [](const TempDevice& d) { d.WriteFile("new.dat", "old"); }, 0, false, ERROR_ALREADY_EXISTS},
        {"over a file, replacing", [](const TempDevice& d) { d.WriteFile("new.dat", "old"); }, MOVEFILE_REPLACE_EXISTING,
         true, ERROR_SUCCESS},
        {"over a FIFO, replacing", [](const TempDevice& d) { mkfifo(d.Path("new.dat").c_str(), 0644); },
         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, true, ERROR_SUCCESS},
        {"over a folder", [](const TempDevice& d) { std::filesystem::create_directories(d.Path("new.dat")); },
         MOVEFILE_REPLACE_EXISTING, false, ERROR_ACCESS_DENIED},
        {"into a missing folder", [](const TempDevice&) {}, 0, false, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDevice device;
        device.WriteFile("tmp.dat", "whole");
        c.prepare(device);
        // The target is picked by the case's text, so rewording "into a missing folder" in the
        // table means changing it here as well.
        const WCHAR* target = std::string(c.what) == "into a missing folder" ? u"\\none\\new.dat" : u"\\new.dat";
        // Clears what the setup may have left, so that an error seen after a failed move comes
        // from the move itself.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.moves, MoveFileExW(u"\\tmp.dat", target, c.flags) != FALSE);
        if (!c.moves) {
            EXPECT_EQ(c.error, GetLastError());
        }
        // A successful move leaves no source behind, and a failed one must leave it where it was.
        EXPECT_EQ(c.moves, !std::filesystem::exists(device.Path("tmp.dat")));
        if (c.moves) {
            EXPECT_EQ("whole", device.ReadFile("new.dat"));
        }
    }
    TempDevice device;
    EXPECT_FALSE(MoveFileExW(u"\\nothing.dat", u"\\new.dat", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    // An open handle that does not share deletion holds its file in place, as source or as target.
    device.WriteFile("a.dat", "a");
    device.WriteFile("b.dat", "b");
    // FILE_SHARE_READ lets others read but doesn't include FILE_SHARE_DELETE, which renaming or
    // replacing the file would need.
    HANDLE held = Open(u"\\b.dat", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(MoveFileExW(u"\\a.dat", u"\\b.dat", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    // No file is called c.dat, so this move fails on account of the open source alone.
    EXPECT_FALSE(MoveFileExW(u"\\b.dat", u"\\c.dat", 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    CloseHandle(held);
    // The same move that was refused above succeeds once the handle is closed, and b.dat then
    // holds the bytes of a.dat.
    EXPECT_TRUE(MoveFileExW(u"\\a.dat", u"\\b.dat", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ("a", device.ReadFile("b.dat"));
}

// The host's own reads of files of a known kind: what they see of each odd file and past a cap.
TEST(BoundedReads, OnlyARegularFileWithinItsCapIsRead) {
    TempDevice device;
    std::string path = device.Path("f");
    // Starts with a byte in it, so a read that added to the string instead of replacing it would
    // be noticed.
    std::string bytes = "x";
    device.WriteFile("f", "12345");
    // The cap is inclusive: 5 bytes pass with a cap of 5 and are too large for a cap of 4. A
    // refused read empties the string, so no earlier content can be mistaken for the file's.
    EXPECT_EQ(HostFileCheck::OPENED, HostReadRegularFile(path, 5, &bytes));
    EXPECT_EQ("12345", bytes);
    EXPECT_EQ(HostFileCheck::TOO_LARGE, HostReadRegularFile(path, 4, &bytes));
    EXPECT_EQ("", bytes);
    device.WriteFile("f", "");
    // An empty file fits a cap of 0, so 0 is a real limit and doesn't mean unlimited.
    EXPECT_EQ(HostFileCheck::OPENED, HostReadRegularFile(path, 0, &bytes));
    EXPECT_EQ(HostFileCheck::MISSING, HostReadRegularFile(device.Path("none"), 10, &bytes));
    // Here f is a regular file, so nothing can lie under it. The system reports this differently
    // from a missing name, but the caller gets MISSING for both.
    EXPECT_EQ(HostFileCheck::MISSING, HostReadRegularFile(device.Path("f/under"), 10, &bytes));
    for (const OddFile& odd : OddFiles()) {
        SCOPED_TRACE(odd.what);
        ASSERT_TRUE(odd.make(path));
        // A sparse file is a regular one and passes the check of its kind, so it is its size,
        // above the cap of 1 << 20 = 1048576 bytes, that gets it refused.
        HostFileCheck expected = std::string(odd.what).find("sparse") != std::string::npos ? HostFileCheck::TOO_LARGE
                                                                                          : HostFileCheck::NOT_REGULAR;
        EXPECT_EQ(expected, HostReadRegularFile(path, 1 << 20, &bytes));
        EXPECT_EQ("", bytes);
        // A starting value other than -1 shows that a refusal really sets the descriptor, so a
        // caller can't go on to use or close a stale number.
        int fd = 7;
        EXPECT_EQ(expected, HostOpenRegularFile(path, 1 << 20, &fd));
        EXPECT_EQ(-1, fd);
    }
}

}  // namespace
