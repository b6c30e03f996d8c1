// The six options of the settings list, their values, the open choice list and the download pages.
#pragma once

#include "win32.h"

enum OptionKind {
    OPTION_CHOICE = 0,  // a value picked from a list of files, or automatic (the empty text)
    OPTION_TOGGLE = 1,  // ON or OFF
};

#define OPTION_COUNT 6
#define OPTION_FULL_SCREEN 5
// Room for any Skin or Language value the launcher itself accepts, so that opening this program
// never cuts a value the user did not touch.
#define OPTION_VALUE_CAPACITY MAX_PATH
// The launcher reads its four flags into this many characters.
#define FLAG_READ_CAPACITY 32
#define CHOICE_CAPACITY 32
#define CHOICE_TEXT_CAPACITY 100

#define SETTINGS_KEY TEXT("Software\\Morvane\\Tarvel")
// Base web address of the download pages; never written by the programs, empty by default.
#define DOWNLOAD_ADDRESS_VALUE TEXT("DownloadAddress")
#define AUTO_PREFIX TEXT("AUTO")

struct OptionRow;
typedef WCHAR ChoiceText[CHOICE_TEXT_CAPACITY];
// Fills the list and returns its entry count; the value slot and the row are for fillers that
// want them (the two of this program do not).
typedef int (*ChoiceFiller)(ChoiceText* list, WCHAR* value, const OptionRow* row);

struct AppSettings;

struct OptionRow {
    const WCHAR* const AppSettings::*label;  // its text in the language file's strings
    LPCWSTR valueName;
    LPCWSTR defaultValue;
    OptionKind rowKind;
    ChoiceFiller fillChoices;  // Choice rows only
    int readCapacity;          // characters offered when the value is read, as the launcher reads it
};

extern const OptionRow kOptionTable[OPTION_COUNT];
extern WCHAR optionValues[OPTION_COUNT][OPTION_VALUE_CAPACITY];
extern ChoiceText choiceEntries[CHOICE_CAPACITY];
extern int choiceCount;
extern int expandedRow;  // row whose list is open, -1 for none
extern int pendingRow;   // Choice row to open when the running close ends, -1 for none
extern WCHAR downloadBaseAddress[MAX_PATH];

// Forgets the open list and the pending row (start-up).
void ResetOptionModel();
void ReadOptions();
void WriteOptions();
// Reads downloadBaseAddress; a missing value stays empty and is not written.
void ReadDownloadAddress();

int ListSkins(ChoiceText* list, WCHAR* value, const OptionRow* row);
int ListLanguages(ChoiceText* list, WCHAR* value, const OptionRow* row);

// A row's label, a toggle's value and a list's download entry, in the user's language.
LPCWSTR OptionLabel(int row);
LPCWSTR ToggleText(bool on);
LPCWSTR DownloadSkinsEntry();
LPCWSTR DownloadLanguagesEntry();

bool OptionIsOn(int row);
void ToggleOption(int row);
// Chooses entry `entry` of the open list for Choice row `row`; an index outside the list is ignored.
void ChooseEntry(int row, int entry);

// The page a download entry opens: false (and nothing opened) when no base address is set, when the
// base is not a web address, or when the whole address does not fit.
bool FormDownloadAddress(LPCWSTR entry, WCHAR (&address)[MAX_PATH]);
void OpenAddress(LPCWSTR text);
