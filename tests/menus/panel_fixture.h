#pragma once
// A paged panel (showroom or level selector) built as one tree: a root carrying the behaviour and
// one child per member, named after the member, in the scene's start state (the page of entry 1).
// The page check looks at every member at once, so a step that forgets or over-reaches shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine.h"

namespace ts::panel_testing {

using nlohmann::json;

struct PanelShape {
    std::string type;                   // the behaviour's registered name
    std::string picture;                // "Car" or "LevelImg"
    int entries;                        // 10 or 6
    int nextUpTo;                       // highest forward arrow member (Next2 … NextN)
    json extraFields = json::object();  // further members (OnSuccess …) and the objects for them
    std::vector<std::string> extraObjects;
};

struct Member {
    std::string name;
    int entry;  // the entry it belongs to: picture/select/lock of k; Next k; Back k
    enum Kind { Picture, Select, Lock, Next, Back } kind;
};

inline std::vector<Member> members(const PanelShape& s) {
    std::vector<Member> out;
    for (int k = 1; k <= s.entries; ++k) {
        out.push_back({s.picture + std::to_string(k), k, Member::Picture});
        out.push_back({"Select" + std::to_string(k), k, Member::Select});
        if (k >= 2) out.push_back({"Locked" + std::to_string(k), k, Member::Lock});
        if (k < s.entries) out.push_back({"Back" + std::to_string(k), k, Member::Back});
    }
    for (int k = 2; k <= s.nextUpTo; ++k)
        out.push_back({"Next" + std::to_string(k), k, Member::Next});
    return out;
}

// The tree: root "Panel" with the behaviour, its members pointing at the children.
inline json panelTree(const PanelShape& s) {
    json component = {{"type", s.type}};
    json children = json::array();
    for (const Member& m : members(s)) {
        component[m.name] = m.name;
        const bool startShown = (m.kind == Member::Picture && m.entry == 1) ||
                                (m.kind == Member::Select && m.entry == 1) ||
                                (m.kind == Member::Next && m.entry == 2);
        children.push_back({{"name", m.name}, {"shown", startShown}});
    }
    for (auto& [k, v] : s.extraFields.items()) component[k] = v;
    for (const std::string& name : s.extraObjects)
        children.push_back({{"name", name}, {"shown", false}});
    return {{"name", "Panel"}, {"components", {component}}, {"children", children}};
}

// Whether `m` belongs to the page of entry k, given which entries are unlocked. Forward arrows
// past the last entry (the level selector's Next7 … Next9) are on no page.
inline bool onPage(const Member& m, int k, int entries, const std::function<bool(int)>& unlocked) {
    switch (m.kind) {
        case Member::Picture:
            return m.entry == k;
        case Member::Select:
            return m.entry == k && (k == 1 || unlocked(k));
        case Member::Lock:
            return m.entry == k && !unlocked(k);
        case Member::Next:
            return m.entry == k + 1 && m.entry <= entries;
        case Member::Back:
            return m.entry == k - 1;
    }
    return false;
}

// Every member shown exactly when it belongs to the page of entry k.
inline void expectPage(const SceneObject& panel, const PanelShape& s, int k,
                       const std::function<bool(int)>& unlocked, const std::string& when) {
    std::string wrong;
    for (const Member& m : members(s)) {
        if (m.kind == Member::Next && m.entry > s.entries) continue;  // checked by the caller
        const bool shown = panel.find(m.name)->shown();
        if (shown != onPage(m, k, s.entries, unlocked))
            wrong += " " + m.name + (shown ? " (shown)" : " (hidden)");
    }
    EXPECT_TRUE(wrong.empty()) << "page " << k << " " << when << ":" << wrong;
}

}  // namespace ts::panel_testing
