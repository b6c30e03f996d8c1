// The scripted run's language (TARVEL_SCRIPT), read the same way on every build: one step a line,
// positions in screen pixels, checked against the screen once its size is known: as the script is
// read when it is known then, else before the first step runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ScriptVerb { Down, Move, Up, Tap, Key, Type, Wheel, Wait, Sleep, Capture, Quit, Until };

// What an until step waits for, in real time and across processes.
enum class ScriptUntil {
    Window,    // a window of the class `name` is present
    NoWindow,  // no window of that class is present
    Value,     // the registry value `name` of `regKey` reads `data`, or, without data, differs from when the step began
};

struct ScriptStep {
    ScriptVerb verb = ScriptVerb::Quit;
    int x = 0, y = 0;
    unsigned key = 0;
    int notches = 0;  // of the wheel: towards the user when positive
    bool repeat = false;
    uint32_t ms = 0;
    std::string path;
    std::string text;  // of type: UTF-8, as the line has it
    int line = 0;
    ScriptUntil until = ScriptUntil::Window;
    std::string regKey, name, data;  // UTF-8, as the line has them
    bool hasData = false;
};

// The virtual key of a script's key name (RETURN, LEFT, UP, RIGHT, DOWN, TTALK, HOME, END, PRIOR or
// PAGEUP, NEXT or PAGEDOWN, ESCAPE, BACK; any case); 0 if none.
unsigned ScriptKeyByName(const char* name);

// Parses one line into *steps; a blank or comment line adds nothing. On a bad line, *error says why.
// A screen of 0 x 0 is not known yet: positions are then only checked against the largest screen.
bool ParseScriptLine(const std::string& text, int number, int screenWidth, int screenHeight,
                     std::vector<ScriptStep>* steps, std::string* error);

// Reads a whole script; on failure *error names the file and the first bad line's number.
bool ParseScriptFile(const std::string& path, int screenWidth, int screenHeight, std::vector<ScriptStep>* steps,
                     std::string* error);

// Whether every position of the steps lies on a screen of that size; if not, *error names the file
// and the first line whose position does not, as a bad line is named.
bool ScriptPositionsFit(const std::string& path, const std::vector<ScriptStep>& steps, int screenWidth,
                        int screenHeight, std::string* error);
