/*
 * Passes each message box to one replaceable handler: MsgBox looks up the shared pointer on every
 * call, falls back to the QMessageBox handler while it is null, and returns the handler's answer
 * unchanged.
 */
#include "platform/msgbox.h"

#include <QApplication>
#include <QMessageBox>

namespace varnex {

namespace {

// The production handler: a modal QMessageBox over the active window.
class QtMsgBoxHandler : public MsgBoxHandler {
public:
    int Show(const QString& text, int style, const QString& title) override {
        // Qt widgets need a QApplication; with a bare QCoreApplication or none, the text is only
        // logged and even an OK/Cancel question counts as accepted.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            qWarning("MsgBox without a QApplication: %s", qPrintable(text));
            return AnswerOk;
        }
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title);
        box.setText(text);
        box.setTextFormat(Qt::PlainText);  // texts may carry device data; never markup
        // Style 65 (64 + 1) splits into 65 & 0x70 = 64, the information icon, and 65 & 0x07 = 1,
        // OK with Cancel.
        switch (style & 0x70) {
            case IconCritical: box.setIcon(QMessageBox::Critical); break;
            case IconInformation: box.setIcon(QMessageBox::Information); break;
            default: box.setIcon(QMessageBox::NoIcon); break;
        }
        const bool okCancel = (style & 0x07) == ButtonsOkCancel;
        box.setStandardButtons(okCancel ? (QMessageBox::Ok | QMessageBox::Cancel)
                                        : QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        // Escape or closing the window gives this button's answer.
        box.setEscapeButton(okCancel ? QMessageBox::Cancel : QMessageBox::Ok);
        return box.exec() == QMessageBox::Cancel ? AnswerCancel : AnswerOk;
    }
};

QtMsgBoxHandler& DefaultHandler() {
    static QtMsgBoxHandler handler;
    return handler;
}

MsgBoxHandler* g_handler = nullptr;

}  // namespace

// Only the pointer is kept, so a handler must be replaced before it is destroyed.
void SetMsgBoxHandler(MsgBoxHandler* handler) { g_handler = handler; }

int MsgBox(const QString& text, int style, const QString& title) {
    MsgBoxHandler* handler = g_handler ? g_handler : &DefaultHandler();
    return handler->Show(text, style, title);
}

}  // namespace varnex
