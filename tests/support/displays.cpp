/*
 * Starts private X and Wayland display servers for tests, hands out the environment that leads a
 * program to them, and reads pictures of their screens. Each server object keeps its logs and
 * dumps in a temporary folder of its own, which its destructor removes after the server. A
 * constructor does not report failure directly: an empty display_ or an unset started_ shows that
 * no server came up, and the other methods are of use only after a good start. End stops a server
 * early, in order or as a crash, while the object and its folder live on.
 */
#include "tests/support/displays.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "tests/support/process_run.h"

namespace fs = std::filesystem;

namespace {

// Limits the wait for Xvfb to print its number, per attempt, and the wait for weston to be ready.
const int START_MS = 10000;
// Display numbers run from 1000 to 50999; a constructor gives up after eight picks.
const int FIRST_NUMBER = 1000, NUMBERS = 50000, NUMBER_ATTEMPTS = 8;

std::string TempFolder(const char* kind) {
    std::string pattern = (fs::temp_directory_path() / (std::string("tarvel-") + kind + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in the string itself, so pattern then holds the real folder
    // name. An empty result tells the constructors to start nothing.
    if (mkdtemp(pattern.data()) == nullptr) return "";
    return pattern;
}

uint32_t BigEndian32(const unsigned char* p) {
    // The bytes are widened before the shift: as a plain int, a first byte of 0x80 or more would
    // be shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

int Shift(uint32_t mask) {
    int shift = 0;
    // The test for a zero mask ends the loop when no bit is set; otherwise it would run forever. A
    // mask of 0x00FF0000 gives 16.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// An X window dump of a TrueColor screen of 3 or 4 bytes a pixel, as xwd writes it: a big-endian
// header of 25 numbers, the window's name, the colour table, then the rows.
Picture ReadWindowDump(const std::string& path) {
    Picture picture;
    std::string data = ReadHostFile(path);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // The 25 numbers of 4 bytes each. On any mismatch here or below the caller gets an empty
    // picture.
    if (data.size() < 100) return picture;
    auto field = [&](int index) { return BigEndian32(bytes + index * 4); };
    uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
    uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), colors = field(19);
    uint32_t masks[3] = {field(14), field(15), field(16)};
    // The header's size already covers the window's name; a colour table entry takes 12 bytes.
    size_t start = headerSize + static_cast<size_t>(colors) * 12;
    // Once a client has made a window of another visual, Xvfb's dump of the root may come packed
    // at 3 bytes a pixel.
    uint32_t pixelBytes = bitsPerPixel / 8;
    if ((bitsPerPixel != 32 && bitsPerPixel != 24) || bytesPerLine < width * pixelBytes ||
        data.size() < start + static_cast<size_t>(bytesPerLine) * height)
        return picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are stepped by their stored length, which may include padding beyond width *
            // pixelBytes.
            const unsigned char* p = bytes + start + static_cast<size_t>(y) * bytesPerLine + x * pixelBytes;
            // Builds the number low byte first: with byte order 0, the bytes 33 22 11 give
            // 0x112233. With the other order the index is mirrored, so 11 22 33 gives the same.
            uint32_t value = 0;
            for (uint32_t b = 0; b < pixelBytes; ++b)
                value |= static_cast<uint32_t>(p[byteOrder == 0 ? b : pixelBytes - 1 - b]) << (8 * b);
            uint32_t rgb = 0;
            // Takes red, green and blue in that order, moving each down by its mask's shift, so
            // the result is 0x00RRGGBB whatever layout the screen uses.
            for (int c = 0; c < 3; ++c) rgb = rgb << 8 | ((value & masks[c]) >> Shift(masks[c]) & 0xFF);
            picture.pixels[static_cast<size_t>(y) * width + x] = rgb;
        }
    }
    return picture;
}

}  // namespace

// Reads the line that the server writes once it accepts clients, and returns it as ":1234". The
// limit applies to each byte, not to the whole line. End of file, which comes when the server
// exits without a number, gives "". The descriptor is closed here, so the caller must not use it
// again.
std::string ReadXDisplayName(int readFd, int limitMs) {
    std::string number;
    char c;
    pollfd ready = {readFd, POLLIN, 0};
    while (poll(&ready, 1, limitMs) == 1 && read(readFd, &c, 1) == 1 && c != '\n') number += c;
    close(readFd);
    return number.empty() ? "" : ":" + number;
}

XServer::XServer(int width, int height, int depth) : folder_(TempFolder("x")) {
    if (folder_.empty()) return;
    // A number of our own choosing, far above those servers that look for a free one from 0 take:
    // a number just given up by another test's ended server is one of tens of thousands, so no
    // program of that test comes to this server (nor one of ours to a server of its). A number
    // another server runs at makes this one end at once; another is tried then.
    static std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> numbers(FIRST_NUMBER, FIRST_NUMBER + NUMBERS - 1);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    for (int attempt = 0; attempt < NUMBER_ATTEMPTS && display_.empty(); ++attempt) {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Only the write end may pass to the server, which is given its number after -displayfd.
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        server_ = std::make_unique<StartedProgram>(
            std::vector<std::string>{"/usr/bin/Xvfb", ":" + std::to_string(numbers(pick)), "-displayfd",
                                     std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", screen,
                                     "-noreset"},
            EnvironmentWith({}), "", folder_ + "/server.log");
        // Must happen before the read: while this process holds the write end, a server that exits
        // at once brings no end of file, and each failed attempt would wait the full 10 seconds.
        close(fds[1]);
        display_ = ReadXDisplayName(fds[0], START_MS);
    }
}

XServer::~XServer() {
    // The server goes before its folder, which holds its log. Closing the held socket gives the
    // display number free again.
    server_.reset();
    if (heldName_ >= 0) close(heldName_);
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

namespace {

void EndServer(StartedProgram* server, bool crash) {
    // The pid must be positive: kill with 0 would signal the tests' own process group, and with -1
    // every process it may reach.
    if (!server || server->pid <= 0) return;
    kill(server->pid, crash ? SIGKILL : SIGTERM);
    // A server that has not ended within the wait after SIGTERM is killed outright.
    if (server->WaitForExit(10) == -1 && server->pid > 0) kill(server->pid, SIGKILL);
    server->WaitForExit(10);
}

}  // namespace

// Ends the server and then keeps its display number occupied until the destructor runs, so that
// clients still trying the old display do not reach a new server there. Returns whether the number
// is held.
bool XServer::End(bool crash) {
    EndServer(server_.get(), crash);
    if (display_.size() < 2) return false;
    // Already held by an earlier call; a second bind to the same name would fail.
    if (heldName_ >= 0) return true;
    // A server looking for a free number skips one whose abstract socket name is bound. Bound
    // without listening, it answers no client.
    std::string name = "/tmp/.X11-unix/X" + display_.substr(1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Byte 0 of the path stays zero, which marks an abstract name, so the copy starts at byte 1.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    heldName_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The length counts exactly the bytes in use, since trailing zeros would belong to an abstract
    // name. For display 1234 it is 2 + 1 + 20 = 23.
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (heldName_ >= 0 && bind(heldName_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        // Back to -1, so that the destructor does not close it again and a later End can retry.
        close(heldName_);
        heldName_ = -1;
    }
    return heldName_ >= 0;
}

std::vector<std::string> XServer::Environment(std::vector<std::string> environment) const {
    // Old entries are removed, not just followed by new ones, because a lookup could find the
    // first. Without WAYLAND_DISPLAY and SDL_VIDEODRIVER, a program is not drawn to the
    // developer's own session.
    environment = Without(std::move(environment), {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    environment.push_back("DISPLAY=" + display_);
    return environment;
}

// Runs a tool on this display with its output sent to the file. A failed run and one that prints
// nothing both give "".
std::string XServer::Printed(const std::vector<std::string>& argv, const std::string& file) const {
    StartedProgram tool(argv, Environment(EnvironmentWith({})), file, file + ".err");
    return tool.WaitForExit(10) == 0 ? ReadHostFile(file) : "";
}

std::string XServer::ShownWindow(const std::vector<std::string>& search, const std::string& file) const {
    std::vector<std::string> argv{"/usr/bin/xdotool", "search", "--onlyvisible"};
    argv.insert(argv.end(), search.begin(), search.end());
    std::string window;
    // The window may not be shown yet, so the search is repeated for about 10 seconds. The time is
    // checked between searches only, so a slow one can overrun it.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         window.empty() && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
        window = Printed(argv, file);
        // Several windows may match, one per line; the first is taken.
        window = window.substr(0, window.find('\n'));
    }
    return window;
}

Picture XServer::Screenshot() const {
    std::string dump = folder_ + "/screen.xwd";
    // A dump from an earlier call must not be read as the new screen.
    fs::remove(dump);
    if (RunProgram({"/usr/bin/xwd", "-root", "-silent", "-display", display_, "-out", dump},
                   EnvironmentWith({}), 10) != 0)
        return Picture{};
    return ReadWindowDump(dump);
}

Compositor::Compositor(int width, int height, int scale, Shell shell, bool windowList) : folder_(TempFolder("wayland")) {
    if (folder_.empty()) return;
    runtime_ = folder_ + "/runtime";
    control_ = folder_ + "/seat";
    // Open to its owner alone, as a Wayland runtime directory has to be. Every compositor's socket
    // is called "tarvel", and only this private folder keeps several apart.
    mkdir(runtime_.c_str(), 0700);
    // The FIFO must exist before weston starts, since the seat module is told its path and opens
    // it.
    if (mkfifo(control_.c_str(), 0600) != 0) return;
    std::vector<std::string> environment =
        Without(EnvironmentWith({}), {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"});
    environment.push_back("XDG_RUNTIME_DIR=" + runtime_);
    environment.push_back("TARVEL_SEAT_CONTROL=" + control_);
    if (windowList) environment.push_back("TARVEL_SEAT_WINDOW_LIST=1");
    server_ = std::make_unique<StartedProgram>(
        std::vector<std::string>{"/usr/bin/weston", "--backend=headless-backend.so", "--use-pixman",
                                 "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                                 "--scale=" + std::to_string(scale),
                                 shell == Shell::Kiosk ? "--shell=kiosk-shell.so" : "--shell=desktop-shell.so",
                                 "--socket=tarvel", "--idle-time=0",
                                 // Lets weston-screenshooter take its shot.
                                 "--debug", "--modules=" + BinPath("weston-test-seat.so")},
        environment, folder_ + "/compositor.out", folder_ + "/compositor.log");
    // Written to without blocking; the module keeps the FIFO open from its start.
    controlFd_ = open(control_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(START_MS);
    while (std::chrono::steady_clock::now() < deadline) {
        // The desktop shell's own client is up once its panel is drawn; a client started before
        // may race it. The kiosk shell has none.
        if (fs::exists(runtime_ + "/tarvel") &&
            (shell == Shell::Kiosk || Log().find("weston-desktop-shell'") != std::string::npos)) {
            started_ = true;
            break;
        }
        // A compositor that has already exited will not become ready, so the wait ends early and
        // started_ is not set.
        if (server_->pid > 0 && server_->WaitForExit(0) != -1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Compositor::~Compositor() {
    server_.reset();
    if (controlFd_ >= 0) close(controlFd_);
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

// Unlike XServer::End, nothing is held afterwards: the socket's name lies in this object's own
// folder, where no other server comes.
void Compositor::End(bool crash) { EndServer(server_.get(), crash); }

std::string Compositor::Log() const { return ReadHostFile(folder_ + "/compositor.log"); }

std::vector<std::string> Compositor::Environment(std::vector<std::string> environment) const {
    // WAYLAND_DISPLAY is a bare name looked up in XDG_RUNTIME_DIR, so the two must be replaced
    // together. DISPLAY goes, so that a program cannot fall back to an X server.
    environment = Without(std::move(environment),
                          {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"});
    environment.push_back("XDG_RUNTIME_DIR=" + runtime_);
    environment.push_back("WAYLAND_DISPLAY=tarvel");
    environment.push_back("SDL_VIDEODRIVER=wayland");
    return environment;
}

Picture Compositor::Screenshot() const {
    std::string shots = folder_ + "/shots";
    std::error_code ignored;
    // The tool picks its own file name and writes to the current folder. Emptying the folder first
    // means that the PNG found below is the new one.
    fs::remove_all(shots, ignored);
    fs::create_directories(shots);
    // exec puts the tool in the shell's place, so the time limit acts on the tool itself.
    std::string command = "cd '" + shots + "' && exec /usr/bin/weston-screenshooter";
    if (RunProgram({"/bin/sh", "-c", command}, Environment(EnvironmentWith({})), 10) != 0) return Picture{};
    for (const auto& entry : fs::directory_iterator(shots)) {
        if (entry.path().extension() == ".png") return ReadPicture(entry.path().string());
    }
    return Picture{};
}

void Compositor::Seat(const std::string& line) const {
    std::string text = line + "\n";
    // The descriptor does not block, so a full FIFO drops the line instead of hanging the test.
    // The newline added above ends the command for its reader.
    if (controlFd_ >= 0 && write(controlFd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
}
