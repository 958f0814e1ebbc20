// Opening outside addresses: https only, and the address can never become a command.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/log.h"
#include "platform/web.h"

namespace ts {
namespace {

// Checks which web addresses may be opened and how an accepted one is handed to the outside opener
// program. The address test is a table of strings with the expected verdict. The other tests start
// real processes: open() launches the opener, and reap() is then called repeatedly until running()
// drops to zero. Failures must show up as log entries, either from open() or from the reap() that
// collects the process.
TEST(WebAddressTest, OnlyWellFormedHttpsAddressesAreAllowed) {
    struct Row {
        const char* url;
        bool allowed;
    };
    // The refused rows lack the https scheme, have no host, or hold a space, a control character
    // or a byte outside ASCII. Shell characters such as $( are allowed, because the address is
    // passed on without a shell reading it.
    const Row rows[] = {
        {"https://example.org/channel", true},
        {"https://example.org/a?b=c&d=$(reboot)", true},  // passed as one argument, harmless
        {"http://example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.org", false},
        {"https://example.org/\nrm -rf", false},
        {"https://example.org/\x7f", false},
        {"https://example.org/\xe2\x80\xaegro.elpmaxe", false},  // RIGHT-TO-LEFT OVERRIDE
        {"https://example.org/\xe2\x81\xa6x", false},            // LEFT-TO-RIGHT ISOLATE
        {"https://\xd0\xb5xample.org", false},                   // Cyrillic look-alike e
        {"https://example.org/caf\xc3\xa9", false},
        {"https://example.org/\xff", false},
        {"https://example.org/%E2%80%AE", true},  // escaped, it is plain ASCII
        {"", false},
    };
    for (const Row& r : rows) EXPECT_EQ(isAllowedWebAddress(r.url), r.allowed) << r.url;
}

TEST(WebAddressTest, TheAddressReachesTheOpenerAsOneArgument) {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and dir holds
    // the real folder name afterwards.
    std::string dir = (std::filesystem::temp_directory_path() / "ts_web_XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::filesystem::path opener = std::filesystem::path(dir) / "opener";
    const std::filesystem::path out = std::filesystem::path(dir) / "args";
    {
        // The inner block closes the stream before the script is run; until then its text may be
        // unwritten, and a file still open for writing may refuse to execute.
        std::ofstream s(opener);
        // The script writes the argument count and then each argument, with a bar after each. One
        // intact address gives "1|address|"; an address split in two would start with "2|".
        s << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << "'\n";
    }
    ::chmod(opener.c_str(), 0755);
    Log log;
    log.setEchoToStderr(false);
    // Read by a shell, this text would run touch and create the file "pwned" in the test folder;
    // the check below looks for that file.
    const std::string url = "https://example.org/x;touch${IFS}" + dir + "/pwned&y=`id`";
    WebOpener web(WebOpenerSettings{opener.string()});
    web.open(url, log);
    // The opener runs on its own, so the test polls for its end: at most 500 waits of 10 ms, about
    // 5 seconds.
    for (int i = 0; i < 500 && web.running() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        web.reap(log);
    }
    EXPECT_EQ(web.running(), 0u) << "the finished opener is collected, not left a zombie";
    std::stringstream got;
    got << std::ifstream(out).rdbuf();
    EXPECT_EQ(got.str(), "1|" + url + "|");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir) / "pwned"));
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    std::filesystem::remove_all(dir);
}

TEST(WebAddressTest, FailuresAreLoggedNotThrown) {
    Log log;
    log.setEchoToStderr(false);
    WebOpener missing(WebOpenerSettings{"/nonexistent/opener"});
    missing.open("https://example.org", log);
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    WebOpener plain;
    // An address that is refused counts as a warning, while an opener that cannot be started
    // counts as an error.
    plain.open("ftp://example.org", log);
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    // An opener that runs but fails is reported when it is collected.
    WebOpener failing(WebOpenerSettings{"false"});
    failing.open("https://example.org/x", log);
    for (int i = 0; i < 500 && failing.running() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        failing.reap(log);
    }
    // One error comes from the opener that could not start and one from this failed exit, since
    // all three openers share the log.
    EXPECT_EQ(log.count(LogLevel::Error), 2u);
    EXPECT_NE(log.captured().back().text.find("exited with status 1"), std::string::npos);
}

}  // namespace
}  // namespace ts
