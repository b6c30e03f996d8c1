// tarvel-device: lays out a device folder, and adds the host's applications to its Start menu.
#pragma once
#include <cstddef>
#include <string>

#include <vector>

#include "platform/host/internal/bounded_read.h"
#include "platform/host/internal/start_menu.h"

// What the tool reads whole: a language file, its folder record, a shortcut it compares. A larger
// file, or one that is not a regular file, is as missing.
constexpr size_t DEVICE_TOOL_READ_LIMIT = 64 * 1024;
// A skin or language file it installs from its assets.
constexpr size_t DEVICE_TOOL_ASSET_LIMIT = 16 * 1024 * 1024;

struct LayoutCounts {
    int created = 0;
    int updated = 0;
    int kept = 0;
    int failed = 0;
};

// Helpers on CE paths of the device named by TARVEL_DEVICE (found without regard to case).
// The host path of a CE path; empty when it has none (it leaves the device).
std::string HostPath(const std::u16string& cePath);
// Whether anything, even a dangling symbolic link, is at a host path.
bool Exists(const std::string& path);
std::string DeviceFolder(const std::u16string& cePath, LayoutCounts* counts);
// How WriteWholeFile puts a file in place.
struct WholeFile {
    bool executable = false;
    bool replace = true;   // over an existing file; else only where none is (EEXIST)
    bool durable = false;  // its folder synced too, so that the new name outlasts a power cut
};
// Writes a host file whole or not at all: a temporary beside it, every write and the close
// checked, synced, then renamed into place. 0, or the errno of the failure, which leaves the old
// file (if any) as it was and no temporary.
int WriteWholeFile(const std::string& path, const std::string& content, const WholeFile& how);
// The temporary that WriteWholeFile writes first.
std::string TemporaryOf(const std::string& path);
// Renames a file or folder, failing with EEXIST rather than replace what is at `to`. 0 or an errno.
int MoveNoReplace(const std::string& from, const std::string& to);
// Makes the entries of a host folder durable. 0 or an errno.
int SyncFolder(const std::string& folder);
// Writes a new file; an existing one (whoever made it) is never touched. True when written, or
// in a batch when its temporary is written (it is counted when the batch ends).
bool WriteNewDeviceFile(const std::u16string& cePath, const std::string& content, bool executable, LayoutCounts* counts);
// A name in a record's tab-separated field: bytes below 0x20 and "%" as "%" and two hex digits.
std::string EscapeField(const std::u16string& name);
bool UnescapeField(const std::string& field, std::u16string* name);
std::vector<std::string> SplitFields(const std::string& line);
// Re-creatable files laid together: between these, WriteNewDeviceFile writes each temporary
// without waiting for the disk; the end syncs them all, then moves each into place where no file
// is. Each file is still whole or absent after a kill or a power cut; their writes overlap.
void BeginFileBatch();
void EndFileBatch();
// The device's shortcut text form of a target and its arguments (already quoted), as UTF-8; empty
// when a shortcut cannot hold them.
std::string ShortcutText(const std::string& target, const std::string& arguments);

constexpr char16_t PROGRAMS_FOLDER[] = u"\\Windows\\Start Menu\\Programs";
constexpr char16_t PROGRAM_FOLDER[] = u"\\Program Files\\Tarvel";
constexpr int CATEGORY_COUNT = 5;
// The folders' titles of a device that has not said otherwise, in category order.
extern const char* const CATEGORY_FOLDERS[CATEGORY_COUNT];

// The category folders' names, in category order.
struct CategoryTitles {
    std::u16string title[CATEGORY_COUNT];
};

// The titles the folders were last laid out under, one a line; its absence marks a new device.
constexpr char16_t TITLES_RECORD[] = u"\\Windows\\Start Menu\\Programs\\tarvel-folders.txt";
// What a run that moves the folders is doing, while it does it (folder_moves.cpp).
constexpr char16_t FOLDER_JOURNAL[] = u"\\Windows\\Start Menu\\Programs\\tarvel-folders.journal";

// A device without a Language value takes the one of our language files that serves the user's
// locale (LC_ALL, LC_MESSAGES, LANG).
void ChooseDeviceLanguage();
// The titles that the device's Language value gives, as the programs read them.
CategoryTitles LanguageTitles();
// Finishes the moves of a run that was stopped midway, then brings the category folders from the
// titles they were laid out under to these (a title that cannot name a folder is replaced by the
// old one) and drops the caches of the categories that changed. `titles` becomes the ones the
// folders are under; false when they are between two layouts (a move failed: the next run goes on
// with it), and then nothing may be laid into them. firstLayout: the device had never been laid out.
bool BringFoldersTo(CategoryTitles* titles, bool* firstLayout, LayoutCounts* counts);
// The journaled moves (folder_moves.cpp). False when a journal's moves could not be finished.
bool FinishInterruptedMoves(LayoutCounts* counts);
// From `laidOut` to `titles`; when the journal cannot be written nothing moves and `titles`
// becomes `laidOut`. False when the folders are left between the two.
bool MoveCategoryFolders(const CategoryTitles& laidOut, CategoryTitles* titles, LayoutCounts* counts);
// The record, written whole and durable when it changes; false (said on stderr) when it cannot be.
bool WriteTitlesRecord(const CategoryTitles& titles, LayoutCounts* counts);
// CE path of a category's folder.
std::u16string CategoryFolder(const CategoryTitles& titles, int category);
// The category of one of the default titles; Applications for any other name.
int DefaultCategory(const std::string& folder);
// The launcher scans the folder again at its next opening.
void DropCategoryCache(int category);

// The folders, programs, skins and language files; on a new device the Settings shortcut, and the
// sample shortcuts when `samples` (else the host's applications come in). False when the category
// folders were left between two layouts. *firstLayout: the device had never been laid out.
bool LayOutDevice(const std::string& toolFolder, bool samples, CategoryTitles* titles, bool* firstLayout,
                  LayoutCounts* counts);
// The titles the folders were last laid out under; false when the device was never laid out, or a
// folder journal says that a run was stopped while it moved them.
bool ReadLaidOutTitles(CategoryTitles* titles);
// Drops the cache of every category whose folder, or a shortcut in it, changed after its cache
// was written: a shortcut added, removed or edited by hand shows at the next start.
void DropStaleCaches(const CategoryTitles& titles);

struct DesktopApp;
// The shortcut text the import writes for an application: its desktop-file ID as the target
// "application://ID" (FormatDesktopEntryShortcut of platform/common/shortcut.h); empty when a shortcut cannot
// name the ID.
std::string ImportShortcutText(const DesktopApp& app, const std::u16string& icon = std::u16string());
// The device's picture of the application's icon (\Program Files\Tarvel\icons\ID.png without
// ".desktop"), written when it changed; its CE path, or empty when the entry has no icon that is
// found and decoded. The shortcut names it in its icon part.
std::u16string ImportIcon(const DesktopApp& app, LayoutCounts* counts);
// The side in pixels of the pictures ImportIcon makes.
int ImportIconSide();
// Keeps, for the next run, what the pictures ImportIcon gave were made from, so that it renders
// only those whose source changed.
void SaveIconSources();
// A file name (without ".lnk") from an application's name, or its id when the name gives none.
std::u16string ShortcutFileName(const std::string& name, const std::string& fallback);
// The host's applications that become shortcuts: those shown in menus, but for our own.
std::vector<DesktopApp> ImportableDesktopApps();
// Whether the device has the imported record (desktop_sync.cpp).
bool DeviceFollowsDesktop();
// Brings the imported shortcuts to these applications under the titles, writing the record (made
// when there is none); drops the caches of the categories it changed and tells a running
// launcher. False when the record could not be written.
bool SyncDesktopApps(const CategoryTitles& titles, const std::vector<DesktopApp>& apps, LayoutCounts* counts);
