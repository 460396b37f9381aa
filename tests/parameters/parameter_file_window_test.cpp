// The parameter window's two file buttons against the in-process simulator.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <map>

#include "link/identity.h"
#include "link/register_access.h"
#include "parameter_window_fixture.h"
#include "paramfile/profiles.h"
#include "platform/profile_file.h"
#include "support/file_dialog_script.h"
#include "support/file_util.h"
#include "support/locale_scope.h"

namespace varnex {
namespace {

using test::ParameterWindowTest;
using test::RecordedBox;

// The device's parameter registers outside the interface (3015 to 3017).
std::map<int, quint16> Settings(const sim::Device& device) {
    std::map<int, quint16> values;
    for (int reg = 3001; reg <= 3030; ++reg)
        if (reg < 3015 || reg > 3017)
            if (const std::optional<quint16> v = device.Parameter(reg)) values[reg] = *v;
    return values;
}

// Another valid setting for each register, as a second tool might leave the device.
quint16 Changed(int type, int reg, quint16 value) {
    switch (reg) {
        case 3021:
            return static_cast<quint16>((value + 1) % 3);  // self-test interval
        case 3029:
            return static_cast<quint16>((value + 1) % 5);  // measuring pulse
        case 3027:
        case 3028:
            return value ^ 0x0006;  // alarm bits 1 and 2
        case 3023:
            if (type == 8) return value == 1 ? 10 : 1;  // leakage capacitance
            if (type == 10) return value == 0 ? 1 : 0;  // GEN / DC
            return value == 500 ? 600 : 500;            // mains frequency
        case 3004:
        case 3006:
        case 3008:
        case 3010:
        case 3012:
        case 3013:
        case 3014:
        case 3022:
        case 3024:
        case 3025:
        case 3026:
            if (!(type == 9 && reg == 3008) && !(type == 9 && reg == 3010))
                return value == 0 ? 1 : 0;  // switches and relay modes
            break;
        default:
            break;
    }
    return static_cast<quint16>(value + 1);  // limits and delays
}

class ParameterFileWindowTest : public ParameterWindowTest {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path() const { return dir.filePath("geraet.GPM"); }

    QTemporaryDir dir;
    test::FileDialogScript dialogs;
    test::LocaleScope locale{"en_US"};  // options are stored as True and False
};

TEST_F(ParameterFileWindowTest, ASavedFileBringsTheDeviceBackToItsSettings) {
    for (const int type : {1, 3, 5, 8, 9, 10}) {
        SCOPED_TRACE(type);
        ConnectAndOpen(type);
        ASSERT_NE(form, nullptr);
        boxes.clear();
        const std::map<int, quint16> saved = Settings(*device);
        const char* model = FindDeviceType(type)->model;

        dialogs.Choose(path());
        form->cmd_Para_File_Save->click();
        EXPECT_EQ(dialogs.shown().back().title, "Parameter in Datei speichern");
        EXPECT_EQ(dialogs.shown().back().preset, state().DeviceTypeString + ".GPM");
        // The file holds the device's settings in its own forms.
        const ProfileFileContent file = ProfileFileContent::Load(path());
        EXPECT_EQ(file.Value("SENTROVA", "NAME"), state().DeviceTypeString);
        EXPECT_EQ(file.Value("FEHLERSPEICHER", "WERT"), QString::number(saved.at(3012)));
        EXPECT_EQ(file.Value("ALARM_RELAIS1",
                             RelayBitKey(FindDeviceType(type)->relayAlarms, 1)),
                  QString::number((saved.at(3027) >> 1) & 1));
        EXPECT_EQ(file.Value("RELAIS1", "NC"), saved.at(3013) == 1 ? "True" : "False");
        EXPECT_EQ(file.Value("BUS_ADRESSE", "WERT"), "5");

        // Another tool changes the device; a read shows the new settings.
        for (const auto& [reg, value] : saved) device->SetParameter(reg, Changed(type, reg, value));
        form->cmdReadPara->click();
        ASSERT_NE(Settings(*device), saved);

        dialogs.Choose(path());
        form->cmd_Para_File_open->click();
        device->ClearLog();
        form->cmdWritePara->click();

        EXPECT_EQ(
            boxes.boxes(),
            (QList<RecordedBox>{
                {QStringLiteral("Geräte-Parameter für %1 unter %2 gespeichert.").arg(model, path()),
                 64, "Hinweis"},
                {QStringLiteral("Geräte-Parameter für %1 aus Parameter-Datei eingelesen.")
                     .arg(model),
                 64, "Hinweis"}}));
        EXPECT_EQ(Settings(*device), saved);
        // Every setting the other tool changed went out again with its saved value.
        const QList<QPair<int, int>> writes = Writes();
        for (const auto& [reg, value] : saved) {
            if (Changed(type, reg, value) != value) {
                EXPECT_TRUE(writes.contains(qMakePair(reg, int(value)))) << reg;
            }
        }
        for (const int reg : {3015, 3016, 3017})
            EXPECT_FALSE(WrittenRegisters().contains(reg)) << reg;

        form->cmdClose->click();
        QFile::remove(path());
    }
}

TEST_F(ParameterFileWindowTest, AFileCutShortChangesNothingAndTheWriteKeepsTheVoltageAlarms) {
    ConnectAndOpen(3);
    ASSERT_EQ(device->Parameter(3008), 1);  // both voltage alarms on
    ASSERT_EQ(device->Parameter(3010), 1);
    dialogs.Choose(path());
    form->cmd_Para_File_Save->click();
    // The copy broke off before the voltage section.
    QByteArray bytes = test::ReadAll(path());
    bytes.truncate(bytes.indexOf("[ANSPRECHWERTE_SPANNUNG]"));
    test::WriteAll(path(), bytes);
    form->TextBox("txtTein")->setText("7");  // typed, not yet written
    boxes.clear();

    dialogs.Choose(path());
    form->cmd_Para_File_open->click();
    EXPECT_EQ(boxes.boxes(),
              (QList<RecordedBox>{{"Parameter konnten nicht eingelesen werden: "
                                   "UNTERSPANNUNG_ON_OFF in [ANSPRECHWERTE_SPANNUNG] fehlt",
                                   16, "Fehler"}}));
    EXPECT_EQ(form->CheckBox("chkUnterspg")->checkState(), Qt::Checked);
    EXPECT_EQ(form->CheckBox("chkUeberSpg")->checkState(), Qt::Checked);
    EXPECT_FALSE(form->TextBox("txtUnterSpg")->text().isEmpty());
    EXPECT_EQ(form->TextBox("txtTein")->text(), "7");

    device->ClearLog();
    form->cmdWritePara->click();
    EXPECT_EQ(device->Parameter(3008), 1);
    EXPECT_EQ(device->Parameter(3010), 1);
    EXPECT_FALSE(Writes().contains(qMakePair(3008, 0)));
    EXPECT_FALSE(Writes().contains(qMakePair(3010, 0)));
}

// An identity with the bytes 0x80 to 0x9F, read from the device as the detection reads it, is
// stored in the file byte for byte, so the file names the device and loads back.
TEST_F(ParameterFileWindowTest, AnIdentityWithHighBytesSavesAndLoadsBack) {
    for (const int first : {0x80, 0x90}) {
        SCOPED_TRACE(first);
        Connect(1);
        QByteArray identity("Dv");
        for (int b = first; b < first + 16; ++b) identity.append(static_cast<char>(b));
        device->SetIdentity(QString::fromLatin1(identity), QString());
        state().DeviceTypeString = MbReadRegisterText(fx->ctx.link, IdentityRegister);
        MbSetDeviceTypeCode(state(), state().DeviceTypeString);
        ASSERT_EQ(state().DeviceTypeString.size(), identity.size());
        ASSERT_NE(Open(), nullptr);
        boxes.clear();

        dialogs.Choose(path());
        form->cmd_Para_File_Save->click();
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("\r\nNAME=" + identity + "\r\n"));

        dialogs.Choose(path());
        form->cmd_Para_File_open->click();
        const char* model = FindDeviceType(1)->model;
        EXPECT_EQ(boxes.boxes(),
                  (QList<RecordedBox>{
                      {QStringLiteral("Geräte-Parameter für %1 unter %2 gespeichert.").arg(model, path()),
                       64, "Hinweis"},
                      {QStringLiteral("Geräte-Parameter für %1 aus Parameter-Datei eingelesen.").arg(model),
                       64, "Hinweis"}}));
        form->cmdClose->click();
        QFile::remove(path());
    }
}

TEST_F(ParameterFileWindowTest, EveryKeyOfEveryProfileHasItsControlInTheWindow) {
    ConnectAndOpen(1);
    for (const DeviceType& type : DeviceTypes()) {
        for (const ParameterFileKey& key : ParameterFileKeysFor(type)) {
            SCOPED_TRACE(key.control.toStdString());
            switch (key.form) {
                case ValueForm::CheckBox:
                    EXPECT_NE(form->CheckBox(key.control), nullptr);
                    break;
                case ValueForm::Option:
                    EXPECT_NE(form->Option(key.control), nullptr);
                    break;
                case ValueForm::Text:
                    EXPECT_NE(form->TextBox(key.control), nullptr);
                    break;
            }
        }
    }
}

TEST_F(ParameterFileWindowTest, ALoadSetsHiddenAndDisabledControlsAndTheImpedanceSwitchFirst) {
    ConnectAndOpen(1);
    ASSERT_EQ(form->CheckBox("chkZe")->checkState(), Qt::Checked);
    dialogs.Choose(path());
    form->cmd_Para_File_Save->click();
    // The impedance switch off, a dimmed check box, and a group with no option selected.
    ASSERT_TRUE(ProfileFile::WriteStrings(path(), {{"IMPEDANZ_MESSUNG", "WERT", "0"},
                                                   {"ANSPRECHWERT_RISIO", "VORWARNUNG_ON_OFF", "2"},
                                                   {"ANSPRECHWERTE_IMPEDANZ", "ALARM", "123"},
                                                   {"FREQUENZ", "50Hz", "Falsch"},
                                                   {"FREQUENZ", "60Hz", "wahr"},
                                                   {"PARITÄT", "NO", "False"},
                                                   {"PARITÄT", "ODD", "False"},
                                                   {"PARITÄT", "EVEN", "False"}}));
    boxes.clear();
    dialogs.Choose(path());
    form->cmd_Para_File_open->click();

    EXPECT_EQ(boxes.texts(),
              QStringList{"Geräte-Parameter für Dorvan aus Parameter-Datei eingelesen."});
    EXPECT_EQ(form->CheckBox("chkZe")->checkState(), Qt::Unchecked);
    EXPECT_FALSE(form->Frame("Frame12")->isEnabled());
    EXPECT_FALSE(form->Frame("Frame4")->isEnabled());
    EXPECT_TRUE(form->CheckBox("chkRWarnung")->isHidden());
    EXPECT_TRUE(form->CheckBox("chkRAlarm")->isHidden());
    EXPECT_EQ(form->CheckBox("chkRWarnung")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(form->TextBox("txtZAlarm")->text(), "123");
    EXPECT_TRUE(form->Option("opt60Hz_10uF")->isChecked());
    EXPECT_FALSE(form->Option("opt50Hz_1uF")->isChecked());
    for (QRadioButton* option : {form->Option("optNo"), form->Option("optOdd"), form->Option("optEven")})
        EXPECT_FALSE(option->isChecked()) << option->objectName().toStdString();

    // Saved again, the window gives back what the file gave it: the dimmed state as 2, the
    // switched-off impedance measurement, the group with no option selected.
    const QString again = dir.filePath("wieder.GPM");
    dialogs.Choose(again);
    form->cmd_Para_File_Save->click();
    const ProfileFileContent saved = ProfileFileContent::Load(again);
    EXPECT_EQ(saved.Value("ANSPRECHWERT_RISIO", "VORWARNUNG_ON_OFF"), "2");
    EXPECT_EQ(saved.Value("IMPEDANZ_MESSUNG", "WERT"), "0");
    EXPECT_EQ(saved.Value("ANSPRECHWERTE_IMPEDANZ", "ALARM"), "123");
    EXPECT_EQ(saved.Value("FREQUENZ", "60Hz"), "True");
    for (const char* key : {"NO", "ODD", "EVEN"})
        EXPECT_EQ(saved.Value(QStringLiteral("PARITÄT"), key), "False") << key;
}

TEST_F(ParameterFileWindowTest, ASwitchWhoseReadFailedIsWrittenOnceAFileHasSetIt) {
    ConnectAndOpen(3);
    dialogs.Choose(path());
    form->cmd_Para_File_Save->click();
    // The fault memory cannot be read this time; the box keeps what it showed.
    sim::Fault fault;
    fault.kind = sim::FaultKind::Exception;
    fault.reg = 3012;
    fault.times = 1;
    device->AddFault(fault);
    form->cmdReadPara->click();
    device->ClearLog();
    form->cmdWritePara->click();
    ASSERT_FALSE(WrittenRegisters().contains(3012));  // a failed read is never written

    // The file gives the box its value again, although it is the one the box shows.
    dialogs.Choose(path());
    form->cmd_Para_File_open->click();
    device->ClearLog();
    form->cmdWritePara->click();
    EXPECT_TRUE(WrittenRegisters().contains(3012));
}

// A file saved after a failed read holds the switch's dimmed state; loading it back sets no
// value of the device's or the user's, so the write still leaves the switch alone (it would
// send "on" for the dimmed state). The alarm words and the impedance switch alike.
TEST_F(ParameterFileWindowTest, AFileSavedWhileASwitchWasNotReadDoesNotWriteIt) {
    ConnectAndOpen(1);
    device->SetParameter(3012, 0);
    for (const int reg : {3012, 3022, 3027}) {
        sim::Fault fault;
        fault.kind = sim::FaultKind::NoReply;
        fault.reg = reg;
        fault.times = 1;
        device->AddFault(fault);
    }
    form->cmdReadPara->click();
    ASSERT_EQ(form->CheckBox("chkMemory")->checkState(), Qt::PartiallyChecked);
    dialogs.Choose(path());
    form->cmd_Para_File_Save->click();
    const ProfileFileContent saved = ProfileFileContent::Load(path());
    ASSERT_EQ(saved.Value("FEHLERSPEICHER", "WERT"), "2");
    ASSERT_EQ(saved.Value("IMPEDANZ_MESSUNG", "WERT"), "2");

    dialogs.Choose(path());
    form->cmd_Para_File_open->click();
    EXPECT_EQ(form->CheckBox("chkMemory")->checkState(), Qt::PartiallyChecked);
    device->ClearLog();
    boxes.clear();
    form->cmdWritePara->click();
    for (const int reg : {3012, 3022, 3027}) EXPECT_FALSE(WrittenRegisters().contains(reg)) << reg;
    EXPECT_EQ(device->Parameter(3012), 0);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.texts().front(),
              "Diese Parameter wurden nicht gelesen und daher nicht geschrieben: Impedanzmessung, "
              "Fehlerspeicher, Alarmzuordnung Relais 1.");

    // A state of its own, from the user or from a file, is a value again.
    form->CheckBox("chkMemory")->click();
    device->ClearLog();
    form->cmdWritePara->click();
    EXPECT_TRUE(WrittenRegisters().contains(3012));
}

TEST_F(ParameterFileWindowTest, TheFileButtonsWaitForARunningReadToEnd) {
    ConnectAndOpen(1);
    boxes.clear();
    // Both buttons clicked while the read pumps events.
    QTimer::singleShot(0, form, [this] {
        dialogs.Choose(path());
        form->cmd_Para_File_Save->click();
        form->cmd_Para_File_open->click();
    });
    form->cmdReadPara->click();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // Afterwards they work.
    form->cmd_Para_File_Save->click();
    EXPECT_TRUE(QFile::exists(path()));
}

}  // namespace
}  // namespace varnex
