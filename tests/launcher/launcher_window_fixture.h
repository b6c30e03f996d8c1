// A launcher window on the headless presenter with the virtual clock: the real window procedure,
// screen build, skin and fonts, over a page of hand-made records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tarvel/catalogue/item_store.h"
#include "Tarvel/interaction/list_geometry.h"
#include "Tarvel/interaction/scroll_state.h"
#include "Tarvel/presentation/screen_layout.h"
#include "Tarvel/presentation/transition.h"
#include "Tarvel/shell/launcher_app.h"
#include "Tarvel/shell/message_map.h"
#include "Tarvel/shell/navigation.h"
#include "host/testing.h"
#include "shared/settings/settings_store.h"
#include "shared/skin/skin.h"
#include "launcher_harness.h"
#include "support/process_run.h"
#include "support/temp_device.h"

class LauncherWindowTest : public ::testing::Test {
protected:
    TempDevice device;
    HWND window = NULL;
    AppSettings settings = {};
    std::vector<ShortcutItem> records;

    void TearDown() override {
        if (window) {
            DestroyWindow(window);
        }
        itemStore.records = nullptr;
        itemStore.count = 0;
        appSettings = nullptr;
    }

    // A window covering a width x height screen, its buffers built. The records of the previous
    // test's host are gone, so every handle the presentation kept is forgotten first.
    void Open(int width, int height, bool fullScreen = true, uint32_t startTick = 1000) {
        HostStartTest(device.root(), width, height, startTick);
        ResetLauncherRecords();
        settings.fullScreen = fullScreen ? 1 : 0;
        settings.alphabet = TEXT("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        device.WriteFile("Program Files/Tarvel/default.png", ReadHostFile(TARVEL_SOURCE_DIR "/assets/default.png"));
        CopyText(settings.skinPath, TEXT("\\Program Files\\Tarvel\\default.png"));
        appSettings = &settings;
        displayScale = (width < height ? width : height) >= 480 ? 2 : 1;
        CreateFontTable();
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = LauncherWindowProc;
        windowClass.lpszClassName = TEXT("TarvelTest");
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, TEXT("TarvelTest"), TEXT("Tarvel"), WS_POPUP, 0, 0, width, height, NULL, NULL,
                                 NULL, NULL);
        ASSERT_NE(window, (HWND)NULL);
        mainWindow = window;
        if (fullScreen) {
            SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
        }
        BuildScreen(window);
        ShowWindow(window, SW_SHOW);
    }

    // The root page of a category holding count rows named "Item 0", "Item 1", ...
    void Page(size_t count, LONG category = 2, LONG scroll = 0) {
        records.assign(count, ShortcutItem{});
        for (size_t i = 0; i < count; i++) {
            records[i].tag = 1;
            records[i].kind = 1;
            FormatText(records[i].name, TEXT("Item %d"), static_cast<int>(i));
        }
        itemStore.records = records.empty() ? nullptr : records.data();
        itemStore.count = static_cast<LONG>(count);
        itemStore.capacity = itemStore.count;
        navStack[0] = PageFrame{};
        navStack[0].category = -1;
        CopyText(navStack[0].item.name, TEXT("Applications"));
        navStack[1] = PageFrame{};
        navStack[1].category = category;
        navStack[1].scroll = scroll;
        navDepth = 1;
        currentTab = highlightedTab = category;
        LayoutPage();
    }

    void Repaint() {
        InvalidateRect(window, &screenLayout.clientRect, FALSE);
        UpdateWindow(window);
    }

    COLORREF FramePixel(int x, int y) { return GetPixel(frameBuffer.dc, x, y); }

    LONG& Scroll() { return CurrentFrame()->scroll; }
    // A finger on the window: down, moved while held, lifted.
    void Down(int x, int y) { SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
    void Move(int x, int y) { SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
    void Up(int x, int y) { SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
};
