#pragma once

#include <QSet>
#include <QString>
#include <algorithm>
#include <map>
#include <vector>

#include "parameters/parameter_catalogue.h"

namespace varnex::test {

// The names the parameter catalogue gives each kind of control: text boxes of limits, check
// boxes of switches and alarm words, options of choices. The options of rows that share a
// control form one group, as they share a frame in the window.
struct CatalogueControlKinds {
    QSet<QString> texts;
    QSet<QString> checks;
    std::map<QString, std::vector<QString>> groups;  // option -> the options of its group
};

// Every control of the catalogue once, in catalogue order, with the kind of the first row
// that names it.
struct CatalogueControl {
    QString name;
    ParamKind kind;
};
inline const std::vector<CatalogueControl>& EachCatalogueControl() {
    static const std::vector<CatalogueControl> controls = [] {
        std::vector<CatalogueControl> list;
        QSet<QString> seen;
        for (const DeviceParameter& row : ParameterCatalogue()) {
            for (const ParamControl& control : row.controls) {
                const QString name = QString::fromLatin1(control.name);
                if (seen.contains(name)) continue;
                seen.insert(name);
                list.push_back({name, row.kind});
            }
        }
        return list;
    }();
    return controls;
}

inline const CatalogueControlKinds& CatalogueControls() {
    static const CatalogueControlKinds kinds = [] {
        CatalogueControlKinds k;
        const auto add = [](std::vector<QString>& list, const QString& name) {
            if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
        };
        for (const DeviceParameter& row : ParameterCatalogue()) {
            for (const ParamControl& control : row.controls) {
                const QString name = QString::fromLatin1(control.name);
                if (row.kind == ParamKind::Limit) k.texts.insert(name);
                if (row.kind == ParamKind::Switch || row.kind == ParamKind::AlarmWord) k.checks.insert(name);
            }
        }
        for (const DeviceParameter& row : ParameterCatalogue()) {
            if (row.kind != ParamKind::Choice) continue;
            std::vector<QString> group;
            for (const DeviceParameter& other : ParameterCatalogue()) {
                if (other.kind != ParamKind::Choice) continue;
                bool shares = false;
                for (const ParamControl& c : row.controls) shares = shares || other.HasControl(QString::fromLatin1(c.name));
                if (shares)
                    for (const ParamControl& c : other.controls) add(group, QString::fromLatin1(c.name));
            }
            for (const QString& member : group)
                for (const QString& name : group) add(k.groups[member], name);
        }
        return k;
    }();
    return kinds;
}

}  // namespace varnex::test
