// Real display servers for the tests that need one: an X server without a window manager (Xvfb)
// and a Wayland compositor (weston's headless backend with the pixman renderer and our own seat
// module, which lets a test touch its screen). Each is ended, with what it started, at its end.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tests/support/picture.h"

class StartedProgram;

// The display an X server started with -displayfd writes on the read end of its pipe once it
// accepts clients, ":N"; empty when it writes none within limitMs. The read end is closed.
std::string ReadXDisplayName(int readFd, int limitMs);

class XServer {
public:
    XServer(int width, int height, int depth = 24);
    ~XServer();
    // ":N", empty when the server did not start within 10 s.
    const std::string& display() const { return display_; }
    // The environment of a program on this display: DISPLAY set, no Wayland.
    std::vector<std::string> Environment(std::vector<std::string> environment) const;
    // The whole X screen as the server holds it; empty when it cannot be read.
    Picture Screenshot() const;
    // What a tool (xprop, xdotool, ...) prints on this display, through `file`; empty when it fails.
    std::string Printed(const std::vector<std::string>& argv, const std::string& file) const;
    // The first window that `xdotool search --onlyvisible` with `search` finds, looked for until
    // one shows; empty when none does within 10 s.
    std::string ShownWindow(const std::vector<std::string>& search, const std::string& file) const;
    // Ends the server now and waits for it: `crash` kills it (SIGKILL), leaving its socket behind as
    // a crashed server does; otherwise it is asked to end (SIGTERM) and removes its socket. Its
    // display number stays taken (its abstract socket name held, answering nobody) until this
    // object goes, so that the server of another test does not answer there meanwhile. False when
    // another server took the number in the moment between the end and the hold.
    bool End(bool crash);

private:
    std::string folder_;
    std::string display_;
    int heldName_ = -1;
    std::unique_ptr<StartedProgram> server_;
};

class Compositor {
public:
    // weston's shells: the desktop one (a panel, windows where they are put), the kiosk one (every
    // toplevel covers the output).
    enum class Shell { Desktop, Kiosk };
    // An output of width x height logical pixels at a whole scale (scale times as many physical).
    // With windowList it names a task bar's window list among its globals (an empty one).
    Compositor(int width, int height, int scale = 1, Shell shell = Shell::Desktop, bool windowList = false);
    ~Compositor();
    // False when the compositor did not start within 10 s (its log then says why).
    bool started() const { return started_; }
    std::string Log() const;
    // The environment of a program under this compositor: its socket, SDL's Wayland driver, no X.
    std::vector<std::string> Environment(std::vector<std::string> environment) const;
    // The output as the compositor shows it (weston-screenshooter); empty when it cannot be taken.
    Picture Screenshot() const;
    // One line for the seat module: "touch down X Y", "touch move X Y", "touch up", ...
    void Seat(const std::string& line) const;
    // Ends the compositor now and waits for it, as XServer::End.
    void End(bool crash);

private:
    std::string folder_;
    std::string runtime_;
    std::string control_;
    bool started_ = false;
    int controlFd_ = -1;
    std::unique_ptr<StartedProgram> server_;
};
