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

const char16_t* const CACHE_FILES[CATEGORY_COUNT] = {u"sOffice.dat", u"sMedia.dat", u"sApps.dat", u"sConn.dat",
                                                     u"sSys.dat"};
const char16_t* const DEFAULT_LANGUAGE = u"english";
const char* const LOCALE_VARIABLES[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
const char LOCALES_KEY[] = "locales=";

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
    std::string bytes;
    HostReadRegularFile(path, DEVICE_TOOL_READ_LIMIT, &bytes);  // empty when it cannot be read
    bytes = bytes.substr(0, LANGUAGE_FILE_LIMIT);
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

// The folder the launcher scans for a title (the same rule as the launcher's).
std::u16string FolderOfTitle(const std::u16string& title, int category) {
    WCHAR folder[CATEGORY_FOLDER_LIMIT + 1];
    CategoryFolderName(folder, title.c_str(), category);
    return folder;
}

bool ReadRecord(CategoryTitles* titles) {
    std::string content;
    HostFileCheck check = HostReadRegularFile(HostPath(TITLES_RECORD), DEVICE_TOOL_READ_LIMIT, &content);
    for (int i = 0; i < CATEGORY_COUNT; ++i) titles->title[i] = HostFromUtf8(CATEGORY_FOLDERS[i]);
    if (check == HostFileCheck::MISSING) return false;
    if (check != HostFileCheck::OPENED) {
        fprintf(stderr, "tarvel-device: %s is not a readable regular file of at most 64 KiB; taken as missing\n",
                HostPath(TITLES_RECORD).c_str());
        return false;
    }
    std::istringstream lines(content);
    std::string line;
    for (int i = 0; i < CATEGORY_COUNT && std::getline(lines, line); ++i) {
        titles->title[i] = FolderOfTitle(HostFromUtf8(line.c_str()), i);
    }
    return true;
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

bool BringFoldersTo(CategoryTitles* titles, bool* firstLayout, LayoutCounts* counts) {
    // The moves a stopped run began come first: the record says where the folders are after them.
    if (!FinishInterruptedMoves(counts)) return false;
    CategoryTitles laidOut;
    *firstLayout = !ReadRecord(&laidOut);
    for (int i = 0; i < CATEGORY_COUNT; ++i) titles->title[i] = FolderOfTitle(titles->title[i], i);
    return MoveCategoryFolders(laidOut, titles, counts);
}

std::u16string CategoryFolder(const CategoryTitles& titles, int category) {
    return std::u16string(PROGRAMS_FOLDER) + u"\\" + titles.title[category];
}

int DefaultCategory(const std::string& folder) {
    for (int i = 0; i < CATEGORY_COUNT; ++i)
        if (folder == CATEGORY_FOLDERS[i]) return i;
    return 2;
}

bool ReadLaidOutTitles(CategoryTitles* titles) {
    if (Exists(HostPath(FOLDER_JOURNAL))) return false;
    return ReadRecord(titles);
}

namespace {

bool Later(const timespec& a, const timespec& b) { return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec; }

// The newest change of a folder: its own (a shortcut added, removed or renamed) or one of its
// shortcuts' (edited in place).
bool NewestChange(const std::string& folder, timespec* newest) {
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) return false;
    *newest = info.st_mtim;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return true;
    while (dirent* entry = readdir(dir)) {
        size_t length = strlen(entry->d_name);
        if (length < 4 || strcasecmp(entry->d_name + length - 4, ".lnk") != 0) continue;
        if (lstat((folder + "/" + entry->d_name).c_str(), &info) == 0 && Later(info.st_mtim, *newest))
            *newest = info.st_mtim;
    }
    closedir(dir);
    return true;
}

}  // namespace

void DropStaleCaches(const CategoryTitles& titles) {
    for (int category = 0; category < CATEGORY_COUNT; ++category) {
        struct stat cache;
        if (lstat(HostPath(std::u16string(PROGRAM_FOLDER) + u"\\" + CACHE_FILES[category]).c_str(), &cache) != 0)
            continue;
        timespec newest;
        // A folder that is gone changed too.
        if (!NewestChange(HostPath(CategoryFolder(titles, category)), &newest) || Later(newest, cache.st_mtim))
            DropCategoryCache(category);
    }
}

void DropCategoryCache(int category) {
    std::string cache = HostPath(std::u16string(PROGRAM_FOLDER) + u"\\" + CACHE_FILES[category]);
    if (unlink(cache.c_str()) != 0 && errno != ENOENT)
        fprintf(stderr, "tarvel-device: cannot remove %s: %s\n", cache.c_str(), strerror(errno));
}
