// The UTF-8 and JSON-depth checks that guard the store's command line, scripts and asset files.
#include <gtest/gtest.h>

#include <string>

#include "core/json_text.h"
#include "core/utf8.h"

namespace ts {
namespace {

TEST(Utf8, AcceptsWellFormedTextAndRefusesEveryKindOfMalformedSequence) {
    struct Row {
        std::string text;
        bool valid;
    };
    const Row rows[] = {
        {"", true},
        {"Cash", true},
        {"caf\xc3\xa9", true},           // 2 bytes
        {"\xe2\x82\xac", true},          // 3 bytes (euro sign)
        {"\xf0\x9f\x9a\x97", true},      // 4 bytes
        {"\xf4\x8f\xbf\xbf", true},      // U+10FFFF, the last code point
        {std::string("a\0b", 3), true},  // NUL is a character (refused by the key rules)
        {"\xff", false},                 // never in UTF-8
        {"\x80", false},                 // stray continuation byte
        {"\xc3", false},                 // cut short
        {"\xe2\x82", false},             // cut short
        {"\xc0\xaf", false},             // overlong '/'
        {"\xe0\x80\xaf", false},         // overlong '/'
        {"\xf0\x80\x80\xaf", false},     // overlong '/'
        {"\xed\xa0\x80", false},         // surrogate U+D800
        {"\xf4\x90\x80\x80", false},     // above U+10FFFF
        {"\xc3\x28", false},             // bad continuation
        {"ok\xe2\x82\xac"
         "then\xfe",
         false},  // bad byte after good text
    };
    for (const Row& r : rows) EXPECT_EQ(isValidUtf8(r.text), r.valid) << r.text;
}

// A name from a scene or a store key printed on the terminal cannot clear the screen, start an
// escape sequence or turn the rest of the line around.
TEST(TerminalSafe, EscapesControlAndBidiCharactersAndStrayBytesOnly) {
    struct Row {
        std::string text, shown;
    };
    const Row rows[] = {
        {"Canvas/Pre-run/Menu Bar", "Canvas/Pre-run/Menu Bar"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"a\nb\tc\rd", "a\\x0ab\\x09c\\x0dd"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x9b", "c1 \\x9b"},
        {"\xe2\x80\xae"
         "evil",
         "\\u202eevil"},                                   // right-to-left override
        {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069"},  // isolates
        {"\xe2\x80\x8f\xd8\x9c", "\\u200f\\u061c"},        // marks
        {"\xe2\x80\xafno-break", "\xe2\x80\xafno-break"},  // a plain space character stays
        {"bad\xff\xc3", "bad\\xff\\xc3"},
    };
    for (const Row& r : rows) EXPECT_EQ(terminalSafe(r.text), r.shown) << r.shown;
}

TEST(JsonDepth, CountsBracketsOutsideStringsOnly) {
    EXPECT_EQ(jsonNestingDepth("1"), 0u);
    EXPECT_EQ(jsonNestingDepth(R"({"a": [1, {"b": []}]})"), 4u);
    // Brackets inside strings, also after escaped quotes and backslashes, do not count.
    EXPECT_EQ(jsonNestingDepth(R"({"name": "[[[{{{", "x": "\"[[", "y": "\\"})"), 1u);
    EXPECT_EQ(jsonNestingDepth(R"(["\\", [[]]])"), 3u);
    // Deeper than the limit: stops at the bracket that went over, and says where.
    const std::string deep = std::string(1000, '[') + std::string(1000, ']');
    std::size_t where = 0;
    EXPECT_EQ(jsonNestingDepth(deep, 256, &where), 257u);
    EXPECT_EQ(where, 256u);
    EXPECT_EQ(jsonNestingDepth(std::string(256, '[') + std::string(256, ']')), 256u);
}

}  // namespace
}  // namespace ts
