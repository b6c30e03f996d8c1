// The host locale seen as the platform's: language identifiers from LANG / LC_*, and times
// written as the host's LC_TIME writes them.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/api/kernel.h"
#include "platform/host/internal/utf.h"

namespace {

// Answers two kinds of question from the host's environment: which language identifier fits the
// locale name, and how a time of day is written. Identifiers come from a table lookup on the first
// locale variable that is set. A time is written in two stages: the host's strftime format is
// turned into a picture string, or the caller's picture is taken instead, and the picture is then
// split into elements, thinned by the flags and printed. The time locale is cached in shared state
// guarded by a mutex.
struct LanguageId {
    const char* name;  // language_TERRITORY as in a POSIX locale name
    // The low ten bits name the language and the rest the region: 0x0407 and 0x0807 are both
    // German, for Germany and Switzerland.
    LANGID id;
};

// The first row of each language is the one used when only the language matches.
const LanguageId LANGUAGE_IDS[] = {
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_IN", 0x4009}, {"de_DE", 0x0407}, {"de_CH", 0x0807},
    {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C},
    {"fr_CH", 0x100C}, {"fr_LU", 0x140C}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_AR", 0x2C0A},
    {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"pt_BR", 0x0416},
    {"pt_PT", 0x0816}, {"sv_SE", 0x041D}, {"sv_FI", 0x081D}, {"fi_FI", 0x040B}, {"da_DK", 0x0406},
    {"nb_NO", 0x0414}, {"no_NO", 0x0414}, {"nn_NO", 0x0814}, {"is_IS", 0x040F}, {"pl_PL", 0x0415},
    {"cs_CZ", 0x0405}, {"sk_SK", 0x041B}, {"hu_HU", 0x040E}, {"ro_RO", 0x0418}, {"bg_BG", 0x0402},
    {"hr_HR", 0x041A}, {"sl_SI", 0x0424}, {"sr_RS", 0x241A}, {"et_EE", 0x0425}, {"lv_LV", 0x0426},
    {"lt_LT", 0x0427}, {"ru_RU", 0x0419}, {"uk_UA", 0x0422}, {"be_BY", 0x0423}, {"el_GR", 0x0408},
    {"tr_TR", 0x041F}, {"he_IL", 0x040D}, {"ar_SA", 0x0401}, {"ar_EG", 0x0C01}, {"fa_IR", 0x0429},
    {"hi_IN", 0x0439}, {"th_TH", 0x041E}, {"vi_VN", 0x042A}, {"id_ID", 0x0421}, {"ms_MY", 0x043E},
    {"ja_JP", 0x0411}, {"ko_KR", 0x0412}, {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04},
    {"zh_SG", 0x1004}, {"ca_ES", 0x0403}, {"eu_ES", 0x042D}, {"gl_ES", 0x0456},
};

// The answer for an empty, "C" or "POSIX" locale and for a language the table lacks.
constexpr LANGID ENGLISH_US = 0x0409;

// Callers pass the names in order of precedence, LC_ALL first. A variable set to nothing counts as
// unset, and the result is an empty string rather than null when none is set.
const char* FirstSet(const char* a, const char* b, const char* c) {
    for (const char* name : {a, b, c}) {
        const char* value = getenv(name);
        if (value != nullptr && value[0] != 0) return value;
    }
    return "";
}

// Searches the table twice, for the full name and then for the language alone, so that a listed
// territory wins over the language's first row. "de_AT.UTF-8" is cut to "de_AT" and gives 0x0C07;
// "de_LI" has no row and falls back to de_DE, 0x0407.
LANGID LanguageOfLocaleName(const char* localeName) {
    std::string name(localeName);
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return ENGLISH_US;
    std::string language = name.substr(0, name.find('_'));
    for (const LanguageId& row : LANGUAGE_IDS)
        if (name == row.name) return row.id;
    // The underscore has to follow directly, so a language matches as a whole: "e" does not match
    // "en_US". Equal prefixes also mean that the index lies within the row's name.
    for (const LanguageId& row : LANGUAGE_IDS)
        if (strncmp(row.name, language.c_str(), language.size()) == 0 && row.name[language.size()] == '_')
            return row.id;
    return ENGLISH_US;
}

// Text of the locale's LC_TIME in the locale's own character set (UTF-8 in all but old locales).
std::u16string LocaleText(const char* bytes, locale_t locale) {
    if (bytes == nullptr) return {};
    const char* codeset = nl_langinfo_l(CODESET, locale);
    if (codeset == nullptr || strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "ANSI_X3.4-1968") == 0)
        return HostFromUtf8(bytes);
    iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return HostFromUtf8(bytes);
    std::string utf8(strlen(bytes) * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes);
    size_t inLeft = strlen(bytes);
    char* out = utf8.data();
    size_t outLeft = utf8.size() - 1;
    iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    utf8.resize(static_cast<size_t>(out - utf8.data()));
    return HostFromUtf8(utf8.c_str());
}

// The host's time format as a picture of the platform's kind: h/hh (12 h), H/HH, mm, ss, tt.
std::u16string PictureOfStrftime(const std::string& format, locale_t locale) {
    std::u16string picture;
    std::string literal;  // bytes, decoded whole: one character may take several
    auto flushLiteral = [&] {
        if (literal.empty()) return;
        picture += u'\'';
        for (char16_t c : LocaleText(literal.c_str(), locale))
            picture += c == u'\'' ? std::u16string(u"''") : std::u16string(1, c);
        picture += u'\'';
        literal.clear();
    };
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            literal += format[i];
            continue;
        }
        char code = format[++i];
        while ((code == '-' || code == '_' || code == '0' || code == 'E' || code == 'O') && i + 1 < format.size())
            code = format[++i];
        const char* expansion = nullptr;
        switch (code) {
            case 'H': flushLiteral(); picture += u"HH"; break;
            case 'k': flushLiteral(); picture += u"H"; break;
            case 'I': flushLiteral(); picture += u"hh"; break;
            case 'l': flushLiteral(); picture += u"h"; break;
            case 'M': flushLiteral(); picture += u"mm"; break;
            case 'S': flushLiteral(); picture += u"ss"; break;
            case 'p': case 'P': flushLiteral(); picture += u"tt"; break;
            case 'T': expansion = "%H:%M:%S"; break;
            case 'R': expansion = "%H:%M"; break;
            case 'r': expansion = nl_langinfo_l(T_FMT_AMPM, locale); break;
            case 'X': expansion = nl_langinfo_l(T_FMT, locale); break;
            case '%': literal += '%'; break;
            default: break;  // zones and dates have no place in a time of day
        }
        if (expansion != nullptr && strstr(expansion, "%r") == nullptr && strstr(expansion, "%X") == nullptr) {
            flushLiteral();
            picture += PictureOfStrftime(expansion, locale);
        }
    }
    flushLiteral();
    return picture;
}

struct Element {
    char16_t letter;  // h, H, m, s, t, or 0 for literal text
    // Length of the run of letters; 1 prints without padding, 2 or more pads to two digits.
    size_t count;
    std::u16string text;
};

std::u16string FormatPicture(const std::u16string& picture, DWORD flags, const SYSTEMTIME& time, locale_t locale) {
    std::vector<Element> elements;
    for (size_t i = 0; i < picture.size();) {
        char16_t c = picture[i];
        if (c == u'\'') {
            std::u16string text;
            for (++i; i < picture.size(); ++i) {
                if (picture[i] == u'\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                        text += u'\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += picture[i];
            }
            elements.push_back({0, 0, text});
        } else if (c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't') {
            size_t count = 0;
            while (i < picture.size() && picture[i] == c) ++count, ++i;
            elements.push_back({c, count, {}});
        } else {
            elements.push_back({0, 0, std::u16string(1, c)});
            ++i;
        }
    }
    // Leaving an element out also removes the separator text before it, as the platform does;
    // where both the text before and the text after it hold a word (the units of "4時05分55秒" or
    // "4시 05분 55초"), the text after it is its unit and goes with it, and the one before stays
    // the previous element's, less the spaces at its end.
    auto holdsWord = [](const std::u16string& text) {
        for (char16_t c : text) {
            bool punctuation = (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) || c == 0xA0;
            if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0xC0 && !punctuation)) return true;
        }
        return false;
    };
    auto isSpace = [](char16_t c) { return c == u' ' || c == 0xA0 || c == 0x202F || c == 0x3000; };
    auto drop = [&](char16_t letter) {
        for (;;) {
            size_t i = 0;
            while (i < elements.size() && elements[i].letter != letter) ++i;
            if (i == elements.size()) return;
            size_t first = i;
            std::u16string before, after;
            while (first > 0 && elements[first - 1].letter == 0) before.insert(0, elements[--first].text);
            size_t last = i + 1;
            while (last < elements.size() && elements[last].letter == 0) after += elements[last++].text;
            if (first > 0 && holdsWord(before) && holdsWord(after)) {
                // Its unit goes; the spaces that parted it from the previous unit go too.
                while (!before.empty() && isSpace(before.back())) before.pop_back();
                elements.erase(elements.begin() + first, elements.begin() + last);
                elements.insert(elements.begin() + first, Element{0, 0, before});
                continue;
            }
            // At the start there is no separator before it: the one after it goes instead.
            if (first != 0) last = i + 1;
            elements.erase(elements.begin() + first, elements.begin() + last);
        }
    };
    if (flags & TIME_NOMINUTESORSECONDS) drop(u'm');
    if (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS)) drop(u's');
    bool force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;
    if (flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) drop(u't');

    std::u16string out;
    auto number = [&](unsigned value, size_t count) {
        std::string digits = std::to_string(value);
        if (count >= 2 && digits.size() < 2) digits = "0" + digits;
        for (char d : digits) out += static_cast<char16_t>(d);
    };
    for (const Element& e : elements) {
        switch (e.letter) {
            case 0: out += e.text; break;
            case u'h':
                if (force24) number(time.wHour, e.count);
                else number(time.wHour % 12 == 0 ? 12 : time.wHour % 12, e.count);
                break;
            case u'H': number(time.wHour, e.count); break;
            case u'm': number(time.wMinute, e.count); break;
            case u's': number(time.wSecond, e.count); break;
            case u't': {
                std::u16string text = LocaleText(nl_langinfo_l(time.wHour < 12 ? AM_STR : PM_STR, locale), locale);
                out += e.count == 1 ? text.substr(0, 1) : text;
                break;
            }
        }
    }
    return out;
}

// The LC_TIME locale the environment names, kept while the environment names the same one, so that
// a change of it (and every test) is followed without loading the locale at each call.
std::mutex timeLocaleLock;
std::string timeLocaleKey;
// Owned here and freed when replaced, so timeLocaleLock has to be held for as long as the handle
// is in use, not just while it is fetched.
locale_t timeLocale = static_cast<locale_t>(0);

locale_t HostTimeLocale() {
    std::string key = std::string(FirstSet("LC_ALL", "LC_TIME", "LANG")) + "\n" +
                      (getenv("LOCPATH") != nullptr ? getenv("LOCPATH") : "");
    if (timeLocale != static_cast<locale_t>(0) && key == timeLocaleKey) return timeLocale;
    // Its character set too, which its texts are written in.
    locale_t locale = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, FirstSet("LC_ALL", "LC_TIME", "LANG"), static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return timeLocale;
    if (timeLocale != static_cast<locale_t>(0)) freelocale(timeLocale);
    timeLocale = locale;
    timeLocaleKey = key;
    return timeLocale;
}

}  // namespace

LANGID GetUserDefaultUILanguage() { return LanguageOfLocaleName(FirstSet("LC_ALL", "LC_MESSAGES", "LANG")); }

// The identifier with zero in its upper bits, which is the default sort order.
LCID GetUserDefaultLCID() { return LanguageOfLocaleName(FirstSet("LC_ALL", "LC_TIME", "LANG")); }

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR out, int cchOut) {
    if (cchOut < 0 || (cchOut > 0 && out == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SYSTEMTIME now;
    if (time == nullptr) {
        GetLocalTime(&now);
        time = &now;
    } else if (time->wHour > 23 || time->wMinute > 59 || time->wSecond > 59) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Held until return, since another thread's call could otherwise free the locale while its
    // marker strings are being read.
    std::lock_guard<std::mutex> guard(timeLocaleLock);
    locale_t hostLocale = HostTimeLocale();
    if (hostLocale == static_cast<locale_t>(0)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    std::u16string picture;
    // A caller's picture replaces the locale's format but not its markers: tt is still written in
    // the host's language.
    if (format != nullptr) {
        picture = format;
    } else if (locale == LOCALE_INVARIANT) {
        picture = u"HH:mm:ss";
    } else {
        picture = PictureOfStrftime(nl_langinfo_l(T_FMT, hostLocale), hostLocale);
        if (picture.empty()) picture = u"HH:mm:ss";
    }
    std::u16string text = FormatPicture(picture, flags, *time, hostLocale);
    // The terminator is included, both in the size query and in the count returned after writing.
    size_t needed = text.size() + 1;
    if (cchOut == 0) return static_cast<int>(needed);
    if (needed > static_cast<size_t>(cchOut)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(out, text.c_str(), needed * sizeof(WCHAR));
    return static_cast<int>(needed);
}
