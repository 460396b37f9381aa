// The parameter window over QVX against the in-process simulator: what the read asks and
// fills in, what the write sends, its range checks, the address change and the switch to
// Modbus.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdio>
#include <functional>
#include <map>

#include "link/modbus_link.h"
#include "link/register_access.h"
#include "parameters/frm_mb_parameter.h"
#include "parameters/parameter_window_fixture.h"

namespace varnex::test {
namespace {

const QString Silent = QStringLiteral(
    "Das Gerät hat auf eine oder mehrere Abfragen nicht oder ohne Wert geantwortet. Die nicht gelesenen "
    "Parameter sind "
    "markiert (#TIMEOUT_ERROR#, grauer Haken oder keine Auswahl) und werden nicht geschrieben, solange "
    "sie nicht neu eingegeben werden.");
const QString SilentWrite = QStringLiteral(
    "Das Gerät hat auf einen oder mehrere Befehle nicht geantwortet. Diese Parameter wurden "
    "möglicherweise nicht gesetzt.");

RecordedBox Error(const char* text) { return {QString::fromUtf8(text), IconCritical, QStringLiteral("Fehler")}; }
RecordedBox Error(const QString& text) { return {text, IconCritical, QStringLiteral("Fehler")}; }
RecordedBox WriteError(const QString& text) { return {text, IconCritical, QStringLiteral("Write Error")}; }

class QvxParameterTest : public ParameterWindowTest {
protected:
    void ConnectQvx(int type, int address = 5) {
        Connect(type, {.type = type, .address = address, .protocol = sim::Protocol::Qvx});
    }
    frmMbParameter* OpenQvx(int type) {
        ConnectQvx(type);
        return Open();
    }
    void TearDown() override { CloseWindow(); }
    void CloseWindow() {
        if (form) form->cmdClose_Click();
        EXPECT_TRUE(Closed());
    }

    // Everything the device received since the last Clear, one command a line.
    std::string Commands(qsizetype first = -1) const {
        QStringList commands;
        for (const sim::Request& r : device->Log()) commands << r.command;
        if (first >= 0) commands = commands.mid(0, first);
        return commands.join(u'\n').toStdString();
    }
    void Clear() {
        device->ClearLog();
        boxes.clear();
    }
    void Write() {
        Clear();
        form->cmdWritePara_Click();
    }
    void Read() {
        Clear();
        form->cmdReadPara_Click();
    }

    // "name=value": a text box's text, a check box's state 0/1/2, an option's on/off.
    QString Value(const QString& name) const {
        QWidget* control = form->Control(name);
        if (auto* box = qobject_cast<QLineEdit*>(control)) return name + u'=' + box->text();
        if (auto* box = qobject_cast<QCheckBox*>(control)) return name + u'=' + QString::number(box->checkState());
        if (auto* option = qobject_cast<QRadioButton*>(control))
            return name + (option->isChecked() ? QStringLiteral("=on") : QStringLiteral("=off"));
        return name + QStringLiteral("=?");
    }
    // "name=ev": the control's own enabled (e/d) and visible (v/h) flags.
    QString Flags(const QString& name) const {
        QWidget* control = form->Control(name);
        return name + u'=' + (control->testAttribute(Qt::WA_ForceDisabled) ? u'd' : u'e') +
               (control->isHidden() ? u'h' : u'v');
    }
    // Whether the device received this command, or these commands one after the other
    // ("\n" between them).
    bool Sent(const QString& commands) const {
        return (u'\n' + QString::fromStdString(Commands()) + u'\n').contains(u'\n' + commands + u'\n');
    }
    void ExpectValues(const QStringList& expected) const {
        for (const QString& e : expected) EXPECT_EQ(Value(e.section(u'=', 0, 0)).toStdString(), e.toStdString());
    }
    void ExpectFlags(const QStringList& expected) const {
        for (const QString& e : expected) EXPECT_EQ(Flags(e.section(u'=', 0, 0)).toStdString(), e.toStdString());
    }
    QLineEdit* Box(const char* name) const { return form->TextBox(QString::fromLatin1(name)); }
    // How long after the first frame of `command` from frame `from` on the next frame went out.
    LinkClock::Micros GapAfter(qsizetype from, const char* command) const {
        const QByteArray wanted = QByteArray(command) + '&';
        for (qsizetype i = from; i + 1 < port->sent.size(); ++i)
            if (port->sent[i].mid(5).startsWith(wanted)) return port->onWire[i + 1] - port->onWire[i];
        return -1;
    }
};

std::string Lines(const char* text) { return QString::fromLatin1(text).split(u' ').join(u'\n').replace(u'_', u' ').toStdString(); }

// ---- reading --------------------------------------------------------------------------------

struct ReadCase {
    int type;
    const char* commands;  // blank-separated, "_" for a blank inside a command
    QStringList values;
};

TEST_F(QvxParameterTest, ReadAsksTheTypesIndicesAndFillsEveryControl) {
    const ReadCase cases[] = {
        {1,
         ":TRSH?_8 :TRSH?_12 :TRSH?_3 :TRSH?_1 :TRSH?_2 :TRSH?_1 :TRSH?_2 :TRSH?_4 :TRSH?_4 :TRSH?_5 :TRSH?_5 :MEM? "
         ":REL?_0 :REL?_1 :TRSH?_14 :TRSH?_15 :TRSH?_9 :TRSH?_10 :TRSH?_11 :TRSH?_6 :TRSH?_7 :TRSH?_13",
         {"chkZe=2", "opt50Hz_1uF=on", "opt60Hz_10uF=off", "txtZWarnung=80", "txtZAlarm=40", "chkRWarnung=2",
          "chkRAlarm=2", "txtRWarnung=100", "txtRAlarm=50", "chkUnterspg=2", "txtUnterSpg=200", "chkUeberSpg=2",
          "txtUeberSpg=450", "chkMemory=2", "optR1no=on", "optR2nc=on", "txtAdresse=5", "optBaud0=on", "txtTein=2",
          "txtTan=1", "txtTab=1", "optSelfTest24h=on", "chkAnkop=2", "chkStopMod=0"}},
        {8,
         ":TRSH?_3 :TRSH?_1 :TRSH?_2 :TRSH?_4 :TRSH?_4 :TRSH?_5 :TRSH?_5 :MEM? :REL?_0 :REL?_1 :TRSH?_14 :TRSH?_15 "
         ":TRSH?_9 :TRSH?_10 :TRSH?_11 :TRSH?_6 :TRSH?_13",
         {"opt60Hz_10uF=on", "txtZWarnung=---", "txtZAlarm=---", "txtRWarnung=50", "txtRAlarm=20",
          "txtUnterSpg=100", "txtUeberSpg=130", "txtBattH=---", "chkAnkop=0", "optSelfTest24h=on", "chkStopMod=0"}},
        {9,
         ":TRSH?_3 :TRSH?_4 :TRSH?_5 :TRSH?_6 :TRSH?_8 :TRSH?_1 :TRSH?_2 :MEM? :REL?_0 :REL?_1 :TRSH?_14 :TRSH?_15 "
         ":TRSH?_9 :TRSH?_10 :TRSH?_11 :TRSH?_12 :TRSH?_7 :TRSH?_13",
         {"txtBattH=450", "txtBattL=300", "txtCrossH=400", "txtCrossL=20", "optAuto_08s=on", "txtRWarnung=500",
          "txtRAlarm=300", "txtUnterSpg=---", "txtUeberSpg=---", "txtTan1=1", "txtTan2=", "optSelfTest24h=on",
          "chkAnkop=2", "txtZWarnung=---"}},
        {10,
         ":TRSH?_8 :TRSH?_1 :TRSH?_2 :TRSH?_4 :TRSH?_4 :TRSH?_5 :TRSH?_5 :MEM? :REL?_0 :REL?_1 :TRSH?_14 :TRSH?_15 "
         ":TRSH?_9 :TRSH?_10 :TRSH?_11 :TRSH?_6 :TRSH?_7 :TRSH?_13",
         {"optGENmode=on", "txtRWarnung=100", "txtUnterSpg=200", "txtBattH=", "txtCrossL=", "txtTan=1",
          "chkAnkop=2"}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.type);
        OpenQvx(c.type);
        EXPECT_EQ(Commands(), Lines(c.commands));
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
        ExpectValues(c.values);
        // Parameter files are not offered under QVX.
        ExpectFlags({"cmd_Para_File_open=eh", "cmd_Para_File_Save=eh"});
        for (const sim::Request& r : device->Log()) EXPECT_EQ(r.status, sim::RequestStatus::Answered);
        // The read button repeats the whole read.
        Read();
        EXPECT_EQ(Commands(), Lines(c.commands));
        CloseWindow();
    }
}

TEST_F(QvxParameterTest, SetUpPerType) {
    struct Case {
        int type;
        QStringList flags;
        QStringList captions;  // Frame12, opt50Hz_1uF, opt60Hz_10uF
    };
    const Case cases[] = {
        {1,
         {"chkZe=ev", "Frame4=ev", "opt20uF=eh", "chkRWarnung=ev", "Frame13=ev", "Frame19=dv", "txtBattH=dv",
          "Frame21=dv", "Frame5=ev", "Frame6=ev", "Frame22=dv", "txtTan=ev", "txtTan1=eh", "txtTan2=eh",
          "Frame8=ev", "optBaud0=ev"},
         {"Netzfrequenz für Z-Messung", "50 Hz", "60 Hz"}},
        {8,
         {"chkZe=dv", "Frame11=dv", "Frame12=ev", "opt50Hz_1uF=ev", "opt20uF=ev", "opt50uF=ev", "txtZWarnung=dv",
          "lblZAlarm=dv", "chkRWarnung=eh", "chkRAlarm=eh", "Frame13=dv", "chkAnkop=dv", "Frame19=dv",
          "Frame5=ev", "Frame22=dv"},
         {"Netzableitkapazität", "1 µF", "10 µF"}},
        {9,
         {"Frame12=dv", "opt20uF=eh", "Frame4=dv", "Frame13=ev", "Frame19=ev", "txtBattL=ev", "Frame20=ev",
          "Frame21=ev", "opt_8s=ev", "Frame5=dv", "txtUnterSpg=dv", "Frame22=dv", "txtTan=eh", "txtTan1=ev",
          "txtTan2=eh"},
         {"Netzableitkapazität", "50 Hz", "60 Hz"}},
        {10, {"Frame19=dv", "txtBattH=dv", "Frame22=ev", "optDCmode=ev", "Frame21=dv", "Frame5=ev"}, {"Netzableitkapazität", "50 Hz", "60 Hz"}},
        {6,
         {"Frame8=dv", "optBaud0=dv", "optBaud115200=dv", "cmd_Para_File_open=eh", "Frame12=dv", "chkZe=dv",
          "Frame19=dv"},
         {"Netzableitkapazität", "50 Hz", "60 Hz"}},
        {3, {"Frame8=ev", "optBaud0=ev", "Frame12=dv", "Frame22=dv", "Frame13=ev"}, {"Netzableitkapazität", "50 Hz", "60 Hz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        OpenQvx(c.type);
        ExpectFlags(c.flags);
        EXPECT_EQ((QStringList{form->Frame("Frame12")->title(), form->Option("opt50Hz_1uF")->text(), form->Option("opt60Hz_10uF")->text()}), c.captions);
        if (c.type == 6) {
            EXPECT_EQ(Commands().find(":TRSH? 15"), std::string::npos);
        }
        CloseWindow();
    }
}

// A second read sets the window up for the type again, whatever it shows. Columns: codes 1
// and 2, 8, 9, 10, 6, and the rest (unknown codes included). Cells: e/d enabled/disabled,
// v/h shown/hidden, "-" not touched (disabled before, still disabled after); a trailing "-"
// also means the text "---", a trailing "=" a text left as it was.
TEST_F(QvxParameterTest, EveryReadSetsUpTheTypesControls) {
    const std::pair<const char*, const char*> rows[] = {
        {"opt20uF opt30uF opt40uF opt50uF", "h v h h h h"},
        {"Frame12 opt50Hz_1uF opt60Hz_10uF", "- e d d d d"},
        {"chkZe", "e d d d d d"},
        {"Frame11", "- d d d d d"},
        {"Frame4", "e - d d d d"},
        {"txtZWarnung txtZAlarm", "e d- d- d- d- d-"},
        {"lblZWarnung lblZAlarm", "e d d d d d"},
        {"chkRWarnung chkRAlarm", "v h h h h h"},
        {"Frame13 chkAnkop", "e d e e e e"},
        {"Frame19 lblBattH lblBattL Frame20 lblCrossH lblCrossL", "d d e d d d"},
        {"txtBattH txtBattL txtCrossH txtCrossL", "d- d- e d= d- d-"},
        {"Frame21 optAuto_08s optAuto_2s opt_08s opt_2s opt_8s", "d d e d d d"},
        {"Frame5 chkUnterspg chkUeberSpg", "e e d e e e"},
        {"txtUnterSpg txtUeberSpg", "e e d- e e e"},
        {"Frame6 chkMemory", "e - - - - -"},
        {"Frame22 optGENmode optDCmode", "d d d e d d"},
        {"txtTan", "v v h v v v"},
        {"txtTan1", "h h v h h h"},
        {"txtTan2", "h h h h h h"},
        {"Frame8 optBaud0 optBaud1200 optBaud2400 optBaud4800 optBaud9600 optBaud19200 optBaud38400 "
         "optBaud57600 optBaud115200",
         "- - - - d -"},
        {"cmd_Para_File_open cmd_Para_File_Save", "h h h h h h"},
    };
    const std::pair<int, int> columns[] = {{1, 0}, {2, 0}, {8, 1}, {9, 2}, {10, 3}, {6, 4}, {3, 5}, {7, 5}, {11, 5}};
    auto walk = [&](int column, const std::function<void(QWidget*, const QString&, QChar, QChar)>& cell) {
        for (const auto& [names, cells] : rows) {
            const QString c = QString::fromLatin1(cells).split(u' ')[column];
            for (const QString& name : QString::fromLatin1(names).split(u' '))
                cell(form->Control(name), name, c[0], c.size() > 1 ? c[1] : QChar());
        }
    };
    for (const auto& [type, column] : columns) {
        SCOPED_TRACE(type);
        ConnectQvx(type == 11 ? 3 : type);
        state().DeviceTypeCode = static_cast<quint8>(type);
        Open();
        walk(column, [](QWidget* control, const QString&, QChar what, QChar text) {
            if (what == u'e' || what == u'-') control->setEnabled(false);
            if (what == u'd') control->setEnabled(true);
            if (what == u'v') control->setVisible(false);
            if (what == u'h') control->setVisible(true);
            if (!text.isNull()) qobject_cast<QLineEdit*>(control)->setText(QStringLiteral("x"));
        });
        Read();
        walk(column, [this](QWidget* control, const QString& name, QChar what, QChar text) {
            const std::string n = name.toStdString();
            if (what == u'e' || what == u'd' || what == u'-') {
                EXPECT_EQ(control->testAttribute(Qt::WA_ForceDisabled), what != u'e') << n;
            }
            if (what == u'v' || what == u'h') {
                EXPECT_EQ(control->isHidden(), what == u'h') << n;
            }
            if (!text.isNull()) {
                EXPECT_EQ(qobject_cast<QLineEdit*>(control)->text(), text == u'-' ? QStringLiteral("---") : QStringLiteral("x")) << n;
            }
        });
        CloseWindow();
    }
}

TEST_F(QvxParameterTest, ImpedanceOffLeavesTheZLimitsOffAndTheRFlagsHidden) {
    ConnectQvx(1);
    device->SetParameter(3022, 0);
    Open();
    ExpectValues({"chkZe=0", "txtZWarnung=off", "txtZAlarm=off"});
    // The switch was already off, so nothing ran its click handler: the frames stay as set up.
    ExpectFlags({"chkRWarnung=eh", "chkRAlarm=eh", "txtZWarnung=ev", "lblZAlarm=ev", "Frame4=ev", "Frame12=ev"});
    const std::string commands = Commands();
    EXPECT_EQ(commands.substr(0, commands.find(":TRSH? 4")),
              Lines(":TRSH?_8 :TRSH?_1 :TRSH?_2 :TRSH?_1 :TRSH?_2 "));
}

TEST_F(QvxParameterTest, ImpedanceAnswersPickTheFrequencyOrDisableTheSwitch) {
    ConnectQvx(1);
    device->SetParameter(3023, 600);
    Open();
    ExpectValues({"chkZe=2", "opt60Hz_10uF=on", "opt50Hz_1uF=off", "chkRWarnung=2"});
    ExpectFlags({"chkZe=ev", "chkRWarnung=ev"});
    // Written back as read: on, then 60 Hz, and the device gets its time before the limits.
    qsizetype from = port->sent.size();
    Write();
    EXPECT_EQ(Commands(5), Lines(":CAN_8 :TRSH_1 :CAN_8 :TRSH_600 :CAN_12"));
    EXPECT_GE(GapAfter(from, ":TRSH 600"), LinkClock::FromMs(200));
    EXPECT_EQ(device->Parameter(3023), 600);

    // An answer that is neither off nor a frequency: the switch is disabled and keeps its
    // state, which then decides whether the Z limits are asked for.
    device->SetQvxReply(QStringLiteral(":TRSH? 8"), QStringLiteral("FndHz 550"));
    Read();
    ExpectValues({"chkZe=2", "opt60Hz_10uF=on"});
    ExpectFlags({"chkZe=dv"});
    EXPECT_NE(Commands().find(":TRSH? 12"), std::string::npos);
    EXPECT_TRUE(boxes.boxes().isEmpty());

    // Since the switch does not show what the device holds, the write leaves it and its limits
    // alone (the device keeps its measurement on).
    Write();
    EXPECT_FALSE(Sent(QStringLiteral(":CAN 8")));
    EXPECT_FALSE(Sent(QStringLiteral(":CAN 12")));
    EXPECT_EQ(Commands(2), Lines(":CAN_1 :TRSH_100"));
    EXPECT_EQ(device->Parameter(3022), 1);
    CloseWindow();

    // The same answer on a fresh window: the switch stays off, the R flags stay as they are,
    // and the write does not switch the measurement off.
    ConnectQvx(1);
    device->SetQvxReply(QStringLiteral(":TRSH? 8"), QStringLiteral("FndHz 550"));
    Open();
    ExpectValues({"chkZe=0", "txtZWarnung=off"});
    ExpectFlags({"chkZe=dv", "chkRWarnung=ev", "chkRAlarm=ev"});
    Write();
    EXPECT_EQ(Commands(2), Lines(":CAN_1 :TRSH_100"));
    EXPECT_EQ(device->Parameter(3022), 1);
    ExpectFlags({"chkRWarnung=ev", "chkRAlarm=ev"});

    // Once the user sets the switch, it goes out: off, and the 200 ms before the limits.
    form->CheckBox("chkZe")->setEnabled(true);
    form->CheckBox("chkZe")->click();
    form->CheckBox("chkZe")->click();
    from = port->sent.size();
    Write();
    EXPECT_EQ(Commands(4), Lines(":CAN_8 :TRSH_0 :CAN_1 :TRSH_100"));
    EXPECT_GE(GapAfter(from, ":TRSH 0"), LinkClock::FromMs(200));
    ExpectFlags({"chkRWarnung=eh", "chkRAlarm=eh"});
}

// An invalid code keeps what the control showed (here the first read's value), and since
// that is not what the device holds now, the write leaves the parameter alone until it is set.
TEST_F(QvxParameterTest, InvalidCodesShowTheirMessageAndLeaveTheControl) {
    struct Case {
        int type;
        const char* command;
        const char* reply;
        const char* message;  // nullptr: none
        const char* value;    // the control afterwards
        QStringList written;  // what the write sends for it (nothing after a message)
    };
    const Case cases[] = {
        {1, ":TRSH? 6", "T/h 2", "Ungültiger Wert für Selbsttest-Intervall", "optSelfTest24h=on", {":CAN 6"}},
        {1, ":TRSH? 6", "T/h 24", nullptr, "optSelfTest24h=on", {":CAN 6\n:TRSH 24"}},
        {3, ":TRSH? 6", "T/h 1", nullptr, "optSelfTest1h=on", {":CAN 6\n:TRSH 1"}},
        {3, ":TRSH? 15", "dig 9", "Ungültiger Baudrate", "optBaud0=on", {":CAN 15"}},
        {8, ":TRSH? 3", "Ce/uF 5", "Ungültiger Wert für Netzableitkapazität", "opt60Hz_10uF=on", {":CAN 3"}},
        {9, ":TRSH? 8", "dig 7", "Ungültiger Wert für Messpuls-Periodendauer", "optAuto_08s=on", {":CAN 8"}},
        {10, ":TRSH? 8", "dig 3", "Ungültiger Wert für Rastel-Mode", "optGENmode=on", {":CAN 8"}},
        {3, ":MEM?", "on 3", "Ungültiger Wert für Fehlerspeicherung", "chkMemory=2", {":MEMRY 0", ":MEMRY 1"}},
        {3, ":REL? 0", "nc 2", "Ungültiger Wert für Arbeitsweise Relais 1", "optR1no=on", {":RELNO 0", ":RELNC 0"}},
        {3, ":REL? 1", "no 2", "Ungültiger Wert für Arbeitsweise Relais 2", "optR2nc=on", {":RELNO 1", ":RELNC 1"}},
        {3, ":TRSH? 7", "dig 2", "Ungültiger Wert für Aktivierung Netzankopplungsüberwachung", "chkAnkop=2", {":CAN 7"}},
        {3, ":TRSH? 13", "STDBY 5", "Ungültiger Wert für STOP-Modus", "chkStopMod=0", {":CAN 13"}},
        {3, ":TRSH? 13", "STDBY 1", nullptr, "chkStopMod=2", {":CAN 13\n:TRSH 1"}},
        {3, ":TRSH? 4", "Uu/V off", nullptr, "chkUnterspg=0", {":CAN 4\n:TRSH 0"}},
        {3, ":TRSH? 1", "Re/kO  off ", nullptr, "txtRWarnung=off", {":CAN 1\n:TRSH 0"}},
        {3, ":TRSH? 1", "off", nullptr, "txtRWarnung=off", {":CAN 1\n:TRSH 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + std::string(" ") + c.reply);
        OpenQvx(c.type);
        device->SetQvxReply(QString::fromLatin1(c.command), QString::fromLatin1(c.reply));
        Read();
        if (c.message) {
            EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Error(c.message)}));
        } else {
            EXPECT_TRUE(boxes.boxes().isEmpty());
        }
        ExpectValues({QString::fromUtf8(c.value)});
        Write();
        for (const QString& command : c.written) EXPECT_EQ(Sent(command), !c.message) << command.toStdString();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
        EXPECT_TRUE(Sent(QStringLiteral(":CAN 11\n:TRSH 1")));  // the rest goes out
        CloseWindow();
    }

    // Chosen again, it goes out.
    OpenQvx(3);
    device->SetQvxReply(QStringLiteral(":TRSH? 6"), QStringLiteral("T/h 2"));
    device->SetQvxReply(QStringLiteral(":MEM?"), QStringLiteral("on 3"));
    Read();
    form->Option("optSelfTestOff")->click();
    form->CheckBox("chkMemory")->click();
    Write();
    EXPECT_TRUE(Sent(QStringLiteral(":CAN 6\n:TRSH 0")));
    EXPECT_TRUE(Sent(QStringLiteral(":MEMRY 0")));
}

// A reply that holds no value for its query, or that is the answer of another query (another
// tag), is a failed read like no reply at all: the parameter is marked not read, one box says
// so, and the write sends nothing for it. The device then holds exactly what it held.
TEST_F(QvxParameterTest, AReplyWithoutItsTagOrItsValueIsNotReadAndNotWritten) {
    struct Case {
        int type;
        const char* command;
        const char* reply;
        QStringList values;    // the controls afterwards
        QStringList notSent;   // what the write must not send
    };
    const QString timeout = QStringLiteral("#TIMEOUT_ERROR#");
    const Case cases[] = {
        // No value, or none that is a number.
        {3, ":MEM?", "xyz", {"chkMemory=1"}, {":MEMRY 0", ":MEMRY 1"}},
        {3, ":TRSH? 7", "dig ?", {"chkAnkop=1"}, {":CAN 7"}},
        {3, ":TRSH? 6", "T/h", {"optSelfTestOff=off", "optSelfTest1h=off", "optSelfTest24h=off"}, {":CAN 6"}},
        {3, ":TRSH? 13", "STDBY", {"chkStopMod=1"}, {":CAN 13"}},
        {3, ":TRSH? 9", "Tvz/s", {"txtTein=" + timeout}, {":CAN 9"}},
        {3, ":TRSH? 9", "?", {"txtTein=" + timeout}, {":CAN 9"}},
        {3, ":TRSH? 9", "", {"txtTein=" + timeout}, {":CAN 9"}},
        {3, ":TRSH? 1", "Re/kO ---", {"txtRWarnung=" + timeout, "txtRAlarm=50"}, {":CAN 1"}},
        {3, ":TRSH? 4", "Uu/V ?", {"chkUnterspg=1", "txtUnterSpg=" + timeout}, {":CAN 4"}},
        {3, ":REL? 0", "no", {"optR1no=off", "optR1nc=off"}, {":RELNO 0", ":RELNC 0"}},
        {3, ":TRSH? 15", "dig", {"optBaud0=off"}, {}},
        {3, ":TRSH? 14", "Adr=", {"txtAdresse=" + timeout}, {":CAN 14"}},
        {8, ":TRSH? 3", "Ce/uF", {"opt50Hz_1uF=off", "opt60Hz_10uF=off"}, {":CAN 3"}},
        {9, ":TRSH? 3", "Uo/V", {"txtBattH=" + timeout}, {":CAN 3"}},
        {9, ":TRSH? 8", "dig off", {"optAuto_08s=off"}, {":CAN 8"}},
        {1, ":TRSH? 8", "FndHz", {"chkZe=0"}, {":CAN 8", ":CAN 12", ":CAN 3"}},
        {1, ":TRSH? 12", "Ze/kO", {"txtZWarnung=" + timeout, "txtZAlarm=40"}, {":CAN 12"}},
        {1, ":TRSH? 12", "Ze/kO off", {"txtZWarnung=" + timeout}, {":CAN 12"}},  // off is no Z limit
        {1, ":TRSH? 1", "Re/kO ?", {"chkRWarnung=1", "txtRWarnung=" + timeout, "chkRAlarm=2"}, {":CAN 1"}},
        // The answer of another query.
        {3, ":TRSH? 9", "Adr= 5", {"txtTein=" + timeout, "txtTan=1"}, {":CAN 9"}},
        {3, ":TRSH? 5", "Uu/V 200", {"chkUeberSpg=1", "txtUeberSpg=" + timeout}, {":CAN 5"}},
        {3, ":MEM?", "no 0", {"chkMemory=1"}, {":MEMRY 0", ":MEMRY 1"}},
        {3, ":REL? 1", "on 1", {"optR2no=off", "optR2nc=off"}, {":RELNO 1", ":RELNC 1"}},
        // "off" is searched before "no": this reply's tag is "off".
        {3, ":REL? 1", "no 5 off", {"optR2no=off", "optR2nc=off"}, {":RELNO 1", ":RELNC 1"}},
        {3, ":TRSH? 13", "dig 1", {"chkStopMod=1"}, {":CAN 13"}},
        {3, ":TRSH? 6", "Tvz/s 24", {"optSelfTest24h=off"}, {":CAN 6"}},
        {1, ":TRSH? 3", "Re/kO 40", {"txtZAlarm=" + timeout}, {":CAN 3"}},
        {1, ":TRSH? 8", "Ce/uF 10", {"chkZe=0"}, {":CAN 8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + std::string(" ") + c.reply);
        ConnectQvx(c.type);
        const std::map<int, quint16> held = device->Parameters();
        device->SetQvxReply(QString::fromLatin1(c.command), QString::fromLatin1(c.reply));
        Open();
        EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Error(Silent)}));
        ExpectValues(c.values);
        device->ClearQvxReplies();
        Write();
        for (const QString& command : c.notSent) EXPECT_FALSE(Sent(command)) << command.toStdString();
        EXPECT_TRUE(Sent(QStringLiteral(":CAN 11\n:TRSH 1")));  // the rest goes out
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
        EXPECT_EQ(device->Parameters(), held);
        CloseWindow();
    }
}

// One reply comes after its time-out: that parameter is not read, every other query still gets
// its own answer, and the write sends nothing the device did not hold. The late reply is either
// dropped while the line settles or, coming later still, refused by the next query for its tag.
TEST_F(QvxParameterTest, ALateReplyIsNotReadAndShiftsNoOtherValue) {
    struct Case {
        int type;
        const char* command;
        int lateMs;  // after the request, on the port's clock
        QStringList values;
    };
    const QString timeout = QStringLiteral("#TIMEOUT_ERROR#");
    const Case cases[] = {
        {3, ":TRSH? 9", 210, {"txtTein=" + timeout, "txtTan=1", "txtTab=1", "optSelfTest24h=on"}},
        {3, ":TRSH? 9", 300, {"txtTein=" + timeout, "txtTan=1", "txtTab=1"}},
        {3, ":MEM?", 300, {"chkMemory=1", "optR1no=on", "optR2nc=on"}},
        {3, ":REL? 0", 450, {"optR1no=off", "optR1nc=off", "optR2nc=on", "txtAdresse=5"}},
        {3, ":TRSH? 4", 300, {"chkUnterspg=1", "txtUnterSpg=300", "chkUeberSpg=2"}},
        {1, ":TRSH? 3", 300, {"txtZWarnung=80", "txtZAlarm=" + timeout, "txtRWarnung=100", "chkRWarnung=2"}},
        {1, ":TRSH? 8", 250, {"chkZe=0", "txtZWarnung=off", "txtRWarnung=100"}},
        // Later than the line settles: it comes in while the next query waits, and the device
        // answers that one right behind it. Whether the late one carries another tag (":TRSH?
        // 15" answers with "dig") or the same (":TRSH? 10" after 9, ":TRSH? 2" after 1, ":REL? 1"
        // after 0), the next query has no answer of its own either.
        {3, ":TRSH? 14", 510, {"txtAdresse=" + timeout, "optBaud0=off", "txtTein=2"}},
        {3, ":TRSH? 9", 510, {"txtTein=" + timeout, "txtTan=" + timeout, "txtTab=1"}},
        {3, ":TRSH? 1", 600, {"txtRWarnung=" + timeout, "txtRAlarm=" + timeout, "txtUnterSpg=300"}},
        {3, ":REL? 0", 700, {"optR1no=off", "optR2nc=off", "optR2no=off", "txtAdresse=5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + std::string(" ") + std::to_string(c.lateMs));
        ConnectQvx(c.type);
        const std::map<int, quint16> held = device->Parameters();
        device->AddFault(QStringLiteral("slow,times=1,ms=%1,cmd=%2").arg(c.lateMs).arg(QString::fromLatin1(c.command)));
        Open();
        EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Error(Silent)}));
        ExpectValues(c.values);
        Write();
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
        EXPECT_EQ(device->Parameters(), held);
        CloseWindow();
    }
}

// A device that does not answer leaves every parameter visibly unread, says so once, and a
// write afterwards sends none of them.
TEST_F(QvxParameterTest, SilentDeviceLeavesNothingAWriteWouldSend) {
    ConnectQvx(1);
    device->AddFault(QStringLiteral("noreply"));
    Open();
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Error(Silent.toUtf8().constData())}));
    ExpectValues({"txtRWarnung=#TIMEOUT_ERROR#", "txtRAlarm=#TIMEOUT_ERROR#", "txtUnterSpg=#TIMEOUT_ERROR#",
                  "txtAdresse=#TIMEOUT_ERROR#", "txtTein=#TIMEOUT_ERROR#", "txtTab=#TIMEOUT_ERROR#",
                  "chkUnterspg=1", "chkMemory=1", "chkAnkop=1", "chkStopMod=1", "optR1no=off", "optR1nc=off",
                  "optBaud0=off", "optSelfTestOff=off", "optSelfTest24h=off"});
    EXPECT_EQ(form->CheckBox("chkMemory")->checkState(), Qt::PartiallyChecked);
    ExpectFlags({"chkZe=dv"});
    // The marker fits its box.
    EXPECT_GE(form->TextBox("txtTein")->minimumWidth(), form->TextBox("txtTein")->fontMetrics().horizontalAdvance(QStringLiteral("#TIMEOUT_ERROR#")));

    device->ClearFaults();
    Write();
    EXPECT_EQ(Commands(), "");
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(state().QvxAddressPrefix, QStringLiteral(":;005"));

    // A box set again by the user is a two-state box and goes out.
    form->CheckBox("chkMemory")->click();
    EXPECT_EQ(form->CheckBox("chkMemory")->checkState(), Qt::Checked);
    form->CheckBox("chkMemory")->click();
    EXPECT_EQ(form->CheckBox("chkMemory")->checkState(), Qt::Unchecked);
    form->TextBox("txtTein")->setText(QStringLiteral("3"));
    Write();
    EXPECT_EQ(Commands(), Lines(":MEMRY_0 :CAN_9 :TRSH_3"));
}

TEST_F(QvxParameterTest, OneLostReplyMarksThatParameterOnly) {
    ConnectQvx(3);
    device->AddFault(QStringLiteral("noreply,cmd=:TRSH? 9"));
    Open();
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Error(Silent.toUtf8().constData())}));
    ExpectValues({"txtTein=#TIMEOUT_ERROR#", "txtTan=1", "txtRWarnung=100"});
    device->ClearFaults();
    Write();
    EXPECT_EQ(Commands().find(":CAN 9"), std::string::npos);
    EXPECT_NE(Commands().find(":CAN 10\n:TRSH 1"), std::string::npos);
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

// ---- writing --------------------------------------------------------------------------------

TEST_F(QvxParameterTest, WriteOfAnUnchangedWindowSendsEveryParameterInOrder) {
    const std::pair<int, const char*> cases[] = {
        {1, ":CAN_8 :TRSH_1 :CAN_8 :TRSH_500 :CAN_12 :TRSH_80 :CAN_3 :TRSH_40 :CAN_1 :TRSH_100 :CAN_2 :TRSH_50 "
            ":CAN_4 :TRSH_200 :CAN_5 :TRSH_450 :MEMRY_1 :RELNO_0 :RELNC_1 :CAN_9 :TRSH_2 :CAN_10 :TRSH_1 :CAN_11 "
            ":TRSH_1 :CAN_6 :TRSH_24 :CAN_7 :TRSH_1 :CAN_13 :TRSH_0"},
        {8, ":CAN_3 :TRSH_10 :CAN_1 :TRSH_50 :CAN_2 :TRSH_20 :CAN_4 :TRSH_100 :CAN_5 :TRSH_130 :MEMRY_1 :RELNO_0 "
            ":RELNC_1 :CAN_9 :TRSH_2 :CAN_10 :TRSH_1 :CAN_11 :TRSH_1 :CAN_6 :TRSH_24 :CAN_13 :TRSH_0"},
        {9, ":CAN_3 :TRSH_450 :CAN_4 :TRSH_300 :CAN_5 :TRSH_400 :CAN_6 :TRSH_20 :CAN_8 :TRSH_0 :CAN_1 :TRSH_500 "
            ":CAN_2 :TRSH_300 :MEMRY_1 :RELNO_0 :RELNC_1 :CAN_9 :TRSH_2 :CAN_10 :TRSH_1 :CAN_11 :TRSH_1 :CAN_12 "
            ":TRSH_24 :CAN_7 :TRSH_1 :CAN_13 :TRSH_0"},
        {10, ":CAN_8 :TRSH_0 :CAN_1 :TRSH_100 :CAN_2 :TRSH_50 :CAN_4 :TRSH_200 :CAN_5 :TRSH_450 :MEMRY_1 :RELNO_0 "
             ":RELNC_1 :CAN_9 :TRSH_2 :CAN_10 :TRSH_1 :CAN_11 :TRSH_1 :CAN_6 :TRSH_24 :CAN_7 :TRSH_1 :CAN_13 :TRSH_0"},
    };
    for (const auto& [type, commands] : cases) {
        SCOPED_TRACE(type);
        OpenQvx(type);
        Write();
        EXPECT_EQ(Commands(), Lines(commands));
        EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
        for (const sim::Request& r : device->Log()) EXPECT_EQ(r.payload, QString()) << r.command.toStdString();
        ExpectFlags({"cmdReadPara=ev", "cmdWritePara=ev"});
        CloseWindow();
    }
}

TEST_F(QvxParameterTest, RangeChecksShowTheirMessageAndSendNothingForThatParameter) {
    struct Case {
        int type;
        const char* control;
        const char* text;
        const char* message;
        const char* notSent;  // the selection that must not go out
    };
    const Case cases[] = {
        {1, "txtZWarnung", "501", "Ungültiger Ansprechwert. Zan = 2...500k.", ":CAN 12"},
        {1, "txtZAlarm", "0", "Ungültiger Ansprechwert. Zan = 1...495k.", ":CAN 3"},
        {3, "txtRWarnung", "600", "Ungültiger Ansprechwert => Ran", ":CAN 1"},
        {3, "txtRAlarm", "491", "Ungültiger Ansprechwert => Ran", ":CAN 2"},
        {7, "txtRWarnung", "10", "Ungültiger Ansprechwert => Ran", ":CAN 1"},
        {7, "txtUeberSpg", "1200", "Ungültiger Ansprechwert. Ueberspg =  31... 1100.", ":CAN 5"},
        {8, "txtUnterSpg", "144", "Ungültiger Ansprechwert. Unterspg =  8... 143.", ":CAN 4"},
        {3, "txtTein", "10.5", "Ungültiger Ansprechwert. Tein = 0...10s.", ":CAN 9"},
        {3, "txtTein", "-1", "Ungültiger Ansprechwert. Tein = 0...10s.", ":CAN 9"},
        {3, "txtTan", "100", "Ungültiger Ansprechwert. Tan1+2 = 0...99s.", ":CAN 10"},
        {9, "txtTan1", "99.6", "Ungültiger Ansprechwert. Tan1 = 0...99s.", ":CAN 10"},
        {3, "txtTab", "abc", "Ungültiger Ansprechwert. Tab = 0...99s.", ":CAN 11"},
        // The battery and crossfault limits get the fixed ranges of the Modbus write.
        {9, "txtBattH", "3", "Ungültiger Ansprechwert. UBatH = 4...500 V.", ":CAN 3"},
        {9, "txtBattL", "496", "Ungültiger Ansprechwert. UBatL = 3...495 V.", ":CAN 4"},
        {9, "txtCrossH", "501", "Ungültiger Ansprechwert. UCrossH = 4...500 V.", ":CAN 5"},
        {9, "txtCrossL", "x", "Ungültiger Ansprechwert. UCrossL = 3...495 V.", ":CAN 6"},
        {3, "txtAdresse", "2", "Eingegebene Adresse ausserhalb des gültigen Bereiches (0, 3...90)", ":CAN 14"},
        {3, "txtAdresse", "91", "Eingegebene Adresse ausserhalb des gültigen Bereiches (0, 3...90)", ":CAN 14"},
        {3, "txtAdresse", "7.4", "Eingegebene Adresse ausserhalb des gültigen Bereiches (0, 3...90)", ":CAN 14"},
        {3, "txtAdresse", "", "Eingegebene Adresse ausserhalb des gültigen Bereiches (0, 3...90)", ":CAN 14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " = " + c.text);
        OpenQvx(c.type);
        Box(c.control)->setText(QString::fromLatin1(c.text));
        Write();
        EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Error(c.message)}));
        EXPECT_EQ(Commands().find(c.notSent + std::string("\n")), std::string::npos) << Commands();
        // The rest goes out.
        EXPECT_NE(Commands().find(":CAN 13\n:TRSH 0"), std::string::npos);
        CloseWindow();
    }
}

TEST_F(QvxParameterTest, OnlyTheCheckedWholeNumberGoesOut) {
    const std::pair<const char*, int> cases[] = {
        {"7.4", 7}, {"9.5", 10}, {" 3 ", 3}, {"1e1", 10},
        // A number only in part goes nowhere.
        {"12abc", -1}, {"5&x", -1},
    };
    OpenQvx(3);
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        const std::optional<quint16> before = device->Parameter(3020);
        form->TextBox("txtTab")->setText(QString::fromLatin1(text));
        Write();
        if (value < 0) {
            EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Error("Ungültiger Ansprechwert. Tab = 0...99s.")}));
            EXPECT_EQ(Commands().find(":CAN 11\n"), std::string::npos) << Commands();
            EXPECT_EQ(device->Parameter(3020), before);
            continue;
        }
        EXPECT_NE(Commands().find(":CAN 11\n:TRSH " + std::to_string(value) + "\n"), std::string::npos) << Commands();
        EXPECT_TRUE(boxes.boxes().isEmpty());
        EXPECT_EQ(device->Parameter(3020), value);
    }
}

TEST_F(QvxParameterTest, ImpedanceSwitchAndTheRLimitsThatHangOnIt) {
    OpenQvx(1);
    // Ticked with no frequency chosen: 50 Hz goes out and is selected.
    form->GroupOf(form->Option("opt50Hz_1uF"))->Clear();
    Write();
    EXPECT_EQ(Commands(5), Lines(":CAN_8 :TRSH_1 :CAN_8 :TRSH_500 :CAN_12"));
    ExpectValues({"opt50Hz_1uF=on"});

    // A valid R prewarning that the Z mode does not allow: the message, and the alarm stays
    // on the device as it was.
    form->TextBox("txtRWarnung")->setText(QStringLiteral("600"));
    Write();
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Error("Ungültiger Ansprechwert => Ran")}));
    EXPECT_EQ(Commands().find(":CAN 1\n"), std::string::npos);
    ExpectValues({"txtRWarnung=600", "chkRWarnung=2"});
    EXPECT_EQ(device->Parameter(3005), 100);

    // "off" and 0 switch it off.
    for (const char* off : {"off", "0"}) {
        form->TextBox("txtRWarnung")->setText(QString::fromLatin1(off));
        Write();
        EXPECT_NE(Commands().find(":CAN 1\n:TRSH 0\n"), std::string::npos);
        ExpectValues({"txtRWarnung=off", "chkRWarnung=0"});
        EXPECT_TRUE(boxes.boxes().isEmpty());
    }
    form->TextBox("txtRAlarm")->setText(QStringLiteral("495"));
    Write();
    EXPECT_NE(Commands().find(":CAN 2\n:TRSH 495\n"), std::string::npos);

    // Unticked: off goes out, the flags hide, no Z limit follows, and the wider range holds.
    form->CheckBox("chkZe")->click();
    form->TextBox("txtRWarnung")->setText(QStringLiteral("600"));
    Write();
    EXPECT_EQ(Commands().substr(0, Commands().find(":CAN 4")),
              Lines(":CAN_8 :TRSH_0 :CAN_1 :TRSH_600 :CAN_2 :TRSH_495 "));
    ExpectFlags({"chkRWarnung=eh", "chkRAlarm=eh"});
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(device->Parameter(3022), 0);
}

TEST_F(QvxParameterTest, ImpedanceSwitchedOnAgainFetchesTheLimitsThatWereOff) {
    ConnectQvx(2);
    device->SetParameter(3022, 0);
    Open();
    ExpectValues({"txtZWarnung=off", "txtZAlarm=off"});
    form->CheckBox("chkZe")->click();
    Write();
    EXPECT_EQ(Commands().substr(0, Commands().find(":CAN 1\n")),
              Lines(":CAN_8 :TRSH_1 :CAN_8 :TRSH_500 :TRSH?_12 :TRSH?_3 :CAN_12 :TRSH_80 :CAN_3 :TRSH_40 "));
    ExpectValues({"txtZWarnung=80", "txtZAlarm=40"});
    EXPECT_EQ(device->Parameter(3022), 1);
}

TEST_F(QvxParameterTest, VoltageLimitsFollowTheirFlagsAndOff) {
    struct Case {
        const char* control;
        const char* text;
        const char* sent;     // "" for nothing at its index
        const char* after;    // text afterwards
        const char* flag;     // flag afterwards
        bool message;
    };
    const Case cases[] = {
        // Refused by the range check: the text stays, the flag too, and nothing goes out; the
        // next write refuses it again instead of switching the alarm off.
        {"txtUnterSpg", "5", "", "5", "chkUnterspg=2", true},
        {"txtUnterSpg", "1", "", "1", "chkUnterspg=2", true},
        {"txtUnterSpg", "500", "", "500", "chkUnterspg=2", true},
        {"txtUeberSpg", "5", "", "5", "chkUeberSpg=2", true},
        {"txtUnterSpg", "0", ":CAN 4\n:TRSH 0\n", "off", "chkUnterspg=0", false},
        {"txtUnterSpg", "off", ":CAN 4\n:TRSH 0\n", "off", "chkUnterspg=0", false},
        {"txtUnterSpg", "-3", ":CAN 4\n:TRSH 0\n", "off", "chkUnterspg=0", false},
        {"txtUnterSpg", "250", ":CAN 4\n:TRSH 250\n", "250", "chkUnterspg=2", false},
        {"txtUeberSpg", "1", ":CAN 5\n:TRSH 0\n", "off", "chkUeberSpg=0", false},
        {"txtUeberSpg", "11", ":CAN 5\n:TRSH 11\n", "11", "chkUeberSpg=2", false},
        // A text without a number is refused, never sent as 0.
        {"txtUeberSpg", "abc", "", "abc", "chkUeberSpg=2", true},
    };
    OpenQvx(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " = " + c.text);
        form->CheckBox("chkUnterspg")->setCheckState(Qt::Checked);
        form->CheckBox("chkUeberSpg")->setCheckState(Qt::Checked);
        Box(c.control)->setText(QString::fromLatin1(c.text));
        const std::string index = c.control == std::string("txtUnterSpg") ? ":CAN 4\n" : ":CAN 5\n";
        for (int write = 0; write < 2; ++write) {
            Write();
            if (*c.sent) {
                EXPECT_NE(Commands().find(c.sent), std::string::npos) << Commands();
            } else {
                EXPECT_EQ(Commands().find(index), std::string::npos) << Commands();
            }
            ExpectValues({QString::fromLatin1(c.control) + u'=' + QString::fromLatin1(c.after), QString::fromLatin1(c.flag)});
            EXPECT_EQ(boxes.boxes().size(), c.message ? 1 : 0);
        }
        Box(c.control)->setText(QStringLiteral("300"));
    }
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Error("Ungültiger Ansprechwert. Ueberspg =  11... 500.")}));

    // A refused value leaves the flag as it was, off too.
    form->CheckBox("chkUnterspg")->setCheckState(Qt::Unchecked);
    form->TextBox("txtUnterSpg")->setText(QStringLiteral("5"));
    Write();
    ExpectValues({"txtUnterSpg=5", "chkUnterspg=0"});
    EXPECT_FALSE(Sent(QStringLiteral(":CAN 4")));
}

TEST_F(QvxParameterTest, ChoicesWithNothingSelected) {
    OpenQvx(8);
    form->GroupOf(form->Option("opt50Hz_1uF"))->Clear();
    form->GroupOf(form->Option("optR1no"))->Clear();
    form->GroupOf(form->Option("optSelfTestOff"))->Clear();
    Write();
    EXPECT_EQ(boxes.boxes(),
              (QList<RecordedBox>{WriteError(QStringLiteral("Der Parameter Netzableitkapazität ist nicht vorhanden."))}));
    EXPECT_EQ(Commands(), Lines(":CAN_1 :TRSH_50 :CAN_2 :TRSH_20 :CAN_4 :TRSH_100 :CAN_5 :TRSH_130 :MEMRY_1 "
                                ":RELNC_1 :CAN_9 :TRSH_2 :CAN_10 :TRSH_1 :CAN_11 :TRSH_1 :CAN_13 :TRSH_0"));
    CloseWindow();

    // With no pulse period or mode the selection goes out alone.
    for (int type : {9, 10}) {
        OpenQvx(type);
        form->GroupOf(type == 9 ? form->Option("optAuto_08s") : form->Option("optGENmode"))->Clear();
        Write();
        EXPECT_NE(Commands().find(":CAN 8\n:CAN 1\n"), std::string::npos) << Commands();
        EXPECT_TRUE(boxes.boxes().isEmpty());
        CloseWindow();
    }
}

TEST_F(QvxParameterTest, ASelectionWithoutAnswerSendsNoValue) {
    OpenQvx(3);
    device->AddFault(QStringLiteral("noreply,cmd=:CAN 9"));
    Write();
    EXPECT_NE(Commands().find(":CAN 9\n:CAN 10\n"), std::string::npos) << Commands();
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{WriteError(SilentWrite)}));
}

// ---- address and protocol ---------------------------------------------------------------------

TEST_F(QvxParameterTest, AddressChangeGoesToTheOldAddressThenUsesTheNewOne) {
    OpenQvx(3);
    fx->main.addressPanel = QStringLiteral("QVX-Geräteadresse = 5");
    form->TextBox("txtAdresse")->setText(QStringLiteral("33"));
    form->Option("optBaud0")->setChecked(true);
    Write();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    const QList<sim::Request>& log = device->Log();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[log.size() - 2].raw.left(5), ":;005");
    EXPECT_EQ(log.back().command, QStringLiteral(":TRSH 33"));
    EXPECT_EQ(device->Address(), 33);
    EXPECT_EQ(state().QvxAddressPrefix, QStringLiteral(":;033"));
    EXPECT_EQ(state().DeviceAddress, 33);
    EXPECT_EQ(fx->main.addressPanel, QStringLiteral("QVX-Geräteadresse = 33"));
    EXPECT_EQ(port->openCount, 3);  // the read, the write, and again after the change

    // The next run talks to the new address; the same address sends nothing.
    Read();
    ExpectValues({"txtAdresse=33"});
    Write();
    EXPECT_EQ(Commands().find(":CAN 14"), std::string::npos);
    for (const sim::Request& r : device->Log()) EXPECT_EQ(r.raw.left(5), ":;033");

    // 0 is a valid address; an address goes out as its digits only, and a text that is a
    // number only in part is refused.
    form->TextBox("txtAdresse")->setText(QStringLiteral("0"));
    Write();
    EXPECT_EQ(device->Address(), 0);
    EXPECT_EQ(state().QvxAddressPrefix, QStringLiteral(":;000"));
    form->TextBox("txtAdresse")->setText(QStringLiteral("12abc"));
    Write();
    EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{Error("Eingegebene Adresse ausserhalb des gültigen Bereiches (0, 3...90)")}));
    EXPECT_EQ(Commands().find(":CAN 14"), std::string::npos);
    EXPECT_EQ(state().QvxAddressPrefix, QStringLiteral(":;000"));
    form->TextBox("txtAdresse")->setText(QStringLiteral(" 12 "));
    Write();
    EXPECT_EQ(device->Log().back().command, QStringLiteral(":TRSH 12"));
    EXPECT_EQ(state().QvxAddressPrefix, QStringLiteral(":;012"));
    EXPECT_EQ(fx->main.addressPanel, QStringLiteral("QVX-Geräteadresse = 12"));
}

// An address change whose reply does not come is decided by asking the device, at the new
// address first, then at the old one.
TEST_F(QvxParameterTest, AnUnansweredAddressChangeIsDecidedByAskingTheDevice) {
    struct Case {
        QStringList faults;
        int deviceAfter;
        int programAfter;
        QStringList asked;  // the prefixes of the queries after ":TRSH 33"
        const char* box;    // nullptr: none
    };
    const Case cases[] = {
        // Not carried out: silent at the new address, there at the old one.
        {{"noreply,cmd=:TRSH 33"}, 5, 5, {":;033", ":;005"}, "Der Geräte Adresse konnte nicht gesetzt werden."},
        // Carried out, the reply lost: it answers at the new address.
        {{"short,keep=0,cmd=:TRSH 33"}, 33, 33, {":;033"}, nullptr},
        // Carried out, and silent at both.
        {{"short,keep=0,cmd=:TRSH 33", "noreply,cmd=:TRSH? 14"}, 33, 5, {":;033", ":;005"},
         "Das Gerät antwortet weder unter der neuen Adresse 33 noch unter der alten Adresse 5. Ob es die neue "
         "Adresse übernommen hat, ist nicht bekannt; das Programm bleibt bei der Adresse 5."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults.join(u' ').toStdString());
        OpenQvx(3);
        fx->main.addressPanel = QStringLiteral("QVX-Geräteadresse = 5");
        for (const QString& fault : c.faults) ASSERT_TRUE(device->AddFault(fault));
        form->TextBox("txtAdresse")->setText(QStringLiteral("33"));
        Write();
        if (c.box) {
            EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{WriteError(QString::fromUtf8(c.box))}));
        } else {
            EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
        }
        QStringList asked;
        bool after = false;
        for (const sim::Request& r : device->Log()) {
            if (after) asked << QString::fromLatin1(r.raw.left(5)) + r.command;
            after = after || r.command == QStringLiteral(":TRSH 33");
        }
        QStringList expected;
        for (const QString& prefix : c.asked) expected << prefix + QStringLiteral(":TRSH? 14");
        EXPECT_EQ(asked, expected);
        EXPECT_EQ(device->Address(), c.deviceAfter);
        EXPECT_EQ(state().DeviceAddress, c.programAfter);
        EXPECT_EQ(state().QvxAddressPrefix, QStringLiteral(":;%1").arg(c.programAfter, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(fx->main.addressPanel, QStringLiteral("QVX-Geräteadresse = %1").arg(c.programAfter));
        EXPECT_FALSE(port->PortOpen());
        CloseWindow();
    }
}

// A switch to Modbus whose reply does not come is decided by asking the device: QVX at the old
// settings, then Modbus at the new rate. Here it did not switch, or it answers neither way.
TEST_F(QvxParameterTest, AnUnansweredSwitchIsDecidedByAskingTheDevice) {
    struct Case {
        QStringList faults;
        sim::Protocol deviceAfter;
        QStringList asked;  // the requests after ":TRSH 7"
        QString box;
    };
    const Case cases[] = {
        // Not carried out: it still answers QVX.
        {{"noreply,cmd=:TRSH 7"}, sim::Protocol::Qvx, {":TRSH? 15"},
         QStringLiteral("Das Gerät hat die Umschaltung auf das ModBus-Protokoll nicht bestätigt. Es bleibt beim "
                        "QVX-Protokoll.")},
        // Carried out, the reply lost, and silent under Modbus as well.
        {{"short,keep=0,cmd=:TRSH 7", "noreply,protocol=modbus"}, sim::Protocol::Modbus, {"", "FC3 3016"},
         QStringLiteral("Das Gerät antwortet weder über das QVX-Protokoll noch über das ModBus-Protokoll mit "
                        "57600 Baud. Ob es auf das ModBus-Protokoll umgeschaltet hat, ist nicht bekannt; das "
                        "Programm bleibt beim QVX-Protokoll.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults.join(u' ').toStdString());
        OpenQvx(3);
        fx->main.portPanel = QStringLiteral("QVX-Port = COM1, 9600,e,7,1");
        for (const QString& fault : c.faults) ASSERT_TRUE(device->AddFault(fault));
        form->Option("optBaud57600")->setChecked(true);
        Write();
        EXPECT_EQ(boxes.boxes(), (QList<RecordedBox>{WriteError(c.box)}));
        QStringList asked;
        bool after = false;
        for (const sim::Request& r : device->Log()) {
            if (after) asked << (r.function == 3 ? QStringLiteral("FC3 %1").arg(r.start) : r.command);
            after = after || r.command == QStringLiteral(":TRSH 7");
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(state().FrameFormat, QStringLiteral(",e,7,1"));
        EXPECT_EQ(state().BaudRate, 9600);
        EXPECT_EQ(fx->main.portPanel, QStringLiteral("QVX-Port = COM1, 9600,e,7,1"));
        EXPECT_EQ(device->CurrentProtocol(), c.deviceAfter);
        EXPECT_FALSE(port->PortOpen());
        EXPECT_FALSE(Closed());
        CloseWindow();
    }
}

TEST_F(QvxParameterTest, TypeSixSendsNoBaudRate) {
    OpenQvx(6);
    form->Option("optBaud9600")->setEnabled(true);
    form->Option("optBaud9600")->setChecked(true);
    Write();
    EXPECT_EQ(Commands().find(":CAN 15"), std::string::npos);
    EXPECT_FALSE(port->PortOpen());
    EXPECT_EQ(device->CurrentProtocol(), sim::Protocol::Qvx);
}

// The switch ends the program; the child reports what it saw just before.
void SwitchAndReport(frmMbParameter& form, sim::Device& device, FakeMainWindow& main, AppState& state,
                     LinkContext& link, MsgBoxRecorder& boxes, const QString& fault = {}) {
    if (!fault.isEmpty()) device.AddFault(fault);
    QObject::connect(&form, &QObject::destroyed, [&] {
        const QString notice = QStringLiteral(
            "Es wurde auf das ModBus-Protokoll mit 9600Baud (Parität = E,8,1)umgeschaltet, anschließend wird die "
            "Parameter-Eingabe beendet. Es muss sichergestellt sein, dass die Parität am SENTROVA dementsprechend "
            "eingestellt ist!");
        if (boxes.boxes() == QList<RecordedBox>{{notice, IconInformation, QStringLiteral("Hinweis")}})
            std::fprintf(stderr, "notice shown\n");
        std::fprintf(stderr, "panel %s\n", qPrintable(main.portPanel));
        std::fprintf(stderr, "state %d%s\n", state.BaudRate, qPrintable(state.FrameFormat));
        std::fprintf(stderr, "unlocked %d\n", main.locked ? 0 : 1);
        // The device now answers Modbus at that rate.
        MbLinkOpenPort(link);
        std::fprintf(stderr, "modbus 3016 = %s\n", MbReadRegisters(link, 3016, 1).constData());
        MbLinkClosePort(link);
        std::fprintf(stderr, "device line %s\n", qPrintable(device.CurrentLine().ToString()));
    });
    boxes.clear();
    form.Option("optBaud9600")->setChecked(true);
    form.cmdWritePara_Click();
}

TEST_F(QvxParameterTest, SwitchToModbusTellsAndEndsTheProgram) {
    OpenQvx(1);
    EXPECT_EXIT(SwitchAndReport(*form, *device, fx->main, state(), fx->link.link, boxes),
                ::testing::ExitedWithCode(0),
                "notice shown\npanel ModBus-Port = COM1, 9600,e,8,1\nstate 9600,e,8,1\nunlocked 1\n"
                "modbus 3016 = 4\ndevice line 9600,e,8,1\n");
}

// The device switched but its reply was lost: it no longer answers QVX and answers Modbus at
// the new rate, so it switched, and the program tells so and ends.
TEST_F(QvxParameterTest, ASwitchWhoseReplyWasLostTellsAndEndsTheProgram) {
    OpenQvx(3);
    EXPECT_EXIT(SwitchAndReport(*form, *device, fx->main, state(), fx->link.link, boxes,
                                QStringLiteral("short,keep=0,cmd=:TRSH 4")),
                ::testing::ExitedWithCode(0),
                "notice shown\npanel ModBus-Port = COM1, 9600,e,8,1\nstate 9600,e,8,1\nunlocked 1\n"
                "modbus 3016 = 4\ndevice line 9600,e,8,1\n");
}

}  // namespace
}  // namespace varnex::test
