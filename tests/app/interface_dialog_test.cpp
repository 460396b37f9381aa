/*
 * Drives the interface dialog through its own controls, with a fake serial port and a fake main
 * window around it, and checks what it shows, what it stores and what it leaves alone. A test puts
 * settings into fx.state() and port.missingPorts before Open(), because the dialog's preselection
 * and its enabled ports follow from them. It then clicks options and ends with OK or the close
 * box. Results are read from the state, the port panel text, the bytes of the configuration file
 * and the recorded message boxes. Closed() destroys the form, so the helpers that search it cannot
 * be used afterwards.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "app/mod_bus_link.h"
#include "support/fake_main_window.h"
#include "support/fake_serial_port.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

using test::RecordedBox;

class InterfaceDialogTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir and port are ready before fx is given the
    // port. The path lies in a new temporary folder, so a test begins without a configuration file
    // and cannot touch the one of the user.
    InterfaceDialogTest() : fx(port) {
        fx.state().IniFilePath = dir.filePath(QStringLiteral("Varnex_Monitor.ini"));
    }

    ModBusLink* Open() {
        form = OpenChildForm<ModBusLink>(fx.ctx);
        return form;
    }
    // A missing name is recorded as a failure and still returns null: gtest's ASSERT macros cannot
    // be used in a function that returns a value.
    QRadioButton* Option(const QString& name) {
        auto* option = form->findChild<QRadioButton*>(name);
        EXPECT_NE(option, nullptr) << name.toStdString();
        return option;
    }
    QRadioButton* Com(int i) { return Option(QStringLiteral("optCom_%1").arg(i)); }
    QRadioButton* BaudOption(int i) { return Option(QStringLiteral("optBaud_%1").arg(i)); }
    void ClickOk() { form->findChild<QPushButton*>(QStringLiteral("btnOk"))->click(); }
    // Closing only schedules the deletion, and no event loop runs here to carry it out. The
    // pending deletes are therefore delivered by hand, after which the QPointer has become null if
    // the form is gone.
    bool Closed() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
    }
    // Returns an empty array for a missing file as well as for an empty one, so a test that needs
    // to tell them apart asks QFile::exists.
    QByteArray IniFile() {
        QFile file(fx.state().IniFilePath);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }
    // Names of the checked options, in control order.
    QStringList Checked() {
        QStringList names;
        for (auto* option : form->findChildren<QRadioButton*>())
            if (option->isChecked()) names << option->objectName();
        return names;
    }

    QTemporaryDir dir;
    test::FakeSerialPort port;
    test::WindowFixture fx;
    test::MsgBoxRecorder boxes;
    // A QPointer, because the form is deleted from outside the fixture: a raw pointer would dangle
    // after closing, and Closed() relies on the reset to null.
    QPointer<ModBusLink> form;
};

TEST_F(InterfaceDialogTest, ShowsItsFramesOptionsCaptionsAndTooltips) {
    Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Protocol - Inteface Settings"));
    EXPECT_EQ(form->subWindow()->windowTitle(), QStringLiteral("Protocol - Inteface Settings"));

    struct Frame {
        const char* name;
        const char* caption;
        const char* tooltip;
    };
    const Frame frames[] = {
        {"Port", "Serial Port",
         "Auswahl der seriellen Schnittstelle.Es werden nur die Verfügbaren Schnittstellen angezeigt."},
        {"Baud", "Protocol / Baudrate", "Protokoll / Baudrate des Gerätes auswählen"},
        {"Frame", "Frame", "Parität auswählen"},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        auto* box = form->findChild<QGroupBox*>(QString::fromUtf8(f.name));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), QString::fromUtf8(f.caption));
        EXPECT_EQ(box->toolTip(), QString::fromUtf8(f.tooltip));
    }
    auto* portFrame = form->findChild<QGroupBox*>(QStringLiteral("Port"));
    auto* baudFrame = form->findChild<QGroupBox*>(QStringLiteral("Baud"));
    auto* frameFrame = form->findChild<QGroupBox*>(QStringLiteral("Frame"));

    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Com(i)->text(), QStringLiteral("COM%1").arg(i + 1));
        EXPECT_TRUE(portFrame->isAncestorOf(Com(i)));
    }
    // The blank after "1200 Baud" belongs to the expected caption; the comparison is exact, so
    // trimming either side makes it fail.
    const char* baudCaptions[9] = {"1200 Baud ",  "2400 Baud",  "4800 Baud",
                                   "9600 Baud",   "19200 Baud", "38400 Baud",
                                   "57600 Baud",  "115200 Baud", "QVX-Protokoll"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(BaudOption(i)->text(), QString::fromUtf8(baudCaptions[i]));
        EXPECT_TRUE(baudFrame->isAncestorOf(BaudOption(i)));
    }
    EXPECT_EQ(Option(QStringLiteral("opt8n1"))->text(), QStringLiteral("8 Data, no, 1 Stop"));
    EXPECT_EQ(Option(QStringLiteral("opt8e1"))->text(), QStringLiteral("8 Data, even, 1 Stop"));
    EXPECT_EQ(Option(QStringLiteral("opt8o1"))->text(), QStringLiteral("8 Data, odd, 1 Stop"));
    EXPECT_TRUE(frameFrame->isAncestorOf(Option(QStringLiteral("opt8o1"))));

    auto* label1 = form->findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label1, nullptr);
    EXPECT_EQ(label1->text(), QStringLiteral("ModBus RTU - Baudrate"));
    EXPECT_TRUE(baudFrame->isAncestorOf(label1));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("Interface settings"));
    EXPECT_TRUE(baudFrame->isAncestorOf(form->findChild<QFrame*>(QStringLiteral("Line1"))));
    EXPECT_TRUE(baudFrame->isAncestorOf(form->findChild<QFrame*>(QStringLiteral("Shape1"))));
    auto* ok = form->findChild<QPushButton*>(QStringLiteral("btnOk"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok->toolTip(), QStringLiteral("Schnittstelle-Parameter übernehmen"));
}

TEST_F(InterfaceDialogTest, OptionsOfOneFrameExcludeEachOtherAndCanBeCleared) {
    Open();
    // The second port click must displace the first, while the clicks in the other two frames
    // leave the port alone. That gives three checked options out of four clicks.
    Com(0)->click();
    Com(5)->click();
    BaudOption(8)->click();
    Option(QStringLiteral("opt8o1"))->click();
    EXPECT_EQ(Checked(), (QStringList{"optCom_5", "optBaud_8", "opt8o1"}));
    // An exclusive Qt button group does not normally let its checked button go without another
    // taking over, so both effects need a check: the group can become empty, and it is exclusive
    // again afterwards.
    form->BaudGroup->Clear();
    EXPECT_EQ(Checked(), (QStringList{"optCom_5", "opt8o1"}));
    // Still exclusive after clearing.
    BaudOption(1)->click();
    BaudOption(2)->click();
    EXPECT_EQ(Checked(), (QStringList{"optCom_5", "optBaud_2", "opt8o1"}));
}

TEST_F(InterfaceDialogTest, FirstStartOffersOnlyPortsThatOpenAndStoresPortZeroAfterTheMessage) {
    // COM1 and COM3 are left out of the list. Option i stands for COM i+1, so exactly the indexes
    // 0 and 2 come out enabled below.
    port.missingPorts = {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Open();
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // isEnabledTo(form) looks at the option and its parents below the form, so a disabled
        // window further up would not change the answer.
        EXPECT_EQ(Com(i)->isEnabledTo(form), i == 0 || i == 2);
    }
    EXPECT_FALSE(port.open);  // every probe closes again
    // With nothing stored no port is preselected, but 9600 and even parity are. OK without a
    // further click therefore lacks only the port.
    EXPECT_EQ(Checked(), (QStringList{"optBaud_3", "opt8e1"}));
    EXPECT_TRUE(fx.main.locked);
    EXPECT_TRUE(boxes.boxes().isEmpty());

    ClickOk();
    EXPECT_EQ(boxes.boxes(),
              (QList<RecordedBox>{{"Ausgewählte Schnittstelle ist nicht vorhanden", 16, "Fehler"}}));
    // The message does not stop the OK: port 0 is stored along with the valid baud rate and frame,
    // the file is written and the dialog closes.
    EXPECT_EQ(fx.state().ComPort, 0);
    EXPECT_EQ(fx.state().BaudRate, 9600);
    EXPECT_EQ(fx.state().FrameFormat, QStringLiteral(",e,8,1"));
    EXPECT_EQ(fx.main.portPanel, QStringLiteral("ModBus RTU-Port = COM0, 9600,e,8,1"));
    // Numbers are written with a blank in front, the frame text without one. The main window reads
    // such a " 3" back as 3.
    EXPECT_EQ(IniFile(), QByteArray("[RS485]\r\nCOM= 0\r\nBAUD= 9600\r\nFRAME=,e,8,1\r\n"));
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(fx.main.locked);
    EXPECT_EQ(fx.main.unlockCalls, 1);
}

// The ninth baud option stands for a whole line setting and not for a speed: it stores 9600 with
// ",e,7,1" and overrides the frame option, here opt8n1.
TEST_F(InterfaceDialogTest, QvxChoiceStoresQvxLineWhateverTheFrameOptionSays) {
    Open();
    Com(2)->click();
    BaudOption(8)->click();
    Option(QStringLiteral("opt8n1"))->click();
    ClickOk();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(fx.state().ComPort, 3);
    EXPECT_EQ(fx.state().BaudRate, 9600);
    EXPECT_EQ(fx.state().FrameFormat, QStringLiteral(",e,7,1"));
    EXPECT_EQ(fx.main.portPanel, QStringLiteral("QVX-Port = COM3, 9600,e,7,1"));
    EXPECT_EQ(IniFile(), QByteArray("[RS485]\r\nCOM= 3\r\nBAUD= 9600\r\nFRAME=,e,7,1\r\n"));
    EXPECT_TRUE(Closed());
}

// The stored QVX line does not bring back optBaud_8. Its 9600 selects optBaud_3 and its frame
// falls to opt8e1, so an OK without any click turns ",e,7,1" into ",e,8,1" and the panel from QVX
// to ModBus RTU.
TEST_F(InterfaceDialogTest, ReopeningUnderQvxShows9600EvenAndOkSwitchesToModbus) {
    fx.state().ComPort = 3;
    fx.state().BaudRate = 9600;
    fx.state().FrameFormat = QStringLiteral(",e,7,1");
    fx.state().DeviceAddress = 5;
    fx.state().QvxAddressPrefix = QStringLiteral(":;005");
    fx.main.addressPanel = QStringLiteral("QVX-Geräteadresse = 5");
    Open();
    EXPECT_EQ(Checked(), (QStringList{"optCom_2", "optBaud_3", "opt8e1"}));
    ClickOk();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(fx.state().ComPort, 3);
    EXPECT_EQ(fx.state().BaudRate, 9600);
    EXPECT_EQ(fx.state().FrameFormat, QStringLiteral(",e,8,1"));
    EXPECT_EQ(fx.main.portPanel, QStringLiteral("ModBus RTU-Port = COM3, 9600,e,8,1"));
    // The detection results stay.
    EXPECT_EQ(fx.state().DeviceAddress, 5);
    EXPECT_EQ(fx.state().QvxAddressPrefix, QStringLiteral(":;005"));
    EXPECT_EQ(fx.main.addressPanel, QStringLiteral("QVX-Geräteadresse = 5"));
}

// COM5 is option index 4. It is disabled because the port does not open, yet stays checked, and a
// checked port is enough for OK: no message appears and 5 is kept, where a start without a stored
// port ends at 0.
TEST_F(InterfaceDialogTest, StoredPortThatNoLongerOpensStaysSelectedAndIsKept) {
    fx.state().ComPort = 5;
    fx.state().BaudRate = 19200;
    fx.state().FrameFormat = QStringLiteral(",n,8,1");
    port.missingPorts = {5};
    Open();
    EXPECT_FALSE(Com(4)->isEnabledTo(form));
    EXPECT_TRUE(Com(4)->isChecked());
    ClickOk();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(fx.state().ComPort, 5);
    EXPECT_EQ(fx.main.portPanel, QStringLiteral("ModBus RTU-Port = COM5, 19200,n,8,1"));
    EXPECT_EQ(IniFile(), QByteArray("[RS485]\r\nCOM= 5\r\nBAUD= 19200\r\nFRAME=,n,8,1\r\n"));
}

// 115200 does not fit into 16 bits, so this case also catches a value narrowed on its way to the
// state, the panel or the file.
TEST_F(InterfaceDialogTest, Baud115200OddIsStored) {
    Open();
    Com(0)->click();
    BaudOption(7)->click();
    Option(QStringLiteral("opt8o1"))->click();
    ClickOk();
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(fx.state().ComPort, 1);
    EXPECT_EQ(fx.state().BaudRate, 115200);
    EXPECT_EQ(fx.state().FrameFormat, QStringLiteral(",o,8,1"));
    EXPECT_EQ(fx.main.portPanel, QStringLiteral("ModBus RTU-Port = COM1, 115200,o,8,1"));
    EXPECT_EQ(IniFile(), QByteArray("[RS485]\r\nCOM= 1\r\nBAUD= 115200\r\nFRAME=,o,8,1\r\n"));
}

TEST_F(InterfaceDialogTest, PreselectsByStoredBaudRateAndFrameFormat) {
    struct Case {
        qint16 comPort;
        qint32 baudRate;
        const char* frameFormat;
        QStringList checked;
    };
    // Port n selects optCom_(n-1), so 16 gives optCom_15, while 17, 0 and -1 select none. Unknown
    // speeds such as 12345 fall to optBaud_3, and a frame that is empty or not one of the three on
    // offer falls to opt8e1.
    const Case cases[] = {
        {1, 1200, ",n,8,1", {"optCom_0", "optBaud_0", "opt8n1"}},
        {16, 2400, ",o,8,1", {"optCom_15", "optBaud_1", "opt8o1"}},
        {2, 4800, ",e,8,1", {"optCom_1", "optBaud_2", "opt8e1"}},
        {3, 38400, "", {"optCom_2", "optBaud_5", "opt8e1"}},
        {4, 57600, ",x,8,1", {"optCom_3", "optBaud_6", "opt8e1"}},
        {17, 115200, ",n,8,1", {"optBaud_7", "opt8n1"}},
        {-1, 12345, ",o,8,1", {"optBaud_3", "opt8o1"}},
        {0, 0, ",e,7,1", {"optBaud_3", "opt8e1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baudRate);
        fx.state().ComPort = c.comPort;
        fx.state().BaudRate = c.baudRate;
        fx.state().FrameFormat = QString::fromUtf8(c.frameFormat);
        Open();
        EXPECT_EQ(Checked(), c.checked);
        // The form has to be gone before the next round, since the preselection is made on opening
        // and opening a window that is still loaded does nothing.
        form->CloseForm();
        EXPECT_TRUE(Closed());
    }
}

// Only the missing speed is reported; the missing frame becomes ",e,8,1" without a message. The
// chosen port, index 1, is still stored as COM2.
TEST_F(InterfaceDialogTest, NoLineSpeedAndNoFrameGiveTheDefaultsAfterTheMessage) {
    Open();
    Com(1)->click();
    form->BaudGroup->Clear();
    form->FrameGroup->Clear();
    ClickOk();
    EXPECT_EQ(boxes.boxes(),
              (QList<RecordedBox>{{"Baudrate nicht einstellbar. Default = 9600", 16, "Fehler"}}));
    EXPECT_EQ(fx.state().BaudRate, 9600);
    EXPECT_EQ(fx.state().FrameFormat, QStringLiteral(",e,8,1"));
    EXPECT_EQ(fx.main.portPanel, QStringLiteral("ModBus RTU-Port = COM2, 9600,e,8,1"));
}

TEST_F(InterfaceDialogTest, CloseBoxDiscardsTheChoice) {
    fx.state().ComPort = 2;
    fx.state().BaudRate = 4800;
    fx.state().FrameFormat = QStringLiteral(",n,8,1");
    fx.main.portPanel = QStringLiteral("ModBus RTU-Port = COM2, 4800,n,8,1");
    Open();
    Com(6)->click();
    BaudOption(8)->click();
    // Closes the surrounding MDI window and so bypasses OK. The clicked choices must be dropped,
    // but the main window still has to be unlocked exactly once.
    form->subWindow()->close();
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_EQ(fx.state().ComPort, 2);
    EXPECT_EQ(fx.state().BaudRate, 4800);
    EXPECT_EQ(fx.state().FrameFormat, QStringLiteral(",n,8,1"));
    EXPECT_EQ(fx.main.portPanel, QStringLiteral("ModBus RTU-Port = COM2, 4800,n,8,1"));
    // The file never existed in this test, so its absence shows that nothing was written at all,
    // not merely that the old values were written again.
    EXPECT_FALSE(QFile::exists(fx.state().IniFilePath));
    EXPECT_FALSE(fx.main.locked);
    EXPECT_EQ(fx.main.unlockCalls, 1);
}

}  // namespace
}  // namespace varnex
