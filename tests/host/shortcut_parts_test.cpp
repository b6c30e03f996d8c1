// The parts one shortcut text holds, as both builds read them (their starts are in shell_test and
// the Wine comparison), and the text the device tool writes for them.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/shortcut.h"
#include "platform/host/internal/utf.h"

namespace {

std::string Utf16(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    // The braces append both bytes as a list, so the zero high byte of an ASCII letter is kept;
    // appending a C string would stop at it.
    for (char16_t unit : text) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    return bytes;
}

// Only this file exists, so that an unquoted target with spaces has an end to find.
bool Exists(const std::u16string& candidate) { return candidate == u"\\Program Files\\App\\my app.exe"; }

// The number before the # is not held against the length of the text: rows with 7, with 0, with no
// number and even with no # must all parse.
TEST(ShortcutParts, EachPartIsReadAndTheRestIsTheCommand) {
    struct Case {
        const char* name;
        // A std::string and not a C string, since the UTF-16 row holds zero bytes that would end a
        // C string early.
        std::string text;
        ShortcutParts expected;
    } cases[] = {
        {"icon after a quoted target", "7#\"\\Program Files\\App\\my app.exe\" -x \"q r\"?\\Windows\\icons.dll,-101",
         {u"\\Program Files\\App\\my app.exe", u"-x \"q r\"", u"\\Windows\\icons.dll,-101", false}},
        {"named", "12#:tmail d.txt", {u"tmail", u"d.txt", u"", true}},
        {"named, blanks after the colon", "0#:  \"\\Windows\\a\\\" ?\\Windows\\icons.dll,-2",
         {u"\\Windows\\a\\", u"", u"\\Windows\\icons.dll,-2", true}},
        {"a query is no icon", "0#\\Windows\\web.exe http://x/?a=1", {u"\\Windows\\web.exe", u"http://x/?a=1", u"", false}},
        {"a quoted icon with its index", "#a.exe x?\"\\y z.dll\",3", {u"a.exe", u"x", u"\"\\y z.dll\",3", false}},
        {"a question mark in quotes stays", "\"a.exe\" \"x?\\y,1\" ?", {u"a.exe", u"\"x?\\y,1\"", u"", false}},
        {"unquoted target with spaces", "0#\\Program Files\\App\\my app.exe one two",
         {u"\\Program Files\\App\\my app.exe", u"one two", u"", false}},
        {"UTF-16, named with an icon", Utf16(u"0#:m\u00E9 both?\\m.exe,-2\r\nmore"), {u"m\u00E9", u"both", u"\\m.exe,-2", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutParts parts;
        ASSERT_TRUE(ParseShortcut(c.text, Exists, &parts));
        EXPECT_EQ(HostToUtf8(c.expected.target.c_str()), HostToUtf8(parts.target.c_str()));
        EXPECT_EQ(HostToUtf8(c.expected.arguments.c_str()), HostToUtf8(parts.arguments.c_str()));
        EXPECT_EQ(HostToUtf8(c.expected.icon.c_str()), HostToUtf8(parts.icon.c_str()));
        EXPECT_EQ(c.expected.macro, parts.macro);
    }
}

TEST(ShortcutParts, NoTargetLeavesTheRecordAsItWas) {
    // A lone byte-order mark counts as empty text, and a pair of quotes with nothing between them
    // is no target even with an argument behind it.
    for (std::string text : {"", "#", "12#", "0#   ?\\Windows\\x.dll,-1", "#:", "\xFF\xFE", "\"\" x"}) {
        SCOPED_TRACE(text);
        // Each field starts with something to lose, so clearing the record before failing would
        // show as well as filling it in.
        ShortcutParts parts = {u"kept", u"a", u"i", true};
        EXPECT_FALSE(ParseShortcut(text, Exists, &parts));
        EXPECT_TRUE(parts.target == u"kept" && parts.arguments == u"a" && parts.icon == u"i" && parts.macro);
    }
}

// The number written is the count of characters after the #: \Windows\a.exe has 14, and its two
// quotes make 16.
TEST(ShortcutParts, WrittenPartsReadBackAsTheyWere) {
    struct Case {
        ShortcutParts parts;
        const char* text;
    } cases[] = {
        {{u"\\Windows\\a.exe"}, "16#\"\\Windows\\a.exe\""},
        {{u"tmail", u"d.txt", u"\\Windows\\tmail.exe,-2", true}, "36#:\"tmail\" d.txt?\\Windows\\tmail.exe,-2"},
        // Without the empty icon suffix the argument would be read as the icon.
        {{u"a.exe", u"?\\x.dll,1"}, "18#\"a.exe\" ?\\x.dll,1?"},
        {{u"\\Program Files\\App\\my app.exe", u"\"q r\" http://x/?a=1"},
         "51#\"\\Program Files\\App\\my app.exe\" \"q r\" http://x/?a=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::u16string text;
        ASSERT_TRUE(FormatShortcut(c.parts, &text));
        EXPECT_EQ(c.text, HostToUtf8(text.c_str()));
        ShortcutParts reread;
        // The parser must keep the query in the last row as an argument although no empty icon
        // suffix follows it.
        ASSERT_TRUE(ParseShortcut(HostToUtf8(text.c_str()), Exists, &reread));
        EXPECT_TRUE(reread.target == c.parts.target && reread.arguments == c.parts.arguments &&
                    reread.icon == c.parts.icon && reread.macro == c.parts.macro);
    }
}

TEST(ShortcutParts, PartsThatWouldReadBackOtherwiseAreNotWritten) {
    // These rows would be split elsewhere when read: a quote inside the target closes it early, a
    // newline ends the text, and an open quote in the arguments hides the question mark that
    // starts the icon.
    const ShortcutParts unwritable[] = {
        {u""},
        {u"a \"b\".exe"},
        {u" a.exe"},
        {u"a.exe", u"one\ntwo"},
        {u"a.exe", u"x ", u""},
        {u"a.exe", u"", u"no icon"},
        {u"a.exe", u"", u"\\a.dll?\\b.dll,1"},
        {u"a.exe", u"\"open", u"\\a.dll,1"},
        {u"a.exe", u"?\\x.dll \"open"},
    };
    for (const ShortcutParts& parts : unwritable) {
        SCOPED_TRACE(HostToUtf8((parts.target + u"|" + parts.arguments + u"|" + parts.icon).c_str()));
        std::u16string text = u"kept";
        EXPECT_FALSE(FormatShortcut(parts, &text));
        EXPECT_TRUE(text == u"kept");
    }
}

}  // namespace
