#include "paramfile/parameter_file.h"

#include <QFileInfo>

#include <initializer_list>
#include <utility>
#include <variant>

#include "common/app_state.h"
#include "common/conversions.h"
#include "common/device_types.h"
#include "config/ini.h"
#include "platform/msgbox.h"

namespace varnex {

namespace {

const QString kFilter = QStringLiteral("*.GPM");
const QString kError = QStringLiteral("Fehler");
const QString kNotice = QStringLiteral("Hinweis");

// The message with each placeholder replaced by its value in one pass, so a value (a file's
// NAME, a path) is never itself searched for placeholders.
QString FillIn(const QString& text, std::initializer_list<std::pair<QString, QString>> values) {
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [placeholder, value] : values) {
            if (QStringView(text).sliced(i).startsWith(placeholder)) {
                out += value;
                i += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

QString HeaderSection() {
    return QString::fromLatin1(kHeaderSection);
}
QString HeaderKey() {
    return QString::fromLatin1(kHeaderKey);
}

QString StoredValue(const ParameterFileKey& key, const ControlState& controls) {
    switch (key.form) {
        case ValueForm::CheckBox:
            return QString::number(controls.CheckState(key.control));
        case ValueForm::Option:
            return BoolToLocaleText(controls.OptionSelected(key.control));
        case ValueForm::Text:
            break;
    }
    return controls.Text(key.control);
}

// What one key gives its control: a check-box state, an option's flag or a text.
using ControlValue = std::variant<int, bool, QString>;

std::optional<ControlValue> ReadValue(const ParameterFileKey& key, const QString& text) {
    switch (key.form) {
        case ValueForm::CheckBox: {
            const std::optional<qint16> state = RoundToInteger<qint16>(TextToNumber(text));
            if (!state || *state < 0 || *state > 2) return std::nullopt;
            return ControlValue(static_cast<int>(*state));
        }
        case ValueForm::Option: {
            const std::optional<bool> selected = TextToBoolean(text);
            if (!selected) return std::nullopt;
            return ControlValue(*selected);
        }
        case ValueForm::Text:
            break;
    }
    return ControlValue(text);
}

void SetControl(const ParameterFileKey& key, const ControlValue& value, ControlState& controls) {
    if (const int* state = std::get_if<int>(&value))
        controls.SetCheckState(key.control, *state);
    else if (const bool* selected = std::get_if<bool>(&value))
        controls.SetOptionSelected(key.control, *selected);
    else
        controls.SetText(key.control, std::get<QString>(value));
}

}  // namespace

std::vector<ProfileEntry> ParameterFileEntries(const ParameterFileKeys& keys, const QString& deviceTypeString,
                                               const ControlState& controls) {
    std::vector<ProfileEntry> entries;
    entries.reserve(keys.size() + 1);
    entries.push_back({HeaderSection(), HeaderKey(), deviceTypeString});
    for (const ParameterFileKey& key : keys)
        entries.push_back({key.section, key.key, StoredValue(key, controls)});
    return entries;
}

std::optional<ParameterFileFault> ApplyParameterFile(const ParameterFileKeys& keys, const ProfileFileContent& file,
                                                     ControlState& controls) {
    std::vector<ControlValue> values;
    values.reserve(keys.size());
    for (const ParameterFileKey& key : keys) {
        // A missing key is no empty value: a file cut short would clear boxes and switches
        // (and the next write would send that to the device).
        if (!file.Find(key.section, key.key))
            return ParameterFileFault{ParameterFileFault::Kind::Missing, key};
        std::optional<ControlValue> value = ReadValue(key, IniValue(file, key.key, key.section));
        if (!value) return ParameterFileFault{ParameterFileFault::Kind::Invalid, key};
        values.push_back(std::move(*value));
    }
    // Key order: chkZe comes before the controls its click reaction enables or shows, and
    // within an option group the last key reading true stays selected.
    for (std::size_t i = 0; i < keys.size(); ++i) SetControl(keys[i], values[i], controls);
    return std::nullopt;
}

void SaveParameterFile(const AppState& state, const ControlState& controls, const ParameterFileKeys& keys,
                       const FileChooser& showSave) {
    // The preset comes from the device's text: it must not name a file in another folder.
    const QString preset = ParameterFileName(state.DeviceTypeString);
    const QString path = showSave(QStringLiteral("Parameter in Datei speichern"), preset, kFilter);
    if (path.isEmpty() || path == preset) return;  // cancelled

    const DeviceType* type = FindDeviceType(state.DeviceTypeCode);
    if (!type) {
        MsgBox(QStringLiteral("Parameter konnten nicht gesichert werden"), IconCritical, kError);
        return;
    }
    if (!type->parameterFile) return;

    // One write of the whole file: a full disk or a refused folder leaves the old file whole.
    if (!IniWriteStrings(path, ParameterFileEntries(keys, state.DeviceTypeString, controls))) {
        MsgBox(QStringLiteral("Parameter konnten nicht gesichert werden"), IconCritical, kError);
        return;
    }
    MsgBox(FillIn(QStringLiteral("Geräte-Parameter für <model> unter <path> gespeichert."),
                  {{QStringLiteral("<model>"), QString::fromLatin1(type->model)},
                   {QStringLiteral("<path>"), path}}),
           IconInformation, kNotice);
}

void LoadParameterFile(const AppState& state, ControlState& controls, const ParameterFileKeys& keys,
                       const FileChooser& showOpen) {
    const QString path = showOpen(QStringLiteral("Parameter-Datei öffnen"), kFilter, kFilter);
    if (path.isEmpty() || path == kFilter) return;  // cancelled: nothing changes, nothing shown

    // Read once, so the header and every key come from one state of the file. A file that is
    // there but cannot be read is not taken for one without a NAME.
    const std::optional<ProfileFileContent> read = ProfileFileContent::TryLoad(path);
    const QFileInfo info(path);
    if (!read && (info.exists() || info.isSymLink())) {
        MsgBox(FillIn(QStringLiteral("Parameter-Datei (<path>) kann nicht gelesen werden"),
                      {{QStringLiteral("<path>"), path}}),
               IconCritical, kError);
        return;
    }
    const ProfileFileContent file = read.value_or(ProfileFileContent());
    const QString name = IniValue(file, HeaderKey(), HeaderSection());
    if (name != state.DeviceTypeString) {
        MsgBox(FillIn(QStringLiteral("Parameter-Datei (<NAME>) ist nicht für das angeschlossenem "
                                     "Gerät (<DeviceTypeString>) geeignet"),
                      {{QStringLiteral("<NAME>"), name},
                       {QStringLiteral("<DeviceTypeString>"), state.DeviceTypeString}}),
               IconCritical, kError);
        return;
    }

    const DeviceType* type = FindDeviceType(state.DeviceTypeCode);
    if (!type) {
        MsgBox(QStringLiteral("Parameter konnten nicht eingelesen werden"), IconCritical, kError);
        return;
    }
    if (!type->parameterFile) return;

    if (const std::optional<ParameterFileFault> fault = ApplyParameterFile(keys, file, controls)) {
        const QString text = fault->kind == ParameterFileFault::Kind::Missing
                                 ? QStringLiteral("Parameter konnten nicht eingelesen werden: "
                                                  "<key> in [<section>] fehlt")
                                 : QStringLiteral("Parameter konnten nicht eingelesen werden: "
                                                  "ungültiger Wert für <key> in [<section>]");
        MsgBox(FillIn(text, {{QStringLiteral("<key>"), fault->key.key},
                             {QStringLiteral("<section>"), fault->key.section}}),
               IconCritical, kError);
        return;
    }
    MsgBox(FillIn(QStringLiteral("Geräte-Parameter für <model> aus Parameter-Datei eingelesen."),
                  {{QStringLiteral("<model>"), QString::fromLatin1(type->model)}}),
           IconInformation, kNotice);
}

}  // namespace varnex
