#pragma once
// Reads back what a run printed: its `print POINTER` lines and its run line.
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace ts::testing {

// The lines "POINTER VALUE" of `print`, by pointer. Pointers may hold spaces: the value is the
// first tail after a space that parses as JSON.
inline std::map<std::string, nlohmann::json> printedValues(const std::string& out) {
    std::map<std::string, nlohmann::json> m;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] != '/') continue;
        for (auto sp = line.find(' '); sp != std::string::npos; sp = line.find(' ', sp + 1)) {
            auto v = nlohmann::json::parse(line.substr(sp + 1), nullptr, false);
            if (v.is_discarded()) continue;
            m[line.substr(0, sp)] = v;
            break;
        }
    }
    return m;
}

// The value the first `print POINTER` line gave (a pointer without spaces), null when none did.
inline nlohmann::json printed(const std::string& out, const std::string& pointer) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(pointer + " ", 0) == 0)
            return nlohmann::json::parse(line.substr(pointer.size() + 1));
    return nullptr;
}

// The run's line: "run: finish SPEEDS km/h, state HASH", empty when the run printed none.
inline std::string runLineOf(const std::string& out) {
    std::smatch m;
    static const std::regex line(R"(run: finish [^\n]*, state [0-9a-f]{16})");
    return std::regex_search(out, m, line) ? m.str() : std::string();
}

}  // namespace ts::testing
