// Starting programs: CreateProcessW, shortcuts through ShellExecuteExW, special folders and
// device libraries. The programs are real processes (small scripts in the device).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win32.h"
#include "platform/host/internal/utf.h"
#include "platform/host/shell/process.h"
#include "support/temp_device.h"

namespace {

// Writes its arguments one a line into the marker file named first, then exits with 3.
const char* MARKER_SCRIPT = "#!/bin/sh\nout=\"$1\"; shift\nprintf '%s\\n' \"$@\" > \"$TARVEL_DEVICE/$out\"\nexit 3\n";

// The mode matters as much as the text: the host system starts a script only if it is executable.
void InstallScript(const TempDevice& device, const std::string& relative, const char* text = MARKER_SCRIPT) {
    device.WriteFile(relative, text);
    chmod(device.Path(relative).c_str(), 0755);
}

TEST(Processes, ArgumentsFollowThePlatformsRules) {
    // Backslashes count only in front of a quote: a\"b gives a"b, and a\\"b c" gives a\b c, as the
    // pair becomes one backslash and the quote opens a run. In \\server\share they stay as they
    // are. Inside quotes a doubled quote stands for one, and an unclosed run goes on to the end.
    // Characters special to a shell are plain text.
    struct Case {
        const WCHAR* line;
        std::vector<std::u16string> arguments;
    } cases[] = {
        {u"", {}},
        {u"  a  b\tc ", {u"a", u"b", u"c"}},
        {u"\"one two\" three", {u"one two", u"three"}},
        {u"a\"b c\"d", {u"ab cd"}},
        {u"\\\\server\\share", {u"\\\\server\\share"}},
        {u"a\\\"b", {u"a\"b"}},
        {u"a\\\\\"b c\"", {u"a\\b c"}},
        {u"\"a \"\"quoted\"\" word\"", {u"a \"quoted\" word"}},
        {u"\"\"", {u""}},
        {u"\"unclosed run", {u"unclosed run"}},
        {u"semi;colon $HOME `x` |pipe", {u"semi;colon", u"$HOME", u"`x`", u"|pipe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(HostToUtf8(c.line));
        EXPECT_EQ(c.arguments, HostSplitArguments(c.line));
        // Quoting each argument gives the same arguments back.
        std::u16string joined;
        // An empty argument has to be quoted as "", or it would vanish between the spaces. The
        // space left at the end must not add an argument.
        for (const std::u16string& argument : c.arguments) joined += HostQuoteArgument(argument) + u" ";
        EXPECT_EQ(c.arguments, HostSplitArguments(joined));
    }
    // The hard cases for quoting. A backslash at the end must be doubled before the closing quote,
    // or it would escape that quote; a tab must cause quoting, since it separates arguments just
    // as a space does.
    for (std::u16string tricky : {u"ends with \\", u"\\\"", u"a\\\\b \"c\"", u"tab\there"}) {
        SCOPED_TRACE(HostToUtf8(tricky.c_str()));
        EXPECT_EQ(std::vector<std::u16string>{tricky}, HostSplitArguments(HostQuoteArgument(tricky)));
    }
}

TEST(Processes, CreateProcessStartsTheProgramDirectly) {
    TempDevice device;
    InstallScript(device, "Program Files/Samples/mark er.sh");
    // A writable array, because CreateProcessW takes its command line as a non-const pointer. With
    // the program named separately the line holds arguments alone, so out.txt reaches the script
    // as $1.
    WCHAR commandLine[] = u"out.txt \"one two; touch pwned\" plain";
    PROCESS_INFORMATION info = {};
    // Asks in other letter case than the file was installed with; device paths are found
    // regardless of case, also on a case-sensitive host.
    ASSERT_TRUE(CreateProcessW(u"\\program files\\samples\\MARK ER.sh", commandLine, nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, nullptr, &info));
    EXPECT_NE(0u, info.dwProcessId);
    // Ten seconds is only a bound, so that a program that hangs fails the test instead of stopping
    // the whole run.
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(info.hProcess, 10000));
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &exitCode));
    EXPECT_EQ(3u, exitCode);
    // The semicolon and the words after it arrive as part of one argument. Had the line passed
    // through a shell, it would have been cut at the semicolon.
    EXPECT_EQ("one two; touch pwned\nplain\n", device.ReadFile("out.txt"));
    EXPECT_FALSE(std::filesystem::exists(device.Path("Program Files/Samples/pwned")));
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    // The first close ended the handle, so closing it once more must report failure.
    EXPECT_FALSE(CloseHandle(info.hProcess));

    // Without a name the first word of the command line is the program; a bare name is looked up
    // in \Windows, also without its ".exe".
    InstallScript(device, "Windows/cprog.exe");
    // Here cprog is the program and is not passed on as an argument, so $1 is cprog.txt and only
    // "x y" is written.
    WCHAR bare[] = u"cprog cprog.txt \"x y\"";
    ASSERT_TRUE(CreateProcessW(nullptr, bare, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(info.hProcess, INFINITE));
    EXPECT_EQ("x y\n", device.ReadFile("cprog.txt"));
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);

    // Not waited for: the call returns while the program still runs.
    InstallScript(device, "Windows/slow.exe", "#!/bin/sh\nsleep 2\n");
    ASSERT_TRUE(CreateProcessW(u"\\Windows\\slow.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    // A timeout of 0 only asks for the state. The script's two seconds need to outlast just this
    // call and the next, and until the program ends its exit code reads STILL_ACTIVE.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(info.hProcess, 0));
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &exitCode));
    EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), exitCode);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);

    // No descriptor of this process but the standard streams reaches the child.
    int pipeEnds[2];
    ASSERT_EQ(0, pipe(pipeEnds));
    // A fixed high number that the script can look for by name. A descriptor made by dup2 is not
    // close-on-exec, so it would reach the child unless the start itself closes it.
    ASSERT_EQ(97, dup2(pipeEnds[1], 97));
    // Looks itself up through /proc/self/fd, so this check needs a host with Linux's /proc.
    InstallScript(device, "Windows/fds.exe",
                  "#!/bin/sh\nif [ -e /proc/self/fd/97 ]; then echo open; else echo closed; fi > \"$TARVEL_DEVICE/fds.txt\"\n");
    ASSERT_TRUE(CreateProcessW(u"\\Windows\\fds.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(info.hProcess, 10000));
    EXPECT_EQ("closed\n", device.ReadFile("fds.txt"));
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    close(97);
    close(pipeEnds[0]);
    close(pipeEnds[1]);

    // An environment block of its own replaces this process's; the device is passed on anyway.
    InstallScript(device, "Windows/env.exe", "#!/bin/sh\nprintf '%s|%s' \"$MARK\" \"$HOME\" > \"$TARVEL_DEVICE/env.txt\"\n");
    // Each entry ends with a zero and an empty entry ends the block. The last zero is the one the
    // compiler adds to every literal, so the written \0 must stay.
    const WCHAR block[] = u"MARK=a b;c\0OTHER=1\0";
    ASSERT_TRUE(CreateProcessW(u"\\Windows\\env.exe", nullptr, nullptr, nullptr, FALSE, 0x400, const_cast<WCHAR*>(block),
                               nullptr, nullptr, &info));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(info.hProcess, 10000));
    // Nothing follows the bar because the block has no HOME: variables of this process are not
    // mixed in with those of the block.
    EXPECT_EQ("a b;c|", device.ReadFile("env.txt"));
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);

    EXPECT_FALSE(CreateProcessW(u"\\Windows\\missing.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                                &info));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    // This file exists but has no #! line and is no binary. The failure must come from the call
    // itself, not from a child that starts and then dies.
    device.WriteFile("Windows/plain.exe", "not a program");
    EXPECT_FALSE(CreateProcessW(u"\\Windows\\plain.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                                &info));
}

// Makes the bytes of a UTF-16 file: the mark FF FE, then each unit with its low byte first, so
// 0x00E9 becomes E9 00. The result holds zero bytes and must stay a std::string; as a C string it
// would end early.
std::string Utf16(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    return bytes;
}

// With a process pointer the caller gets a handle of its own and must close it. Without one the
// mask is 0 and no handle is asked for, so nothing is left to close. As info starts zeroed, a
// start that sets no handle gives null.
BOOL Execute(const WCHAR* file, HANDLE* process = nullptr) {
    SHELLEXECUTEINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = process != nullptr ? SEE_MASK_NOCLOSEPROCESS : 0;
    info.lpVerb = u"Open";
    info.lpFile = file;
    info.lpParameters = u"";
    info.nShow = 5;
    BOOL result = ShellExecuteEx(&info);
    if (process != nullptr) *process = info.hProcess;
    return result;
}

// A started program works in the user's home unless it is given a folder, never in its starter's
// (a launcher started from a source tree would hand that on).
TEST(Processes, AStartedProgramWorksInTheHomeUnlessGivenAFolder) {
    TempDevice device;
    // The script appends, so a program started twice would leave two lines and fail the
    // comparison.
    InstallScript(device, "Windows/where.exe", "#!/bin/sh\npwd >> \"$TARVEL_DEVICE/where.txt\"\n");
    device.WriteFile("Windows/Start Menu/where.lnk", "17#\\Windows\\where.exe");
    std::filesystem::create_directories(device.Path("Temp"));
    std::filesystem::create_directories(device.parent() + "/home");
    // The result of pwd is compared as text, so both folders are resolved first. A link on the way
    // to the temporary folder would otherwise give the same place two spellings.
    const std::string home = std::filesystem::canonical(device.parent() + "/home").string(),
                      given = std::filesystem::canonical(device.Path("Temp")).string();
    setenv("HOME", home.c_str(), 1);
    // Both ways to start a program, each with and without a folder. The folder is given as a
    // device path, while expected is the host path that the program itself sees.
    struct Start {
        const char* how;
        bool shell;
        const WCHAR* folder;
        std::string expected;
    } starts[] = {
        {"CreateProcessW", false, nullptr, home},
        {"CreateProcessW in a folder", false, u"\\Temp", given},
        {"a shortcut", true, nullptr, home},
        {"a shortcut in a folder", true, u"\\Temp", given},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.how);
        // The script only appends, so the line of the case before has to go first.
        std::filesystem::remove(device.Path("where.txt"));
        HANDLE process = nullptr;
        if (start.shell) {
            SHELLEXECUTEINFO info = {};
            info.cbSize = sizeof info;
            info.fMask = SEE_MASK_NOCLOSEPROCESS;
            info.lpFile = u"\\Windows\\Start Menu\\where.lnk";
            info.lpDirectory = start.folder;
            ASSERT_TRUE(ShellExecuteExW(&info));
            process = info.hProcess;
        } else {
            PROCESS_INFORMATION info;
            ASSERT_TRUE(CreateProcessW(u"\\Windows\\where.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                                       start.folder, nullptr, &info));
            // The thread handle is closed here because only this branch gets one; the process
            // handle is left to the shared code below.
            CloseHandle(info.hThread);
            process = info.hProcess;
        }
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, 10000));
        CloseHandle(process);
        EXPECT_EQ(start.expected + "\n", device.ReadFile("where.txt"));
    }
}

// A working folder that is missing, a file, or a program found by its name is not found, and
// nothing starts.
TEST(Processes, AWorkingFolderThatIsNoFolderIsNotFound) {
    TempDevice device;
    InstallScript(device, "Windows/where.exe", "#!/bin/sh\npwd >> \"$TARVEL_DEVICE/where.txt\"\n");
    device.WriteFile("Windows/Start Menu/where.lnk", "17#\\Windows\\where.exe");
    // The last name is the subtle one: where.exe alone would be found in \Windows if it were
    // looked up as a program, and a working folder must not be looked up that way.
    for (const WCHAR* folder : {u"\\Missing", u"\\Windows\\where.exe", u"where.exe"}) {
        SCOPED_TRACE(HostToUtf8(folder));
        SHELLEXECUTEINFO info = {};
        info.cbSize = sizeof info;
        info.lpFile = u"\\Windows\\Start Menu\\where.lnk";
        info.lpDirectory = folder;
        // Clears the error of the round before, which would otherwise satisfy the check below even
        // if this call set none.
        SetLastError(0);
        EXPECT_FALSE(ShellExecuteExW(&info));
        EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
        // ShellExecuteExW reports failure in hInstApp as a small number, 32 or less, and here it
        // must agree with the path error.
        EXPECT_EQ(reinterpret_cast<intptr_t>(info.hInstApp), 3);
    }
    EXPECT_EQ("", device.ReadFile("where.txt"));
}

TEST(Shortcuts, TheTextIsTrustedNotTheCount) {
    TempDevice device;
    InstallScript(device, "Program Files/Samples/mark er.sh");
    InstallScript(device, "Windows/tmail.exe");
    // A host program outside the device, named by its host path.
    std::string hostScript = device.parent() + "/host tool.sh";
    std::ofstream(hostScript) << MARKER_SCRIPT;
    chmod(hostScript.c_str(), 0755);
    // What follows the # decides. An icon part such as ?\Windows\icons.dll,-101 is cut off, yet
    // the ? inside a web address stays. A program path without quotes may contain spaces, so its
    // end has to be found: \Program Files\Samples\mark er.sh is the program and c.txt its first
    // argument. Only the first line of the file counts.
    struct Case {
        const char* name;
        // A std::string and not a C string, because the UTF-16 case contains zero bytes.
        std::string text;
        std::string marker;
        // What the marker script prints. With no arguments left, printf still writes one empty
        // line, hence "\n" for the macro form. Single quotes are ordinary characters and come
        // through as 'c'. Accented letters arrive as UTF-8 whether the shortcut held UTF-16 or the
        // single byte E9 of the ANSI code page.
        std::string expected;
    } cases[] = {
        {"exact", "44#\"\\Program Files\\Samples\\mark er.sh\" a.txt x", "a.txt", "x\n"},
        {"wrong count and icon", "7#\"\\Program Files\\Samples\\mark er.sh\" b.txt \"q r\"?\\Windows\\icons.dll,-101",
         "b.txt", "q r\n"},
        {"zero count, unquoted spaces", "0#\\Program Files\\Samples\\mark er.sh c.txt one", "c.txt", "one\n"},
        {"macro form", "12#:tmail d.txt", "d.txt", "\n"},
        {"host program", "0#\"" + hostScript + "\" e.txt \"a;b\" 'c'", "e.txt", "a;b\n'c'\n"},
        {"no count, CRLF and more lines", "\"\\Windows\\tmail.exe\" f.txt line\r\nsecond line\r\n", "f.txt", "line\n"},
        {"query kept in an argument", "0#\\Windows\\tmail.exe g.txt http://x/?a=1", "g.txt", "http://x/?a=1\n"},
        {"UTF-16 with its mark", Utf16(u"0#\\Windows\\tmail.exe h.txt w\u00E9de"), "h.txt", "w\xC3\xA9" "de\n"},
        {"ANSI code page", "0#\\Windows\\tmail.exe i.txt caf\xE9", "i.txt", "caf\xC3\xA9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.WriteFile("Windows/Start Menu/Programs/Applications/Item.lnk", c.text);
        HANDLE process = nullptr;
        // The file was written as Item.lnk and is asked for as item.LNK, so the shortcut too is
        // found regardless of case.
        ASSERT_TRUE(Execute(u"\\Windows\\Start Menu\\Programs\\Applications\\item.LNK", &process));
        ASSERT_NE(nullptr, process);
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, 10000));
        CloseHandle(process);
        // Each case writes a marker file of its own, so the output of an earlier case cannot pass
        // for this one.
        EXPECT_EQ(c.expected, device.ReadFile(c.marker));
    }
}

TEST(Shortcuts, MissingTargetsFailQuietly) {
    TempDevice device;
    // In order: a program that does not exist, an empty file, a # with nothing after it, an icon
    // part without a program, and a UTF-16 mark with no text. All must end in the same error as a
    // missing shortcut.
    const char* broken[] = {"22#\"\\Windows\\gone.exe\"", "", "#", "0#   ?\\Windows\\x.dll,-1", "\xFF\xFE"};
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        device.WriteFile("Windows/Start Menu/Programs/Broken.lnk", text);
        EXPECT_FALSE(Execute(u"\\Windows\\Start Menu\\Programs\\Broken.lnk"));
        EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    }
    EXPECT_FALSE(Execute(u"\\Windows\\Start Menu\\Programs\\Deleted.lnk"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    // A shortcut to itself ends.
    device.WriteFile("Windows/Loop.lnk", "0#\\Windows\\Loop.lnk");
    // Following the shortcut leads back to the same file, so the lookup must stop by itself;
    // without a limit this call would never return.
    EXPECT_FALSE(Execute(u"\\Windows\\Loop.lnk"));
    SHELLEXECUTEINFO wrongSize = {};
    wrongSize.cbSize = 4;
    wrongSize.lpFile = u"\\Windows\\Loop.lnk";
    EXPECT_FALSE(ShellExecuteEx(&wrongSize));
}

TEST(Shortcuts, WebAddressesGoToTheDesktopOpenerAsOneArgument) {
    TempDevice device;
    // A stand-in opener first on PATH records what it was given.
    std::string bin = device.parent() + "/bin";
    std::filesystem::create_directories(bin);
    std::string opener = bin + "/xdg-open";
    // Writes the number of arguments first and then each one with a bar after it. A result that
    // starts with "1|" shows that the address came whole.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$TARVEL_DEVICE/opened.txt\"\n";
    chmod(opener.c_str(), 0755);
    std::string oldPath = getenv("PATH") != nullptr ? getenv("PATH") : "";
    // The folder goes in front so that this opener wins over one installed on the host, and the
    // old PATH stays behind it for other programs. It is put back at the end for later tests.
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    // An address may also be the target of a shortcut; it must then take the same way to the
    // opener as one given directly.
    device.WriteFile("Windows/Web.lnk", "0#https://example.com/a;b?q=1");
    // The characters &, ; and $( ) would split the address or run a command in a shell, so they
    // must arrive unchanged. The scheme is recognised in capitals too, and is passed on as it was
    // written.
    struct Case {
        const WCHAR* file;
        std::string recorded;
    } cases[] = {
        {u"http://example.com/x?y=1&z=$(id)", "1|http://example.com/x?y=1&z=$(id)|"},
        {u"MAILTO:someone@example.com", "1|MAILTO:someone@example.com|"},
        {u"\\Windows\\Web.lnk", "1|https://example.com/a;b?q=1|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(HostToUtf8(c.file));
        // Removes the record of the case before, so an opener that never ran cannot pass.
        std::filesystem::remove(device.Path("opened.txt"));
        HANDLE process = nullptr;
        ASSERT_TRUE(Execute(c.file, &process));
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, 10000));
        CloseHandle(process);
        EXPECT_EQ(c.recorded, device.ReadFile("opened.txt"));
    }
    setenv("PATH", oldPath.c_str(), 1);
}

TEST(Shell, SpecialFolders) {
    TempDevice device;
    struct Case {
        int csidl;
        const WCHAR* path;
    } cases[] = {
        {CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
        {CSIDL_STARTMENU, u"\\Windows\\Start Menu"},
        {CSIDL_PROGRAM_FILES, u"\\Program Files"},
        {CSIDL_WINDOWS, u"\\Windows"},
        {CSIDL_PERSONAL, u"\\My Documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csidl);
        WCHAR path[MAX_PATH];
        ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, c.csidl, FALSE));
        EXPECT_EQ(0, wcscmp(c.path, path));
    }
    WCHAR path[MAX_PATH];
    // The calls above passed FALSE and only named the folder. This shows that they did not create
    // it, which gives the next call with TRUE something to prove.
    EXPECT_FALSE(std::filesystem::exists(device.Path("Windows/Start Menu/Programs")));
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PROGRAMS, TRUE));
    EXPECT_TRUE(std::filesystem::is_directory(device.Path("Windows/Start Menu/Programs")));
    // A number that stands for no known folder must fail and not give some default path.
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x7E, FALSE));
}

TEST(Shell, DeviceLibrariesAreFoundByNameInTheProgramFolderThenWindows) {
    TempDevice device;
    Dl_info where = {};
    // Finds the host file that holds cos, to have a real library that can be loaded under a device
    // name. The inner cast picks the double overload, as cos has several.
    ASSERT_NE(0, dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&cos)), &where));
    std::filesystem::create_directories(device.Path("Program Files/Tarvel"));
    std::filesystem::create_directories(device.Path("Windows"));
    std::filesystem::copy_file(where.dli_fname, device.Path("Windows/HTCAPI.dll"));
    // The two copies differ in folder and in letter case, so the module's file name tells which
    // one was loaded.
    std::filesystem::copy_file(where.dli_fname, device.Path("Program Files/Tarvel/htcapi.DLL"));

    // Both folders hold a match, and the program folder must win. The path reported below has the
    // spelling on disk, htcapi.DLL, and not the one asked for.
    HMODULE library = LoadLibraryW(u"HTCAPI.dll");
    ASSERT_NE(nullptr, library);
    WCHAR path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(library, path, MAX_PATH), 0u);
    EXPECT_EQ(0, wcscmp(u"\\Program Files\\Tarvel\\htcapi.DLL", path));
    EXPECT_EQ(library, GetModuleHandleW(u"HTCAPI.DLL"));
    EXPECT_EQ(library, LoadLibraryW(u"htcapi"));  // counted, ".dll" added
    // Calling the function shows that the address is usable and not merely non-null.
    auto cosine = reinterpret_cast<double (*)(double)>(reinterpret_cast<void*>(GetProcAddressW(library, u"cos")));
    ASSERT_NE(nullptr, cosine);
    EXPECT_DOUBLE_EQ(1.0, cosine(0.0));
    EXPECT_EQ(nullptr, GetProcAddressW(library, u"HTCNavOpen"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
    // Two loads were counted, the first and the one without ".dll"; GetModuleHandleW adds none. So
    // two calls succeed and the third must fail.
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_FALSE(FreeLibrary(library));

    // With the first copy gone the same name must lead to \Windows. This works only if the library
    // was really let go above, as a module still held would be given back under its old path.
    std::filesystem::remove(device.Path("Program Files/Tarvel/htcapi.DLL"));
    library = LoadLibraryW(u"HTCAPI.dll");
    ASSERT_NE(nullptr, library);
    ASSERT_GT(GetModuleFileNameW(library, path, MAX_PATH), 0u);
    EXPECT_EQ(0, wcscmp(u"\\Windows\\HTCAPI.dll", path));
    FreeLibrary(library);

    EXPECT_EQ(nullptr, LoadLibraryW(u"HTCSensorSDK.dll"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
    // Now the name is found but the file cannot be loaded, and the result must still be null.
    device.WriteFile("Windows/HTCSensorSDK.dll", "not a library");
    EXPECT_EQ(nullptr, LoadLibraryW(u"HTCSensorSDK.dll"));
}

}  // namespace
