#include "desktop_entry.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "failed_start.h"
#include "platform/host/internal/bounded_read.h"
#include "platform/host/internal/device.h"
#include "platform/host/state/dbus.h"
#include "process.h"
#include "startup_notice.h"
// After the layer's own headers: GLib then keeps their TRUE and FALSE.
#include "gio_library.h"

namespace {

// A desktop entry with every translation of its texts stays far below this; a larger file, or one
// that is not a regular file, is not read (GLib would read a FIFO or a file of any size).
const size_t MAX_ENTRY_BYTES = 256 * 1024;
const int MAX_FOLDER_DEPTH = 8;
// How long a start over D-Bus may hold the caller: long enough for the call to leave, so that a
// launcher that ends after a start does not take it along; a later answer is told by the thread.
const auto DBUS_HOLD = std::chrono::milliseconds(300);

void FindEntries(const std::string& folder, const std::string& prefix, int depth,
                 std::map<std::string, std::string>* found) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (depth < MAX_FOLDER_DEPTH) FindEntries(path, prefix + name + "-", depth + 1, found);
        } else if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) {
            found->emplace(prefix + name, path);
        }
    }
}

std::string StringOf(const GioApi* gio, GDesktopAppInfo* info, const char* key) {
    gchar* value = gio->desktop_app_info_get_string(info, key);
    std::string text = value != nullptr ? value : "";
    gio->free(value);
    return text;
}

// What the started child does between fork and exec (only async-signal-safe calls): the work
// folder when the entry names none, and, as every program the shell starts, its own process group
// with default signal handling, so that it outlives the launcher.
struct ChildSetup {
    const char* folder;  // null: the entry's Path=, which GIO enters itself
};

void SetUpChild(gpointer data) {
    const ChildSetup* setup = static_cast<const ChildSetup*>(data);
    if (setup->folder != nullptr && chdir(setup->folder) != 0) {
        // The home gone: the program starts where the launcher works.
    }
    setpgid(0, 0);
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP) sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// An entry whose Exec takes one file is started once for each file given.
void KeepPid(GDesktopAppInfo*, GPid pid, gpointer data) { static_cast<std::vector<GPid>*>(data)->push_back(pid); }

GAppLaunchContext* NewLaunchContext(const GioApi* gio) {
    GAppLaunchContext* context = gio->app_launch_context_new();
    gio->app_launch_context_setenv(context, "TARVEL_DEVICE", HostDeviceRoot().c_str());
    // One the launcher was itself started with belongs to the launcher's window and would mislead
    // the desktop about every program started after it.
    gio->app_launch_context_unsetenv(context, "DESKTOP_STARTUP_ID");
    gio->app_launch_context_unsetenv(context, "XDG_ACTIVATION_TOKEN");
    return context;
}

GList* UrisOf(const GioApi* gio, const std::vector<std::string>& arguments) {
    GList* uris = nullptr;
    for (const std::string& argument : arguments) {
        GFile* file = gio->file_new_for_commandline_arg(argument.c_str());
        uris = gio->list_append(uris, gio->file_get_uri(file));
        gio->object_unref(file);
    }
    return uris;
}

// The entry as GIO reads it. A file with CRLF lines is read without its CRs (GIO would keep
// them in every value); such an entry has no file name for GIO, so it starts by its Exec.
GDesktopAppInfo* LoadEntry(const GioApi* gio, const std::string& path, const std::string& text) {
    if (text.find('\r') == std::string::npos) return gio->desktop_app_info_new_from_filename(path.c_str());
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n'))) lines += text[i];
    GKeyFile* keys = gio->key_file_new();
    GDesktopAppInfo* info = nullptr;
    if (gio->key_file_load_from_data(keys, lines.data(), lines.size(), G_KEY_FILE_NONE, nullptr)) {
        gio->key_file_remove_key(keys, "Desktop Entry", "DBusActivatable", nullptr);
        info = gio->desktop_app_info_new_from_keyfile(keys);
    }
    gio->key_file_unref(keys);
    return info;
}

// The same entry with its Exec behind "x-terminal-emulator -e", for a Terminal=true entry where
// GIO knows none of its terminals (Debian's alternative is not among them).
GDesktopAppInfo* InDebianTerminal(const GioApi* gio, const std::string& path, const std::string& text) {
    GKeyFile* keys = gio->key_file_new();
    GDesktopAppInfo* info = nullptr;
    std::string lines;
    for (char c : text)
        if (c != '\r') lines += c;
    if (gio->key_file_load_from_data(keys, lines.data(), lines.size(), G_KEY_FILE_NONE, nullptr)) {
        gchar* exec = gio->key_file_get_string(keys, "Desktop Entry", "Exec", nullptr);
        if (exec != nullptr) {
            // %k names the entry's file, which this copy lacks: it is put in as text.
            std::string wrapped = "x-terminal-emulator -e ";
            for (const char* p = exec; *p != 0; ++p) {
                if (p[0] == '%' && p[1] == 'k') {
                    gchar* quoted = gio->shell_quote(path.c_str());
                    for (const char* q = quoted; *q != 0; ++q)
                        wrapped += *q == '%' ? std::string("%%") : std::string(1, *q);
                    gio->free(quoted);
                    ++p;
                } else if (p[0] == '%' && p[1] != 0) {
                    wrapped += p[0];
                    wrapped += p[1];
                    ++p;
                } else {
                    wrapped += *p;
                }
            }
            gio->free(exec);
            gio->key_file_set_string(keys, "Desktop Entry", "Exec", wrapped.c_str());
            gio->key_file_set_boolean(keys, "Desktop Entry", "Terminal", FALSE);
            gio->key_file_remove_key(keys, "Desktop Entry", "TryExec", nullptr);
            gio->key_file_remove_key(keys, "Desktop Entry", "DBusActivatable", nullptr);
            info = gio->desktop_app_info_new_from_keyfile(keys);
        }
    }
    gio->key_file_unref(keys);
    return info;
}

std::string MessageOf(const GError* error) {
    return error != nullptr && error->message != nullptr ? error->message : "unknown error";
}

// A D-Bus activation: GIO's asynchronous start, the only one that reports the call's answer, run on
// a thread of its own with its own main context.
struct Activation {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool told = false;  // the caller has gone on: the thread tells a failure itself
    std::string failure;
};

void OnActivated(GObject* source, GAsyncResult* result, gpointer data) {
    const GioApi* gio = HostGio();
    GError* error = nullptr;
    bool ok = gio->app_info_launch_uris_finish(reinterpret_cast<GAppInfo*>(source), result, &error);
    auto* activation = static_cast<Activation*>(data);
    std::lock_guard<std::mutex> guard(activation->lock);
    if (!ok) activation->failure = "D-Bus activation failed: " + MessageOf(error);
    if (error != nullptr) gio->error_free(error);
    activation->done = true;
    activation->changed.notify_all();
}

// No launch context: a plain one gives the call nothing (no startup id, and the environment is the
// service's own), and GIO's failure path would complain of the missing id.
bool Activate(const GioApi* gio, GDesktopAppInfo* info, GList* uris, const std::string& title, std::string* failure) {
    auto activation = std::make_shared<Activation>();
    gio->object_ref(info);
    std::thread([gio, info, uris, title, activation] {
        GMainContext* loop = gio->main_context_new();
        gio->main_context_push_thread_default(loop);
        gio->app_info_launch_uris_async(reinterpret_cast<GAppInfo*>(info), uris, nullptr, nullptr, OnActivated,
                                        activation.get());
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(activation->lock);
                if (activation->done) break;
            }
            gio->main_context_iteration(loop, TRUE);
        }
        gio->main_context_pop_thread_default(loop);
        gio->main_context_unref(loop);
        gio->list_free_full(uris, gio->free);
        gio->object_unref(info);
        std::lock_guard<std::mutex> guard(activation->lock);
        if (activation->told && !activation->failure.empty()) HostTellFailedStart(title, activation->failure);
    }).detach();
    std::unique_lock<std::mutex> guard(activation->lock);
    activation->changed.wait_for(guard, DBUS_HOLD, [&] { return activation->done; });
    activation->told = !activation->done;
    if (!activation->done || activation->failure.empty()) return true;
    *failure = activation->failure;
    return false;
}

}  // namespace

std::map<std::string, std::string> HostDesktopEntryFiles() {
    std::map<std::string, std::string> entries;
    for (const std::string& folder : HostApplicationFolders()) FindEntries(folder, "", 0, &entries);
    return entries;
}

bool HostStartDesktopEntry(const std::string& id, const std::vector<std::string>& arguments, const std::string& title,
                           HANDLE* process, std::string* failure) {
    *process = nullptr;
    std::map<std::string, std::string> entries = HostDesktopEntryFiles();
    auto found = entries.find(id);
    std::string text;
    if (found == entries.end() ||
        HostReadRegularFile(found->second, MAX_ENTRY_BYTES, &text) != HostFileCheck::OPENED) {
        *failure = "no application " + id + " is installed";
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    const GioApi* gio = HostGio();
    if (gio == nullptr) {
        *failure = "GIO, which starts desktop entries, is not installed";
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    const std::string& path = found->second;
    GDesktopAppInfo* info = LoadEntry(gio, path, text);
    // GIO gives none for an entry whose TryExec or Exec program is not there or cannot run.
    if (info == nullptr) {
        *failure = "the program of " + path + " is not there or cannot be run";
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (gio->desktop_app_info_get_is_hidden(info)) {
        gio->object_unref(info);
        *failure = "the application " + id + " is removed (Hidden)";
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    GAppLaunchContext* context = NewLaunchContext(gio);
    GList* uris = UrisOf(gio, arguments);
    bool started = false;
    // GIO takes the bus name from the file's own name, "org.example.App.desktop" in any folder.
    std::string name = path.substr(path.rfind('/') + 1);
    name.resize(name.size() - 8);
    if (gio->desktop_app_info_get_boolean(info, "DBusActivatable") && !name.empty() &&
        name[0] != ':' && gio->dbus_is_name(name.c_str()) && !HostSessionBusAddress().empty()) {
        started = Activate(gio, info, uris, title, failure);
        uris = nullptr;  // the thread's now
        if (!started) SetLastError(ERROR_ACCESS_DENIED);
    } else {
        std::string home = HostHomeFolder();
        ChildSetup setup = {StringOf(gio, info, "Path").empty() && !home.empty() ? home.c_str() : nullptr};
        // A plain launch context makes no startup id: on X11 the host makes one for an entry that
        // says StartupNotify=true.
        std::string notice;
        if (gio->desktop_app_info_get_boolean(info, "StartupNotify")) {
            const char* executable = gio->app_info_get_executable(reinterpret_cast<GAppInfo*>(info));
            const char* shown = gio->app_info_get_name(reinterpret_cast<GAppInfo*>(info));
            notice = HostBeginStartupNotice(shown != nullptr ? shown : id, executable != nullptr ? executable : "",
                                            StringOf(gio, info, "Icon"));
            if (!notice.empty()) gio->app_launch_context_setenv(context, "DESKTOP_STARTUP_ID", notice.c_str());
        }
        std::vector<GPid> pids;
        GError* error = nullptr;
        GSpawnFlags flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD);
        started = gio->desktop_app_info_launch_uris_as_manager(info, uris, context, flags, SetUpChild, &setup, KeepPid,
                                                               &pids, &error);
        if (!started && gio->desktop_app_info_get_boolean(info, "Terminal") &&
            gio->error_matches(error, gio->io_error_quark(), G_IO_ERROR_FAILED)) {
            gio->error_free(error);
            error = nullptr;
            GDesktopAppInfo* wrapped = InDebianTerminal(gio, path, text);
            if (wrapped == nullptr) {
                *failure = "it runs in a terminal, and no terminal is installed";
            } else {
                started = gio->desktop_app_info_launch_uris_as_manager(wrapped, uris, context, flags, SetUpChild, &setup,
                                                                       KeepPid, &pids, &error);
                gio->object_unref(wrapped);
            }
        }
        if (error != nullptr) {
            *failure = MessageOf(error);
            gio->error_free(error);
        }
        // Each child is the shell's to reap; the caller gets the last one's handle.
        for (size_t i = 0; i < pids.size(); ++i) {
            HANDLE child = HostAdoptChild(pids[i]);
            if (i + 1 < pids.size() || !started) CloseHandle(child);
            else *process = child;
        }
        if (!started) {
            HostEndStartupNotice(notice);
            SetLastError(ERROR_FILE_NOT_FOUND);
        }
    }
    if (uris != nullptr) gio->list_free_full(uris, gio->free);
    gio->object_unref(context);
    gio->object_unref(info);
    return started;
}
