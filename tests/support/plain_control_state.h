#pragma once

#include <QString>
#include <algorithm>
#include <map>
#include <vector>

#include "paramfile/control_state.h"
#include "support/catalogue_controls.h"

namespace varnex::test {

// The parameter window's control states on plain maps. Options belong to the groups of the
// catalogue, as they share a frame in the window.
class PlainControlState : public ControlState {
  public:
    int CheckState(const QString& control) const override { return Get(checks, control, 0); }
    bool OptionSelected(const QString& control) const override {
        return Get(options, control, false);
    }
    QString Text(const QString& control) const override { return Get(texts, control, QString()); }

    void SetCheckState(const QString& control, int state) override {
        sets.push_back(control);
        if (CheckState(control) != state) clicks.push_back(control);
        checks[control] = state;
    }
    void SetOptionSelected(const QString& control, bool selected) override {
        sets.push_back(control);
        if (selected)
            for (const QString& other : GroupOf(control)) options[other] = false;
        options[control] = selected;
    }
    void SetText(const QString& control, const QString& text) override {
        sets.push_back(control);
        texts[control] = text;
    }

    // The states alone, without the logs.
    bool SameStates(const PlainControlState& other) const {
        return Normal(checks, 0) == Normal(other.checks, 0) &&
               Normal(options, false) == Normal(other.options, false) &&
               Normal(texts, QString()) == Normal(other.texts, QString());
    }

    // The options of the group that `control` belongs to.
    static const std::vector<QString>& GroupOf(const QString& control) {
        static const std::vector<QString> none;
        const auto& groups = CatalogueControls().groups;
        const auto it = groups.find(control);
        return it == groups.end() ? none : it->second;
    }

    std::map<QString, int> checks;
    std::map<QString, bool> options;
    std::map<QString, QString> texts;
    std::vector<QString> sets;    // every control set, in order
    std::vector<QString> clicks;  // check boxes whose state changed (their click reaction ran)

  private:
    template <typename V>
    static V Get(const std::map<QString, V>& map, const QString& key, V fallback) {
        const auto it = map.find(key);
        return it == map.end() ? fallback : it->second;
    }
    // Entries holding the default are the same as missing ones.
    template <typename V>
    static std::map<QString, V> Normal(const std::map<QString, V>& map, const V& fallback) {
        std::map<QString, V> out;
        for (const auto& [key, value] : map)
            if (value != fallback) out.emplace(key, value);
        return out;
    }
};

}  // namespace varnex::test
