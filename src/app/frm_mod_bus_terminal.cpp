#include "app/frm_mod_bus_terminal.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QFont>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextCharFormat>
#include <QTextCursor>

namespace varnex {

// The log's scroll bar gets a new range and value at every display tick while the log grows,
// but at the end of a long text its handle mostly ends where it was; painting the bar
// (gradients) costs more than painting the text. The tick holds the bar while it moves it, and
// the bar repaints then only if it looks different.
class LogScrollBar : public QScrollBar {
public:
    LogScrollBar() : QScrollBar(Qt::Vertical) {}

    void Hold() { held_ = true; }
    void Release() {
        held_ = false;
        if (Current() != shown_) update();
    }

protected:
    void sliderChange(SliderChange change) override {
        if (held_ && change != SliderOrientationChange) return;
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* event) override {
        shown_ = Current();
        QScrollBar::paintEvent(event);
    }

private:
    struct Look {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look Current() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }

    Look shown_;
    bool held_ = false;
};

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
    RichTextBox1->setVerticalScrollBar(scrollBar_ = new LogScrollBar);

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
    scrollBar_->Hold();
    emit layout->documentSizeChanged(layout->documentSize());
    RichTextBox1->ensureCursorVisible();
    scrollBar_->Release();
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
