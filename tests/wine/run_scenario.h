// One scenario run on one build, and what it left behind.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "scenario.h"

class WineSession;

enum class Build { Host, Wine };

struct Outcome {
    std::vector<int> exits;                       // of each program run, in the scenario's order
    std::vector<std::string> errors;              // what each run wrote to its standard error
    std::map<std::string, std::string> registry;  // lower-case key \ value name -> type and data
    std::string started;                          // the logs the device's programs write
    std::map<std::string, std::string> programFiles;
    std::string outFolder;                        // the captures
};

// Runs the scenario in a device under folder; wine is the session of the Windows build's runs.
Outcome RunScenario(Build build, const Scenario& scenario, const Screen& screen, const std::string& folder,
                    const WineSession* wine);
// Both builds' registry exports read alike: "[key]" lines and "name"=data lines, in UTF-8 or UTF-16.
std::map<std::string, std::string> ParseExport(const std::string& bytes);
