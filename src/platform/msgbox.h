#pragma once

#include <QString>

namespace varnex {

// Message box styles: buttons plus icon, as numbers.
enum MsgBoxStyle : int {
    ButtonsOk = 0,
    ButtonsOkCancel = 1,
    IconCritical = 16,
    IconInformation = 64,
};

enum MsgBoxAnswer : int {
    AnswerOk = 1,
    AnswerCancel = 2,
};

// Every message box of the program goes through MsgBox. Production shows a QMessageBox;
// tests install a handler that records the box and answers from a script.
class MsgBoxHandler {
public:
    virtual ~MsgBoxHandler() = default;
    virtual int Show(const QString& text, int style, const QString& title) = 0;
};

// Installs `handler` (not owned); nullptr restores the QMessageBox handler.
void SetMsgBoxHandler(MsgBoxHandler* handler);

int MsgBox(const QString& text, int style, const QString& title);

}  // namespace varnex
