// The category folders in the device's language: the Language value (a new device takes it from
// the user's locale), the titles its file gives, and the folders brought to those titles without
// losing, doubling or overwriting a shortcut.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device_tool.h"
#include "platform/host/internal/device.h"
#include "platform/host/internal/utf.h"
#include "shared/settings/settings_store.h"

const char* const CATEGORY_FOLDERS[CATEGORY_COUNT] = {"Office Mobile", "Multimedia", "Applications", "Connections",
                                                      "System Tools"};

namespace {

// The titles the folders were last laid out under, one a line; its absence marks a new device.
const char16_t* const TITLES_RECORD = u"\\Windows\\Start Menu\\Programs\\tarvel-folders.txt";
const char16_t* const CACHE_FILES[CATEGORY_COUNT] = {u"sOffice.dat", u"sMedia.dat", u"sApps.dat", u"sConn.dat",
                                                     u"sSys.dat"};
const char16_t* const DEFAULT_LANGUAGE = u"english";
const char* const LOCALE_VARIABLES[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
const char LOCALES_KEY[] = "locales=";

std::string HostPath(const std::u16string& cePath) {
    std::string host;
    HostMapDevicePath(cePath.c_str(), &host);
    return host;
}

std::string ReadWhole(const std::string& path, bool* found = nullptr) {
    std::string bytes;
    bool read = HostReadRegularFile(path, DEVICE_TOOL_READ_LIMIT, &bytes) == HostFileCheck::OPENED;
    if (found) *found = read;
    return bytes;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool IsFile(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A rename that fails rather than replace what is at `to`.
bool MoveNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a file is linked, then unlinked; a folder renamed after a look.
    if (!IsFolder(from)) {
        if (link(from.c_str(), to.c_str()) != 0) return false;
        return unlink(from.c_str()) == 0;
    }
    if (Exists(to)) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

// "de_DE.UTF-8@euro" is "de_DE"; "C" and "POSIX" name no language.
std::string UserLocale() {
    for (const char* variable : LOCALE_VARIABLES) {
        const char* value = getenv(variable);
        if (value == nullptr || value[0] == 0) continue;
        std::string locale(value, strcspn(value, ".@"));
        return locale == "C" || locale == "POSIX" ? std::string() : locale;
    }
    return {};
}

// The locales a language file names on its "locales=" line.
std::vector<std::string> ServedLocales(const std::string& content) {
    std::vector<std::string> locales;
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line, '\n');) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(LOCALES_KEY, 0) != 0) continue;
        locales.clear();
        std::istringstream words(line.substr(sizeof LOCALES_KEY - 1));
        for (std::string word; words >> word;) locales.push_back(word);
    }
    return locales;
}

// A language file's text as UTF-8, decoded as the programs decode it.
std::string LanguageFileText(const std::string& path) {
    std::string bytes = ReadWhole(path).substr(0, LANGUAGE_FILE_LIMIT);
    static WCHAR text[LANGUAGE_FILE_LIMIT + 1];
    DecodeLanguageText(bytes.data(), bytes.size(), text);
    return HostToUtf8(text);
}

std::string LanguagePart(const std::string& locale) { return locale.substr(0, locale.find('_')); }

// Our language file that serves the locale, by its name without ".lng": one that names the locale
// itself, else one that names another country's form of its language.
std::u16string LanguageForLocale(const std::string& locale) {
    if (locale.empty()) return {};
    std::string folder = HostPath(PROGRAM_FOLDER);
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name[0] != '.' && strcasecmp(name.c_str() + name.size() - 4, ".lng") == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::u16string sameLanguage;
    for (const std::string& name : names) {
        for (const std::string& served : ServedLocales(LanguageFileText(folder + "/" + name))) {
            std::u16string language = HostFromUtf8(name.substr(0, name.size() - 4).c_str());
            if (served == locale) return language;
            if (sameLanguage.empty() && LanguagePart(served) == LanguagePart(locale)) sameLanguage = language;
        }
    }
    return sameLanguage;
}

// A title the launcher can scan as a folder of the Start menu.
bool UsableFolderName(const std::u16string& title) {
    if (title.empty() || title == u"." || title == u".." || title.size() > 100) return false;
    for (char16_t c : title)
        if (c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|')
            return false;
    return title.back() != u' ' && title.back() != u'.';
}

bool ReadRecord(CategoryTitles* titles) {
    bool found = false;
    std::string content = ReadWhole(HostPath(TITLES_RECORD), &found);
    for (int i = 0; i < CATEGORY_COUNT; ++i) titles->title[i] = HostFromUtf8(CATEGORY_FOLDERS[i]);
    if (!found) return false;
    std::istringstream lines(content);
    std::string line;
    for (int i = 0; i < CATEGORY_COUNT && std::getline(lines, line); ++i) {
        std::u16string title = HostFromUtf8(line.c_str());
        if (UsableFolderName(title)) titles->title[i] = title;
    }
    return true;
}

void WriteRecord(const CategoryTitles& titles, LayoutCounts* counts) {
    std::string content;
    for (const std::u16string& title : titles.title) content += HostToUtf8(title.c_str()) + "\n";
    std::string path = HostPath(TITLES_RECORD);
    if (ReadWhole(path) == content) return;
    std::string temporary = path + ".tarvel-new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.good()) {
            fprintf(stderr, "tarvel-device: cannot write %s\n", path.c_str());
            ++counts->failed;
            return;
        }
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "tarvel-device: cannot write %s: %s\n", path.c_str(), strerror(errno));
        unlink(temporary.c_str());
        ++counts->failed;
    }
}

bool SameContent(const std::string& a, const std::string& b) {
    bool foundA = false, foundB = false;
    std::string left = ReadWhole(a, &foundA);
    return foundA && left == ReadWhole(b, &foundB) && foundB;
}

// Moves into the new folder every entry it lacks; an entry it holds already stays where it is,
// unless both are the same file's copies. The old folder goes once it is empty. True when the new
// folder received anything.
bool MergeFolder(const std::string& from, const std::u16string& toCe, LayoutCounts* counts) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(from.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    bool received = false;
    int left = 0;
    for (const std::string& name : names) {
        std::string source = from + "/" + name;
        std::string target = HostPath(toCe + u"\\" + HostFromUtf8(name.c_str()));
        if (Exists(target)) {
            if (IsFile(source) && IsFile(target) && SameContent(source, target) && unlink(source.c_str()) == 0) continue;
            ++left;
        } else if (MoveNoReplace(source, target)) {
            received = true;
            ++counts->updated;
        } else {
            fprintf(stderr, "tarvel-device: cannot move %s: %s\n", source.c_str(), strerror(errno));
            ++counts->failed;
            ++left;
        }
    }
    if (left > 0)
        fprintf(stderr, "tarvel-device: kept %s: %d of its files are also in the new folder, different\n", from.c_str(),
                left);
    else
        rmdir(from.c_str());
    return received;
}

// Brings one category's folder from its old title to the new; true when the folder's content changed.
bool BringFolder(const std::u16string& oldTitle, const std::u16string& newTitle, LayoutCounts* counts) {
    std::u16string oldCe = std::u16string(PROGRAMS_FOLDER) + u"\\" + oldTitle;
    std::u16string newCe = std::u16string(PROGRAMS_FOLDER) + u"\\" + newTitle;
    std::string oldHost = HostPath(oldCe), newHost = HostPath(newCe);
    if (oldTitle == newTitle || !IsFolder(oldHost)) {
        DeviceFolder(newCe, counts);
        return false;
    }
    if (oldHost == newHost) {  // the titles differ only in case: the folder takes the new one's
        std::string renamed = oldHost.substr(0, oldHost.rfind('/') + 1) + HostToUtf8(newTitle.c_str());
        if (rename(oldHost.c_str(), renamed.c_str()) == 0) ++counts->updated;
        return false;
    }
    if (!IsFolder(newHost)) {
        DeviceFolder(std::u16string(PROGRAMS_FOLDER), counts);
        if (MoveNoReplace(oldHost, newHost)) {
            ++counts->updated;
            return true;
        }
        if (!IsFolder(newHost)) {
            fprintf(stderr, "tarvel-device: cannot rename %s: %s\n", oldHost.c_str(), strerror(errno));
            ++counts->failed;
            return false;
        }
    }
    return MergeFolder(oldHost, newCe, counts);
}

}  // namespace

void ChooseDeviceLanguage() {
    WCHAR value[MAX_PATH];
    ReadRegistryString(value, MAX_PATH, APP_SETTINGS_KEY, u"Language", nullptr);
    if (value[0] != 0) return;
    std::string locale = UserLocale();
    std::u16string language = LanguageForLocale(locale);
    // Said when the device is laid out first, not at every later run until the launcher starts.
    if (language.empty() && !locale.empty() && !Exists(HostPath(TITLES_RECORD)))
        fprintf(stderr, "tarvel-device: no language file serves the locale %s; the device speaks English\n",
                locale.c_str());
    // The launcher writes the default itself at its first start.
    if (!language.empty() && language != DEFAULT_LANGUAGE) WriteRegistryString(APP_SETTINGS_KEY, language.c_str(), u"Language");
}

CategoryTitles LanguageTitles() {
    WCHAR value[MAX_PATH], path[MAX_PATH];
    ReadRegistryString(value, MAX_PATH, APP_SETTINGS_KEY, u"Language", nullptr);
    ResolveSettingPath(path, value[0] != 0 ? value : DEFAULT_LANGUAGE, u"lng");
    static AppSettings settings;
    LoadLanguageStrings(&settings, path);
    const WCHAR* titles[CATEGORY_COUNT] = {settings.officeTitle, settings.multimediaTitle, settings.applicationsTitle,
                                           settings.connectionsTitle, settings.systemTitle};
    CategoryTitles result;
    for (int i = 0; i < CATEGORY_COUNT; ++i) result.title[i] = titles[i];
    return result;
}

bool BringFoldersTo(CategoryTitles* titles, LayoutCounts* counts) {
    CategoryTitles laidOut;
    bool known = ReadRecord(&laidOut);
    for (int i = 0; i < CATEGORY_COUNT; ++i) {
        // A title that cannot name a folder leaves that category's folder as it was.
        if (!UsableFolderName(titles->title[i])) {
            fprintf(stderr, "tarvel-device: the language's title \"%s\" cannot name a folder; kept \"%s\"\n",
                    HostToUtf8(titles->title[i].c_str()).c_str(), HostToUtf8(laidOut.title[i].c_str()).c_str());
            titles->title[i] = laidOut.title[i];
        }
    }
    // A folder whose title another category takes now is moved aside first, so that titles that
    // change places never mix two categories' shortcuts.
    CategoryTitles from = laidOut;
    for (int i = 0; i < CATEGORY_COUNT; ++i) {
        std::string host = HostPath(CategoryFolder(laidOut, i));
        if (laidOut.title[i] == titles->title[i] || !IsFolder(host)) continue;
        bool taken = false;
        for (int j = 0; j < CATEGORY_COUNT; ++j) taken = taken || (j != i && HostPath(CategoryFolder(*titles, j)) == host);
        std::u16string aside = laidOut.title[i] + u" (moving)";
        if (taken && MoveNoReplace(host, HostPath(std::u16string(PROGRAMS_FOLDER) + u"\\" + aside))) from.title[i] = aside;
    }
    for (int i = 0; i < CATEGORY_COUNT; ++i) {
        bool changed = BringFolder(from.title[i], titles->title[i], counts);
        if (changed || laidOut.title[i] != titles->title[i]) DropCategoryCache(i);
    }
    WriteRecord(*titles, counts);
    return !known;
}

std::u16string CategoryFolder(const CategoryTitles& titles, int category) {
    return std::u16string(PROGRAMS_FOLDER) + u"\\" + titles.title[category];
}

int DefaultCategory(const std::string& folder) {
    for (int i = 0; i < CATEGORY_COUNT; ++i)
        if (folder == CATEGORY_FOLDERS[i]) return i;
    return 2;
}

void DropCategoryCache(int category) {
    std::string cache = HostPath(std::u16string(PROGRAM_FOLDER) + u"\\" + CACHE_FILES[category]);
    if (unlink(cache.c_str()) != 0 && errno != ENOENT)
        fprintf(stderr, "tarvel-device: cannot remove %s: %s\n", cache.c_str(), strerror(errno));
}
