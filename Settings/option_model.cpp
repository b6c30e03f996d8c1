#include "Settings/option_model.h"

#include "Settings/settings_app.h"
#include "shared/settings/settings_store.h"
#include "shared/skin/skin.h"

const OptionRow kOptionTable[OPTION_COUNT] = {
    /* 0 */ {&AppSettings::exitOnMinimizeLabel, TEXT("ExitOnMinimize"), TEXT("0"), OPTION_TOGGLE, nullptr, FLAG_READ_CAPACITY},
    /* 1 */ {&AppSettings::exitOnActionLabel, TEXT("ExitOnAction"), TEXT("0"), OPTION_TOGGLE, nullptr, FLAG_READ_CAPACITY},
    /* 2 */ {&AppSettings::fastGraphicsLabel, TEXT("FastGraphics"), TEXT("0"), OPTION_TOGGLE, nullptr, FLAG_READ_CAPACITY},
    /* 3 */ {&AppSettings::skinLabel, TEXT("Skin"), TEXT("default"), OPTION_CHOICE, ListSkins, OPTION_VALUE_CAPACITY},
    /* 4 */ {&AppSettings::languageLabel, TEXT("Language"), TEXT("english"), OPTION_CHOICE, ListLanguages, OPTION_VALUE_CAPACITY},
    /* 5 */ {&AppSettings::fullScreenLabel, TEXT("FullScreen"), TEXT("1"), OPTION_TOGGLE, nullptr, FLAG_READ_CAPACITY},
};

WCHAR optionValues[OPTION_COUNT][OPTION_VALUE_CAPACITY];
ChoiceText choiceEntries[CHOICE_CAPACITY];
int choiceCount;
int expandedRow = -1;
int pendingRow = -1;
WCHAR downloadBaseAddress[MAX_PATH];

// Before start-up has loaded the record there is nothing to show.
static LPCWSTR LanguageText(const WCHAR* const AppSettings::*text) {
    return settingsRecord != nullptr ? settingsRecord->*text : TEXT("");
}

LPCWSTR OptionLabel(int row) { return LanguageText(kOptionTable[row].label); }
LPCWSTR ToggleText(bool on) { return LanguageText(on ? &AppSettings::onText : &AppSettings::offText); }
LPCWSTR DownloadSkinsEntry() { return LanguageText(&AppSettings::moreSkinsEntry); }
LPCWSTR DownloadLanguagesEntry() { return LanguageText(&AppSettings::moreLanguagesEntry); }

void ResetOptionModel() {
    choiceCount = 0;
    expandedRow = -1;
    pendingRow = -1;
}

void ReadOptions() {
    for (int row = 0; row < OPTION_COUNT; ++row) {
        const OptionRow& option = kOptionTable[row];
        WCHAR buffer[OPTION_VALUE_CAPACITY];
        // A toggle row offers 32 characters and a choice row the full MAX_PATH; neither exceeds
        // the buffer.
        ReadRegistryString(buffer, option.readCapacity, SETTINGS_KEY, option.valueName, option.defaultValue);
        CopyText(optionValues[row], buffer);
    }
}

void WriteOptions() {
    for (int row = 0; row < OPTION_COUNT; ++row)
        WriteRegistryString(SETTINGS_KEY, optionValues[row], kOptionTable[row].valueName);
}

void ReadDownloadAddress() {
    // No default: a missing value is neither invented nor written.
    ReadRegistryString(downloadBaseAddress, MAX_PATH, SETTINGS_KEY, DOWNLOAD_ADDRESS_VALUE, nullptr);
}

// ---- choice lists ---------------------------------------------------------------------------------

static int ListProgramFiles(ChoiceText* list, LPCWSTR pattern, LPCWSTR downloadEntry) {
    WCHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that does not fit reports the full capacity, 260, and the terminator would then land
    // one past the array. Clamping puts it at index 259.
    if (length >= MAX_PATH) length = MAX_PATH - 1;
    path[length] = 0;
    WCHAR* lastSlash = wcsrchr(path, TEXT('\\'));
    // The backslash stays, so the pattern can be appended directly to the program's folder.
    if (lastSlash != nullptr) lastSlash[1] = 0;
    AppendText(path, pattern);

    // The last slot is kept for the download entry.
    int count = 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            WCHAR baseName[MAX_PATH];
            CopyText(baseName, found.cFileName);
            size_t nameLength = wcslen(baseName);
            // A name under four characters has no room for a dot and a three-letter extension, and
            // the cut below would index before the array. In a do-while, continue still evaluates
            // the loop condition, so the search moves on to the next file.
            if (nameLength < 4) continue;
            // Drops the extension: "blue.png" has 8 characters and is cut at index 4, leaving
            // "blue".
            baseName[nameLength - 4] = 0;
            // A name that an entry cannot hold whole would be stored cut and name no file.
            if (!CopyTextN(list[count], CHOICE_TEXT_CAPACITY, baseName)) continue;
            // Counting only after a whole copy lets the next file reuse the slot of a refused
            // name.
            ++count;
        } while (count < CHOICE_CAPACITY - 1 && FindNextFileW(search, &found));
        FindClose(search);
    }
    // The loop stops at 31 files, so this index is at most 31, the last of 32 slots. With no
    // matching file the download entry is the whole list and the result is 1.
    CopyTextN(list[count], CHOICE_TEXT_CAPACITY, downloadEntry);
    return count + 1;
}

int ListSkins(ChoiceText* list, WCHAR* value, const OptionRow* row) {
    return ListProgramFiles(list, TEXT("*.png"), DownloadSkinsEntry());
}

int ListLanguages(ChoiceText* list, WCHAR* value, const OptionRow* row) {
    return ListProgramFiles(list, TEXT("*.lng"), DownloadLanguagesEntry());
}

// ---- changes ----------------------------------------------------------------------------------------

bool OptionIsOn(int row) { return optionValues[row][0] != TEXT('0'); }

void ToggleOption(int row) {
    if (row < 0 || row >= OPTION_COUNT || kOptionTable[row].rowKind != OPTION_TOGGLE) return;
    WCHAR* value = optionValues[row];
    // An empty flag counts as on in OptionIsOn, so toggling it has to give "0".
    if (value[0] == 0) {
        value[0] = TEXT('0');
        value[1] = 0;
    } else {
        // Only the first character decides the state; whatever is not '0' turns into '0'.
        value[0] = value[0] == TEXT('0') ? TEXT('1') : TEXT('0');
    }
}

void ChooseEntry(int row, int entry) {
    if (row < 0 || row >= OPTION_COUNT || kOptionTable[row].rowKind != OPTION_CHOICE) return;
    // The bound belongs to the list filled last, so the row passed in must be the one whose list
    // is open.
    if (entry < 0 || entry >= choiceCount) return;
    const WCHAR* text = choiceEntries[entry];
    // The list always ends with the row's download entry.
    if (entry == choiceCount - 1) {
        WCHAR address[MAX_PATH];
        // A download entry opens a page and leaves the row's value as it was.
        if (FormDownloadAddress(text, address)) OpenAddress(address);
        return;
    }
    // Automatic is stored as the empty text, which ChoiceShownText displays as AUTO again.
    if (wcsncmp(text, AUTO_PREFIX, 4) == 0)
        optionValues[row][0] = 0;
    else
        CopyTextN(optionValues[row], CHOICE_TEXT_CAPACITY, text);
}

// ---- download pages ----------------------------------------------------------------------------------

static bool IsWebAddress(LPCWSTR text) {
    return _wcsnicmp(text, TEXT("https://"), 8) == 0 || _wcsnicmp(text, TEXT("http://"), 7) == 0;
}

bool FormDownloadAddress(LPCWSTR entry, WCHAR (&address)[MAX_PATH]) {
    address[0] = 0;
    // Only a web page is ever opened: the base is a setting, and the shell would also start
    // programs and shortcuts.
    if (!IsWebAddress(downloadBaseAddress)) return false;
    bool whole;
    if (wcscmp(entry, DownloadSkinsEntry()) == 0)
        whole = FormatText(address, TEXT("%s&vga=%d"), downloadBaseAddress, displayScale);
    else if (wcscmp(entry, DownloadLanguagesEntry()) == 0)
        whole = FormatText(address, TEXT("%s&langid=%d"), downloadBaseAddress, (int)GetUserDefaultUILanguage());
    else
        return false;
    // A cut address is another address.
    if (!whole) address[0] = 0;
    return whole;
}

void OpenAddress(LPCWSTR text) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = nullptr;
    info.lpVerb = TEXT("open");
    info.lpFile = text;
    info.lpParameters = nullptr;
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOW;
    // SEE_MASK_NOCLOSEPROCESS makes the caller own the process handle. It can be null even on
    // success, for instance when a running program takes over the request.
    if (ShellExecuteExW(&info) && info.hProcess != nullptr) CloseHandle(info.hProcess);
}
