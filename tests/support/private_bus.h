// A D-Bus bus daemon of the test's own, and children whose first output line the test waits for
// (the bus's address, a service's "ready").
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

class LineChild {
public:
    LineChild() = default;
    ~LineChild();  // ends the child
    LineChild(const LineChild&) = delete;
    LineChild& operator=(const LineChild&) = delete;

    // argv[0] is found on PATH; its standard error goes to /dev/null when quiet.
    bool Start(const std::vector<std::string>& argv, bool quiet = false);
    // The next line of its standard output; empty when none comes within 20 seconds.
    std::string ReadLine();

    pid_t pid = -1;

private:
    int out_ = -1;
};

// dbus-daemon on a socket in `folder`, where anyone may call and own any name; a session bus
// that starts the services of serviceFolder's *.service files on demand, when one is given.
// address is empty when it could not be started.
struct PrivateBus {
    explicit PrivateBus(const std::string& folder, const std::string& serviceFolder = "");
    LineChild daemon;
    std::string address;
};
