/*
 * Lets the user choose serial port, protocol, line speed and frame format, and carries the choice
 * between the option buttons and the shared AppState. The constructor only builds the widgets;
 * Form_Load then sets the options from the state and locks the main window, and Form_Unload
 * releases that lock. Until OK is pressed the state stays as it was. btnOk_Click reads the options
 * back into the state, then builds the status-bar text and the INI entries from it, so the state
 * has to be complete before either is written.
 */
#include "app/mod_bus_link.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/conversions.h"
#include "common/main_window_access.h"
#include "config/ini.h"
#include "link/modbus_link.h"
#include "platform/msgbox.h"

namespace varnex {

namespace {

// The index is the option number: optBaud[i], its caption and this entry belong together, so a
// change of order here must be made in the captions too.
constexpr qint32 BaudRates[8] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int DefaultBaudOption = 3;  // 9600

// Has the same form as the Modbus formats, leading comma included, because the text is appended
// directly to the baud rate.
const QString QvxFrameFormat = QStringLiteral(",e,7,1");

// Qt makes radio buttons exclusive by themselves only among siblings of one parent. The eight
// speeds sit in Shape1 but QVX sits in Baud, so the group has to tie them together.
QRadioButton* MakeOption(const QString& name, const QString& caption, QWidget* parent,
                         OptionGroup* group) {
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(name);
    group->addButton(option);
    return option;
}

}  // namespace

ModBusLink::ModBusLink(AppContext& ctx) : ChildForm(ctx) {
    setWindowTitle(QStringLiteral("Protocol - Inteface Settings"));

    PortGroup = new OptionGroup(this);
    BaudGroup = new OptionGroup(this);
    FrameGroup = new OptionGroup(this);

    Label2 = new QLabel(QStringLiteral("Interface settings"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);

    // Serial port: COM1..COM16, four rows of four.
    Port = new QGroupBox(QStringLiteral("Serial Port"), this);
    Port->setObjectName(QStringLiteral("Port"));
    Port->setToolTip(QStringLiteral(
        "Auswahl der seriellen Schnittstelle.Es werden nur die Verfügbaren Schnittstellen angezeigt."));
    auto* portLayout = new QGridLayout(Port);
    for (int i = 0; i < PortCount; ++i) {
        optCom[i] = MakeOption(QStringLiteral("optCom_%1").arg(i), QStringLiteral("COM%1").arg(i + 1),
                               Port, PortGroup);
        // Fills column by column: i = 5 (COM6) goes to row 1, column 1, below COM5.
        portLayout->addWidget(optCom[i], i % 4, i / 4);
    }

    // Protocol and line speed: the eight Modbus speeds in a box, then QVX below a line.
    Baud = new QGroupBox(QStringLiteral("Protocol / Baudrate"), this);
    Baud->setObjectName(QStringLiteral("Baud"));
    Baud->setToolTip(QStringLiteral("Protokoll / Baudrate des Gerätes auswählen"));
    auto* baudLayout = new QVBoxLayout(Baud);
    Shape1 = new QFrame(Baud);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    auto* shapeLayout = new QGridLayout(Shape1);
    Label1 = new QLabel(QStringLiteral("ModBus RTU - Baudrate"), Shape1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    shapeLayout->addWidget(Label1, 0, 0, 1, 2);
    // Same order as BaudRates, since both are read with the same index.
    const QString baudCaptions[8] = {
        QStringLiteral("1200 Baud "), QStringLiteral("2400 Baud"),  QStringLiteral("4800 Baud"),
        QStringLiteral("9600 Baud"),  QStringLiteral("19200 Baud"), QStringLiteral("38400 Baud"),
        QStringLiteral("57600 Baud"), QStringLiteral("115200 Baud"),
    };
    for (int i = 0; i < 8; ++i) {
        optBaud[i] = MakeOption(QStringLiteral("optBaud_%1").arg(i), baudCaptions[i], Shape1, BaudGroup);
        // Row 0 belongs to the label, hence the 1: i = 6 (57600) lands in row 3, column 1.
        shapeLayout->addWidget(optBaud[i], 1 + i % 4, i / 4);
    }
    baudLayout->addWidget(Shape1);
    Line1 = new QFrame(Baud);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    baudLayout->addWidget(Line1);
    // Created apart from the loop because it has no entry in BaudRates; btnOk_Click supplies its
    // speed.
    optBaud[QvxOption] = MakeOption(QStringLiteral("optBaud_8"), QStringLiteral("QVX-Protokoll"), Baud,
                                    BaudGroup);
    baudLayout->addWidget(optBaud[QvxOption]);

    // Frame format of the Modbus line.
    Frame = new QGroupBox(QStringLiteral("Frame"), this);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setToolTip(QStringLiteral("Parität auswählen"));
    auto* frameLayout = new QVBoxLayout(Frame);
    opt8n1 = MakeOption(QStringLiteral("opt8n1"), QStringLiteral("8 Data, no, 1 Stop"), Frame, FrameGroup);
    opt8e1 = MakeOption(QStringLiteral("opt8e1"), QStringLiteral("8 Data, even, 1 Stop"), Frame, FrameGroup);
    opt8o1 = MakeOption(QStringLiteral("opt8o1"), QStringLiteral("8 Data, odd, 1 Stop"), Frame, FrameGroup);
    frameLayout->addWidget(opt8n1);
    frameLayout->addWidget(opt8e1);
    frameLayout->addWidget(opt8o1);
    frameLayout->addStretch();

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setToolTip(QStringLiteral("Schnittstelle-Parameter übernehmen"));
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOk_Click(); });
    btnOk->setDefault(true);

    auto* frames = new QHBoxLayout;
    frames->addWidget(Port);
    frames->addWidget(Baud);
    frames->addWidget(Frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addLayout(frames);
    layout->addLayout(buttons);
}

void ModBusLink::Form_Load() {
    AppState& state = ctx_.state;

    // Only ports that can be opened right now are offered.
    for (qint16 port = 1; port <= PortCount; ++port)
        optCom[port - 1]->setEnabled(MbLinkPortExists(ctx_.link, port));

    // The stored port stays selected even when it has just gone missing, so OK keeps it.
    PortGroup->Clear();
    // The range check protects the array index. With a stored port of 0 or 17 nothing is selected,
    // and OK without a choice then ends in the error message.
    if (state.ComPort >= 1 && state.ComPort <= PortCount) PortGroup->Select(optCom[state.ComPort - 1]);

    // QVX is never preselected: under QVX (9600 baud) the 9600 option comes up.
    int baudOption = DefaultBaudOption;
    // A stored rate missing from the table, say 14400, leaves the default index 3, so OK would
    // store 9600.
    for (int i = 0; i < 8; ++i) {
        if (state.BaudRate == BaudRates[i]) baudOption = i;
    }
    BaudGroup->Select(optBaud[baudOption]);

    // The comparison includes the leading comma. Whatever matches neither text, the QVX format
    // ",e,7,1" among them, shows as 8 data bits, even parity.
    if (state.FrameFormat == QLatin1StringView(",n,8,1"))
        FrameGroup->Select(opt8n1);
    else if (state.FrameFormat == QLatin1StringView(",o,8,1"))
        FrameGroup->Select(opt8o1);
    else
        FrameGroup->Select(opt8e1);

    // Must be paired with the unlock in Form_Unload.
    ctx_.main.LockMainWindow();
}

void ModBusLink::Form_Unload() { ctx_.main.UnlockMainWindow(); }

void ModBusLink::btnOk_Click() {
    AppState& state = ctx_.state;

    // 0 marks "no port selected"; it remains if the loop finds no checked option.
    state.ComPort = 0;
    for (int p = 0; p < PortCount; ++p) {
        if (optCom[p]->isChecked()) {
            state.ComPort = static_cast<qint16>(p + 1);
            break;
        }
    }
    if (state.ComPort == 0)
        MsgBox(QStringLiteral("Ausgewählte Schnittstelle ist nicht vorhanden"), IconCritical,
               QStringLiteral("Fehler"));

    const bool qvx = optBaud[QvxOption]->isChecked();
    // Stays -1 when QVX is selected, as it shares a group with the eight speeds.
    int baudOption = -1;
    for (int i = 0; i < 8; ++i) {
        if (optBaud[i]->isChecked()) {
            baudOption = i;
            break;
        }
    }
    if (baudOption >= 0) {
        state.BaudRate = BaudRates[baudOption];
    } else {
        // Reached with QVX, where 9600 is the regular speed, or with no option selected; only the
        // latter brings the message.
        state.BaudRate = 9600;
        if (!qvx)
            MsgBox(QStringLiteral("Baudrate nicht einstellbar. Default = 9600"), IconCritical,
                   QStringLiteral("Fehler"));
    }

    // QVX has to be tested first: the Frame group keeps its own selection beside it, so a checked
    // opt8e1 would otherwise yield ",e,8,1".
    if (qvx)
        state.FrameFormat = QvxFrameFormat;
    else if (opt8e1->isChecked())
        state.FrameFormat = QStringLiteral(",e,8,1");
    else if (opt8n1->isChecked())
        state.FrameFormat = QStringLiteral(",n,8,1");
    else if (opt8o1->isChecked())
        state.FrameFormat = QStringLiteral(",o,8,1");
    else
        state.FrameFormat = QStringLiteral(",e,8,1");

    // The frame format brings its own comma: COM3 under QVX gives "QVX-Port = COM3, 9600,e,7,1".
    const QString prefix = qvx ? QStringLiteral("QVX-Port = COM") : QStringLiteral("ModBus RTU-Port = COM");
    ctx_.main.SetPortPanel(prefix + QString::number(state.ComPort) + QStringLiteral(", ") +
                           QString::number(state.BaudRate) + state.FrameFormat);

    // Written from the state rather than the buttons, so the fallback values are stored as well.
    const QString section = QStringLiteral("RS485");
    IniWriteString(state, QStringLiteral("COM"), NumberToText(state.ComPort), section);
    IniWriteString(state, QStringLiteral("BAUD"), NumberToText(state.BaudRate), section);
    IniWriteString(state, QStringLiteral("FRAME"), state.FrameFormat, section);

    CloseForm();
}

}  // namespace varnex
