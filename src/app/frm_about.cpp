/*
 * Builds the about dialog once in the constructor and fills in the program's title, version and
 * purpose when the form loads. Loading also locks the main window through the shared context and
 * unloading releases it, so the two handlers have to stay a pair: a load without its unload would
 * leave the main menus disabled. The OK button does nothing but close the form.
 */
#include "app/frm_about.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>

#include "common/main_window_access.h"
#include "common/version.h"
#include "forms/plain_label.h"

namespace varnex {

frmAbout::frmAbout(AppContext& ctx) : ChildForm(ctx) {
    picIcon = NewPlainLabel(this, QStringLiteral("picIcon"));
    picIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    picIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    lblTitle = NewPlainLabel(this, QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    // Scaled from the font the label already has, so the title keeps its proportion to the other
    // texts: 10 points become 14.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    lblTitle->setFont(titleFont);

    lblVersion = NewPlainLabel(this, QStringLiteral("lblVersion"));
    lblDescription = NewPlainLabel(this, QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);

    lblDisclaimer = NewPlainLabel(this, QStringLiteral("lblDisclaimer"));
    // A blank line, then the publisher.
    lblDisclaimer->setText(QStringLiteral("\nVarnex Monitor"));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    cmdOK->setDefault(true);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* layout = new QGridLayout(this);
    // The icon spans the three text rows in column 0; the separator and the bottom row below it
    // span both columns.
    layout->addWidget(picIcon, 0, 0, 3, 1);
    layout->addWidget(lblTitle, 0, 1);
    layout->addWidget(lblVersion, 1, 1);
    layout->addWidget(lblDescription, 2, 1);
    layout->addWidget(line, 3, 0, 1, 2);
    auto* bottom = new QHBoxLayout;
    // The stretch of 1 gives the disclaimer all spare width and keeps the button at the right
    // edge.
    bottom->addWidget(lblDisclaimer, 1);
    bottom->addWidget(cmdOK, 0, Qt::AlignBottom);
    layout->addLayout(bottom, 4, 0, 1, 2);
}

void frmAbout::Form_Load() {
    const QString title = QString::fromUtf8(AppTitle);
    SetCaption(QStringLiteral("Info zu ") + title);
    lblVersion->setText(QStringLiteral("Version ") + AppVersionText());
    lblTitle->setText(title);
    lblDescription->setText(QStringLiteral("MODBUS-RTU / QVX Testtool für die Varnex Geräteserie"));
    ctx_.main.LockMainWindow();
}

void frmAbout::Form_Unload() { ctx_.main.UnlockMainWindow(); }

void frmAbout::cmdOK_Click() { CloseForm(); }

}  // namespace varnex
