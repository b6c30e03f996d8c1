// The 16-bit text routines, code pages, comparisons, times and language ids of the host layer.
#include <gtest/gtest.h>

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/host/internal/utf.h"
#include "win32.h"
#include "platform/common/text.h"

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // A null value removes the variable for the scope instead of setting it. The old value is
    // copied into a string first, because the pointer from getenv may no longer hold it once the
    // environment changes.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = getenv(name);
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Guards are undone in reverse order of construction, so two of them on one variable nest: the
    // inner one puts back the outer one's value, then the outer one the original.
    ~ScopedEnv() {
        if (hadOld_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::string old_;
    // Tells a variable that was not set from one that was set to an empty text; old_ is empty in
    // both cases.
    bool hadOld_ = false;
};

// Reading stops at the first unit that is no digit, so "12abc" is 12 and "- 3" is 0, as a space
// may not follow the sign. Values out of range stick to the nearest limit: 99999999999 gives
// 2147483647. The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an
// int literal.
TEST(Text, WtolReadsSpacesSignAndDigits) {
    struct Case {
        const WCHAR* text;
        LONG value;
    } cases[] = {
        {u"42", 42},           {u"   17", 17},       {u"\t-8", -8},        {u"+5", 5},
        {u"12abc", 12},        {u"abc", 0},          {u"", 0},             {u"-", 0},
        {u"- 3", 0},           {u"007", 7},          {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},           {u"99999999999", 2147483647},
        {u"-99999999999", -2147483647 - 1},          {u" \n 3 4", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)).c_str());
        EXPECT_EQ(c.value, _wtol(c.text));
        EXPECT_EQ(static_cast<int>(c.value), _wtoi(c.text));
    }
}

TEST(Text, CaseMappingCoversLatinGreekAndCyrillic) {
    struct Case {
        WCHAR lower;
        WCHAR upper;
    } pairs[] = {
        {u'a', u'A'},           {u'z', u'Z'},           {u'\u00E9', u'\u00C9'}, {u'\u00FE', u'\u00DE'},
        {u'\u00FF', u'\u0178'}, {u'\u0101', u'\u0100'}, {u'\u013A', u'\u0139'}, {u'\u0151', u'\u0150'},
        {u'\u017E', u'\u017D'}, {u'\u03B1', u'\u0391'}, {u'\u03C9', u'\u03A9'}, {u'\u03AC', u'\u0386'},
        {u'\u0430', u'\u0410'}, {u'\u044F', u'\u042F'}, {u'\u0451', u'\u0401'}, {u'\u0491', u'\u0490'},
    };
    // Each pair is checked both ways, and the upper case letter must map to itself. A fixed offset
    // would not do: U+00E9 and U+00C9 are 32 apart, U+0101 and U+0100 are neighbours, and U+00FF
    // goes up to U+0178.
    for (const Case& c : pairs) {
        SCOPED_TRACE(static_cast<int>(c.lower));
        EXPECT_EQ(c.upper, towupper(c.lower));
        EXPECT_EQ(c.lower, towlower(c.upper));
        EXPECT_EQ(c.upper, towupper(c.upper));
    }
    // Letters without a single partner, and non-letters, stay as they are.
    for (WCHAR unchanged : {u'\u00DF', u'\u00D7', u'\u00F7', u'1', u' ', static_cast<WCHAR>(0xD83D), u'\u4E2D'}) {
        // U+00F7 and U+00D7 are 32 apart like the letters around them but are the division and
        // multiplication signs. U+00DF would need two letters in upper case, and 0xD83D is only
        // half of a surrogate pair.
        EXPECT_EQ(unchanged, towupper(unchanged));
    }
    // This and the next mapping go one way only, so they are not in the table of pairs: the lower
    // case of U+03A3 is U+03C3, and that of S is s.
    EXPECT_EQ(u'\u03A3', towupper(u'\u03C2'));  // final sigma
    EXPECT_EQ(u'S', towupper(u'\u017F'));       // long s
}

TEST(Text, StringRoutines) {
    EXPECT_EQ(0u, wcslen(u""));
    EXPECT_EQ(5u, wcslen(u"H\u00E9llo"));
    EXPECT_LT(wcscmp(u"WORD MOBILE.LNK", u"WORD.LNK"), 0);  // space sorts before the dot
    EXPECT_GT(wcscmp(u"b", u"a"), 0);
    EXPECT_LT(wcscmp(u"a", u"\u00E9"), 0);  // by unsigned code unit
    EXPECT_EQ(0, wcsncmp(u"abcX", u"abcY", 3));
    EXPECT_EQ(0, _wcsicmp(u"Icon.LNK", u"icon.lnk"));
    EXPECT_EQ(0, _wcsicmp(u"\u00C9T\u00C9", u"\u00E9t\u00E9"));
    // The underscore is 0x5F, between Z (0x5A) and a (0x61). Folded to lower case it sorts before
    // the letter; folded to upper case it would sort after A (0x41) and the sign would flip.
    EXPECT_LT(_wcsicmp(u"_x", u"Ax"), 0);  // compared as lower case, as the platform does
    EXPECT_EQ(0, _wcsnicmp(u"ABCd", u"abce", 3));
    const WCHAR* path = u"\\Program Files\\Tarvel\\x.png";
    EXPECT_EQ(path + 21, wcsrchr(path, u'\\'));
    EXPECT_EQ(path, wcschr(path, u'\\'));
    // Searching for 0 finds the terminator, which counts as part of the string, and does not
    // return null.
    EXPECT_EQ(path + wcslen(path), wcschr(path, 0));
    EXPECT_EQ(nullptr, wcschr(path, u'#'));
    EXPECT_EQ(path + 15, wcsstr(path, u"Tarvel"));
    EXPECT_EQ(nullptr, wcsstr(path, u"tarvel"));
}

// The capacity counts the terminator. The text has 5 units, so 6 is the least that holds it whole.
// With 5 there is room for a, b and the full pair; with 4 the third unit would be a lone high
// surrogate, so it is dropped and "ab" remains.
TEST(Text, BoundedCopyNeverSplitsASurrogatePair) {
    const WCHAR emoji[] = u"ab\U0001F600c";  // a, b, high, low, c
    struct Case {
        size_t capacity;
        const WCHAR* expected;
        bool whole;
    } cases[] = {
        {7, u"ab\U0001F600c", true}, {6, u"ab\U0001F600c", true}, {5, u"ab\U0001F600", false},
        {4, u"ab", false},           {3, u"ab", false},           {1, u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        WCHAR buffer[8];
        // The filler makes a stray write visible. The buffer is one unit longer than the largest
        // capacity in the table, so buffer[c.capacity] exists in every case.
        for (WCHAR& unit : buffer) unit = u'#';
        EXPECT_EQ(c.whole, CopyTextN(buffer, c.capacity, emoji));
        EXPECT_EQ(0, wcscmp(c.expected, buffer));
        EXPECT_EQ(u'#', buffer[c.capacity]);  // nothing written past the capacity
    }
    WCHAR small[4];
    EXPECT_FALSE(CopyText(small, u"abcdef"));
    EXPECT_EQ(0, wcscmp(u"abc", small));
    EXPECT_FALSE(AppendText(small, u"x"));
    // The bound of 4 limits how far the source is read, which matters as no terminator would stop
    // the copy; the result gets its own.
    WCHAR field[4] = {u'a', u'b', u'c', u'd'};  // no terminator inside the field
    WCHAR copy[8];
    EXPECT_TRUE(CopyTextBounded(copy, 8, field, 4));
    EXPECT_EQ(0, wcscmp(u"abcd", copy));
}

// Converts in two calls: the first, with no buffer, returns the number of units needed, the second
// fills a string of that size and must report the same number. The length is passed explicitly, so
// no terminator is counted. A failed conversion comes back as an empty string.
std::u16string ToWide(UINT codePage, const std::string& bytes, DWORD flags = 0) {
    int needed = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(needed > 0 ? needed : 0), u'\0');
    if (needed > 0) {
        EXPECT_EQ(needed, MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), needed));
    }
    return out;
}

// The counterpart of ToWide, with the same two calls. usedDefault goes to both and tells the
// caller whether a character had no equivalent in the code page.
std::string ToBytes(UINT codePage, const std::u16string& text, BOOL* usedDefault = nullptr) {
    int needed = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, usedDefault);
    std::string out(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
    if (needed > 0) {
        EXPECT_EQ(needed, WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), needed,
                                              nullptr, usedDefault));
    }
    return out;
}

TEST(Text, AnsiCodePageIs1252ByDefault) {
    // Unset for the test, so that a value from the machine's environment cannot change the default
    // being checked.
    ScopedEnv codePage("TARVEL_CODEPAGE", nullptr);
    struct Case {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"plain", u"plain"},
        {"\x80", u"\u20AC"},                  // euro sign
        {"\x9F\x8A\x99", u"\u0178\u0160\u2122"},
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},  // undefined: the C1 controls
        {"caf\xE9 \xFC\xDF", u"caf\u00E9 \u00FC\u00DF"},
        {"\xEF\xBB\xBFgr\xC3\xBC\xC3\x9F", u"gr\u00FC\u00DF"},  // a byte-order mark means UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(c.text, ToWide(CP_ACP, c.bytes));
    }
    EXPECT_EQ("\x80\x9F", ToBytes(CP_ACP, u"\u20AC\u0178"));
    BOOL usedDefault = FALSE;
    // U+4E2D has no byte in this code page, so a question mark takes its place and the flag
    // reports the loss.
    EXPECT_EQ("a?b", ToBytes(CP_ACP, u"a\u4E2Db", &usedDefault));
    EXPECT_TRUE(usedDefault);
}

TEST(Text, AnsiCodePageFollowsTheEnvironment) {
    ScopedEnv codePage("TARVEL_CODEPAGE", "1251");
    EXPECT_EQ(u"\u0416\u0436", ToWide(CP_ACP, "\xC6\xE6"));
    EXPECT_EQ("\xC6", ToBytes(CP_ACP, u"\u0416"));
}

TEST(Text, Utf8RoundTripAndErrors) {
    // Covers each UTF-8 length: one byte for A, two for U+00E9, three for U+20AC and U+4E2D, four
    // for the emoji. The 6 units, two of them a surrogate pair, become 13 bytes.
    std::u16string text = u"A\u00E9\u20AC\U0001F600\u4E2D";
    std::string bytes = ToBytes(CP_UTF8, text);
    EXPECT_EQ("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE4\xB8\xAD", bytes);
    EXPECT_EQ(text, ToWide(CP_UTF8, bytes));

    // -1 counts the terminator in both directions.
    WCHAR wide[8];
    EXPECT_EQ(3, MultiByteToWideChar(CP_UTF8, 0, "ab", -1, wide, 8));
    EXPECT_EQ(0, wcscmp(u"ab", wide));
    char narrow[8];
    EXPECT_EQ(4, WideCharToMultiByte(CP_UTF8, 0, u"\u00E9a", -1, narrow, 8, nullptr, nullptr));

    // Six units do not fit in three, so the call returns 0 rather than a shortened count. The
    // error is read at once, before another call can replace it.
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abcdef", 6, wide, 3));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    // 0xC3 opens a two-byte sequence that the bracket cannot continue, so a replacement character
    // follows the a. Only the first two converted units are compared; the b is added here.
    EXPECT_EQ(u"a\uFFFDb", ToWide(CP_UTF8, "a\xC3(b").substr(0, 2) + u"b");
    // With this flag a malformed byte fails the whole conversion instead of becoming a replacement
    // character.
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
    EXPECT_EQ(u"\uFFFD", ToWide(CP_UTF8, "\xED\xA0\x80").substr(0, 1));  // an encoded surrogate
}

TEST(Text, CompareStringIgnoringCase) {
    struct Case {
        const WCHAR* a;
        const WCHAR* b;
        DWORD flags;
        int result;
    } cases[] = {
        {u"Icon.LNK", u"icon.lnk", NORM_IGNORECASE, CSTR_EQUAL},
        {u"Icon.LNK", u"icon.lnk", 0, CSTR_LESS_THAN},
        {u"\u00C9t\u00E9.lnk", u"\u00E9T\u00C9.LNK", NORM_IGNORECASE, CSTR_EQUAL},
        {u"icon.lnk", u"icon.lnk2", NORM_IGNORECASE, CSTR_LESS_THAN},
        {u"b", u"A", NORM_IGNORECASE, CSTR_GREATER_THAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a, c.a + wcslen(c.a)).c_str());
        // A length of -1 means the text ends at its terminator. The call after the loop passes 3
        // instead, which leaves the differing fourth unit out.
        EXPECT_EQ(c.result, CompareStringW(LOCALE_NEUTRAL, c.flags, c.a, -1, c.b, -1));
    }
    EXPECT_EQ(CSTR_EQUAL, CompareStringW(LOCALE_NEUTRAL, 0, u"abcX", 3, u"abcY", 3));
}

// 5*1/2 is 2.5 and gives 3, and -2.5 gives -3 whichever operand has the sign. A zero denominator
// or a result beyond 32 bits gives -1. 0x7FFFFFFF*2/2 must still succeed, so the product needs
// more than 32 bits on the way.
TEST(Text, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int number, numerator, denominator, result;
    } cases[] = {
        {1, 320, 240, 1}, {1, 480, 240, 2}, {1, 640, 240, 3}, {5, 1, 2, 3},   {-5, 1, 2, -3},
        {5, -1, 2, -3},   {5, 1, -2, -3},   {7, 1, 3, 2},     {8, 1, 3, 3},   {1, 1, 0, -1},
        {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},     {0x7FFFFFFF, 4, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << "*" << c.numerator << "/" << c.denominator);
        EXPECT_EQ(c.result, MulDiv(c.number, c.numerator, c.denominator));
    }
}

TEST(Text, LanguageIdOfTheHostLocale) {
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both are cleared for the table to have
    // an effect.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    struct Case {
        const char* lang;
        LANGID id;
    } cases[] = {
        {"en_US.UTF-8", 1033}, {"de_DE.UTF-8", 1031}, {"fr_FR", 1036},   {"de_AT@euro", 3079},
        {"C", 1033},           {"POSIX", 1033},       {"C.UTF-8", 1033}, {"", 1033},
        {"de", 1031},          {"pt_BR.UTF-8", 1046}, {"xx_YY", 1033},   {"ru_RU.KOI8-R", 1049},
    };
    // The encoding and the modifier do not matter: "de_AT@euro" is 3079. A bare language gets its
    // main country, so "de" is 1031 like de_DE. An empty, unknown, C or POSIX locale falls back to
    // 1033.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(c.id, GetUserDefaultUILanguage());
    }
    ScopedEnv lang("LANG", "en_US.UTF-8");
    ScopedEnv overriding("LC_ALL", "it_IT.UTF-8");
    EXPECT_EQ(1040, GetUserDefaultUILanguage());
    EXPECT_EQ(1040u, GetUserDefaultLCID());
}

// A compiled locale in a private folder (LOCPATH), so that the test does not depend on which
// locales the machine has generated.
std::string CompileLocale(const std::string& name, const std::string& source) {
    // Shared by all calls in the process, so the locales compiled by different tests lie side by
    // side in one folder. It stays empty if the folder cannot be made, and the next call tries
    // again.
    static std::string folder;
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-locale-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return {};
        folder = pattern;
    }
    std::string command = "localedef -i " + source + " -f UTF-8 " + folder + "/" + name + " >/dev/null 2>&1";
    int status = system(command.c_str());
    // Success is judged by the compiled LC_TIME file and not by the exit status, as localedef can
    // report warnings and still write its output. An empty result tells the caller to skip this
    // locale.
    if (!std::filesystem::exists(folder + "/" + name + "/LC_TIME")) return {};
    (void)status;
    return folder;
}

// Formats the time with a null picture, so the locale decides the layout. A failure returns a text
// that no expected value equals, and the count returned must include the terminator.
std::u16string TimeText(DWORD flags, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME time = {};
    time.wYear = 2026, time.wMonth = 3, time.wDay = 4, time.wHour = hour, time.wMinute = minute, time.wSecond = second;
    WCHAR out[64];
    int written = GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &time, nullptr, out, 64);
    if (written <= 0) return u"<failed>";
    EXPECT_EQ(static_cast<size_t>(written), wcslen(out) + 1);
    return out;
}

TEST(Text, TimeFormatFollowsLcTime) {
    ScopedEnv all("LC_ALL", nullptr);
    {
        // The inner block ends this guard before the compiled locale is chosen below.
        ScopedEnv time("LC_TIME", "C");
        EXPECT_EQ(u"14:05", TimeText(TIME_NOSECONDS, 14, 5, 9));
        EXPECT_EQ(u"09:05:09", TimeText(0, 9, 5, 9));
        EXPECT_EQ(u"00:00", TimeText(TIME_NOSECONDS, 0, 0, 0));
    }
    std::string locales = CompileLocale("en_US.UTF-8", "en_US");
    if (locales.empty()) GTEST_SKIP() << "localedef cannot compile en_US here";
    ScopedEnv path("LOCPATH", locales.c_str());
    ScopedEnv time("LC_TIME", "en_US.UTF-8");
    // On the 12-hour clock 14 becomes 02 PM, hour 0 becomes 12 AM and hour 12 stays 12 with PM.
    // Dropping the marker keeps the 12-hour digits, while forcing 24 hours brings back 14 and
    // drops the marker too.
    EXPECT_EQ(u"02:05 PM", TimeText(TIME_NOSECONDS, 14, 5, 9));
    EXPECT_EQ(u"12:30 AM", TimeText(TIME_NOSECONDS, 0, 30, 0));
    EXPECT_EQ(u"12:00:01 PM", TimeText(0, 12, 0, 1));
    EXPECT_EQ(u"02:05", TimeText(TIME_NOSECONDS | TIME_NOTIMEMARKER, 14, 5, 9));
    EXPECT_EQ(u"14:05", TimeText(TIME_NOSECONDS | TIME_FORCE24HOURFORMAT, 14, 5, 9));
}

// The clock of each locale is the C library's own text of the locale's time format, less the
// seconds and whatever belongs to them (their separator, or their unit and the space before it).
TEST(Text, TimeFormatWithoutSecondsInEveryLocale) {
    struct Case {
        const char* locale;
        const char* seconds;  // the part of the C library's text that goes
    } cases[] = {
        {"ja_JP", "55\u79d2"},      // 16時05分55秒
        {"ko_KR", " 55\ucd08"},     // 16시 05분 55초
        {"zh_CN", "55\u79d2"},      // 16时05分55秒
        {"zh_TW", "55\u79d2"},
        {"de_DE", ":55"},
        {"en_US", ":55"},
    };
    ScopedEnv all("LC_ALL", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        std::string name = std::string(c.locale) + ".UTF-8";
        std::string folder = CompileLocale(name, c.locale);
        if (folder.empty()) {
            std::printf("localedef cannot compile %s here; its clock is not compared\n", c.locale);
            // Goes on with the next locale, where a skip would end the whole test.
            continue;
        }
        ScopedEnv path("LOCPATH", folder.c_str());
        ScopedEnv time("LC_TIME", name.c_str());
        // Comes after LOCPATH is set, since that is where the C library looks for the compiled
        // locale.
        locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
        ASSERT_NE(static_cast<locale_t>(0), locale);
        std::tm moment = {};
        // tm_year counts from 1900 and tm_mon from 0, so this is 4 March 2026, the date TimeText
        // uses. In 16:05:55 the digits 55 occur only as the seconds, so the search below cannot
        // hit another field.
        moment.tm_year = 126, moment.tm_mon = 2, moment.tm_mday = 4, moment.tm_hour = 16, moment.tm_min = 5, moment.tm_sec = 55;
        char text[128];
        ASSERT_NE(0u, strftime_l(text, sizeof text, nl_langinfo_l(T_FMT, locale), &moment, locale));
        // The format from nl_langinfo_l belongs to the locale, so the locale may be freed only
        // after strftime_l has used it; text is a copy.
        freelocale(locale);
        std::string expected = text;
        size_t at = expected.find(c.seconds);
        ASSERT_NE(std::string::npos, at) << expected;
        expected.erase(at, strlen(c.seconds));
        EXPECT_EQ(HostFromUtf8(text), TimeText(0, 16, 5, 55));
        EXPECT_EQ(HostFromUtf8(expected.c_str()), TimeText(TIME_NOSECONDS, 16, 5, 55));
    }
}

TEST(Text, TimeFormatPicturesAndBuffers) {
    SYSTEMTIME time = {};
    // The date stays zero, so formatting a time must not depend on a valid date.
    time.wHour = 7, time.wMinute = 3, time.wSecond = 2;
    WCHAR out[32];
    // Quoted letters are copied as they are, and a single H has no leading zero: 10 units and the
    // terminator make 11.
    EXPECT_EQ(11, GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, u"H'h' mm'm' ss's'", out, 32));
    EXPECT_EQ(std::u16string(u"7h 03m 02s"), std::u16string(out));
    // Without a buffer the call only returns the size. The seconds go with the colon before them,
    // leaving "07:03" and its terminator, 6 units.
    EXPECT_EQ(6, GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, u"HH:mm:ss", nullptr, 0));
    // "07:03:02" needs 9 units with its terminator, one more than the 8 offered.
    EXPECT_EQ(0, GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, u"HH:mm:ss", out, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    // Hours run from 0 to 23, so 24 is refused with 0 and does not wrap to midnight.
    time.wHour = 24;
    EXPECT_EQ(0, GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, nullptr, out, 32));
}

}  // namespace
