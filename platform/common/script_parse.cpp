/*
 * Turns script text into ScriptStep records and stops at the first bad line with a reason.
 * ParseScriptFile hands numbered lines to ParseScriptLine, which picks the verb from the first
 * word, checks its arguments and appends a step once the line has passed; an until line goes on to
 * ParseUntil, which splits the raw text again to honour quotes. Positions are checked here against
 * the screen when its size is given. When it is not, the caller has to call ScriptPositionsFit
 * once the size is known and before the steps run.
 */
#include "platform/common/script_parse.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "win32.h"

namespace {

// The longest wait or sleep one line may ask for: a day.
const long MAX_MS = 24L * 3600 * 1000;
// The most notches one wheel step may turn.
const long MAX_NOTCHES = 100;
// The largest screen side: a position beyond it is wrong on every screen.
const long MAX_SIDE = 8192;

struct KeyName {
    const char* name;
    unsigned key;
};

// Searched from the top. Two names may share a key, as PRIOR and PAGEUP do, but no row may hold
// key 0, because ScriptKeyByName returns 0 for an unknown name.
const KeyName KEY_NAMES[] = {
    {"RETURN", VK_RETURN}, {"LEFT", VK_LEFT},   {"UP", VK_UP},         {"RIGHT", VK_RIGHT},  {"DOWN", VK_DOWN},
    {"TTALK", VK_TTALK},   {"HOME", VK_HOME},   {"END", VK_END},       {"PRIOR", VK_PRIOR},  {"PAGEUP", VK_PRIOR},
    {"NEXT", VK_NEXT},     {"PAGEDOWN", VK_NEXT}, {"ESCAPE", VK_ESCAPE}, {"BACK", VK_BACK},
};

// The rest of the line after its verb, without the spaces around it; empty when there is none.
std::string RestOfLine(const std::string& text, const std::string& verb) {
    // The verb is the first word of the line, so the first match is the verb itself even if the
    // same letters come again later. Cutting from the raw line keeps runs of spaces inside the
    // text, which the split words would lose.
    size_t start = text.find(verb) + verb.size();
    // The return of a CRLF line is dropped at the end but not skipped at the start, so "type\r"
    // gives first 4 and last 3, which the next test turns into an empty rest.
    size_t first = text.find_first_not_of(" \t", start), last = text.find_last_not_of(" \t\r");
    if (first == std::string::npos || last < first) return "";
    return text.substr(first, last - first + 1);
}

// " on the WxH screen": where a step's position must lie.
std::string OnScreen(int width, int height) {
    return " on the " + std::to_string(width) + "x" + std::to_string(height) + " screen";
}

// What a step that has a position needs, on the screen `on` names.
std::string PositionNeed(const std::string& verb, const std::string& on) {
    // ParseScriptLine and ScriptPositionsFit both take their text from here, so a bad position
    // reads the same whether it is found early or late.
    std::string need = verb + " needs X Y" + on;
    if (verb == "wheel") need += " and a number of notches (towards you when positive)";
    return need;
}

// Compares without regard to the case of ASCII letters, independent of the locale. Other
// characters must match exactly.
bool SameLetters(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
        char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
    }
    // The loop stops at the shorter text, so this is true just when both ended together: "UP"
    // against "UPX" compares the end with 'X' and fails.
    return *a == *b;
}

bool ParseInt(const std::string& word, long low, long high, long* value) {
    // strtol would read an empty word as 0 and leave nothing behind it, so it has to be refused
    // first.
    if (word.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    // Characters left after the number refuse the word, as in "12x". A number too large for a long
    // comes back as the largest or smallest long, which lies outside the limits used here, so
    // overflow is refused too. *value stays untouched on failure.
    if (*end || v < low || v > high) return false;
    *value = v;
    return true;
}

// The words of a line, a word in double quotes kept whole with its spaces; false on an open quote.
bool SplitWords(const std::string& text, std::vector<std::string>* words) {
    size_t at = 0;
    for (;;) {
        at = text.find_first_not_of(" \t\r", at);
        if (at == std::string::npos) return true;
        // A quote opens a quoted word just at a word's start; inside a bare word it is an ordinary
        // character. A closing quote ends the word even without a space after it, and "" gives an
        // empty word.
        if (text[at] == '"') {
            size_t end = text.find('"', at + 1);
            if (end == std::string::npos) return false;
            words->push_back(text.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            size_t end = text.find_first_of(" \t\r", at);
            words->push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            // At the end of the line this is npos, and the next search from there finds nothing
            // and ends the loop.
            at = end;
        }
    }
}

bool IsRootedKey(const std::string& key) {
    for (const char* root : {"HKCU\\", "HKLM\\", "HKEY_CURRENT_USER\\", "HKEY_LOCAL_MACHINE\\"}) {
        size_t n = std::strlen(root);
        // The key must go on after the root, so "HKCU\" alone is refused, while "hkcu\Software"
        // passes.
        if (key.size() > n && SameLetters(key.substr(0, n).c_str(), root)) return true;
    }
    return false;
}

// until MS window CLASS | until MS no window CLASS | until MS value KEY NAME [DATA]
bool ParseUntil(const std::string& text, ScriptStep* step, std::string* error) {
    std::vector<std::string> words;
    long ms = 0;
    const char* usage = "until needs MS and window CLASS, no window CLASS or value KEY NAME [DATA]";
    // words[0] is the verb itself, so "until 500 window Foo" has four words, the shortest form
    // there is. Testing the count first makes words[1] to words[3] readable below. A time of 0 is
    // refused.
    if (!SplitWords(text, &words) || words.size() < 4 || !ParseInt(words[1], 1, MAX_MS, &ms)) {
        *error = usage;
        return false;
    }
    // The step may be partly filled when a later test fails; ParseScriptLine then drops it.
    step->verb = ScriptVerb::Until;
    step->ms = static_cast<uint32_t>(ms);
    if (words[2] == "window" && words.size() == 4) {
        step->until = ScriptUntil::Window;
        step->name = words[3];
    } else if (words[2] == "no" && words[3] == "window" && words.size() == 5) {
        step->until = ScriptUntil::NoWindow;
        step->name = words[4];
    } else if (words[2] == "value" && (words.size() == 5 || words.size() == 6) && IsRootedKey(words[3])) {
        step->until = ScriptUntil::Value;
        step->regKey = words[3];
        step->name = words[4];
        // Six words mean that data was given, even when it is "". That is why a flag is kept:
        // waiting for an empty value differs from waiting for a change.
        step->hasData = words.size() == 6;
        if (step->hasData) step->data = words[5];
    } else {
        *error = usage;
        return false;
    }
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
    // A comment needs "#" at the start of the first word. After a step it is read as an argument,
    // so "wait 5 # pause" is refused.
    if (!(in >> verb) || verb[0] == '#') return true;
    std::vector<std::string> args;
    for (std::string word; in >> word;) args.push_back(word);
    ScriptStep step;
    // Kept so that failures found after parsing, in ScriptPositionsFit or during the run, can
    // still name the line.
    step.line = number;
    // Without a screen yet, any position a screen can have passes: ScriptPositionsFit checks later.
    long right = sw > 0 ? sw - 1 : MAX_SIDE - 1, bottom = sh > 0 ? sh - 1 : MAX_SIDE - 1;
    std::string on = sw > 0 ? OnScreen(sw, sh) : " on the screen";
    // Takes exactly two arguments and fills the step after both have passed. On a screen 480 wide,
    // right is 479, so "tap 480 10" is refused.
    auto point = [&](ScriptVerb v) {
        long x, y;
        if (args.size() != 2 || !ParseInt(args[0], 0, right, &x) || !ParseInt(args[1], 0, bottom, &y)) {
            *error = PositionNeed(verb, on);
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
    else if (verb == "wheel") {
        long notches = 0;
        // The notches are checked first because point accepts exactly two arguments. For "wheel 10
        // 20 -3" the -3 is read, then popped, and point sees 10 and 20. Zero notches are refused.
        ok = args.size() == 3 && ParseInt(args[2], -MAX_NOTCHES, MAX_NOTCHES, &notches) && notches != 0;
        if (ok) {
            args.pop_back();
            ok = point(ScriptVerb::Wheel);
        }
        step.notches = static_cast<int>(notches);
        if (!ok) *error = PositionNeed(verb, on);
    } else if (verb == "wait") ok = duration(ScriptVerb::Wait);
    else if (verb == "sleep") ok = duration(ScriptVerb::Sleep);
    else if (verb == "key") {
        step.verb = ScriptVerb::Key;
        // The order matters: the count is tested before args[0] is read, and args[1] is reached
        // just when there are two. The key is stored inside the test, with 0 meaning an unknown
        // name.
        ok = !args.empty() && args.size() <= 2 && (step.key = ScriptKeyByName(args[0].c_str())) != 0 &&
             (args.size() == 1 || args[1] == "repeat");
        step.repeat = args.size() == 2;
        if (!ok) *error = "key needs RETURN, LEFT, UP, RIGHT, DOWN, TTALK, HOME, END, PAGEUP, PAGEDOWN, ESCAPE or BACK, "
                          "and optionally repeat";
    } else if (verb == "type") {
        step.verb = ScriptVerb::Type;
        step.text = RestOfLine(text, verb);
        ok = !step.text.empty();
        if (!ok) *error = "type needs the text to type";
    } else if (verb == "capture") {
        step.verb = ScriptVerb::Capture;
        step.path = RestOfLine(text, verb);
        ok = !step.path.empty();
        if (!ok) *error = "capture needs a file name";
    } else if (verb == "until") {
        ok = ParseUntil(text, &step, error);
    } else if (verb == "quit") {
        step.verb = ScriptVerb::Quit;
        ok = args.empty();
        if (!ok) *error = "quit takes nothing";
    } else {
        *error = "unknown verb '" + verb + "'";
        ok = false;
    }
    // A refused line adds nothing, so *steps keeps what it held before the call.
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
    // Steps gather here and replace *steps after the last line has passed, so a failed read leaves
    // the caller's steps alone.
    std::vector<ScriptStep> read;
    std::string text;
    // Blank and comment lines count too, so the number matches the one an editor shows.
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

bool ScriptPositionsFit(const std::string& path, const std::vector<ScriptStep>& steps, int screenWidth,
                        int screenHeight, std::string* error) {
    for (const ScriptStep& step : steps) {
        bool positioned = step.verb == ScriptVerb::Down || step.verb == ScriptVerb::Move ||
                          step.verb == ScriptVerb::Up || step.verb == ScriptVerb::Tap || step.verb == ScriptVerb::Wheel;
        // Negative positions need no test here, because ParseScriptLine has already refused them.
        if (!positioned || (step.x < screenWidth && step.y < screenHeight)) continue;
        // Indexed by the verb's value, so Down, Move, Up and Tap must stay the first four of
        // ScriptVerb in this order. Wheel comes later in the enum and is named apart.
        static const char* const NAMES[] = {"down", "move", "up", "tap"};
        std::string verb = step.verb == ScriptVerb::Wheel ? "wheel" : NAMES[static_cast<int>(step.verb)];
        *error = path + ":" + std::to_string(step.line) + ": " +
                 PositionNeed(verb, OnScreen(screenWidth, screenHeight));
        return false;
    }
    return true;
}
