#pragma once
// Reads back what a script's `print POINTER` lines gave.
#include <map>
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

}  // namespace ts::testing
