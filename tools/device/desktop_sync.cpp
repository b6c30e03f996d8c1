// The host's applications as a live source: every run brings the shortcuts the tool made for them
// up to date (new applications added, changed ones rewritten or renamed, gone or hidden ones
// removed), and never touches a shortcut the user made or changed. What it wrote is kept in the
// imported record, keyed by desktop file id.
//
// A run that changes files first writes the record with each change it is about to make (from
// where, to where, which bytes), durable; then it makes them, each one a rename or a whole write,
// so that a shortcut is in one place at any moment; then it writes the record as it ends. A run
// that finds changes under way takes whichever of the two places holds bytes it wrote as its own.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device_tool.h"
#include "platform/host/api/registry.h"
#include "platform/host/desktop/desktop_apps.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"

namespace {

const char RECORD_HEADER[] = "tarvel-device imported 1";
// About 150 bytes an application: room for tens of thousands.
constexpr size_t RECORD_READ_LIMIT = 8 * 1024 * 1024;
constexpr int MAX_NAME_NUMBER = 9;

// Where one of the tool's shortcuts is: its category's folder and its file name, with a hash of
// the bytes written there. An empty file name is no place.
struct Place {
    int category = 0;
    std::u16string file;
    std::string hash;
    bool none() const { return file.empty(); }
};

struct Imported {
    Place at;       // where the tool's shortcut was left
    Place to;       // while a run changes it: where it goes (none: it is being removed)
    bool changing = false;
};

using Record = std::map<std::string, Imported>;  // by desktop file id

std::string Hash(const std::string& bytes) {
    unsigned long long hash = 14695981039346656037ULL;  // 64-bit FNV-1a
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char text[17];
    snprintf(text, sizeof text, "%016llx", hash);
    return text;
}

std::string ShortcutHost(const CategoryTitles& titles, const Place& place) {
    return HostPath(CategoryFolder(titles, place.category) + u"\\" + place.file);
}

std::string PlaceFields(const Place& place) {
    if (place.none()) return "\t\t";
    return std::to_string(place.category) + "\t" + EscapeField(place.file) + "\t" + place.hash;
}

bool ReadPlace(const std::vector<std::string>& fields, size_t first, Place* place) {
    *place = Place();
    if (fields[first + 1].empty()) return fields[first].empty() && fields[first + 2].empty();
    if (fields[first].size() != 1 || fields[first][0] < '0' || fields[first][0] >= '0' + CATEGORY_COUNT) return false;
    place->category = fields[first][0] - '0';
    place->hash = fields[first + 2];
    return UnescapeField(fields[first + 1], &place->file) && !place->file.empty() && place->hash.size() == 16;
}

std::string RecordText(const Record& record) {
    std::string text = std::string(RECORD_HEADER) + "\n";
    for (const auto& [id, entry] : record) {
        if (entry.changing)
            text += "change\t" + EscapeField(HostFromUtf8(id.c_str())) + "\t" + PlaceFields(entry.at) + "\t" +
                    PlaceFields(entry.to) + "\n";
        else
            text += "app\t" + EscapeField(HostFromUtf8(id.c_str())) + "\t" + PlaceFields(entry.at) + "\n";
    }
    return text + "end\n";
}

// False when there is no record (the device does not follow the host); a record that cannot be
// read is said on stderr and taken as empty, so that nothing is removed on its word. *content:
// the record's bytes.
bool ReadImportedRecord(Record* record, bool* readable, std::string* content) {
    record->clear();
    *readable = true;
    HostFileCheck check = HostReadRegularFile(HostPath(IMPORTED_RECORD), RECORD_READ_LIMIT, content);
    if (check == HostFileCheck::MISSING) return false;
    std::istringstream lines(*content);
    std::string line;
    bool whole = check == HostFileCheck::OPENED && std::getline(lines, line) && line == RECORD_HEADER;
    bool ended = false;
    while (whole && !ended && std::getline(lines, line)) {
        if (line == "end") {
            ended = true;
            continue;
        }
        std::vector<std::string> fields = SplitFields(line);
        Imported entry;
        std::u16string id;
        bool ok = fields.size() >= 2 && UnescapeField(fields[1], &id) && !id.empty();
        if (ok && fields[0] == "app" && fields.size() == 5) {
            ok = ReadPlace(fields, 2, &entry.at) && !entry.at.none();
        } else if (ok && fields[0] == "change" && fields.size() == 8) {
            entry.changing = true;
            ok = ReadPlace(fields, 2, &entry.at) && ReadPlace(fields, 5, &entry.to);
        } else {
            ok = false;
        }
        if (!ok) {
            whole = false;
            break;
        }
        (*record)[HostToUtf8(id.c_str())] = entry;
    }
    if (!whole || !ended) {
        fprintf(stderr, "tarvel-device: %s cannot be read; the imported shortcuts are taken as the user's\n",
                HostPath(IMPORTED_RECORD).c_str());
        record->clear();
        *readable = false;
    }
    return true;
}

bool WriteImportedRecord(const Record& record, LayoutCounts* counts) {
    std::string path = HostPath(IMPORTED_RECORD);
    DeviceFolder(PROGRAMS_FOLDER, counts);
    int error = WriteWholeFile(path, RecordText(record), {.durable = true});
    if (error != 0) {
        fprintf(stderr, "tarvel-device: cannot write %s: %s\n", path.c_str(), strerror(error));
        ++counts->failed;
        return false;
    }
    return true;
}

// What one of the record's shortcuts is now.
enum class Found { OURS, USERS, GONE, NEVER_MADE };

struct Current {
    Found found = Found::GONE;
    Place at;  // for OURS, with the hash of what is there; for USERS, where it is
};

std::string ReadShortcutBytes(const std::string& host, bool* exists) {
    std::string bytes;
    *exists = Exists(host);
    if (*exists && HostReadRegularFile(host, DEVICE_TOOL_READ_LIMIT, &bytes) != HostFileCheck::OPENED) bytes.clear();
    return bytes;
}

Current Locate(const CategoryTitles& titles, const Imported& entry) {
    std::vector<Place> places;
    if (entry.changing && !entry.to.none()) places.push_back(entry.to);
    if (!entry.at.none()) places.push_back(entry.at);
    for (const Place& place : places) {
        std::string host = ShortcutHost(titles, place);
        unlink(TemporaryOf(host).c_str());  // what a stopped run was writing
        bool exists = false;
        std::string hash = Hash(ReadShortcutBytes(host, &exists));
        if (!exists) continue;
        if (hash == entry.at.hash || (entry.changing && hash == entry.to.hash)) return {Found::OURS, {place.category, place.file, hash}};
    }
    if (entry.at.none()) return {Found::NEVER_MADE, {}};
    if (Exists(ShortcutHost(titles, entry.at))) return {Found::USERS, entry.at};
    return {Found::GONE, entry.at};
}

// Upper-cased as the device compares file names.
std::u16string Folded(const std::u16string& name) {
    std::u16string folded = name;
    for (char16_t& c : folded) c = static_cast<char16_t>(towupper(c));
    return folded;
}

std::u16string NumberedName(const std::u16string& base, int n) {
    return n == 1 ? base + u".lnk" : base + u" (" + HostFromUtf8(std::to_string(n).c_str()) + u").lnk";
}

struct Wanted {
    int category;
    std::u16string base;  // the file name without ".lnk" and number
    std::string text;
};

struct Change {
    std::string id;
    Place from;  // none: an add
    Place to;    // none: a removal
    std::string text;
};

class Planner {
public:
    Planner(const CategoryTitles& titles) : titles_(titles) {}

    void Claim(const Place& place) { claimed_.insert(Key(place.category, place.file)); }
    bool Claimed(int category, const std::u16string& file) const { return claimed_.count(Key(category, file)) > 0; }

    // The first of "Name", "Name (2)" ... that no file and no other application has; `own` may
    // keep the name it has. Empty when all are taken.
    std::u16string FreeName(const Wanted& wanted, const Place* own) const {
        for (int n = 1; n <= MAX_NAME_NUMBER; ++n) {
            std::u16string name = NumberedName(wanted.base, n);
            if (own != nullptr && own->category == wanted.category && Folded(own->file) == Folded(name)) return own->file;
            Place place{wanted.category, name, {}};
            if (!Claimed(wanted.category, name) && !Exists(ShortcutHost(titles_, place))) return name;
        }
        return {};
    }

    // A file of one of the names that already holds these bytes and is nobody's: one a stopped
    // run wrote, or an import of an earlier version of the tool.
    std::u16string Adoptable(const Wanted& wanted) const {
        for (int n = 1; n <= MAX_NAME_NUMBER; ++n) {
            std::u16string name = NumberedName(wanted.base, n);
            if (Claimed(wanted.category, name)) continue;
            bool exists = false;
            std::string bytes = ReadShortcutBytes(ShortcutHost(titles_, {wanted.category, name, {}}), &exists);
            if (exists && bytes == wanted.text) return name;
        }
        return {};
    }

private:
    static std::u16string Key(int category, const std::u16string& file) {
        return HostFromUtf8(std::to_string(category).c_str()) + u"\\" + Folded(file);
    }
    const CategoryTitles& titles_;
    std::set<std::u16string> claimed_;
};

bool IsOurOwnEntry(const std::string& id) { return strncasecmp(id.c_str(), "org.tarvel.", 11) == 0; }

std::map<std::string, Wanted> WantedShortcuts(const std::vector<DesktopApp>& apps, LayoutCounts* counts) {
    std::map<std::string, Wanted> wanted;
    for (const DesktopApp& app : apps) {
        std::string text = ImportShortcutText(app, ImportIcon(app, counts));
        if (text.empty()) {
            fprintf(stderr, "tarvel-device: %s: a desktop-file ID that a shortcut cannot name; left out\n", app.id.c_str());
            continue;
        }
        wanted[app.id] = {DefaultCategory(app.category), ShortcutFileName(app.name, app.id), text};
    }
    SaveIconSources();
    return wanted;
}

// Carries out one change; the shortcut's place afterwards (the old one when it could not move,
// none when it is gone). Categories whose folders changed are added to *touched.
Place CarryOut(const CategoryTitles& titles, const Change& change, unsigned* touched, LayoutCounts* counts) {
    if (change.to.none()) {
        std::string host = ShortcutHost(titles, change.from);
        if (unlink(host.c_str()) != 0 && errno != ENOENT) {
            fprintf(stderr, "tarvel-device: cannot remove %s: %s\n", host.c_str(), strerror(errno));
            ++counts->failed;
            return change.from;
        }
        *touched |= 1u << change.from.category;
        ++counts->updated;
        return {};
    }
    DeviceFolder(CategoryFolder(titles, change.to.category), counts);
    std::string to = ShortcutHost(titles, change.to);
    if (change.from.none()) {
        int error = WriteWholeFile(to, change.text, {.replace = false});
        if (error != 0) {
            if (error != EEXIST) {
                fprintf(stderr, "tarvel-device: cannot write %s: %s\n", to.c_str(), strerror(error));
                ++counts->failed;
            }
            return {};
        }
        *touched |= 1u << change.to.category;
        ++counts->created;
        return change.to;
    }
    // New bytes under the old name first, then the new name: one file all along.
    Place now = change.from;
    std::string from = ShortcutHost(titles, change.from);
    if (change.from.hash != change.to.hash) {
        int error = WriteWholeFile(from, change.text, {});
        if (error != 0) {
            fprintf(stderr, "tarvel-device: cannot write %s: %s\n", from.c_str(), strerror(error));
            ++counts->failed;
            return now;
        }
        now.hash = change.to.hash;
        *touched |= 1u << now.category;
    }
    if (change.from.category != change.to.category || change.from.file != change.to.file) {
        int error = 0;
        if (from == to) {
            // The name differs only in case, which the device's look-up does not tell apart.
            std::string renamed = from.substr(0, from.rfind('/') + 1) + HostToUtf8(change.to.file.c_str());
            error = rename(from.c_str(), renamed.c_str()) == 0 ? 0 : errno;
        } else {
            error = MoveNoReplace(from, to);
        }
        if (error == 0) {
            now = change.to;
            *touched |= (1u << change.from.category) | (1u << change.to.category);
        } else if (error != EEXIST) {
            fprintf(stderr, "tarvel-device: cannot rename %s to %s: %s\n", from.c_str(), to.c_str(), strerror(error));
            ++counts->failed;
        }
    }
    ++counts->updated;
    return now;
}

// The change value the launcher watches: a count of the changes in its upper bits, the
// categories whose folders changed in the low five.
void TellStartMenuChanged(unsigned touched) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, START_MENU_CHANGES_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExW(key, START_MENU_CHANGES_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        value = 0;
    DWORD next = (((value >> CATEGORY_COUNT) + 1) << CATEGORY_COUNT) | (touched & ((1u << CATEGORY_COUNT) - 1));
    RegSetValueExW(key, START_MENU_CHANGES_VALUE, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&next), sizeof next);
    RegCloseKey(key);
}

}  // namespace

bool DeviceFollowsDesktop() { return Exists(HostPath(IMPORTED_RECORD)); }

std::vector<DesktopApp> ImportableDesktopApps() {
    std::vector<DesktopApp> apps;
    for (DesktopApp& app : ListDesktopApps())
        if (!IsOurOwnEntry(app.id)) apps.push_back(std::move(app));
    return apps;
}

bool SyncDesktopApps(const CategoryTitles& titles, const std::vector<DesktopApp>& apps, LayoutCounts* counts) {
    Record record;
    bool readable = true;
    std::string onDisk;  // the record's bytes as the run found them, or last wrote them
    bool hadRecord = ReadImportedRecord(&record, &readable, &onDisk);
    std::map<std::string, Wanted> wanted = WantedShortcuts(apps, counts);
    Planner planner(titles);

    std::map<std::string, Current> current;
    for (const auto& [id, entry] : record) {
        Current now = Locate(titles, entry);
        current[id] = now;
        if (now.found == Found::OURS || now.found == Found::USERS) planner.Claim(now.at);
    }

    Record next;
    std::vector<Change> changes;
    for (const auto& [id, now] : current) {
        auto app = wanted.find(id);
        if (now.found == Found::NEVER_MADE) continue;  // an add a stopped run did not get to: new again
        if (now.found != Found::OURS) {
            // The user's now, or deleted by the user: left as it is while its application is there.
            if (app != wanted.end()) next[id].at = now.at;
            continue;
        }
        if (app == wanted.end()) {
            changes.push_back({id, now.at, {}, {}});
            next[id] = {now.at, {}, true};
            continue;
        }
        const Wanted& want = app->second;
        std::string hash = Hash(want.text);
        std::u16string name = planner.FreeName(want, &now.at);
        Place to = name.empty() ? now.at : Place{want.category, name, hash};
        if (name.empty()) to.hash = hash;
        next[id] = {now.at, {}, false};
        if (to.category == now.at.category && to.file == now.at.file && to.hash == now.at.hash) continue;
        planner.Claim(to);
        changes.push_back({id, now.at, to, want.text});
        next[id] = {now.at, to, true};
    }
    for (const auto& [id, want] : wanted) {
        if (next.count(id) > 0) continue;
        std::string hash = Hash(want.text);
        std::u16string adopt = planner.Adoptable(want);
        if (!adopt.empty()) {
            Place at{want.category, adopt, hash};
            planner.Claim(at);
            next[id].at = at;
            ++counts->kept;
            continue;
        }
        std::u16string name = planner.FreeName(want, nullptr);
        if (name.empty()) {
            fprintf(stderr, "tarvel-device: %s: every name for its shortcut is taken; left out\n", id.c_str());
            continue;
        }
        Place to{want.category, name, hash};
        planner.Claim(to);
        changes.push_back({id, {}, to, want.text});
        next[id] = {{}, to, true};
    }

    // A record that cannot be read is kept for the user to see until it can be written anew.
    if (!readable && changes.empty()) return true;
    if (!changes.empty()) {
        if (!WriteImportedRecord(next, counts)) return false;
        onDisk = RecordText(next);
    }
    // Removals first, so that a name one frees can be another's.
    unsigned touched = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (const Change& change : changes) {
            if ((pass == 0) != change.to.none()) continue;
            Place now = CarryOut(titles, change, &touched, counts);
            if (now.none())
                next.erase(change.id);
            else
                next[change.id] = {now, {}, false};
        }
    }
    for (auto& [id, entry] : next) entry.changing = false;
    for (int category = 0; category < CATEGORY_COUNT; ++category)
        if (touched & (1u << category)) DropCategoryCache(category);
    bool written = true;
    if (!hadRecord || onDisk != RecordText(next)) written = WriteImportedRecord(next, counts);
    if (touched != 0) TellStartMenuChanged(touched);
    return written;
}
