// Parameter-file bytes through the reader: for every key set, either every control of the set
// is changed (and the file holds every key) or none, and what is set keeps the controls' own
// rules.

#include <QLocale>

#include "config/ini.h"
#include "fuzz_support.h"
#include "parameters/parameter_catalogue.h"
#include "paramfile/parameter_file.h"
#include "support/plain_control_state.h"

namespace {

using varnex::ParameterFileKey;
using varnex::ValueForm;

using varnex::fuzz::Check;

void RunKeys(const varnex::ParameterFileKeys& keys, const varnex::ProfileFileContent& file) {
    // The plain map changes only through its setters, which it logs.
    varnex::test::PlainControlState controls;
    const std::optional<varnex::ParameterFileFault> fault = varnex::ApplyParameterFile(keys, file, controls);
    if (fault) {
        Check(controls.sets.empty());
        // The fault names the first key of the set that is missing or cannot be read: every
        // key before it is in the file.
        bool named = false;
        for (const ParameterFileKey& key : keys) {
            if (key.section == fault->key.section && key.key == fault->key.key) {
                named = true;
                break;
            }
            Check(file.Find(key.section, key.key).has_value());
        }
        Check(named);
        Check(file.Find(fault->key.section, fault->key.key).has_value() ==
              (fault->kind == varnex::ParameterFileFault::Kind::Invalid));
        return;
    }
    Check(controls.sets.size() == keys.size());
    for (const ParameterFileKey& key : keys) {
        Check(file.Find(key.section, key.key).has_value());
        const QString text = varnex::IniValue(file, key.key, key.section);
        switch (key.form) {
            case ValueForm::CheckBox: {
                const int state = controls.CheckState(key.control);
                Check(state >= 0 && state <= 2);
                break;
            }
            case ValueForm::Text:
                Check(controls.Text(key.control) == text && text.size() <= 254);
                break;
            case ValueForm::Option: {
                int selected = 0;
                for (const QString& member : varnex::test::PlainControlState::GroupOf(key.control))
                    selected += controls.OptionSelected(member) ? 1 : 0;
                Check(selected <= 1);
                break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const varnex::ProfileFileContent file =
        varnex::ProfileFileContent::FromBytes(varnex::fuzz::Bytes(data, size));
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        for (const varnex::DeviceType& type : varnex::DeviceTypes())
            if (type.parameterFile) RunKeys(varnex::ParameterFileKeysFor(type), file);
    }
    return 0;
}
