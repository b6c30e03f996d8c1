/*
 * Turns the host's desktop entries into a sorted list of applications that can be started.
 * ListDesktopApps reads each entry file within a size limit and hands its text to
 * ReadDesktopEntry, which parses it with GLib and passes the result to ReadAppInfo. That step
 * applies the menu rules, splits the Exec line, resolves the program to an absolute path and picks
 * a category folder. An entry that fails at some step is skipped without ending the listing. The
 * file keeps no state between calls.
 */
#include "desktop_apps.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/host/internal/bounded_read.h"
#include "platform/host/shell/desktop_folders.h"

namespace {

struct CategoryRule {
    const char* category;
    const char* folder;
};

// Each category appears once, so the order of rows does not matter; the order of the entry's own
// list decides.
const CategoryRule CATEGORY_RULES[] = {
    {"Office", "Office Mobile"},  {"AudioVideo", "Multimedia"}, {"Audio", "Multimedia"},
    {"Video", "Multimedia"},      {"Graphics", "Multimedia"},   {"Network", "Connections"},
    {"System", "System Tools"},   {"Settings", "System Tools"},
};

// The zero test is needed because strchr also finds the terminating zero of its string and would
// report it as a code.
bool IsFieldCode(char c) { return c != 0 && strchr("fFuUdDnNickvm", c) != nullptr; }

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Returns an absolute path, or an empty string when the program cannot be run. An absolute path
// must name a regular file with execute permission, since a folder can pass the access test too; a
// bare name is searched on PATH.
std::string ExecutablePath(const std::string& program) {
    if (program.empty()) return {};
    if (program[0] == '/') {
        struct stat info;
        return stat(program.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(program.c_str(), X_OK) == 0 ? program
                                                                                                                 : std::string();
    }
    if (program.find('/') != std::string::npos) return {};  // relative paths mean nothing here
    gchar* found = g_find_program_in_path(program.c_str());
    std::string path = found != nullptr ? found : "";
    // The path was allocated by GLib and copied above; g_free accepts null, so the not-found case
    // needs no branch.
    g_free(found);
    return path;
}

// GLib hands over a newly allocated string, which is copied and freed here; a missing key gives
// empty text.
std::string StringOf(GDesktopAppInfo* info, const char* key) {
    gchar* value = g_desktop_app_info_get_string(info, key);
    std::string text = value != nullptr ? value : "";
    g_free(value);
    return text;
}

}  // namespace

// Scans once, joining adjacent quoted and plain runs into one argument: a"b c"d gives "ab cd". On
// an unterminated quote it returns false with the earlier arguments still in the vector, so use
// the vector only after true.
bool SplitDesktopExec(const std::string& exec, std::vector<std::string>* arguments) {
    arguments->clear();
    size_t i = 0;
    const size_t n = exec.size();
    while (i < n) {
        while (i < n && IsSeparator(exec[i])) ++i;
        if (i == n) break;
        std::string argument;
        bool quoted = false;      // the argument had a quoted part (so "" is a real empty argument)
        bool fieldCode = false;   // a field code was dropped from it
        while (i < n && !IsSeparator(exec[i])) {
            char c = exec[i];
            if (c == '"') {
                quoted = true;
                ++i;
                bool closed = false;
                while (i < n) {
                    char q = exec[i];
                    if (q == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    // Inside double quotes a backslash escapes just these four characters; before
                    // another one it stays in the text.
                    if (q == '\\' && i + 1 < n && strchr("\"`$\\", exec[i + 1]) != nullptr) {
                        argument += exec[i + 1];
                        i += 2;
                    } else if (q == '%' && i + 1 < n && exec[i + 1] == '%') {
                        argument += '%';
                        i += 2;
                    } else if (q == '%' && i + 1 < n && IsFieldCode(exec[i + 1])) {
                        fieldCode = true;
                        i += 2;
                    } else {
                        argument += q;
                        ++i;
                    }
                }
                if (!closed) return false;
            } else if (c == '\'') {
                // Not in the rules, but common in installed files: a literal run, as a shell reads it.
                size_t close = exec.find('\'', i + 1);
                if (close == std::string::npos) return false;
                argument += exec.substr(i + 1, close - i - 1);
                quoted = true;
                i = close + 1;
            } else if (c == '\\' && i + 1 < n) {
                argument += exec[i + 1];
                i += 2;
            } else if (c == '%' && i + 1 < n && exec[i + 1] == '%') {
                argument += '%';
                i += 2;
            } else if (c == '%' && i + 1 < n && IsFieldCode(exec[i + 1])) {
                fieldCode = true;
                i += 2;
            } else {
                // An unknown code such as %z lands here and keeps both characters; so does a lone
                // % or backslash at the end of the line.
                argument += c;
                ++i;
            }
        }
        // With --file=%f the argument --file= stays, while %f or "%f" alone disappears and "" is
        // kept as an empty argument.
        if (!argument.empty() || (quoted && !fieldCode)) arguments->push_back(argument);
    }
    // True promises at least one argument, which ReadAppInfo relies on when it takes words[0].
    return !arguments->empty();
}

const char* DesktopCategoryFolder(const std::string& categories) {
    size_t start = 0;
    while (start < categories.size()) {
        size_t end = categories.find(';', start);
        if (end == std::string::npos) end = categories.size();
        // Compared exactly, with no trimming or case folding. "Network;Office;" gives
        // "Connections", because Network is listed first.
        std::string category = categories.substr(start, end - start);
        for (const CategoryRule& rule : CATEGORY_RULES)
            if (category == rule.category) return rule.folder;
        start = end + 1;
    }
    return "Applications";
}

namespace {

// GLib keeps the CR of a CRLF line in the value ("Exec=app arg\r", "NoDisplay=true\r").
std::string WithoutCarriageReturns(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR before a line feed or at the very end is dropped; one inside a line stays.
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n')) continue;
        out += text[i];
    }
    return out;
}

// The application of one desktop entry, false when it is not shown in menus.
bool ReadAppInfo(GDesktopAppInfo* info, DesktopApp* app) {
    GAppInfo* appInfo = G_APP_INFO(info);
    // g_app_info_should_show also applies the entry's OnlyShowIn and NotShowIn lists to the
    // current desktop.
    if (g_desktop_app_info_get_nodisplay(info) || g_desktop_app_info_get_is_hidden(info) ||
        !g_app_info_should_show(appInfo))
        return false;
    std::string tryExec = StringOf(info, "TryExec");
    if (!tryExec.empty() && ExecutablePath(tryExec).empty()) return false;
    std::vector<std::string> words;
    if (!SplitDesktopExec(StringOf(info, "Exec"), &words)) return false;
    std::string program = ExecutablePath(words[0]);
    if (program.empty()) return false;
    // The id, name and categories strings belong to info, so they are copied and not freed, unlike
    // those StringOf fetches.
    const char* id = g_app_info_get_id(appInfo);
    app->id = id != nullptr ? id : "";
    const char* name = g_app_info_get_name(appInfo);
    app->name = name != nullptr ? name : "";
    const char* categories = g_desktop_app_info_get_categories(info);
    app->category = DesktopCategoryFolder(categories != nullptr ? categories : "");
    app->program = program;
    app->arguments.assign(words.begin() + 1, words.end());
    app->icon = StringOf(info, "Icon");
    // An entry read from text has no id yet, so the name can still be empty here; ListDesktopApps
    // repeats this fallback once it has set the id.
    if (app->name.empty()) app->name = app->id;
    return true;
}

}  // namespace

bool ReadDesktopEntry(const std::string& text, DesktopApp* app) {
    GKeyFile* keys = g_key_file_new();
    bool read = false;
    std::string lines = WithoutCarriageReturns(text);
    if (g_key_file_load_from_data(keys, lines.data(), lines.size(), G_KEY_FILE_NONE, nullptr)) {
        GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(keys);
        // Null when GLib cannot make an application from the keys; read then stays false.
        if (info != nullptr) {
            read = ReadAppInfo(info, app);
            g_object_unref(info);
        }
    }
    g_key_file_unref(keys);
    return read;
}

namespace {

// A desktop entry with every translation of its texts stays far below this; a larger file, or one
// that is not a regular file, is left out.
const size_t MAX_ENTRY_BYTES = 256 * 1024;

}  // namespace

// The folders are walked here rather than by GLib, which opens every entry as it is, blocking on a
// FIFO and reading a file of any size.
std::vector<DesktopApp> ListDesktopApps() {
    std::vector<DesktopApp> apps;
    for (const auto& [id, path] : HostDesktopEntryFiles()) {
        std::string text;
        if (HostReadRegularFile(path, MAX_ENTRY_BYTES, &text) != HostFileCheck::OPENED) continue;
        DesktopApp app;
        if (!ReadDesktopEntry(text, &app)) continue;
        app.id = id;
        if (app.name.empty()) app.name = app.id;
        apps.push_back(std::move(app));
    }
    std::sort(apps.begin(), apps.end(), [](const DesktopApp& a, const DesktopApp& b) {
        // Names compare byte by byte, so "Zed" sorts before "app"; the id breaks ties and keeps
        // the order the same from run to run.
        return a.name != b.name ? a.name < b.name : a.id < b.id;
    });
    return apps;
}
