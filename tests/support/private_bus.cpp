/*
 * Runs children with their standard output on a pipe and reads it a line at a time; PrivateBus
 * uses this to start a D-Bus daemon on a configuration it writes and to learn its address. Start
 * comes before ReadLine, and a LineChild is started once, as it holds one pid and one descriptor.
 */
#include "support/private_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

LineChild::~LineChild() {
    // The guard matters: kill with -1 would signal every process this one may reach. The wait has
    // no limit, so the child must end on SIGTERM.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
}

bool LineChild::Start(const std::vector<std::string>& argv, bool quiet) {
    int fds[2];
    // O_CLOEXEC closes both pipe ends when the child execs; the copy dup2 makes on descriptor 1
    // lacks the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        if (quiet) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp failed. _exit leaves the parent's exit handlers and buffered
        // output alone, which the forked copy would otherwise run and flush a second time.
        _exit(127);
    }
    // While the parent held a write end, ReadLine would see no end of file after the child had
    // ended.
    close(fds[1]);
    out_ = fds[0];
    return pid > 0;
}

std::string LineChild::ReadLine() {
    std::string line;
    char c = 0;
    // One byte at a time, so that nothing after the newline is taken from the next call. The 20
    // seconds start anew for each byte, and a line cut short by the limit, the end of output or
    // 4096 characters is returned as far as it came.
    while (line.size() < 4096) {
        pollfd ready = {out_, POLLIN, 0};
        if (poll(&ready, 1, 20000) <= 0 || read(out_, &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    return line;
}

PrivateBus::PrivateBus(const std::string& folder, const std::string& serviceFolder) {
    const std::string config = folder + "/bus.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // daemon reads it.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:path="
                          << folder
                          << "/bus</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                          << (serviceFolder.empty() ? std::string() : "  <servicedir>" + serviceFolder + "</servicedir>\n")
                          << "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\"/>\n"
                             "    <allow receive_sender=\"*\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    // Quiet: as an unprivileged daemon it says it cannot raise its file limit, which is harmless.
    if (daemon.Start({"dbus-daemon", "--config-file=" + config, "--print-address", "--nofork"}, true)) {
        // Waits for the daemon to print its address. With --nofork the daemon stays the direct
        // child, so LineChild's pid is the one to end.
        address = daemon.ReadLine();
    }
}
