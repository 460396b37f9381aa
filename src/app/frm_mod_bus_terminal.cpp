#include "app/frm_mod_bus_terminal.h"

#include <QCloseEvent>
#include <QFont>
#include <QResizeEvent>
#include <QTextCharFormat>
#include <QTextCursor>

namespace varnex {

frmModBusTerminal::frmModBusTerminal() {
    setObjectName(QStringLiteral("frmModBusTerminal"));
    setWindowTitle(QStringLiteral("Terminal"));

    RichTextBox1 = new QPlainTextEdit(this);
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    RichTextBox1->setFont(QFont(QStringLiteral("Arial"), 9));
    RichTextBox1->setReadOnly(true);
    RichTextBox1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // An undo history of a log only grows; the block limit drops the oldest lines.
    RichTextBox1->setUndoRedoEnabled(false);
    RichTextBox1->setMaximumBlockCount(MaxLogLines);

    resize(320, 600);
    RichTextBox1->setGeometry(0, 0, width(), height() - TextBoxBottomGap);
}

void frmModBusTerminal::Form_Load() { move(0, 0); }

void frmModBusTerminal::Insert(const QString& text, const QColor& colour) {
    QTextCursor cursor = RichTextBox1->textCursor();
    // A selection the user made stays in the log: the line goes behind the insertion point
    // instead of replacing the selected text.
    cursor.clearSelection();
    QTextCharFormat format;
    format.setForeground(colour);
    cursor.insertText(text, format);
    RichTextBox1->setTextCursor(cursor);
}

void frmModBusTerminal::MoveToEnd() {
    QTextCursor cursor = RichTextBox1->textCursor();
    cursor.movePosition(QTextCursor::End);
    RichTextBox1->setTextCursor(cursor);
}

void frmModBusTerminal::Refresh() { RichTextBox1->viewport()->update(); }

void frmModBusTerminal::SetTextBoxHeight(int height) {
    RichTextBox1->setGeometry(0, 0, width(), height < 0 ? 0 : height);
}

void frmModBusTerminal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RichTextBox1->resize(width(), RichTextBox1->height());
}

void frmModBusTerminal::closeEvent(QCloseEvent* event) {
    if (event->spontaneous() && onUserClose) {
        event->ignore();
        onUserClose();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace varnex
