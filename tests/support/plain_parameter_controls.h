/*
 * Keeps control states in maps keyed by control name, where a missing entry reads as the default,
 * so a test can read before it sets anything. The setters for texts, checks and options ignore a
 * name that the catalogue does not list under their kind; otherwise they store the value and then
 * call LiftNotReadMark with this object and the type code. Flags and captions take any name. The
 * maps are public, and writing to them directly skips these checks and reactions.
 */
#pragma once

#include <QSet>
#include <QString>
#include <map>
#include <vector>

#include "parameters/parameter_controls.h"
#include "support/catalogue_controls.h"

namespace varnex::test {

// The parameter window's controls on plain maps, for reads and writes without a window. What
// kind a control is comes from the catalogue (CatalogueControls); every other name (frames,
// labels, buttons) only has flags and a caption. Like the window, everything starts enabled and shown, no box
// ticked, no option selected, every text empty; the impedance switch has the window's click
// reaction, and setting a control lifts its parameter's not-read mark.
class PlainParameterControls : public ParameterControls {
public:
    explicit PlainParameterControls(int deviceTypeCode) : typeCode(deviceTypeCode) {}

    QString Text(const QString& control) const override { return Get(texts, control, QString()); }
    void SetText(const QString& control, const QString& text) override {
        if (!CatalogueControls().texts.contains(control)) return;
        texts[control] = text;
        LiftNotReadMark(*this, control, typeCode);
    }
    int CheckState(const QString& control) const override { return Get(checks, control, 0); }
    void SetCheckState(const QString& control, int state) override {
        // A state outside 0 to 2 is dropped whole: the old state stays and no reaction runs.
        if (!CatalogueControls().checks.contains(control) || state < 0 || state > 2) return;
        // Must be read before the store overwrites the old state. For chkZe, going from 0 to 1
        // runs the reaction and setting 1 again does not.
        const bool changed = CheckState(control) != state;
        checks[control] = state;
        LiftNotReadMark(*this, control, typeCode);
        if (changed && control == QLatin1String("chkZe")) ImpedanceSwitched();
    }
    void ShowCheckNotRead(const QString& control) override { SetCheckState(control, 2); }
    bool OptionSelected(const QString& control) const override { return Get(options, control, false); }
    void SetOptionSelected(const QString& control, bool selected) override {
        if (!CatalogueControls().groups.count(control)) return;
        // Cleared before the option itself is set, so the order holds even if the group lists it.
        // Deselecting leaves the others alone, so a group can end up with none selected.
        if (selected)
            for (const QString& other : CatalogueControls().groups.at(control)) options[other] = false;
        options[control] = selected;
        LiftNotReadMark(*this, control, typeCode);
    }
    void ClearOptions(const QString& option) override {
        if (!CatalogueControls().groups.count(option)) return;
        // Any option of a group stands for the whole group. Unlike SetOptionSelected, this does
        // not call LiftNotReadMark.
        for (const QString& other : CatalogueControls().groups.at(option)) options[other] = false;
    }

    // Stored inverted, so that a control never touched reads as enabled through the false
    // fallback.
    void SetEnabled(const QString& control, bool enabled) override { disabled[control] = !enabled; }
    void SetVisible(const QString& control, bool visible) override { hidden[control] = !visible; }
    bool IsHidden(const QString& control) const override { return Get(hidden, control, false); }
    bool IsDisabled(const QString& control) const { return Get(disabled, control, false); }
    bool IsEnabled(const QString& control) const override { return !IsDisabled(control); }
    void SetCaption(const QString& control, const QString& caption) override { captions[control] = caption; }

    void MarkNotRead(ParamId id) override { notRead.insert(id); }
    void MarkRead(ParamId id) override { notRead.remove(id); }
    bool IsNotRead(ParamId id) const override { return notRead.contains(id); }

    bool PumpEvents() override {
        ++pumps;
        return true;
    }
    void ImpedanceSwitched() override {
        // State 2 counts as on too, so going from 1 to 2 runs this again with the same result.
        const bool on = CheckState(QStringLiteral("chkZe")) != 0;
        SetEnabled(QStringLiteral("Frame12"), on);
        SetVisible(QStringLiteral("chkRWarnung"), on);
        SetVisible(QStringLiteral("chkRAlarm"), on);
        SetEnabled(QStringLiteral("Frame4"), on);
    }
    void CloseForProtocolSwitch() override { closedForSwitch = true; }

    int typeCode;
    std::map<QString, QString> texts;
    std::map<QString, int> checks;
    std::map<QString, bool> options;
    std::map<QString, bool> disabled;
    std::map<QString, bool> hidden;
    std::map<QString, QString> captions;
    QSet<ParamId> notRead;
    int pumps = 0;
    bool closedForSwitch = false;

private:
    template <typename V>
    static V Get(const std::map<QString, V>& map, const QString& key, V fallback) {
        // Unlike operator[], find works on a const map and adds no entry on a read.
        const auto it = map.find(key);
        return it == map.end() ? fallback : it->second;
    }
};

}  // namespace varnex::test
