#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QScrollBar>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include "app/frm_mod_bus_terminal.h"

namespace varnex {
namespace {

struct LogRun {
    QString text;
    QColor colour;
    bool operator==(const LogRun&) const = default;
};

// The document as coloured runs, one per fragment; block ends become "\n".
std::vector<LogRun> Runs(const QPlainTextEdit* box) {
    std::vector<LogRun> runs;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            runs.push_back({f.text(), f.charFormat().foreground().color()});
        }
        if (block.next().isValid()) runs.push_back({QStringLiteral("\n"), QColor()});
    }
    return runs;
}

void PutCursorAt(QPlainTextEdit* box, int position) {
    QTextCursor c = box->textCursor();
    c.setPosition(position);
    box->setTextCursor(c);
}

TEST(TerminalWindowTest, CaptionFontAndPlaceOnLoad) {
    frmModBusTerminal terminal;
    terminal.move(200, 300);
    terminal.Form_Load();
    EXPECT_EQ(terminal.pos(), QPoint(0, 0));
    EXPECT_EQ(terminal.windowTitle(), QStringLiteral("Terminal"));
    EXPECT_EQ(terminal.RichTextBox1->objectName(), QStringLiteral("RichTextBox1"));
    EXPECT_EQ(terminal.RichTextBox1->font().family(), QStringLiteral("Arial"));
    EXPECT_TRUE(terminal.RichTextBox1->isReadOnly());
}

TEST(TerminalWindowTest, LinesGoToTheInsertionPointInTheirColours) {
    frmModBusTerminal terminal;
    TerminalLog& log = terminal;
    log.Insert(QStringLiteral("010300000001840A\r\n"), TerminalRequestColour);
    log.Insert(QStringLiteral("01030200057847\r\n"), TerminalModbusReplyColour);
    EXPECT_EQ(terminal.RichTextBox1->toPlainText(), QStringLiteral("010300000001840A\n01030200057847\n"));
    const std::vector<LogRun> expected{{QStringLiteral("010300000001840A"), QColor(0, 0, 0)},
                                    {QStringLiteral("\n"), QColor()},
                                    {QStringLiteral("01030200057847"), QColor(255, 0, 0)},
                                    {QStringLiteral("\n"), QColor()}};
    EXPECT_EQ(Runs(terminal.RichTextBox1), expected);

    // The user clicked at the start: the next lines go there, one behind the other.
    PutCursorAt(terminal.RichTextBox1, 0);
    log.Insert(QStringLiteral("A\r\n"), TerminalQvxReplyColour);
    log.Insert(QStringLiteral("B\r\n"), TerminalRequestColour);
    EXPECT_EQ(terminal.RichTextBox1->toPlainText(),
              QStringLiteral("A\nB\n010300000001840A\n01030200057847\n"));
    EXPECT_EQ(Runs(terminal.RichTextBox1).front(), (LogRun{QStringLiteral("A"), QColor(0, 0, 255)}));

    log.MoveToEnd();
    log.Insert(QStringLiteral("C"), TerminalRequestColour);
    EXPECT_EQ(terminal.RichTextBox1->toPlainText(),
              QStringLiteral("A\nB\n010300000001840A\n01030200057847\nC"));
    EXPECT_EQ(terminal.RichTextBox1->textCursor().position(),
              terminal.RichTextBox1->document()->characterCount() - 1);
}

TEST(TerminalWindowTest, SelectedTextIsNotOverwritten) {
    frmModBusTerminal terminal;
    terminal.Insert(QStringLiteral("first\r\nsecond\r\n"), TerminalRequestColour);
    QTextCursor c = terminal.RichTextBox1->textCursor();
    c.setPosition(0);
    c.setPosition(5, QTextCursor::KeepAnchor);  // "first" selected
    terminal.RichTextBox1->setTextCursor(c);
    terminal.Insert(QStringLiteral("X\r\n"), TerminalRequestColour);
    EXPECT_EQ(terminal.RichTextBox1->toPlainText(), QStringLiteral("firstX\n\nsecond\n"));
}

TEST(TerminalWindowTest, ScrollbackDropsTheOldestLines) {
    frmModBusTerminal terminal;
    const int limit = frmModBusTerminal::MaxLogLines;
    const int lines = limit + 100;
    for (int i = 0; i < lines; ++i)
        terminal.Insert(QStringLiteral("line %1\r\n").arg(i), TerminalRequestColour);
    const QTextDocument* doc = terminal.RichTextBox1->document();
    EXPECT_EQ(doc->blockCount(), limit);
    // The last block is the empty one behind the newest line.
    EXPECT_EQ(doc->firstBlock().text(), QStringLiteral("line %1").arg(lines - (limit - 1)));
    EXPECT_EQ(doc->lastBlock().previous().text(), QStringLiteral("line %1").arg(lines - 1));
    EXPECT_FALSE(doc->isUndoRedoEnabled());
}

// Counts the paint events of the widgets it watches.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A monitor at line speed logs hundreds of lines a second. Each line goes into the text at
// once, but the box paints and scrolls only at its display tick, once for all lines since the
// last one; then the newest line is in view and the scroll bar at its end. Before the log is
// full and once it drops its oldest lines alike.
TEST(TerminalWindowTest, LinesGoInAtOnceAndAreShownTogetherAtTheDisplayTick) {
    frmModBusTerminal terminal;
    QPlainTextEdit* box = terminal.RichTextBox1;
    QScrollBar* bar = box->verticalScrollBar();
    int logged = 0;
    const auto log = [&](int lines) {
        for (int i = 0; i < lines; ++i) {
            terminal.Insert(QStringLiteral("0503040000%1\r\n").arg(++logged), TerminalRequestColour);
            // What the event pump after each monitor row delivers, timers aside.
            QCoreApplication::sendPostedEvents();
        }
    };
    const auto newestInView = [&] {
        return bar->maximum() > 0 && bar->value() == bar->maximum() &&
               box->viewport()->rect().contains(box->cursorRect());
    };
    PaintCount count;
    box->viewport()->installEventFilter(&count);
    bar->installEventFilter(&count);
    terminal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&terminal));
    for (const int lines : {100, 300, frmModBusTerminal::MaxLogLines + 200}) {
        SCOPED_TRACE(lines);
        // Nothing left to lay out or paint from before.
        QCoreApplication::sendPostedEvents();
        terminal.repaint();
        count.paints = 0;
        log(lines);
        EXPECT_EQ(box->document()->lastBlock().previous().text(), QStringLiteral("0503040000%1").arg(logged));
        if (logged > lines) {  // an empty box is painted once as its first line comes
            EXPECT_EQ(count.paints, 0);
        }
        EXPECT_FALSE(newestInView());
        count.paints = 0;
        ASSERT_TRUE(QTest::qWaitFor(newestInView));
        EXPECT_TRUE(QTest::qWaitFor([&] { return count.paints > 0; }));
    }
    EXPECT_EQ(box->document()->blockCount(), frmModBusTerminal::MaxLogLines);
}

// Deep in a long log the scroll bar's handle stays at its end while the range grows with
// every tick; the bar (the costliest part of the box to paint) is then not repainted, but still
// is when its handle does move.
TEST(TerminalWindowTest, TheScrollBarRepaintsOnlyWhenItLooksDifferent) {
    frmModBusTerminal terminal;
    QPlainTextEdit* box = terminal.RichTextBox1;
    QScrollBar* bar = box->verticalScrollBar();
    const auto log = [&](int lines) {
        for (int i = 0; i < lines; ++i) terminal.Insert(QStringLiteral("050304428AE14881C2\r\n"), TerminalModbusReplyColour);
    };
    terminal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&terminal));
    log(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    const int rangeBefore = bar->maximum();
    QCoreApplication::sendPostedEvents();
    terminal.repaint();

    PaintCount text;
    PaintCount handle;
    box->viewport()->installEventFilter(&text);
    bar->installEventFilter(&handle);
    log(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.paints > 0; }));
    EXPECT_EQ(bar->maximum(), rangeBefore + 300);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(handle.paints, 0);

    bar->setValue(0);  // the user takes the handle to the top
    EXPECT_TRUE(QTest::qWaitFor([&] { return handle.paints > 0; }));
}

TEST(TerminalWindowTest, CloseBoxAsksTheOwnerInsteadOfClosing) {
    frmModBusTerminal terminal;
    terminal.show();
    int asked = 0;
    terminal.onUserClose = [&] { ++asked; };

    QCloseEvent user;
    QSpontaneKeyEvent::setSpontaneous(&user);
    QCoreApplication::instance()->notify(&terminal, &user);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(user.isAccepted());

    // A close by the program itself (the end of the program) goes through.
    EXPECT_TRUE(terminal.close());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(terminal.isVisible());
}

}  // namespace
}  // namespace varnex
