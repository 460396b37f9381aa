#include "app/frm_geraeteadresse.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "common/app_state.h"
#include "common/conversions.h"
#include "common/main_window_access.h"
#include "common/version.h"
#include "link/identity.h"
#include "link/modbus_link.h"
#include "link/qvx_link.h"
#include "link/register_access.h"
#include "platform/msgbox.h"

namespace varnex {

namespace {

const QString TwelveBlanks = QString(12, QLatin1Char(' '));

QString VersionText() { return QStringLiteral("V") + AppVersionText(); }

void ShowNotice(const QString& text) { MsgBox(text, IconInformation, QStringLiteral("Hinweis")); }

}  // namespace

bool IsAcceptedDeviceAddress(double number) {
    // Judged on the number the address will really be, so "1.5" (address 2) passes and
    // "247.5" (address 248) does not. 0 stays allowed: an untouched field reads as 0.
    const auto address = RoundToInteger<qint32>(number);
    if (!address) return false;
    return *address == 0 || (*address >= frmGeräteadresse::FirstListAddress &&
                             *address <= frmGeräteadresse::LastListAddress);
}

bool IsAcceptedDeviceAddressText(const QString& text, bool qvx) {
    // A plain decimal number, blanks around it allowed: an empty field or letters would be
    // read as address 0 (or go on the bus as they are, under QVX).
    static const QRegularExpression number(QStringLiteral("^ *([0-9]+(\\.[0-9]*)?|\\.[0-9]+) *$"));
    if (!number.match(text).hasMatch()) return false;
    // The QVX address is sent as typed; the link would end the program on a length it cannot
    // carry.
    if (qvx && !QvxAddressFits(text)) return false;
    return IsAcceptedDeviceAddress(TextToNumber(text));
}

frmGeräteadresse::frmGeräteadresse(AppContext& ctx) : ChildForm(ctx) {
    setWindowTitle(QStringLiteral("ModBusRTU / QVX - Geräteadresse"));

    Label1 = new QLabel(QStringLiteral("Wählen Sie eine gültige Geräteadresse:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);

    cmbGeraeteAdresse = new QComboBox(this);
    cmbGeraeteAdresse->setObjectName(QStringLiteral("cmbGeraeteAdresse"));
    cmbGeraeteAdresse->setToolTip(QStringLiteral("Geräteadresse auswählen"));
    cmbGeraeteAdresse->setEditable(true);
    // What the user types is what counts: no completion that turns "1" into "10", and Enter
    // adds nothing to the list.
    cmbGeraeteAdresse->setCompleter(nullptr);
    cmbGeraeteAdresse->setInsertPolicy(QComboBox::NoInsert);

    btnÜbernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    btnÜbernehmen->setObjectName(QStringLiteral("btnÜbernehmen"));
    connect(btnÜbernehmen, &QPushButton::clicked, this, [this] { btnÜbernehmen_Click(); });
    btnÜbernehmen->setDefault(true);

    auto* row = new QHBoxLayout;
    row->addWidget(cmbGeraeteAdresse, 1);
    row->addWidget(btnÜbernehmen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(row);
}

void frmGeräteadresse::Form_Load() {
    cmbGeraeteAdresse->clear();
    for (int address = FirstListAddress; address <= LastListAddress; ++address)
        cmbGeraeteAdresse->addItem(QString::number(address));
    cmbGeraeteAdresse->setCurrentIndex(-1);
    cmbGeraeteAdresse->setEditText(QString());
    ctx_.main.LockMainWindow();
}

void frmGeräteadresse::Form_Unload() { ctx_.main.UnlockMainWindow(); }

// The close box waits while a detection runs; the dialog closes itself afterwards.
bool frmGeräteadresse::MayCloseNow() { return !detectionRunning_; }

void frmGeräteadresse::btnÜbernehmen_Click() {
    // The QVX link pumps events while it waits; a second click then must not start a second
    // detection on the same port.
    if (detectionRunning_) return;

    const QString addressText = cmbGeraeteAdresse->currentText();
    if (!IsAcceptedDeviceAddressText(addressText, ctx_.state.IsQvx())) {
        MsgBox(QStringLiteral("Eingegebene Adresse ausserhalb des gültigen Bereiches (0, 2...247)"),
               IconCritical, QStringLiteral("Fehler"));
        CloseForm();
        return;
    }

    detectionRunning_ = true;
    QPointer<frmGeräteadresse> self(this);
    const bool alive = ctx_.state.IsQvx() ? DetectQvx(addressText) : DetectModbus(addressText);
    if (!alive || !self) return;
    detectionRunning_ = false;
    CloseForm();
}

bool frmGeräteadresse::DetectModbus(const QString& addressText) {
    QPointer<frmGeräteadresse> self(this);
    AppContext& ctx = ctx_;
    AppState& state = ctx.state;

    MbLinkSetDeviceAddress(state, addressText);
    const QString identity = MbReadRegisterText(ctx.link, IdentityRegister);
    if (!self) return false;

    const QString addressPanel = QStringLiteral("ModBus-Geräteadresse = ") + NumberToText(state.DeviceAddress);
    ctx.main.SetAddressPanel(addressPanel);
    ctx.main.SetCaption(QStringLiteral("ModBus RTU - Monitor    ") + VersionText() + TwelveBlanks);

    if (identity == QLatin1StringView(MbResultCrcTimeout) ||
        identity.contains(QLatin1StringView(MbResultExceptionPrefix))) {
        ShowNotice(QStringLiteral("Gerät mit der Adresse ") + addressText +
                   QStringLiteral(" ist nicht am ModBus vorhanden bzw. falsche Schnittstelle oder "
                                  "falsches Protokoll eingestellt!"));
        state.DeviceAddress = 0;
        return static_cast<bool>(self);
    }

    state.DeviceTypeString = identity;
    MbSetDeviceTypeCode(state, state.DeviceTypeString);
    ShowNotice(QStringLiteral("Das Gerät ") + state.DeviceTypeString + QStringLiteral(" wurde gefunden!"));
    ctx.main.SetAddressPanel(addressPanel);
    ctx.main.SetCaption(QStringLiteral("Modbus RTU - Monitor   ") + VersionText() + TwelveBlanks +
                        state.DeviceTypeString);
    return static_cast<bool>(self);
}

bool frmGeräteadresse::DetectQvx(const QString& addressText) {
    QPointer<frmGeräteadresse> self(this);
    AppContext& ctx = ctx_;
    AppState& state = ctx.state;

    // Ends the program for a text of a wrong length.
    QvxLinkSetAddress(state, addressText);
    ctx.main.SetAddressPanel(QStringLiteral("QVX-Geräteadresse = ") + addressText);

    const QString identity = QvxReadIdentity(ctx.link);
    if (!self) return false;
    ctx.main.SetCaption(QStringLiteral("QVX - Monitor    ") + VersionText() + TwelveBlanks);

    if (identity.contains(QLatin1StringView(QvxTimeoutError))) {
        ShowNotice(QStringLiteral("Gerät mit der Adresse ") + addressText +
                   QStringLiteral(" ist nicht am QVX-Bus vorhanden bzw. falsche Schnittstelle oder "
                                  "falsches Protokoll eingestellt!"));
        state.QvxAddressPrefix.clear();
        return static_cast<bool>(self);
    }

    state.DeviceTypeString = identity;
    MbSetDeviceTypeCode(state, state.DeviceTypeString);
    ShowNotice(QStringLiteral("Das Gerät ") + state.DeviceTypeString + QStringLiteral(" wurde gefunden!"));
    ctx.main.SetCaption(QStringLiteral("QVX - Monitor   ") + VersionText() + TwelveBlanks +
                        state.DeviceTypeString);
    return static_cast<bool>(self);
}

}  // namespace varnex
