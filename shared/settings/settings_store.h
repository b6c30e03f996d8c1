// The options both programs keep under one registry key, and the language file's strings.
#pragma once

#include "win32.h"

// HKEY_CURRENT_USER sub-key of every option.
#define APP_SETTINGS_KEY TEXT("Software\\Morvane\\Tarvel")

// Only the first bytes of a language file count.
#define LANGUAGE_FILE_LIMIT 2048

// One per program, filled once at start-up by LoadAppSettings and never freed.
struct AppSettings {
    BYTE exitOnAction;
    BYTE exitOnMinimize;
    BYTE fastGraphics;  // stored and offered by the settings program; nothing acts on it
    BYTE fullScreen;
    WCHAR skinPath[MAX_PATH];
    // The language file as text, every CR and LF turned into a terminator once the keys are found.
    WCHAR languageText[LANGUAGE_FILE_LIMIT + 1];
    // Each points into languageText (just after its key's "=") or at the built-in default.
    const WCHAR* alphabet;
    const WCHAR* officeTitle;
    const WCHAR* multimediaTitle;
    const WCHAR* applicationsTitle;
    const WCHAR* connectionsTitle;
    const WCHAR* systemTitle;
    // The settings program's texts, by the same rule: its row labels, a toggle's two values and
    // the two lists' download entries.
    const WCHAR* exitOnMinimizeLabel;
    const WCHAR* exitOnActionLabel;
    const WCHAR* fastGraphicsLabel;
    const WCHAR* skinLabel;
    const WCHAR* languageLabel;
    const WCHAR* fullScreenLabel;
    const WCHAR* onText;
    const WCHAR* offText;
    const WCHAR* moreSkinsEntry;
    const WCHAR* moreLanguagesEntry;
};

// Reads HKEY_CURRENT_USER\subKey's value into buffer (capacity in characters, always terminated).
// With a default, a key or value that is missing or too long for the buffer is written back as the
// default, which the buffer then holds; without one the buffer is left empty.
void ReadRegistryString(WCHAR* buffer, DWORD capacity, LPCWSTR subKey, LPCWSTR valueName, LPCWSTR defaultText);
// Stores text as the REG_SZ value, terminator included, creating the key when needed. Silent.
void WriteRegistryString(LPCWSTR subKey, LPCWSTR text, LPCWSTR valueName);
// out (MAX_PATH characters) = the program's own folder, name, and "." extension when one is given.
void MakeProgramPath(WCHAR* out, LPCWSTR name, LPCWSTR extension);
// A "Skin" or "Language" value as a path: one that begins with a backslash is taken as it is,
// any other is a file in the program's folder with the extension.
void ResolveSettingPath(WCHAR* out, LPCWSTR value, LPCWSTR extension);

AppSettings* LoadAppSettings(AppSettings* settings);
// Its registry part: the six values, each missing one written as its default, and the language
// file's path (MAX_PATH characters) that the Language value names.
void LoadAppOptions(AppSettings* settings, WCHAR* languagePath);
// A language file's first bytes (at most LANGUAGE_FILE_LIMIT) as text into LANGUAGE_FILE_LIMIT + 1
// characters, up to its first NUL: UTF-16 after its byte-order mark in either order; UTF-8 after
// its mark, or without one when the bytes are valid UTF-8 beyond plain ASCII (a sequence cut at
// the end left out); any other in the ANSI code page.
void DecodeLanguageText(const char* bytes, size_t count, WCHAR* text);
// The language file's part of LoadAppSettings: its text and its strings (the device tool
// names the category folders with them).
void LoadLanguageStrings(AppSettings* settings, const WCHAR* languagePath);

// Longest folder name a title gives: the Start-menu path, the name and a shortcut's file name
// must fit in MAX_PATH together.
#define CATEGORY_FOLDER_LIMIT 100
// The English title of category 0..4, the folder name of any title that gives none.
const WCHAR* DefaultCategoryTitle(int category);
// The Start-menu folder that shows category's title: the characters a file name cannot hold
// (< > : " / \ | ? * and controls) as their full-width forms (controls as their pictures), a
// trailing dot or space dropped; an empty or reserved result (CON, NUL, COM1, ...), or one over
// CATEGORY_FOLDER_LIMIT, is the default title's folder. The device tool and the launcher agree
// through this one rule.
void CategoryFolderName(WCHAR (&folder)[CATEGORY_FOLDER_LIMIT + 1], const WCHAR* title, int category);
