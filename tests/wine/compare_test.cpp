// The same scenarios on both builds: the host build on our own layer, the Windows build under Wine
// (an independent implementation of the platform's calls). Each scenario runs the same scripts on
// a device laid out the same way; the exit codes, what the programs wrote to their standard error,
// the registry values left, the programs started, the files of the program folder and the
// captured pixels outside text must be equal.
//
// Needs wine and Xvfb, and the Windows build's programs in the folder TARVEL_WINDOWS_BIN_DIR names
// (the test command sets it); skipped without them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <ostream>

#include "pictures.h"
#include "process.h"
#include "run_scenario.h"
#include "wine_session.h"

namespace fs = std::filesystem;

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.Name(); }

namespace {

const Screen SCREENS[] = {{240, 320}, {480, 640}, {320, 240}, {480, 800}};

std::vector<Scenario> AllScenarios() {
    std::vector<Scenario> all;
    for (auto part : {PeerScenarios, SettingsScenarios, StatusScenarios, DeviceLibraryScenarios, LauncherScenarios,
                      ShortcutScenarios}) {
        std::vector<Scenario> some = part();
        all.insert(all.end(), some.begin(), some.end());
    }
    // Last: the program it starts outlives the scenario's own runs.
    std::stable_partition(all.begin(), all.end(), [](const Scenario& s) {
        return std::string(s.name) != "TheSettingsShortcutStartsItAndItClosesTheLauncher";
    });
    return all;
}

void CompareOutcomes(const Scenario& scenario, const Outcome& host, const Outcome& windows) {
    EXPECT_EQ(host.exits, windows.exits) << "exit codes";
    EXPECT_EQ(host.errors, windows.errors) << "standard error";
    EXPECT_EQ(host.registry, windows.registry) << "registry values";
    EXPECT_EQ(host.started, windows.started) << "programs started";
    EXPECT_EQ(host.programFiles.size(), windows.programFiles.size());
    for (const auto& [name, content] : host.programFiles) {
        SCOPED_TRACE(name);
        auto other = windows.programFiles.find(name);
        ASSERT_NE(other, windows.programFiles.end()) << "missing in the Windows run";
        EXPECT_TRUE(other->second == content) << "contents differ";
    }
    for (const char* capture : scenario.captures) {
        SCOPED_TRACE(capture);
        Picture a = ReadPicture(host.outFolder + "/" + capture);
        Picture b = ReadPicture(windows.outFolder + "/" + capture);
        ASSERT_FALSE(a.pixels.empty()) << "the host build captured nothing";
        ASSERT_FALSE(b.pixels.empty()) << "the Windows build captured nothing";
        int text = 0;
        std::string report;
        for (const std::string& fault : PictureDifferences(a, b, &text)) report += "\n  " + fault;
        EXPECT_TRUE(report.empty()) << "pixels outside text differ:" << report;
    }
}

// One screen size: a Wine prefix of that size serves every scenario in turn.
class WineComparison : public ::testing::TestWithParam<Screen> {
protected:
    std::string folder;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tarvel-wine-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        const char* keep = std::getenv("TARVEL_WINE_KEEP");
        if (!HasFailure() && (keep == nullptr || std::string(keep) != "1")) fs::remove_all(folder, ignored);
        else std::printf("the runs' files are kept in %s\n", folder.c_str());
    }
};

TEST_P(WineComparison, EveryScenarioLeavesTheSameOutcomeOnBothBuilds) {
    const Screen screen = GetParam();
    if (!OnPath("wine") || !OnPath("Xvfb") || !OnPath("wineserver")) GTEST_SKIP() << "wine or Xvfb is not installed";
    const char* configured = std::getenv("TARVEL_WINDOWS_BIN_DIR");
    if (configured == nullptr || *configured == 0) GTEST_SKIP() << "TARVEL_WINDOWS_BIN_DIR names no Windows build";
    std::string windows = configured;
    if (!fs::exists(windows + "/Tarvel.exe") || !fs::exists(windows + "/Settings.exe"))
        GTEST_SKIP() << "the Windows build is not in " << windows;
    // TARVEL_WINE_ONLY narrows a run to the scenarios whose names contain it.
    const char* only = std::getenv("TARVEL_WINE_ONLY");

    WineSession wine(folder + "/wine", screen.width, screen.height);
    ASSERT_TRUE(wine.ready()) << wine.error() << "; see " << folder << "/wine/wine.log";
    for (const Scenario& scenario : AllScenarios()) {
        if (scenario.portraitOnly && screen.width > screen.height) continue;
        if (only != nullptr && std::string(scenario.name).find(only) == std::string::npos) continue;
        SCOPED_TRACE(scenario.name);
        std::string here = folder + "/" + scenario.name;
        Outcome host = RunScenario(Build::Host, scenario, screen, here + "/host", nullptr);
        Outcome windowsRun = RunScenario(Build::Wine, scenario, screen, here + "/wine", &wine);
        CompareOutcomes(scenario, host, windowsRun);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WineComparison, ::testing::ValuesIn(SCREENS),
                         [](const ::testing::TestParamInfo<Screen>& info) { return "At" + info.param.Name(); });

}  // namespace
