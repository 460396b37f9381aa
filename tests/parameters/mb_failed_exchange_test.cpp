// The Modbus parameter window when the device does not answer: a read that fails leaves
// every parameter it could not read visibly "not read", says once which they are, and the
// write sends none of them; a device lost during a write stops the write at the first
// unanswered exchange with one box that names what was set and what was not.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "parameter_window_fixture.h"

namespace varnex::test {
namespace {

const QString kCrcPrompt = QStringLiteral(
    "CRC-Fehler:\r\n\r\nOk                ->  Programm fortsetzen\r\nAbbrechen  ->  Programm beenden");
const RecordedBox kPrompt{kCrcPrompt, 1, QStringLiteral("MODBUS-Fehler")};
const RecordedBox kInternalError{QStringLiteral("Interner Fehler"), 16, QStringLiteral("MODBUS-Fehler")};

RecordedBox NotReadAfterRead(const char* names) {
    return {QStringLiteral("Diese Parameter konnten nicht gelesen werden: %1. Sie sind markiert (Fehlertext im "
                           "Feld, grauer Haken oder keine Auswahl) und werden nicht geschrieben, solange sie nicht "
                           "neu eingegeben werden.")
                .arg(QString::fromUtf8(names)),
            16, QStringLiteral("Fehler")};
}

RecordedBox NotReadAtWrite(const char* names) {
    return {QStringLiteral("Diese Parameter wurden nicht gelesen und daher nicht geschrieben: %1.")
                .arg(QString::fromUtf8(names)),
            64, QStringLiteral("Hinweis")};
}

// The box after a device stopped answering; `unanswered` is empty when the exchange that went
// unanswered was a read.
RecordedBox DeviceLost(const QString& written, const QString& unanswered, const QString& notWritten) {
    QString text =
        QStringLiteral("Das Gerät antwortet nicht mehr, das Schreiben wurde abgebrochen.\r\n\r\nGesetzt: %1.").arg(written);
    if (!unanswered.isEmpty()) text += QStringLiteral("\r\nOhne Antwort, vielleicht gesetzt: %1.").arg(unanswered);
    text += QStringLiteral("\r\nNicht gesetzt: %1.").arg(notWritten);
    return {text, 16, QStringLiteral("Write Error")};
}

class MbFailedExchange : public ParameterWindowTest {
protected:
    void Read() {
        device->ClearLog();
        boxes.clear();
        form->cmdReadPara->click();
    }
    void Write() {
        device->ClearLog();
        boxes.clear();
        form->cmdWritePara->click();
    }
    // The registers a write request reached the device for, answered or not.
    QList<int> Requested() const {
        QList<int> regs;
        for (const sim::Request& r : device->Log()) regs << r.start;
        return regs;
    }
    void NoReply(int reg) { device->AddFault(QStringLiteral("noreply,reg=%1,times=1").arg(reg)); }
    Qt::CheckState State(const char* name) const { return form->CheckBox(QString::fromLatin1(name))->checkState(); }
    bool Selected(const char* name) const { return form->Option(QString::fromLatin1(name))->isChecked(); }
    QString Text(const char* name) const { return form->TextBox(QString::fromLatin1(name))->text(); }
};

// ---- a read that fails --------------------------------------------------------------------

TEST_F(MbFailedExchange, EveryParameterNotReadShowsSoAndIsNamedOnceAfterTheRead) {
    ConnectAndOpen(3);
    ASSERT_TRUE(boxes.boxes().isEmpty());
    // What the first read showed, which the second must not pass off as read.
    ASSERT_EQ(State("chkMemory"), Qt::Checked);
    ASSERT_TRUE(Selected("optR1no"));

    for (int reg : {3005, 3012, 3013, 3015, 3018, 3027}) NoReply(reg);
    device->AddFault(QStringLiteral("exception,reg=3026,code=4,times=1"));
    device->RemoveParameter(3024);  // answers "no such register"
    Read();
    EXPECT_EQ(Reads().last(), 3028);  // the read went on to the end
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{
                                 kPrompt, kPrompt, kPrompt, kPrompt, kPrompt, kInternalError, kPrompt,
                                 NotReadAfterRead("Ansprechwert R-Vorwarnung, Fehlerspeicher, Arbeitsweise Relais 1, "
                                                  "Geräte-Busadresse, Einschaltverzögerung, Netzanschluss Überwachung, "
                                                  "Stop-Modus über Bus, Alarmzuordnung Relais 1"),
                             }));
    // Text boxes show what the read got, check boxes the dimmed state, groups no option.
    EXPECT_EQ(Text("txtRWarnung"), QStringLiteral("CRC_TIMEOUT"));
    EXPECT_EQ(Text("txtAdresse"), QStringLiteral("CRC_TIMEOUT"));
    EXPECT_EQ(Text("txtTein"), QStringLiteral("CRC_TIMEOUT"));
    for (const char* box : {"chkMemory", "chkAnkop", "chkStopMod"}) EXPECT_EQ(State(box), Qt::PartiallyChecked) << box;
    for (int bit = 1; bit <= 11; ++bit) EXPECT_EQ(form->AlarmBit(1, bit)->checkState(), Qt::PartiallyChecked) << bit;
    EXPECT_FALSE(Selected("optR1no") || Selected("optR1nc"));
    // What was read shows as read.
    EXPECT_EQ(Text("txtRAlarm"), QStringLiteral("50"));
    EXPECT_NE(State("chkCalTest"), Qt::PartiallyChecked);
    for (int bit = 1; bit <= 11; ++bit) EXPECT_NE(form->AlarmBit(2, bit)->checkState(), Qt::PartiallyChecked) << bit;

    // A read that succeeds again leaves no mark and says nothing.
    device->PutParameter(3024, 1);
    Read();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(State("chkMemory"), Qt::Checked);
    EXPECT_EQ(State("chkAnkop"), Qt::Checked);
    EXPECT_EQ(Text("txtTein"), QStringLiteral("2"));
}

TEST_F(MbFailedExchange, TheWriteSendsNothingNotReadAndSaysSoOnceInsteadOfRangeMessages) {
    ConnectAndOpen(3);
    for (int reg : {3005, 3012, 3013, 3015, 3018, 3027}) NoReply(reg);
    device->AddFault(QStringLiteral("exception,reg=3026,code=4,times=1"));
    device->RemoveParameter(3024);
    Read();
    device->PutParameter(3024, 0);
    const std::map<int, quint16> before = device->Parameters();

    Write();
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{NotReadAtWrite(
                                 "Ansprechwert R-Vorwarnung, Fehlerspeicher, Arbeitsweise Relais 1, "
                                 "Einschaltverzögerung, Netzanschluss Überwachung, Stop-Modus über Bus, "
                                 "Alarmzuordnung Relais 1, Geräte-Busadresse")}));
    EXPECT_EQ(WrittenRegisters(), (QList<int>{3007, 3008, 3009, 3010, 3011, 3014, 3019, 3020, 3021, 3025, 3028}));
    EXPECT_EQ(device->Parameters(), before);
    EXPECT_EQ(state().DeviceAddress, 5);

    // Set again by the user, each goes out; an alarm word once every box of it that the user
    // can set holds a state of its own.
    form->TextBox("txtRWarnung")->setText(QStringLiteral("120"));
    form->TextBox("txtTein")->setText(QStringLiteral("3"));
    form->TextBox("txtAdresse")->setText(QStringLiteral("5"));
    form->CheckBox("chkMemory")->click();
    form->CheckBox("chkAnkop")->click();
    form->CheckBox("chkStopMod")->click();
    form->Option("optR1nc")->click();
    form->AlarmBit(1, 1)->click();
    Write();
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{NotReadAtWrite("Alarmzuordnung Relais 1")}));
    EXPECT_FALSE(WrittenRegisters().contains(3027));
    for (int reg : {3005, 3012, 3013, 3018, 3024, 3026}) EXPECT_TRUE(WrittenRegisters().contains(reg)) << reg;
    for (int i = 1; i <= 11; ++i) {
        QCheckBox* bit = form->AlarmBit(1, i);
        if (bit->isEnabled() && bit->checkState() == Qt::PartiallyChecked) bit->click();
    }
    Write();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_TRUE(WrittenRegisters().contains(3027));
}

// A choice whose read failed says nothing of a missing choice: it was not read.
TEST_F(MbFailedExchange, ATypesOwnChoiceNotReadIsNamedNotMissing) {
    struct Case {
        int type;
        int reg;
        const char* name;
    };
    const Case cases[] = {
        {8, 3023, "Netzableitkapazität"},
        {10, 3023, "Rastel-Modus"},
        {9, 3029, "Messpuls Periodendauer"},
        {1, 3023, "Netzfrequenz"},
        {1, 3022, "Impedanzmessung"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        Connect(c.type);
        NoReply(c.reg);
        Open();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{kPrompt, NotReadAfterRead(c.name)}));
        Write();
        EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{NotReadAtWrite(c.name)}));
        EXPECT_FALSE(WrittenRegisters().contains(c.reg));
        EXPECT_EQ(WrittenRegisters().last(), 3028);
        form->cmdClose_Click();
        ASSERT_TRUE(Closed());
    }
}

TEST_F(MbFailedExchange, AnImpedanceSwitchNotReadIsDimmedAndNothingHangingOnItIsWritten) {
    Connect(1);
    NoReply(3022);
    Open();
    EXPECT_EQ(State("chkZe"), Qt::PartiallyChecked);
    Write();
    for (int reg : {3022, 3001, 3003, 3004, 3006}) EXPECT_FALSE(WrittenRegisters().contains(reg)) << reg;
    // Set by the user: written with what hangs on it.
    form->CheckBox("chkZe")->click();
    ASSERT_EQ(State("chkZe"), Qt::Checked);
    Write();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(WrittenRegisters().mid(0, 6), (QList<int>{3022, 3023, 3001, 3003, 3004, 3006}));
}

// A value that fits none of the choices gets its message and leaves the control as it was,
// which is not what the device holds: the write leaves it out too.
TEST_F(MbFailedExchange, AValueThatFitsNoChoiceIsNotWrittenBack) {
    Connect(3);
    device->SetParameter(3012, 2);
    device->SetParameter(3013, 7);
    Open();
    EXPECT_EQ(boxes.boxes(),
              (QList<RecordedBox>{{QStringLiteral("Ungültiger Wert für Fehlerspeicherung"), 16, QStringLiteral("Fehler")},
                                  {QStringLiteral("Ungültiger Wert für Arbeitsweise Relais 1"), 16,
                                   QStringLiteral("Fehler")}}));
    EXPECT_EQ(State("chkMemory"), Qt::Unchecked);  // as the window opened
    Write();
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{NotReadAtWrite("Fehlerspeicher, Arbeitsweise Relais 1")}));
    EXPECT_FALSE(WrittenRegisters().contains(3012));
    EXPECT_FALSE(WrittenRegisters().contains(3013));
    EXPECT_EQ(device->Parameter(3012), 2);
    // Chosen by the user, they go out.
    form->CheckBox("chkMemory")->click();
    form->Option("optR1nc")->click();
    Write();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(device->Parameter(3012), 1);
    EXPECT_EQ(device->Parameter(3013), 1);
}

// ---- a device lost during a write -----------------------------------------------------------

TEST_F(MbFailedExchange, ADeviceLostDuringAWriteStopsItWithOneBox) {
    struct Case {
        const char* what;
        int type;
        int answered;  // requests the device still answers
        std::function<void(frmMbParameter&)> edit;
        QList<RecordedBox> boxes;  // before the prompt
        RecordedBox box;
    };
    const QString afterUnterSpg =
        "Aktivierung Überspannung, Ansprechwert Überspannung, Fehlerspeicher, Arbeitsweise Relais 1, "
        "Arbeitsweise Relais 2, Einschaltverzögerung, Ansprechverzögerung K1 + K2, Abfallverzögerung, "
        "Selbsttest Intervall, Netzanschluss Überwachung, Start mit CAL + TEST, Stop-Modus über Bus, "
        "Alarmzuordnung Relais 1, Alarmzuordnung Relais 2";
    const QString allOfType3 =
        "Ansprechwert R-Vorwarnung, Ansprechwert R-Alarm, Aktivierung Unterspannung, Ansprechwert Unterspannung, "
        "Aktivierung Überspannung, Ansprechwert Überspannung, Fehlerspeicher, Arbeitsweise Relais 1, "
        "Arbeitsweise Relais 2, Einschaltverzögerung, Ansprechverzögerung K1 + K2, Abfallverzögerung, "
        "Selbsttest Intervall, Netzanschluss Überwachung, Start mit CAL + TEST, Stop-Modus über Bus, "
        "Alarmzuordnung Relais 1";
    const auto none = [](frmMbParameter&) {};
    const auto newInterface = [](frmMbParameter& f) {
        f.TextBox("txtAdresse")->setText(QStringLiteral("7"));
        f.Option("optOdd")->click();
        f.Option("optBaud19200")->click();
    };
    const Case cases[] = {
        {"after the third register", 3, 3, none, {},
         DeviceLost("Ansprechwert R-Vorwarnung, Ansprechwert R-Alarm, Aktivierung Unterspannung",
                    "Ansprechwert Unterspannung", afterUnterSpg)},
        {"at the first register", 3, 0, none, {},
         DeviceLost("keine", "Ansprechwert R-Vorwarnung",
                    "Ansprechwert R-Alarm, Aktivierung Unterspannung, Ansprechwert Unterspannung, "
                    "Aktivierung Überspannung, Ansprechwert Überspannung, Fehlerspeicher, Arbeitsweise Relais 1, "
                    "Arbeitsweise Relais 2, Einschaltverzögerung, Ansprechverzögerung K1 + K2, Abfallverzögerung, "
                    "Selbsttest Intervall, Netzanschluss Überwachung, Start mit CAL + TEST, Stop-Modus über Bus, "
                    "Alarmzuordnung Relais 1, Alarmzuordnung Relais 2")},
        {"at the last register, before the interface changes", 3, 17, newInterface, {},
         DeviceLost(allOfType3, "Alarmzuordnung Relais 2", "Geräte-Busadresse, Parität, Baudrate")},
        {"at the address change", 3, 18, newInterface, {},
         DeviceLost(allOfType3 + ", Alarmzuordnung Relais 2", "Geräte-Busadresse", "Parität, Baudrate")},
        {"with a refused limit before it", 3, 1,
         [](frmMbParameter& f) { f.TextBox("txtRWarnung")->setText(QStringLiteral("600")); },
         {{QStringLiteral("Ungültiger Ansprechwert. Ran =  2... 500."), 16, QStringLiteral("Fehler")}},
         DeviceLost("Ansprechwert R-Alarm", "Aktivierung Unterspannung",
                    "Ansprechwert R-Vorwarnung, Ansprechwert Unterspannung, " + afterUnterSpg)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        ConnectAndOpen(c.type);
        ASSERT_NE(form, nullptr);
        c.edit(*form);
        const AppState stateBefore = state();
        device->AddFault(QStringLiteral("noreply,skip=%1").arg(c.answered));
        Write();
        EXPECT_EQ(boxes.boxes(), c.boxes + QList<RecordedBox>({kPrompt, c.box}));
        // Nothing more went out after the first request without an answer.
        ASSERT_FALSE(device->Log().isEmpty());
        EXPECT_EQ(device->Log().last().status, sim::RequestStatus::Silent);
        EXPECT_EQ(device->AnsweredRequests().size(), c.answered);
        EXPECT_EQ(device->Log().size(), c.answered + 1);
        // The program still talks to the device as before.
        EXPECT_EQ(state().DeviceAddress, stateBefore.DeviceAddress);
        EXPECT_EQ(state().BaudRate, stateBefore.BaudRate);
        EXPECT_EQ(state().FrameFormat, stateBefore.FrameFormat);
        EXPECT_TRUE(fx->main.addressPanel.isEmpty());
        EXPECT_TRUE(fx->main.portPanel.isEmpty());
        EXPECT_FALSE(port->PortOpen());
        device->ClearFaults();
        form->cmdClose_Click();
        ASSERT_TRUE(Closed());
    }
}

// The limits of the impedance measurement come from the device when it is switched on in the
// window: a read there that goes unanswered stops the write too.
TEST_F(MbFailedExchange, ADeviceLostAtTheImpedanceLimitsReadStopsTheWrite) {
    Connect(1);
    device->SetParameter(3022, 0);
    Open();
    form->CheckBox("chkZe")->click();
    device->AddFault(QStringLiteral("noreply,skip=1"));
    Write();
    EXPECT_EQ(boxes.boxes(),
              (QList<RecordedBox>{
                  kPrompt,
                  DeviceLost("Impedanzmessung", "",
                             "Netzfrequenz, Ansprechwert Z-Vorwarnung, Ansprechwert Z-Alarm, Aktivierung R-ISO1 Warnung, "
                             "Aktivierung R-ISO2 Alarm, Ansprechwert R-Vorwarnung, Ansprechwert R-Alarm, "
                             "Aktivierung Unterspannung, Ansprechwert Unterspannung, Aktivierung Überspannung, "
                             "Ansprechwert Überspannung, Fehlerspeicher, Arbeitsweise Relais 1, Arbeitsweise Relais 2, "
                             "Einschaltverzögerung, Ansprechverzögerung K1 + K2, Abfallverzögerung, Selbsttest Intervall, "
                             "Netzanschluss Überwachung, Start mit CAL + TEST, Stop-Modus über Bus, "
                             "Alarmzuordnung Relais 1, Alarmzuordnung Relais 2"),
              }));
    EXPECT_EQ(Requested(), (QList<int>{3022, 3001}));
    EXPECT_EQ(device->Parameter(3022), 1);
}

// A device that answers with an exception is there: its box, the parameter's, and on.
TEST_F(MbFailedExchange, AnExceptionDoesNotStopTheWrite) {
    ConnectAndOpen(3);
    device->AddFault(QStringLiteral("exception,reg=3007,code=4,times=1"));
    Write();
    EXPECT_EQ(boxes.boxes(),
              (QList<RecordedBox>{kInternalError, {QStringLiteral("Der Ansprechwert R-Alarm konnte nicht gesetzt werden."),
                                                   16, QStringLiteral("Write Error")}}));
    EXPECT_EQ(WrittenRegisters().last(), 3028);
}

}  // namespace
}  // namespace varnex::test
