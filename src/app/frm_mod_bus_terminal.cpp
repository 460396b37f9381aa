#include "app/frm_mod_bus_terminal.h"

#include <QAbstractTextDocumentLayout>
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

    display_.setSingleShot(true);
    display_.setInterval(DisplayIntervalMs);
    connect(&display_, &QTimer::timeout, this, [this] { ShowLines(); });
}

void frmModBusTerminal::Form_Load() { move(0, 0); }

void frmModBusTerminal::Insert(const QString& text, const QColor& colour) {
    // The box hears of the new line at the display tick (ShowLines): told of each line, it
    // would fit its scroll bars and repaint for every frame.
    const QSignalBlocker quiet(RichTextBox1->document()->documentLayout());
    QTextCharFormat format;
    format.setForeground(colour);
    QTextCursor cursor = RichTextBox1->textCursor();
    if (cursor.hasSelection()) {
        // A selection the user made stays in the log: the line goes behind the insertion point
        // instead of replacing the selected text.
        cursor.clearSelection();
        cursor.insertText(text, format);
        RichTextBox1->setTextCursor(cursor);
    } else {
        // The box's own insertion point stands where the text goes in and moves behind it by
        // itself; setting it anew would scroll the box for every line.
        cursor.insertText(text, format);
    }
    LineAdded();
}

void frmModBusTerminal::MoveToEnd() {
    QTextCursor cursor = RichTextBox1->textCursor();
    if (cursor.atEnd() && !cursor.hasSelection()) return;
    cursor.movePosition(QTextCursor::End);
    RichTextBox1->setTextCursor(cursor);
}

void frmModBusTerminal::LineAdded() {
    if (!display_.isActive()) display_.start();
}

void frmModBusTerminal::ShowLines() {
    // What the box was not told line by line: the text's new size (its scroll bars follow),
    // the insertion point to bring into view, and the text to paint.
    QAbstractTextDocumentLayout* layout = RichTextBox1->document()->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
    RichTextBox1->ensureCursorVisible();
    RichTextBox1->viewport()->update();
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
