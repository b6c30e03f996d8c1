// LoadAppSettings: the six registry values, then the language file's strings.
#include <cstdio>
#include <cstring>

#include "shared/settings/settings_store.h"

namespace {

struct FlagOption {
    const WCHAR* valueName;
    const WCHAR* defaultValue;
    BYTE AppSettings::*member;
};

// Read in this order.
const FlagOption FLAG_OPTIONS[] = {
    {TEXT("ExitOnMinimize"), TEXT("0"), &AppSettings::exitOnMinimize},
    {TEXT("ExitOnAction"), TEXT("0"), &AppSettings::exitOnAction},
    {TEXT("FastGraphics"), TEXT("0"), &AppSettings::fastGraphics},
    {TEXT("FullScreen"), TEXT("1"), &AppSettings::fullScreen},
};

struct LanguageString {
    const WCHAR* key;
    const WCHAR* defaultText;
    const WCHAR* AppSettings::*member;
};

const LanguageString LANGUAGE_STRINGS[] = {
    {TEXT("alphabet"), TEXT(""), &AppSettings::alphabet},
    {TEXT("office"), TEXT("Office Mobile"), &AppSettings::officeTitle},
    {TEXT("multimedia"), TEXT("Multimedia"), &AppSettings::multimediaTitle},
    {TEXT("applications"), TEXT("Applications"), &AppSettings::applicationsTitle},
    {TEXT("connections"), TEXT("Connections"), &AppSettings::connectionsTitle},
    {TEXT("system"), TEXT("System Tools"), &AppSettings::systemTitle},
    // Optional; their names hold none of the keys above nor one another.
    {TEXT("settings.exitonminimize"), TEXT("Exit on Minimize"), &AppSettings::exitOnMinimizeLabel},
    {TEXT("settings.exitonaction"), TEXT("Exit on Action"), &AppSettings::exitOnActionLabel},
    {TEXT("settings.fastgraphics"), TEXT("Fast Graphics"), &AppSettings::fastGraphicsLabel},
    {TEXT("settings.skin"), TEXT("Skin"), &AppSettings::skinLabel},
    {TEXT("settings.language"), TEXT("Language"), &AppSettings::languageLabel},
    {TEXT("settings.fullscreen"), TEXT("Full Screen"), &AppSettings::fullScreenLabel},
    {TEXT("settings.on"), TEXT("ON"), &AppSettings::onText},
    {TEXT("settings.off"), TEXT("OFF"), &AppSettings::offText},
    {TEXT("settings.moreskins"), TEXT("download more skins..."), &AppSettings::moreSkinsEntry},
    {TEXT("settings.morelanguages"), TEXT("download more languages..."), &AppSettings::moreLanguagesEntry},
};

// Rows 1 to 5 of the table are the categories' titles, in category order.
const int FIRST_TITLE_ROW = 1;
const int CATEGORY_TITLES = 5;

// The file's first bytes as text (DecodeLanguageText).
void ReadLanguageText(const WCHAR* path, WCHAR* text) {
    char bytes[LANGUAGE_FILE_LIMIT];
    DWORD count = 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        if (!ReadFile(file, bytes, sizeof bytes, &count, nullptr)) count = 0;
        CloseHandle(file);
    }
    DecodeLanguageText(bytes, count, text);
}

// A program folder without any skin or any language file is worth a word, since the program
// then shows plain colours or English alone and nothing else tells why.
void ReportMissingProgramFiles() {
    struct Kind {
        const WCHAR* pattern;
        const char* what;
    };
    const Kind KINDS[] = {{TEXT("*.png"), "no skin (*.png)"}, {TEXT("*.lng"), "no language file (*.lng)"}};
    for (const Kind& kind : KINDS) {
        WCHAR pattern[MAX_PATH];
        MakeProgramPath(pattern, kind.pattern, nullptr);
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(pattern, &found);
        if (search != INVALID_HANDLE_VALUE) {
            FindClose(search);
            continue;
        }
        WCHAR program[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, program, MAX_PATH);
        // The file name alone reads the same on every build.
        const WCHAR* lastSlash = wcsrchr(program, TEXT('\\'));
        char name[MAX_PATH * 3];
        if (WideCharToMultiByte(CP_UTF8, 0, lastSlash != nullptr ? lastSlash + 1 : program, -1, name, sizeof name,
                                nullptr, nullptr) <= 0)
            name[0] = 0;
        std::fprintf(stderr, "%s: %s in its folder; it runs without one\n", name, kind.what);
    }
}

}  // namespace

AppSettings* LoadAppSettings(AppSettings* settings) {
    WCHAR languagePath[MAX_PATH];
    LoadAppOptions(settings, languagePath);
    LoadLanguageStrings(settings, languagePath);
    return settings;
}

void LoadAppOptions(AppSettings* settings, WCHAR* languagePath) {
    WCHAR flag[32];
    for (const FlagOption& option : FLAG_OPTIONS) {
        ReadRegistryString(flag, 32, APP_SETTINGS_KEY, option.valueName, option.defaultValue);
        settings->*option.member = flag[0] == TEXT('1') ? 1 : 0;
    }

    WCHAR value[MAX_PATH];
    ReadRegistryString(value, MAX_PATH, APP_SETTINGS_KEY, TEXT("Skin"), TEXT("default"));
    ResolveSettingPath(settings->skinPath, value, TEXT("png"));

    ReadRegistryString(value, MAX_PATH, APP_SETTINGS_KEY, TEXT("Language"), TEXT("english"));
    ResolveSettingPath(languagePath, value, TEXT("lng"));
}

void LoadLanguageStrings(AppSettings* settings, const WCHAR* languagePath) {
    WCHAR* text = settings->languageText;
    ReadLanguageText(languagePath, text);
    ReportMissingProgramFiles();

    // Keys are found anywhere in the text, and their value begins after the first "=" that
    // follows, even on a later line; only then do the line ends become terminators.
    for (const LanguageString& entry : LANGUAGE_STRINGS) {
        const WCHAR* found = wcsstr(text, entry.key);
        const WCHAR* equals = found != nullptr ? wcschr(found, TEXT('=')) : nullptr;
        settings->*entry.member = equals != nullptr ? equals + 1 : entry.defaultText;
    }
    for (size_t i = 0; i < LANGUAGE_FILE_LIMIT + 1; ++i) {
        if (text[i] == 13 || text[i] == 10) text[i] = 0;
    }
}

const WCHAR* DefaultCategoryTitle(int category) {
    if (category < 0 || category >= CATEGORY_TITLES) category = 0;
    return LANGUAGE_STRINGS[FIRST_TITLE_ROW + category].defaultText;
}
