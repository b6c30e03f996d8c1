// The category folders' moves from one language's titles to another's, journaled so that a run
// stopped at any moment (a kill, a power cut) is finished by the next: every shortcut ends once,
// in the folder its category's title names, and nothing is left set aside.
//
// A move runs in two phases. Aside: each folder whose title another category takes now is renamed
// to "<title> (moving)". Bring: each category's folder (or its aside) is renamed to its new title,
// or merged into a folder of that name. Each step is redone safely from what is on the disk: a
// source that is gone was moved, a target that is missing is a rename, one that exists a merge.
// The journal says which phase the run is in, since a bring may make a folder of an aside's old
// name again. It is written whole and durable before the first rename of each phase, and removed
// once the record of the new titles is.
//
// The journal, UTF-8 text, one record a line, fields separated by a tab, each name escaped so that
// any folder name fits: a byte below 0x20 and "%" are written as "%" and two hex digits.
//     tarvel-device folder journal 1
//     phase<TAB>aside            (or bring)
//     category<TAB>N<TAB>old title<TAB>aside name, empty when none<TAB>new title   (N = 0..4, in order)
//     end
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "device_tool.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"

namespace {

const char JOURNAL_HEADER[] = "tarvel-device folder journal 1";
const char16_t ASIDE_SUFFIX[] = u" (moving)";

// One category's move: from the title it was laid out under, by way of an aside when another
// category takes that title, to its new title.
struct FolderMove {
    std::u16string from;
    std::u16string aside;  // empty: not set aside
    std::u16string to;
};

struct FolderJournal {
    bool bringing = false;  // the asides are done
    FolderMove move[CATEGORY_COUNT];
};

std::u16string ProgramsEntry(const std::u16string& name) { return std::u16string(PROGRAMS_FOLDER) + u"\\" + name; }

std::string EntryHost(const std::u16string& name) { return HostPath(ProgramsEntry(name)); }

bool IsFolder(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string JournalText(const FolderJournal& journal) {
    std::string text = std::string(JOURNAL_HEADER) + "\n";
    text += std::string("phase\t") + (journal.bringing ? "bring" : "aside") + "\n";
    for (int i = 0; i < CATEGORY_COUNT; ++i) {
        const FolderMove& move = journal.move[i];
        text += "category\t" + std::to_string(i) + "\t" + EscapeField(move.from) + "\t" + EscapeField(move.aside) + "\t" +
                EscapeField(move.to) + "\n";
    }
    return text + "end\n";
}

bool ParseJournal(const std::string& text, FolderJournal* journal) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != JOURNAL_HEADER) return false;
    if (!std::getline(lines, line)) return false;
    if (line == "phase\taside") {
        journal->bringing = false;
    } else if (line == "phase\tbring") {
        journal->bringing = true;
    } else {
        return false;
    }
    for (int i = 0; i < CATEGORY_COUNT; ++i) {
        if (!std::getline(lines, line)) return false;
        std::vector<std::string> fields = SplitFields(line);
        FolderMove& move = journal->move[i];
        if (fields.size() != 5 || fields[0] != "category" || fields[1] != std::to_string(i) ||
            !UnescapeField(fields[2], &move.from) || !UnescapeField(fields[3], &move.aside) || !UnescapeField(fields[4], &move.to) ||
            move.from.empty() || move.to.empty())
            return false;
    }
    return std::getline(lines, line) && line == "end" && !std::getline(lines, line);
}

std::string ProgramsHost() { return HostPath(PROGRAMS_FOLDER); }

// The renames made durable before the journal or the record says they are done.
bool SyncPrograms(LayoutCounts* counts) {
    int error = SyncFolder(ProgramsHost());
    if (error == 0) return true;
    fprintf(stderr, "tarvel-device: cannot sync %s: %s\n", ProgramsHost().c_str(), strerror(error));
    ++counts->failed;
    return false;
}

// Written whole and durable; false (said on stderr) when it cannot be.
bool WriteJournal(const FolderJournal& journal, LayoutCounts* counts) {
    std::string path = HostPath(FOLDER_JOURNAL);
    int error = WriteWholeFile(path, JournalText(journal), {.durable = true});
    if (error == 0) return true;
    fprintf(stderr, "tarvel-device: cannot write %s: %s\n", path.c_str(), strerror(error));
    ++counts->failed;
    return false;
}

bool RemoveJournal(LayoutCounts* counts) {
    std::string path = HostPath(FOLDER_JOURNAL);
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        fprintf(stderr, "tarvel-device: cannot remove %s: %s\n", path.c_str(), strerror(errno));
        ++counts->failed;
        return false;
    }
    SyncFolder(ProgramsHost());
    return true;
}

bool SameContent(const std::string& a, const std::string& b) {
    std::string left, right;
    // Larger files of one name are kept both.
    return HostReadRegularFile(a, DEVICE_TOOL_READ_LIMIT, &left) == HostFileCheck::OPENED &&
           HostReadRegularFile(b, DEVICE_TOOL_READ_LIMIT, &right) == HostFileCheck::OPENED && left == right;
}

// Moves into the new folder every entry it lacks; an entry it holds already stays where it is,
// unless both are the same file's copies. The old folder goes once it is empty. False when an
// entry could not be moved.
bool MergeFolder(const std::string& from, const std::u16string& to, LayoutCounts* counts) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(from.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    bool failed = false;
    int left = 0;
    for (const std::string& name : names) {
        // Found in the new folder without regard to case, as the programs find it.
        std::string source = from + "/" + name, target = EntryHost(to + u"\\" + HostFromUtf8(name.c_str()));
        if (Exists(target)) {
            if (IsFile(source) && IsFile(target) && SameContent(source, target) && unlink(source.c_str()) == 0) continue;
            ++left;
        } else if (int error = MoveNoReplace(source, target); error == 0) {
            ++counts->updated;
        } else {
            fprintf(stderr, "tarvel-device: cannot move %s: %s\n", source.c_str(), strerror(error));
            ++counts->failed;
            failed = true;
            ++left;
        }
    }
    SyncFolder(EntryHost(to));
    if (left > 0 && !failed)
        fprintf(stderr, "tarvel-device: kept %s: %d of its files are also in the new folder, different\n", from.c_str(),
                left);
    else if (left == 0)
        rmdir(from.c_str());
    return !failed;
}

// One step: the folder `from` (a title or an aside) to the name `to`. Redone after a stop, it
// finishes what is left: a source that is gone was moved. False when it could not be done.
bool MoveFolder(const std::u16string& from, const std::u16string& to, bool* changed, LayoutCounts* counts) {
    std::string fromHost = EntryHost(from), toHost = EntryHost(to);
    if (from == to || !IsFolder(fromHost)) return true;
    if (fromHost == toHost) {  // the names differ only in case: the folder takes the new one's
        std::string renamed = fromHost.substr(0, fromHost.rfind('/') + 1) + HostToUtf8(to.c_str());
        if (rename(fromHost.c_str(), renamed.c_str()) != 0) {
            fprintf(stderr, "tarvel-device: cannot rename %s: %s\n", fromHost.c_str(), strerror(errno));
            ++counts->failed;
            return false;
        }
        ++counts->updated;
        return true;
    }
    *changed = true;
    if (!IsFolder(toHost)) {
        int error = MoveNoReplace(fromHost, toHost);
        if (error == 0) {
            ++counts->updated;
            return true;
        }
        if (!IsFolder(toHost)) {
            fprintf(stderr, "tarvel-device: cannot rename %s: %s\n", fromHost.c_str(), strerror(error));
            ++counts->failed;
            return false;
        }
    }
    return MergeFolder(fromHost, to, counts);
}

// Carries out a journal's moves from its phase on, then writes the record of the new titles and
// removes the journal. False when a step failed: the journal stays for the next run.
bool CarryOutJournal(FolderJournal journal, LayoutCounts* counts) {
    bool changed[CATEGORY_COUNT] = {};
    if (!journal.bringing) {
        bool setAside = false;
        for (const FolderMove& move : journal.move)
            if (!move.aside.empty() && !MoveFolder(move.from, move.aside, &setAside, counts)) return false;
        if (!SyncPrograms(counts)) return false;
        journal.bringing = true;
        if (!WriteJournal(journal, counts)) return false;
    }
    bool ok = true;
    for (int i = 0; i < CATEGORY_COUNT; ++i) {
        const FolderMove& move = journal.move[i];
        ok = MoveFolder(move.aside.empty() ? move.from : move.aside, move.to, &changed[i], counts) && ok;
    }
    if (!ok || !SyncPrograms(counts)) return false;
    CategoryTitles titles;
    for (int i = 0; i < CATEGORY_COUNT; ++i) {
        titles.title[i] = journal.move[i].to;
        if (changed[i] || journal.move[i].from != journal.move[i].to) DropCategoryCache(i);
        DeviceFolder(CategoryFolder(titles, i), counts);
    }
    return WriteTitlesRecord(titles, counts) && RemoveJournal(counts);
}

// A name for a folder set aside that is no folder's now and no title's of either layout.
std::u16string AsideName(const std::u16string& title, const CategoryTitles& from, const CategoryTitles& to) {
    for (int n = 1;; ++n) {
        std::u16string name = title + ASIDE_SUFFIX;
        if (n > 1) name.insert(name.size() - 1, u" " + HostFromUtf8(std::to_string(n).c_str()));
        std::string host = EntryHost(name);
        bool free = !Exists(host);
        for (int i = 0; i < CATEGORY_COUNT; ++i)
            free = free && host != EntryHost(from.title[i]) && host != EntryHost(to.title[i]);
        if (free) return name;
    }
}

// Folders set aside that no journal accounts for (an older tool's run that was stopped, whose
// category cannot be told now): said, never guessed into a category.
void ReportStrayAsides() {
    std::string folder = ProgramsHost();
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    std::string suffix = HostToUtf8(ASIDE_SUFFIX);
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            IsFolder(folder + "/" + name))
            fprintf(stderr,
                    "tarvel-device: %s/%s was set aside by a run that was stopped, and its category is not known; "
                    "move its shortcuts where they belong by hand\n",
                    folder.c_str(), name.c_str());
    }
    closedir(dir);
}

}  // namespace

bool WriteTitlesRecord(const CategoryTitles& titles, LayoutCounts* counts) {
    std::string content;
    for (const std::u16string& title : titles.title) content += HostToUtf8(title.c_str()) + "\n";
    std::string path = HostPath(TITLES_RECORD), old;
    if (HostReadRegularFile(path, DEVICE_TOOL_READ_LIMIT, &old) == HostFileCheck::OPENED && old == content) return true;
    int error = WriteWholeFile(path, content, {.durable = true});
    if (error == 0) return true;
    fprintf(stderr, "tarvel-device: cannot write %s: %s\n", path.c_str(), strerror(error));
    ++counts->failed;
    return false;
}

bool FinishInterruptedMoves(LayoutCounts* counts) {
    std::string path = HostPath(FOLDER_JOURNAL), text;
    HostFileCheck check = HostReadRegularFile(path, DEVICE_TOOL_READ_LIMIT, &text);
    if (check == HostFileCheck::MISSING) return true;
    FolderJournal journal;
    if (check != HostFileCheck::OPENED || !ParseJournal(text, &journal)) {
        // Never a half file (it is written whole), so one that cannot be read is not ours.
        fprintf(stderr, "tarvel-device: %s cannot be read (%s); removed, the folders are taken as they are\n",
                path.c_str(),
                check == HostFileCheck::OPENED ? "not a journal of this tool" : "not a readable regular file of at most 64 KiB");
        return RemoveJournal(counts);
    }
    return CarryOutJournal(journal, counts);
}

bool MoveCategoryFolders(const CategoryTitles& laidOut, CategoryTitles* titles, LayoutCounts* counts) {
    FolderJournal journal;
    bool moves = false;
    for (int i = 0; i < CATEGORY_COUNT; ++i) {
        FolderMove& move = journal.move[i];
        move.from = laidOut.title[i];
        move.to = titles->title[i];
        if (move.from == move.to) continue;
        std::string host = EntryHost(move.from);
        bool taken = false;
        for (int j = 0; j < CATEGORY_COUNT; ++j) taken = taken || (j != i && EntryHost(titles->title[j]) == host);
        // A folder whose title another category takes now goes aside first, so that titles that
        // change places never mix two categories' shortcuts. One an older tool set aside toward
        // these same titles, and left there when it was stopped, is that category's: its old
        // title's folder, if any, is then the other category's, already brought.
        std::u16string olderAside = move.from + ASIDE_SUFFIX;
        if (taken && IsFolder(EntryHost(olderAside))) {
            move.from = olderAside;
        } else if (taken && IsFolder(host)) {
            move.aside = AsideName(move.from, laidOut, *titles);
        }
        moves = moves || IsFolder(EntryHost(move.from));
    }
    bool ok = true;
    if (moves && !WriteJournal(journal, counts)) {
        // Nothing moved: the folders stay under their old titles, and the run lays into those.
        fprintf(stderr, "tarvel-device: no folder was moved; a later run makes the switch\n");
        *titles = laidOut;
        moves = false;
    }
    if (moves) {
        ok = CarryOutJournal(journal, counts);
    } else {
        for (int i = 0; i < CATEGORY_COUNT; ++i) {
            if (laidOut.title[i] != titles->title[i]) DropCategoryCache(i);
            DeviceFolder(CategoryFolder(*titles, i), counts);
        }
        WriteTitlesRecord(*titles, counts);
    }
    ReportStrayAsides();
    return ok;
}
