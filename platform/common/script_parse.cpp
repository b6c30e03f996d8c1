#include "platform/common/script_parse.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "win32.h"

namespace {

// The longest wait or sleep one line may ask for: a day.
const long MAX_MS = 24L * 3600 * 1000;

struct KeyName {
    const char* name;
    unsigned key;
};

const KeyName KEY_NAMES[] = {
    {"RETURN", VK_RETURN}, {"LEFT", VK_LEFT}, {"UP", VK_UP}, {"RIGHT", VK_RIGHT}, {"DOWN", VK_DOWN},
    {"TTALK", VK_TTALK},
};

bool SameLetters(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
        char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

bool ParseInt(const std::string& word, long low, long high, long* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    if (*end || v < low || v > high) return false;
    *value = v;
    return true;
}

}  // namespace

unsigned ScriptKeyByName(const char* name) {
    for (const auto& row : KEY_NAMES) {
        if (SameLetters(row.name, name)) return row.key;
    }
    return 0;
}

bool ParseScriptLine(const std::string& text, int number, int sw, int sh, std::vector<ScriptStep>* steps,
                     std::string* error) {
    std::istringstream in(text);
    std::string verb;
    if (!(in >> verb) || verb[0] == '#') return true;
    std::vector<std::string> args;
    for (std::string word; in >> word;) args.push_back(word);
    ScriptStep step;
    step.line = number;
    auto point = [&](ScriptVerb v) {
        long x, y;
        if (args.size() != 2 || !ParseInt(args[0], 0, sw - 1, &x) || !ParseInt(args[1], 0, sh - 1, &y)) {
            *error = verb + " needs X Y on the " + std::to_string(sw) + "x" + std::to_string(sh) + " screen";
            return false;
        }
        step.verb = v;
        step.x = static_cast<int>(x);
        step.y = static_cast<int>(y);
        return true;
    };
    auto duration = [&](ScriptVerb v) {
        long ms;
        if (args.size() != 1 || !ParseInt(args[0], 0, MAX_MS, &ms)) {
            *error = verb + " needs a number of milliseconds";
            return false;
        }
        step.verb = v;
        step.ms = static_cast<uint32_t>(ms);
        return true;
    };
    bool ok;
    if (verb == "down") ok = point(ScriptVerb::Down);
    else if (verb == "move") ok = point(ScriptVerb::Move);
    else if (verb == "up") ok = point(ScriptVerb::Up);
    else if (verb == "tap") ok = point(ScriptVerb::Tap);
    else if (verb == "wait") ok = duration(ScriptVerb::Wait);
    else if (verb == "sleep") ok = duration(ScriptVerb::Sleep);
    else if (verb == "key") {
        step.verb = ScriptVerb::Key;
        ok = !args.empty() && args.size() <= 2 && (step.key = ScriptKeyByName(args[0].c_str())) != 0 &&
             (args.size() == 1 || args[1] == "repeat");
        step.repeat = args.size() == 2;
        if (!ok) *error = "key needs RETURN, LEFT, UP, RIGHT, DOWN or TTALK, and optionally repeat";
    } else if (verb == "capture") {
        step.verb = ScriptVerb::Capture;
        size_t start = text.find("capture") + 7;
        size_t first = text.find_first_not_of(" \t", start), last = text.find_last_not_of(" \t\r");
        ok = first != std::string::npos && last >= first;
        if (ok) step.path = text.substr(first, last - first + 1);
        else *error = "capture needs a file name";
    } else if (verb == "quit") {
        step.verb = ScriptVerb::Quit;
        ok = args.empty();
        if (!ok) *error = "quit takes nothing";
    } else {
        *error = "unknown verb '" + verb + "'";
        ok = false;
    }
    if (ok) steps->push_back(step);
    return ok;
}

bool ParseScriptFile(const std::string& path, int screenWidth, int screenHeight, std::vector<ScriptStep>* steps,
                     std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot read the script";
        return false;
    }
    std::vector<ScriptStep> read;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        std::string why;
        if (!ParseScriptLine(text, number, screenWidth, screenHeight, &read, &why)) {
            *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    *steps = std::move(read);
    return true;
}
