// The one-pass reader of plain JSON must give what the full parser gives, value types included
// (an integer read as a double, or a signed read as unsigned, would change how templates set
// fields), and must give up on everything it does not take so the full parser can name the fault.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/resources.h"

namespace ts {
namespace {

// Equal trees with equal value types all the way down (nlohmann's == calls 1 and 1u and 1.0
// equal).
::testing::AssertionResult sameTree(const nlohmann::json& a, const nlohmann::json& b,
                                    const std::string& at = "") {
    if (a.type() != b.type())
        return ::testing::AssertionFailure() << at << ": " << a.type_name() << " " << a.dump()
                                             << " against " << b.type_name() << " " << b.dump();
    if (a.is_object()) {
        if (a.size() != b.size())
            return ::testing::AssertionFailure()
                   << at << ": " << a.size() << " against " << b.size() << " members";
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key()))
                return ::testing::AssertionFailure() << at << ": no member " << it.key();
            if (auto r = sameTree(it.value(), b.at(it.key()), at + "/" + it.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return ::testing::AssertionFailure()
                   << at << ": " << a.size() << " against " << b.size() << " items";
        for (std::size_t i = 0; i < a.size(); ++i)
            if (auto r = sameTree(a[i], b[i], at + "/" + std::to_string(i)); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a.is_number_float()) {
        // Bit for bit: the numbers feed the simulation.
        const double x = a.get<double>(), y = b.get<double>();
        if (std::memcmp(&x, &y, sizeof x) != 0)
            return ::testing::AssertionFailure() << at << ": " << x << " against " << y;
        return ::testing::AssertionSuccess();
    }
    if (a != b)
        return ::testing::AssertionFailure() << at << ": " << a.dump() << " against " << b.dump();
    return ::testing::AssertionSuccess();
}

TEST(PlainJson, ReadsWhatTheFullParserReads) {
    const char* cases[] = {
        R"({"a": 1, "b": -1, "c": 0, "d": -0, "e": 1.5, "f": -2.5e-3, "g": 1E+2, "h": 0.1})",
        R"([18446744073709551615, -9223372036854775808, 9223372036854775807, 3.0, 1e308])",
        R"([0.30000000000000004, 2.2250738585072014e-308, 123456789012345678901234567890.0])",
        R"({"s": "tab\tnew\nquote\" back\\ slash\/ \b\f\r", "u": "\u0041\u00e9\u20ac\u0000x"})",
        "{\"utf8\": \"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97\"}",
        R"({"dup": 1, "dup": [2], "x": {}, "y": [], "z": [[], {}, [{}]]})",
        " \r\n\t{ \"t\" : true , \"f\" : false , \"n\" : null } \n",
        R"("just a string")",
        "42",
        "-7",
        "[true,false,null]",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const auto plain = parsePlainJson(text, 64);
        ASSERT_TRUE(plain.has_value());
        EXPECT_TRUE(sameTree(*plain, nlohmann::json::parse(text)));
    }
}

// Space between tokens is skipped many bytes at a time: runs of every length up to past two
// blocks, of each kind of space and their mix, starting at every offset, with a byte that is not
// JSON space (form feed, vertical tab, a UTF-8 lead byte, a letter) at every place in the run;
// the last run reaches the end of the text. Wherever the full parser reads the text, the
// one-pass reader reads the same tree; wherever it refuses, so does the reader.
TEST(PlainJson, SkipsSpaceOfAnyRunAsTheFullParserDoes) {
    const std::string fills[] = {" ", "\t", "\n", "\r\n", " \t\r\n  "};
    const char strays[] = {'\f', '\v', '\x80', 'x', '\0'};
    int read = 0, refused = 0;
    for (int lead = 0; lead < 16; ++lead) {
        for (int length = 0; length <= 40; ++length) {
            for (const std::string& fill : fills) {
                std::string run;
                while (static_cast<int>(run.size()) < length) run += fill;
                run.resize(static_cast<std::size_t>(length));
                // Clean, then with one stray byte at each place of the run.
                for (int at = -1; at < length; ++at) {
                    for (const char stray : strays) {
                        std::string gap = run;
                        if (at >= 0) gap[static_cast<std::size_t>(at)] = stray;
                        const std::string text = std::string(static_cast<std::size_t>(lead), ' ') +
                                                 "[1," + gap + "2," + gap + "{\"a\":" + gap +
                                                 "\"x\"" + gap + "}" + gap + "]" + gap;
                        const auto plain = parsePlainJson(text, 64);
                        const auto full = nlohmann::json::parse(text, nullptr, false);
                        if (full.is_discarded()) {
                            ASSERT_FALSE(plain.has_value())
                                << "lead " << lead << " length " << length << " at " << at;
                            ++refused;
                        } else {
                            ASSERT_TRUE(plain.has_value())
                                << "lead " << lead << " length " << length << " at " << at;
                            ASSERT_TRUE(sameTree(*plain, full));
                            ++read;
                        }
                        if (at < 0) break;  // the clean run once
                    }
                }
            }
        }
    }
    // Both sides taken: a walk that only ever refused (or read) would prove little.
    EXPECT_GT(read, 1000);
    EXPECT_GT(refused, 1000);
}

// Strings are read past plain bytes many at a time: strings of every length up to past two
// blocks, starting at every offset, with one byte or sequence that is not plain (a quote, an
// escape, a control byte, UTF-8 good and bad) at every place, and a string cut off by the end
// of the text. The same trees and the same refusals as the full parser.
TEST(PlainJson, ReadsStringsOfAnyLengthAsTheFullParserDoes) {
    const std::string inserts[] = {
        "\"",           "\\\"",     "\\n",          "\\u00e9",          "\\q",  "\x01",     "\x1f",
        "\x7f",         "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x9a\x97", "\xc3", "\xc0\xaf", "\xff",
        "\xed\xa0\x80", "\xe2\x82"};
    int read = 0, refused = 0;
    for (int lead = 0; lead < 16; ++lead) {
        for (int length = 0; length <= 40; ++length) {
            const std::string plainRun(static_cast<std::size_t>(length), 'k');
            for (int at = -1; at <= length; ++at) {
                for (const std::string& insert : inserts) {
                    std::string body = plainRun;
                    if (at >= 0) body.insert(static_cast<std::size_t>(at), insert);
                    for (const bool closed : {true, false}) {
                        std::string text = "{\"";
                        text.append(static_cast<std::size_t>(lead), 'n');
                        text += "\": \"";
                        text += body;
                        if (closed) text += "\"}";
                        const auto plain = parsePlainJson(text, 64);
                        const auto full = nlohmann::json::parse(text, nullptr, false);
                        if (full.is_discarded()) {
                            ASSERT_FALSE(plain.has_value()) << text;
                            ++refused;
                        } else {
                            ASSERT_TRUE(plain.has_value()) << text;
                            ASSERT_TRUE(sameTree(*plain, full)) << text;
                            ++read;
                        }
                    }
                    if (at < 0) break;  // the plain string once
                }
            }
        }
    }
    EXPECT_GT(read, 1000);
    EXPECT_GT(refused, 1000);
}

// Short decimals are worked out with one exact division or multiplication; every double must
// come out bit for bit as from_chars reads it: the edges of the shortcut (2^53, 10^±22, nineteen
// digits) and some thousands of decimals of every shape around them.
TEST(PlainJson, ReadsDecimalsBitForBitAsFromChars) {
    std::vector<std::string> cases = {"0.0",
                                      "-0.0",
                                      "0e0",
                                      "-0e5",
                                      "1.5",
                                      "0.1",
                                      "0.2",
                                      "0.3",
                                      "1450.0",
                                      "-0.22",
                                      "9007199254740992.0",
                                      "9007199254740993.0",
                                      "9007199254740991.5",
                                      "900719925474099.25",
                                      "1e22",
                                      "1e23",
                                      "1e-22",
                                      "1e-23",
                                      "4.9e-324",
                                      "2.2250738585072014e-308",
                                      "1.7976931348623157e308",
                                      "123456789012345678.5",
                                      "1234567890123456789.0",
                                      "12345678901234567890.0",
                                      "0.000000000000000000001",
                                      "1E+2",
                                      "5e-1",
                                      "3.14159265358979",
                                      "0.30000000000000004",
                                      "100000000000000000000000e-22"};
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (rng() % 4 == 0) text += '-';
        const int digits = 1 + static_cast<int>(rng() % 20);
        const int point = static_cast<int>(rng() % static_cast<unsigned>(digits));
        for (int d = 0; d < digits; ++d) {
            // No leading zero before other digits: JSON refuses "01".
            const char c = static_cast<char>('0' + rng() % 10);
            text += (d == 0 && point > 0 && c == '0') ? '1' : c;
            if (d == point) text += '.';
        }
        if (text.back() == '.') text += static_cast<char>('0' + rng() % 10);
        if (rng() % 3 == 0) {
            text += (rng() % 2) ? 'e' : 'E';
            const int e = static_cast<int>(rng() % 61) - 30;
            if (e < 0 || rng() % 2) text += e < 0 ? '-' : '+';
            text += std::to_string(e < 0 ? -e : e);
        }
        cases.push_back(text);
    }
    for (const std::string& number : cases) {
        SCOPED_TRACE(number);
        double expected = 0.0;
        const auto r = std::from_chars(number.data(), number.data() + number.size(), expected);
        ASSERT_EQ(r.ptr, number.data() + number.size());
        const auto plain = parsePlainJson("[" + number + "]", 64);
        if (r.ec != std::errc() || !std::isfinite(expected)) {
            EXPECT_FALSE(plain.has_value());  // out of range: the full parser names it
            continue;
        }
        ASSERT_TRUE(plain.has_value());
        ASSERT_TRUE(plain->at(0).is_number_float());
        const double got = plain->at(0).get<double>();
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " against " << expected;
    }
}

TEST(PlainJson, GivesUpOnWhatItDoesNotTake) {
    const char* cases[] = {
        "",
        "   ",
        "{",
        "[1, 2",
        "[1, 2,]",
        R"({"a" 1})",
        R"({"a": 1,})",
        R"({a: 1})",
        "[01]",
        "[1.]",
        "[.5]",
        "[1e]",
        "[-]",
        "[+1]",
        "[1e400]",
        "[18446744073709551616]",  // past 64 bits: the full parser makes it a double
        "[-9223372036854775809]",
        "[1e-400]",
        R"(["\ud83d\ude97"])",  // surrogate pairs go to the full parser
        R"(["\x"])",
        R"(["\u12g4"])",
        "[\"a\nb\"]",          // raw control character in a string
        "[\"\xc3\"]",          // cut-off UTF-8
        "[\"\xed\xa0\x80\"]",  // an encoded surrogate
        "[\"\xc0\xaf\"]",      // overlong
        "\xef\xbb\xbf{}",      // byte-order mark
        "[tru]",
        "[nul]",
        "{} {}",
        "[1] x",
        "[NaN]",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parsePlainJson(text, 64).has_value());
    }
}

TEST(PlainJson, GivesUpPastTheNestingLimit) {
    const std::string five = "[[{\"a\": [[1]]}]]";
    ASSERT_TRUE(parsePlainJson(five, 5).has_value());
    EXPECT_TRUE(sameTree(*parsePlainJson(five, 5), nlohmann::json::parse(five)));
    EXPECT_FALSE(parsePlainJson(five, 4).has_value());
    // Far past the limit: no recursion that deep is tried.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(parsePlainJson(deep, 256).has_value());
}

TEST(PlainJson, ReadsEveryAssetAsTheFullParserDoes) {
    int files = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(TS_SOURCE_DIR "/assets")) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        const auto plain = parsePlainJson(text, 64);
        ASSERT_TRUE(plain.has_value());
        EXPECT_TRUE(sameTree(*plain, nlohmann::json::parse(text)));
        ++files;
    }
    // The scenes and cars at least: an empty walk would prove nothing.
    EXPECT_GT(files, 10);
}

// A pipe in place of a resource is refused at once, naming the file: opening one for reading
// waits for a writer, and a game blocked there could not even be stopped by SIGTERM.
TEST(PlainJson, APipeInPlaceOfAResourceIsRefusedAtOnce) {
    namespace fs = std::filesystem;
    const fs::path root =
        fs::temp_directory_path() / ("ts_pipe_json_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::string text = "{\"items\": [";
    for (int i = 0; i < 3000; ++i) text += (i ? ",\n" : "") + std::to_string(i * 7) + ".25";
    text += "], \"name\": \"tail\"}";
    std::ofstream(root / "File.json", std::ios::binary) << text;
    ASSERT_EQ(::mkfifo((root / "Pipe.json").c_str(), 0600), 0);
    Log log;
    log.setEchoToStderr(false);
    Resources resources(root, log);
    auto pending = std::async(std::launch::async, [&] { return resources.json("Pipe"); });
    if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // A writer that comes and goes lets the blocked open return, so the test can end.
        const int fd = ::open((root / "Pipe.json").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        pending.wait();
        fs::remove_all(root);
        FAIL() << "reading the pipe waited for a writer";
    }
    EXPECT_EQ(pending.get(), nullptr);
    ASSERT_EQ(log.captured().size(), 1u);
    EXPECT_NE(log.captured()[0].text.find((root / "Pipe.json").string() +
                                          ": cannot open: a FIFO, not a regular file"),
              std::string::npos)
        << log.captured()[0].text;
    // A file beside it is read as ever.
    const nlohmann::json* fromFile = resources.json("File");
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->at("items").size(), 3000u);
    fs::remove_all(root);
}

}  // namespace
}  // namespace ts
