#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "link/terminal_log.h"

class QPlainTextEdit;

namespace varnex {

class LogScrollBar;

// The traffic log window beside the main window. The link layers write every frame into
// RichTextBox1 through TerminalLog.
class frmModBusTerminal : public QWidget, public TerminalLog {
public:
    // Lines kept in the log; older ones are dropped first, so hours of traffic cost neither
    // time nor memory without end.
    static constexpr int MaxLogLines = 5000;
    // Room the text box leaves below it, in pixels (400 twips at 96 dpi).
    static constexpr int TextBoxBottomGap = 27;
    // Every line goes into the text at once; the box shows what came in, scrolled to the
    // insertion point, at most this often (a display tick), so a monitor run at line speed does
    // not repaint the log and its scroll bar for every frame.
    static constexpr int DisplayIntervalMs = 200;

    frmModBusTerminal();

    void Form_Load();

    void Insert(const QString& text, const QColor& colour) override;
    void MoveToEnd() override;
    void Refresh() override;

    // The text box sits at the top left of the window and spans its width; its height is set
    // from outside (docking).
    void SetTextBoxHeight(int height);

    // Runs instead of closing when the user closes the window by its close box, so the owner
    // can keep its menu check in step; programmatic closes are not affected.
    std::function<void()> onUserClose;

    QPlainTextEdit* RichTextBox1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A line went in: the next display tick shows it.
    void LineAdded();
    void ShowLines();

    QTimer display_;
    LogScrollBar* scrollBar_ = nullptr;
};

}  // namespace varnex
