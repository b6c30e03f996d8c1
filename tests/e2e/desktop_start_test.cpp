// How the launcher's taps start the host's programs, each as a real process: a desktop entry in
// its terminal, over D-Bus activation or by its Exec with the field codes, every program in the
// home or its entry's Path=, and a start that cannot be made told on standard error and as a
// desktop notification, the launcher staying silent. Each test has its own XDG folders, HOME,
// PATH and session bus.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/displays.h"
#include "tests/support/picture.h"
#include "tests/support/private_bus.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_device.h"

namespace {

namespace fs = std::filesystem;

const std::string APPLICATIONS = "Windows/Start Menu/Programs/Applications/";
// The list at 240 x 320 with the status strip: rows of 36 from 40.
const int LIST_TOP = 40;
const int ROW = 36;
// Shell words that write the working folder and then each argument, one a line.
const std::string RECORD = "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; }";

class DesktopStartTest : public ::testing::Test {
protected:
    TempDevice device;
    std::string tarvel, home, data, bin;

    void SetUp() override {
        // A device that does not follow the host: the rows are the test's own shortcuts.
        ToolRun run = RunTool(device, "tarvel-device", {device.root(), "--samples"});
        ASSERT_EQ(run.code, 0) << run.err;
        tarvel = device.Path("Program Files/Tarvel/Tarvel.exe");
        // Only the test's own rows, in the order of their names.
        for (const auto& entry : fs::directory_iterator(device.Path(APPLICATIONS)))
            if (entry.path().extension() == ".lnk") fs::remove(entry.path());
        fs::remove(device.Path("Program Files/Tarvel/sApps.dat"));
        home = Here("home");
        data = Here("xdg");
        bin = Here("bin");
        fs::create_directories(home);
        fs::create_directories(bin);
    }
    std::string Here(const std::string& name) { return device.parent() + "/" + name; }
    void Entry(const std::string& id, const std::string& keys) {
        WriteHostFile(data + "/applications/" + id, "[Desktop Entry]\nType=Application\n" + keys);
    }
    // A shortcut of the Applications page: target (quoted) and arguments.
    void Shortcut(const std::string& name, const std::string& target, const std::string& arguments = "") {
        std::string body = "\"" + target + "\"" + (arguments.empty() ? "" : " " + arguments);
        WriteHostFile(device.Path(APPLICATIONS + name + ".lnk"), std::to_string(body.size()) + "#" + body);
    }
    // A program that writes its working folder and then its arguments, one a line, into the file
    // its first argument names; the file appears whole.
    std::string Recorder() {
        std::string path = Here("recorder.sh");
        WriteHostFile(path, "#!/bin/sh\nout=\"$1\"; shift\n" + RECORD + " > \"$out.tmp\" && /bin/mv \"$out.tmp\" \"$out\"\n",
                      true);
        return path;
    }
    std::string EntryOutput(const std::string& out) { return WaitForFile(out) ? ReadHostFile(out) : "<not started>"; }
    // The file once it holds `lines` lines (services append to it), or what it holds after 20 s.
    std::string Lines(const std::string& path, size_t lines) {
        for (int i = 0; i < 2000; ++i) {
            std::string text = ReadHostFile(path);
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) return text;
            usleep(10 * 1000);
        }
        return ReadHostFile(path);
    }
    // Starts the launcher with the test's folders and bus, taps the rows (counted from 0) one after
    // another, and returns its exit code; its standard error goes to the file `errors`.
    int TapRows(const std::vector<int>& rows, const std::string& busAddress, const std::string& extraSteps = "",
                const std::string& errors = "", const std::vector<std::string>& extraEnvironment = {}) {
        std::string script = "wait 1000\n";
        for (int row : rows)
            script += "tap 120 " + std::to_string(LIST_TOP + row * ROW + ROW / 2) + "\nwait 300\nsleep 300\n";
        script += extraSteps + "sleep 500\nquit\n";
        std::vector<std::string> extra = {
            "TARVEL_SCRIPT=" + WriteScript(device, "script.txt", script), "HOME=" + home, "XDG_DATA_DIRS=" + data,
            "XDG_DATA_HOME=" + home + "/.local/share", "PATH=" + bin, "DISPLAY=", "DESKTOP_STARTUP_ID=",
            "DBUS_SESSION_BUS_ADDRESS=" + (busAddress.empty() ? std::string("disabled:") : busAddress)};
        // Later entries of a name replace earlier ones.
        for (const std::string& entry : extraEnvironment) {
            std::string name = entry.substr(0, entry.find('=') + 1);
            for (std::string& kept : extra)
                if (kept.compare(0, name.size(), name) == 0) kept = entry;
        }
        std::vector<std::string> env = DeviceEnvironment(device, extra);
        StartedProgram launcher({tarvel}, env, "", errors);
        return launcher.WaitForExit(60);
    }
};

// A Terminal=true entry runs in the terminal: Debian's x-terminal-emulator, since GIO knows none of
// the terminals on this PATH. The terminal too starts in the home.
TEST_F(DesktopStartTest, ATerminalEntryStartsInTheTerminal) {
    std::string out = Here("terminal.txt");
    WriteHostFile(bin + "/x-terminal-emulator",
                  "#!/bin/sh\n" + RECORD + " > '" + out + ".tmp' && /bin/mv '" + out + ".tmp' '" + out + "'\n", true);
    std::string program = Recorder();
    Entry("viewer.desktop", "Name=Viewer\nTerminal=true\nExec=" + program + " " + Here("never.txt") + " --follow %F\n");
    Shortcut("Alpha", "application://viewer.desktop");
    ASSERT_EQ(TapRows({0}, ""), 0);
    EXPECT_EQ(EntryOutput(out), home + "\n-e\n" + program + "\n" + Here("never.txt") + "\n--follow\n");
}

// Every started program works in the user's home unless its entry names a folder.
TEST_F(DesktopStartTest, ProgramsWorkInTheHomeOrTheirEntrysPath) {
    std::string program = Recorder();
    std::string work = Here("work folder");
    fs::create_directories(work);
    Entry("plain.desktop", "Name=Plain\nExec=" + program + " " + Here("plain.txt") + "\n");
    Entry("placed.desktop", "Name=Placed\nPath=" + work + "\nExec=" + program + " " + Here("placed.txt") + "\n");
    Shortcut("Alpha", "application://plain.desktop");
    Shortcut("Bravo", "application://placed.desktop");
    Shortcut("Charlie", program, Here("shortcut.txt"));
    ASSERT_EQ(TapRows({0, 1, 2}, ""), 0);
    EXPECT_EQ(EntryOutput(Here("plain.txt")), home + "\n");
    EXPECT_EQ(EntryOutput(Here("placed.txt")), work + "\n");
    EXPECT_EQ(EntryOutput(Here("shortcut.txt")), home + "\n");
}

// A DBusActivatable entry is activated on the session bus, which starts its service; a file given
// in the shortcut is opened the same way. Its Exec is never run.
TEST_F(DesktopStartTest, ADBusActivatableEntryIsActivatedOnTheBus) {
    std::string services = Here("services");
    std::string calls = Here("activated.txt");
    WriteHostFile(services + "/org.example.Activated.service",
                  "[D-BUS Service]\nName=org.example.Activated\nExec=" + BinPath("desktop_services") +
                      " - application org.example.Activated " + calls + "\n");
    PrivateBus bus(device.parent(), services);
    ASSERT_FALSE(bus.address.empty());
    std::string program = Recorder();
    Entry("org.example.Activated.desktop",
          "Name=Activated\nDBusActivatable=true\nExec=" + program + " " + Here("exec.txt") + " %U\n");
    Shortcut("Alpha", "application://org.example.Activated.desktop");
    Shortcut("Bravo", "application://org.example.Activated.desktop", Here("doc.txt"));
    ASSERT_EQ(TapRows({0, 1}, bus.address), 0);
    EXPECT_EQ(Lines(calls, 2), "Activate\nOpen file://" + Here("doc.txt") + "\n");
    EXPECT_FALSE(fs::exists(Here("exec.txt")));
}

// The field codes are the entry's: its name, file and icon; the shortcut's arguments are the files.
TEST_F(DesktopStartTest, FieldCodesAreFilledFromTheEntry) {
    std::string program = Recorder();
    Entry("fields.desktop", "Name=Fields\nIcon=fields-icon\nExec=" + program + " " + Here("fields.txt") +
                                " %c %k %i 100%% %f\n");
    Entry("bare.desktop", "Name=Bare\nExec=" + program + " " + Here("bare.txt") + " %c %U\n");
    Shortcut("Alpha", "application://fields.desktop", "\"" + Here("a doc.txt") + "\"");
    Shortcut("Bravo", "application://bare.desktop");
    ASSERT_EQ(TapRows({0, 1}, ""), 0);
    EXPECT_EQ(EntryOutput(Here("fields.txt")), home + "\nFields\n" + data + "/applications/fields.desktop\n--icon\n"
                                                   "fields-icon\n100%\n" + Here("a doc.txt") + "\n");
    EXPECT_EQ(EntryOutput(Here("bare.txt")), home + "\nBare\n");
}

// On an X display an entry that says StartupNotify=true is announced on the root window with the
// id the program is given; one that does not say so gets none, nor the launcher's own.
TEST_F(DesktopStartTest, AStartupNotifyEntryGetsItsIdOnX11) {
    XServer server(240, 320);
    ASSERT_FALSE(server.display().empty());
    std::string heard = Here("notices.txt");
    LineChild listener;
    ASSERT_TRUE(listener.Start({"env", "DISPLAY=" + server.display(), BinPath("startup_listener"), heard}));
    ASSERT_EQ(listener.ReadLine(), "ready");
    std::string program = Here("id.sh");
    WriteHostFile(program,
                  "#!/bin/sh\nprintf '%s\\n' \"$DESKTOP_STARTUP_ID\" > \"$1.tmp\" && /bin/mv \"$1.tmp\" \"$1\"\n", true);
    Entry("noted.desktop",
          "Name=Noted\nIcon=noted-icon\nStartupNotify=true\nExec=" + program + " " + Here("noted.txt") + "\n");
    Entry("quiet.desktop", "Name=Quiet\nExec=" + program + " " + Here("quiet.txt") + "\n");
    Shortcut("Alpha", "application://noted.desktop");
    Shortcut("Bravo", "application://quiet.desktop");
    ASSERT_EQ(TapRows({0, 1}, "", "", "", {"DISPLAY=" + server.display(), "DESKTOP_STARTUP_ID=the-launchers-own"}), 0);
    std::string id = EntryOutput(Here("noted.txt"));
    ASSERT_EQ(id.rfind("tarvel-", 0), 0u) << id;
    id.pop_back();
    EXPECT_NE(id.find("_TIME"), std::string::npos) << id;
    EXPECT_EQ(Lines(heard, 1), "new: ID=\"" + id + "\" NAME=\"Noted\" SCREEN=0 BIN=\"id.sh\" ICON=\"noted-icon\"\n");
    EXPECT_EQ(EntryOutput(Here("quiet.txt")), "\n");
}

// A start that cannot be made is told: a desktop notification on the session bus and one line on
// standard error each; the launcher stays on its page as it was, nothing selected.
TEST_F(DesktopStartTest, AFailedStartIsToldByANotification) {
    PrivateBus bus(device.parent());
    ASSERT_FALSE(bus.address.empty());
    std::string notices = Here("notices.txt");
    LineChild service;
    ASSERT_TRUE(service.Start({BinPath("desktop_services"), bus.address, "notifications", notices}));
    ASSERT_EQ(service.ReadLine(), "ready");
    device.WriteFile("Program Files/Plain/plain.exe", "not a program");
    Entry("broken.desktop", "Name=Broken\nExec=/no/such/program\n");
    Entry("org.example.Absent.desktop", "Name=Absent\nDBusActivatable=true\nExec=/bin/true\n");
    Entry("shell.desktop", "Name=Shell\nTerminal=true\nExec=/bin/sh\n");  // and no terminal on PATH
    struct Row {
        const char* name;
        std::string target;
        const char* reason;  // a part of the line on standard error
    } rows[] = {
        {"Alpha", "\\Program Files\\Gone\\gone.exe", "is not there"},
        {"Bravo", "\\Program Files\\Plain\\plain.exe", "cannot be run"},
        {"Charlie", "application://uninstalled.desktop", "no application uninstalled.desktop is installed"},
        {"Delta", "application://broken.desktop", "is not there or cannot be run"},
        {"Echo", "application://org.example.Absent.desktop", "D-Bus activation failed"},
        {"Foxtrot", "application://shell.desktop", "no terminal is installed"},
    };
    for (const Row& row : rows) Shortcut(row.name, row.target);
    std::string before = Here("before.png"), after = Here("after.png"), errors = Here("failed.err");
    ASSERT_EQ(TapRows({0, 1, 2, 3, 4, 5}, bus.address, "capture " + after + "\n", errors), 0);
    // The page as it is before any tap, from a run that only looks.
    ASSERT_EQ(TapRows({}, "", "capture " + before + "\n"), 0);

    std::string told = Lines(notices, 6), said = ReadHostFile(errors);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(told.find(std::string("|Cannot start ") + row.name + "|"), std::string::npos) << told;
        size_t line = said.find(std::string(": cannot start ") + row.name + ": ");
        ASSERT_NE(line, std::string::npos) << said;
        EXPECT_NE(said.substr(line, said.find('\n', line) - line).find(row.reason), std::string::npos) << said;
    }
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 6) << said;
    Picture shown = ReadPicture(after), plain = ReadPicture(before);
    ASSERT_EQ(shown.height, 320);
    for (int y = 16; y < shown.height; ++y) ASSERT_TRUE(shown.RowsEqual(y, plain, y)) << "row " << y;
}

}  // namespace
