// tarvel-device as a separate process: the device it lays out, what it leaves alone, and the
// shortcuts it makes from the host's desktop entries, started through the host layer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "win32.h"
#include "platform/host/internal/utf.h"
#include "support/process_run.h"
#include "support/temp_device.h"

namespace {

namespace fs = std::filesystem;

const char* const CATEGORIES[] = {"Office Mobile", "Multimedia", "Applications", "Connections", "System Tools"};

// tarvel-device, or a copy of it, run with environment entries (NAME=value) set; its exit status.
int RunDeviceTool(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(argv, EnvironmentWith(environment));
}

std::string Tool() { return BinPath("tarvel-device"); }

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// The host's applications folders for this process's own starts of desktop entries.
void UseDesktopEntriesOf(const std::string& data, const std::string& home) {
    setenv("XDG_DATA_DIRS", data.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
}

// Opens a shortcut through the host layer, waits for what it started, and returns the result.
bool Open(const std::u16string& cePath) {
    SHELLEXECUTEINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"Open";
    info.lpFile = cePath.c_str();
    info.lpParameters = u"";
    if (!ShellExecuteEx(&info)) return false;
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(info.hProcess, 10000));
    CloseHandle(info.hProcess);
    return true;
}

TEST(DeviceTool, LaysOutAWorkingDevice) {
    TempDevice device;
    ASSERT_EQ(0, RunDeviceTool(Tool(), {device.root()}));
    for (const char* category : CATEGORIES) {
        SCOPED_TRACE(category);
        std::string folder = device.Path(std::string("Windows/Start Menu/Programs/") + category);
        ASSERT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::exists(folder + "/icon.lnk"));
        int shortcuts = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".lnk" && entry.path().filename() != "icon.lnk") ++shortcuts;
        EXPECT_GE(shortcuts, 3);
    }
    EXPECT_EQ("36#\"\\Program Files\\Tarvel\\Settings.exe\"",
              device.ReadFile("Windows/Start Menu/Programs/System Tools/Settings.lnk"));
    EXPECT_TRUE(Executable(device.Path("Windows/cprog.exe")));
    EXPECT_TRUE(fs::exists(device.Path("Program Files/Tarvel/english.lng")));
    EXPECT_TRUE(fs::exists(device.Path("Program Files/Tarvel/default.png")));
    for (const char* program : {"Tarvel.exe", "Settings.exe"}) {
        if (fs::exists(std::string(TARVEL_BIN_DIR) + "/" + program)) {
            EXPECT_TRUE(Executable(device.Path(std::string("Program Files/Tarvel/") + program))) << program;
        }
    }

    // Every sample shortcut starts its program; the phone stand-in notes that it ran.
    for (const char* category : CATEGORIES) {
        std::string folder = device.Path(std::string("Windows/Start Menu/Programs/") + category);
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            std::string target = ReadHostFile(entry.path().string());
            if (target.find("Settings.exe") != std::string::npos) continue;  // a window program
            SCOPED_TRACE(name);
            std::u16string cePath = u"\\Windows\\Start Menu\\Programs\\" + HostFromUtf8(category) + u"\\" +
                                    HostFromUtf8(name.c_str());
            EXPECT_TRUE(Open(cePath));
        }
    }
    std::string log = device.ReadFile("Program Files/Samples/launched.log");
    EXPECT_NE(std::string::npos, log.find("notes.sh My Notes --new\n"));
    EXPECT_NE(std::string::npos, log.find("weather.sh New York\n"));
    EXPECT_EQ("cprog \n", device.ReadFile("Windows/cprog.log"));
}

// The program folder's entry as the link it must be; empty when it is none.
std::string LinkTarget(const std::string& path) {
    std::error_code error;
    return fs::is_symlink(path, error) ? fs::read_symlink(path, error).string() : std::string();
}

TEST(DeviceTool, NeverOverwritesTheUsersFilesAndLinksItsPrograms) {
    TempDevice device;
    // A tool beside stand-in programs, with its own assets.
    std::string bin = fs::canonical(device.parent()).string() + "/build/bin";
    fs::create_directories(bin);
    fs::copy_file(Tool(), bin + "/tarvel-device");
    WriteHostFile(bin + "/Tarvel.exe", "#!/bin/sh\necho one\n", true);
    WriteHostFile(bin + "/Settings.exe", "#!/bin/sh\necho settings\n", true);
    std::string assets = device.parent() + "/assets";
    WriteHostFile(assets + "/english.lng", "alphabet=ABC\n");
    WriteHostFile(assets + "/night.png", "png");

    // The user's own files, in folders whose case differs from ours, and a copy of a program
    // that an older tool made.
    device.WriteFile("windows/start menu/programs/applications/Calendar.lnk", "mine");
    device.WriteFile("program files/tarvel/english.lng", "alphabet=XYZ\n");
    device.WriteFile("program files/tarvel/Settings.exe", "old copy");

    std::vector<std::string> env = {"TARVEL_ASSETS=" + assets};
    ASSERT_EQ(0, RunDeviceTool(bin + "/tarvel-device", {device.root()}, env));
    EXPECT_FALSE(fs::exists(device.Path("Windows")));  // the user's "windows" is the same folder
    EXPECT_EQ("mine", device.ReadFile("windows/start menu/programs/applications/Calendar.lnk"));
    EXPECT_EQ("alphabet=XYZ\n", device.ReadFile("program files/tarvel/english.lng"));
    EXPECT_EQ("png", device.ReadFile("program files/tarvel/night.png"));
    EXPECT_TRUE(fs::exists(device.Path("windows/start menu/programs/System Tools/Settings.lnk")));
    for (const char* program : {"Tarvel.exe", "Settings.exe"}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(bin + "/" + program, LinkTarget(device.Path(std::string("program files/tarvel/") + program)));
    }
    EXPECT_EQ("#!/bin/sh\necho one\n", device.ReadFile("program files/tarvel/Tarvel.exe"));

    // A rebuilt program is seen at once; an installation that moved is linked anew, and the
    // user's edits stay.
    WriteHostFile(bin + "/Tarvel.exe", "#!/bin/sh\necho two\n", true);
    EXPECT_EQ("#!/bin/sh\necho two\n", device.ReadFile("program files/tarvel/Tarvel.exe"));
    device.WriteFile("windows/start menu/programs/applications/Games.lnk", "edited");
    std::string moved = fs::canonical(device.parent()).string() + "/moved";
    fs::rename(device.parent() + "/build", moved);
    ASSERT_EQ(0, RunDeviceTool(moved + "/bin/tarvel-device", {device.root()}, env));
    EXPECT_EQ(moved + "/bin/Tarvel.exe", LinkTarget(device.Path("program files/tarvel/Tarvel.exe")));
    EXPECT_TRUE(Executable(device.Path("program files/tarvel/Tarvel.exe")));
    EXPECT_EQ("edited", device.ReadFile("windows/start menu/programs/applications/Games.lnk"));
}

TEST(DeviceTool, CommandLine) {
    TempDevice device;
    WriteHostFile(device.parent() + "/plain-file", "x");
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* out;  // a part of what it prints on standard output
    } cases[] = {
        {{}, 2, ""},
        {{device.root(), "--bogus"}, 2, ""},
        {{device.root(), device.parent()}, 2, ""},
        {{device.parent() + "/plain-file"}, 1, ""},
        {{"--help"}, 0, "usage: tarvel-device DIR"},
        {{device.root(), "--version"}, 0, "tarvel-device "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.back());
        ToolRun run = RunTool(device, "tarvel-device", c.arguments);
        EXPECT_EQ(c.code, run.code) << run.err;
        EXPECT_NE(std::string::npos, run.out.find(c.out)) << run.out;
    }
    EXPECT_FALSE(fs::exists(device.Path("Program Files")));  // --version laid nothing out
}

TEST(DeviceTool, ImportsTheHostsApplications) {
    TempDevice device;
    std::string data = device.parent() + "/xdg";
    std::string apps = data + "/applications";
    // A program that writes its arguments, one a line, into the file its first argument names.
    std::string marker = device.parent() + "/marker tool.sh";
    WriteHostFile(marker, "#!/bin/sh\nout=\"$1\"; shift\nprintf '%s\\n' \"$@\" > \"$TARVEL_DEVICE/$out\"\n", true);
    WriteHostFile(apps + "/editor.desktop",
        "[Desktop Entry]\nType=Application\nName=Text Editor\nName[de]=Texteditor\n"
        "Exec=\"" + marker + "\" editor.txt %F \"quoted \\\\\"word\\\\\" and \\\\$HOME; rm x\" 100%% --file=%u %i %c %k\n"
        "Categories=Office;Utility;\n");
    WriteHostFile(apps + "/player.desktop",
        "[Desktop Entry]\nType=Application\nName=../.Media/Player\nExec=\"" + marker + "\" player.txt %U\n"
        "Categories=GTK;AudioVideo;Player;\n");
    WriteHostFile(apps + "/mail.desktop",
        "[Desktop Entry]\nType=Application\nName=Mail\nExec=\"" + marker + "\" mail.txt\nCategories=Network;Email;\n");
    WriteHostFile(apps + "/setup.desktop",
        "[Desktop Entry]\nType=Application\nName=Setup\nExec=\"" + marker + "\" setup.txt\nCategories=Settings;\n");
    WriteHostFile(apps + "/other.desktop",
        "[Desktop Entry]\nType=Application\nName=Other\nExec=\"" + marker + "\" other.txt\nCategories=Game;\n");
    WriteHostFile(apps + "/nodisplay.desktop",
        "[Desktop Entry]\nType=Application\nName=Invisible\nExec=/bin/true\nNoDisplay=true\n");
    WriteHostFile(apps + "/hidden.desktop",
        "[Desktop Entry]\nType=Application\nName=Gone\nExec=/bin/true\nHidden=true\n");
    WriteHostFile(apps + "/tryexec.desktop",
        "[Desktop Entry]\nType=Application\nName=Absent\nExec=/bin/true\nTryExec=/no/such/program\n");
    WriteHostFile(apps + "/missing.desktop",
        "[Desktop Entry]\nType=Application\nName=Missing\nExec=no-such-program-x\n");
    WriteHostFile(apps + "/broken.desktop",
        "[Desktop Entry]\nType=Application\nName=Broken\nExec=\"unterminated\n");

    std::vector<std::string> env = {"XDG_DATA_DIRS=" + data, "XDG_DATA_HOME=" + device.parent() + "/home",
                                    "LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=de_DE.UTF-8"};
    // German names of the applications on a device kept in English.
    ASSERT_EQ(0, RunTool(device, "tarvel-reg",
                         {"add", "HKCU\\Software\\Morvane\\Tarvel", "/v", "Language", "/t", "REG_SZ", "/d", "english", "/f"})
                     .code);
    ASSERT_EQ(0, RunDeviceTool(Tool(), {device.root(), "--import-desktop"}, env));
    ASSERT_EQ(0, RunDeviceTool(Tool(), {device.root(), "--import-desktop"}, env));  // again: nothing doubled

    const std::string PROGRAMS = "Windows/Start Menu/Programs/";
    const std::string programs = device.Path(PROGRAMS);
    EXPECT_TRUE(fs::exists(programs + "Office Mobile/Texteditor.lnk"));
    EXPECT_TRUE(fs::exists(programs + "Multimedia/-.Media-Player.lnk"));
    EXPECT_TRUE(fs::exists(programs + "Connections/Mail.lnk"));
    EXPECT_TRUE(fs::exists(programs + "System Tools/Setup.lnk"));
    EXPECT_TRUE(fs::exists(programs + "Applications/Other.lnk"));
    EXPECT_FALSE(fs::exists(programs + "Office Mobile/Texteditor (2).lnk"));
    for (const char* absent : {"Invisible", "Gone", "Absent", "Missing", "Broken"}) {
        for (const char* category : CATEGORIES)
            EXPECT_FALSE(fs::exists(programs + category + "/" + absent + ".lnk")) << absent;
    }

    // Each names its entry; started through the host layer, the program gets its arguments exactly,
    // no shell between, with the field codes that mean something without files: the name, the entry.
    EXPECT_EQ("30#\"application://editor.desktop\"", device.ReadFile(PROGRAMS + "Office Mobile/Texteditor.lnk"));
    UseDesktopEntriesOf(data, device.parent() + "/home");
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) setenv(name, "", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    ASSERT_TRUE(Open(u"\\Windows\\Start Menu\\Programs\\Office Mobile\\Texteditor.lnk"));
    EXPECT_EQ("quoted \"word\" and $HOME; rm x\n100%\n--file=\nTexteditor\n" + apps + "/editor.desktop\n",
              device.ReadFile("editor.txt"));
    ASSERT_TRUE(Open(u"\\Windows\\Start Menu\\Programs\\Multimedia\\-.Media-Player.lnk"));
    EXPECT_EQ("\n", device.ReadFile("player.txt"));
}

// An Exec value that gives exactly these words: each quoted by the Desktop Entry rules, then the
// whole written as a desktop-entry string (a backslash doubled, a line break as \n).
std::string ExecValue(const std::vector<std::string>& words) {
    std::string exec;
    for (const std::string& word : words) {
        if (!exec.empty()) exec += ' ';
        exec += '"';
        for (char c : word) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') exec += '\\';
            exec += c == '%' ? std::string("%%") : std::string(1, c);
        }
        exec += '"';
    }
    std::string value;
    for (char c : exec) value += c == '\\' ? std::string("\\\\") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return value;
}

// For any argument vector, the imported shortcut starts the program with exactly those arguments,
// a line break among them too: the shortcut names the entry, whose command it never holds.
TEST(DeviceTool, ImportedShortcutsStartWithExactlyTheirArguments) {
    TempDevice device;
    std::string apps = device.parent() + "/xdg/applications";
    // Writes its arguments, each followed by a NUL, into the file its first argument names.
    std::string recorder = device.parent() + "/recorder.sh";
    WriteHostFile(recorder, "#!/bin/sh\nout=\"$1\"; shift\nprintf '%s\\0' \"$@\" > \"$TARVEL_DEVICE/$out\"\n", true);
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        bool crlf;
        bool imported;
    } rows[] = {
        {"Query", {"https://example.org/?page=1"}, false, true},
        {"IconLike", {"?\\Windows\\app.exe,-101", "x?/y"}, false, true},
        {"QuoteThenQuestion", {"a\"?\\b", "c\\\"?\"d\",1"}, false, true},
        {"Blanks", {"two words", "", "tab\there", "end\\", "\\\\\"", "Gr\xc3\xbc\xc3\x9f" "e 100%"}, false, true},
        {"Crlf", {"one", "two"}, true, true},
        {"CrlfQuestion", {"a?b,1"}, true, true},
        {"LineBreak", {"first\nsecond"}, false, true},
    };
    for (const Row& row : rows) {
        std::vector<std::string> exec{recorder, std::string(row.name) + ".out"};
        exec.insert(exec.end(), row.arguments.begin(), row.arguments.end());
        std::string entry = "[Desktop Entry]\nType=Application\nNoDisplay=false\nName=" + std::string(row.name) +
                            "\nExec=" + ExecValue(exec) + "\n";
        if (row.crlf) {
            std::string crlf;
            for (char c : entry) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            entry = crlf.substr(0, crlf.size() - 1);  // the last LF missing: GLib keeps that CR
        }
        WriteHostFile(apps + "/" + row.name + ".desktop", entry);
    }
    std::vector<std::string> env = {"XDG_DATA_DIRS=" + device.parent() + "/xdg", "XDG_DATA_HOME=" + device.parent() + "/home"};
    ASSERT_EQ(0, RunDeviceTool(Tool(), {device.root(), "--import-desktop"}, env));
    UseDesktopEntriesOf(device.parent() + "/xdg", device.parent() + "/home");

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string shortcut = std::string("Windows/Start Menu/Programs/Applications/") + row.name + ".lnk";
        bool imported = fs::exists(device.Path(shortcut));
        EXPECT_EQ(imported, row.imported);
        if (!imported) continue;
        std::u16string cePath(1, u'\\');
        cePath += HostFromUtf8(shortcut.c_str());
        for (char16_t& c : cePath) c = c == u'/' ? u'\\' : c;
        EXPECT_TRUE(Open(cePath));
        std::string out = device.ReadFile(std::string(row.name) + ".out");
        std::vector<std::string> got;
        for (size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos; start = end + 1)
            got.push_back(out.substr(start, end - start));
        EXPECT_EQ(got, row.arguments);
    }
}

}  // namespace
