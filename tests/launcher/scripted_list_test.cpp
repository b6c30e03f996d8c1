// The stand-ins' lists from the environment: decimal unless marked hexadecimal, and a list that
// does not read whole gives nothing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "tests/standins/scripted_list.h"

namespace {

TEST(ScriptedList, NumbersAreDecimalUnlessMarkedHexadecimal) {
    struct Case {
        const char* text;
        std::vector<long> expected;
    };
    const Case cases[] = {
        {"8,8,9", {8, 8, 9}},
        {"40,-10", {40, -10}},
        {"0x5100", {0x5100}},
        {"-0x10", {-16}},
        {"010,08", {10, 8}},
        {"8,down", {}},
        {"8,", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setenv("TARVEL_SCRIPTED_LIST_TEST", c.text, 1);
        EXPECT_EQ(ScriptedList("TARVEL_SCRIPTED_LIST_TEST"), c.expected);
    }
    unsetenv("TARVEL_SCRIPTED_LIST_TEST");
}

}  // namespace
