/*
 * Tests the platform layer against real Qt widgets: message boxes, file dialogs, German toolkit
 * texts, event pumping, program end, the lamp and the application data folder. Calls that open a
 * modal dialog block, so the tests first queue a zero-delay timer; it fires inside the dialog's
 * own event loop, looks at the active modal widget and closes it. Scoped helpers (MsgBoxRecorder,
 * FileDialogScript) stand in for the real dialogs while they live, and the tests then check that
 * the real ones are back. EndProgram ends the process, so it runs in death tests.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <memory>

#include "platform/app_data.h"
#include "platform/events.h"
#include "platform/file_dialog.h"
#include "platform/lamp.h"
#include "platform/msgbox.h"
#include "platform/translations.h"
#include "support/file_dialog_script.h"
#include "support/msgbox_recorder.h"

namespace varnex {
namespace {

// What the production message box looked like, captured from inside its modal loop.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
};

// Answers the next modal message box by clicking `button`, recording what it showed.
void AnswerNextBox(SeenBox* seen, QMessageBox::StandardButton button) {
    // The timer fires once an event loop runs, here the box's modal loop, so this must be called
    // before MsgBox. The lambda copies the pointer, so `seen` has to live until the box has
    // closed.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Without an active message box nothing is recorded and `seen` keeps its defaults.
        if (!box) return;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        seen->format = box->textFormat();
        // `button` must be one the box offers, because QMessageBox::button returns null for
        // others. The click ends the modal loop and decides the answer.
        box->button(button)->click();
    });
}

TEST(MsgBox, ShowsTheStyleTitleAndTextAndReturnsTheAnswer) {
    struct Case {
        int style;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton click;
        int answer;
    };
    // ButtonsOkCancel is listed twice so that both answers are covered. The icon styles are passed
    // alone and must still show an Ok button.
    const Case cases[] = {
        {ButtonsOk, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, AnswerOk},
        {ButtonsOkCancel, QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Cancel, AnswerCancel},
        {ButtonsOkCancel, QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
         AnswerOk},
        {IconCritical, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, AnswerOk},
        {IconInformation, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, AnswerOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        SeenBox seen;
        AnswerNextBox(&seen, c.click);
        // The text contains markup so that the format matters: as plain text the tags are shown
        // literally instead of turning the word bold.
        EXPECT_EQ(MsgBox(QStringLiteral("<b>Schnittstelle</b> nicht vorhanden"), c.style,
                         QStringLiteral("Fehler")),
                  c.answer);
        EXPECT_EQ(seen.title, "Fehler");
        EXPECT_EQ(seen.text, "<b>Schnittstelle</b> nicht vorhanden");
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
    }
}

TEST(QtTranslations, TheToolkitsOwnTextsAreGerman) {
    QTranslator* translator = InstallGermanQtTranslations();
    ASSERT_NE(translator, nullptr) << "qt6-translations-l10n not installed";
    // The CRC prompt's buttons.
    QString ok;
    QString cancel;
    QSize size;
    QSize textSize;
    // Capturing locals by reference works because MsgBox below does not return until this lambda
    // has closed the box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        ok = box->button(QMessageBox::Ok)->text();
        cancel = box->button(QMessageBox::Cancel)->text();
        size = box->size();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) textSize = label->sizeHint();
        box->button(QMessageBox::Ok)->click();
    });
    MsgBox(QStringLiteral("CRC-Fehler:\r\n\r\nOk                ->  Programm fortsetzen\r\n"
                          "Abbrechen  ->  Programm beenden"),
           ButtonsOkCancel, QStringLiteral("MODBUS-Fehler"));
    EXPECT_EQ(ok, QStringLiteral("OK"));
    EXPECT_EQ(cancel, QStringLiteral("Abbrechen"));
    // A box smaller than its label's size hint would cut off the multi-line prompt.
    EXPECT_GE(size.width(), textSize.width());
    EXPECT_GE(size.height(), textSize.height());

    // The terminal's context menu.
    QPlainTextEdit edit;
    edit.setPlainText(QStringLiteral("0103"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    // Reduces each entry to its bare words: the mnemonic mark and the shortcut after the tab go,
    // so "&Kopieren\tStrg+C" would become "Kopieren".
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text().remove(u'&').section(u'\t', 0, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Kopieren"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Alles auswählen"))) << texts.join(u'|').toStdString();
    // The translator works application-wide; left installed, it would carry German texts into
    // later tests.
    QCoreApplication::removeTranslator(translator);
}

TEST(MsgBox, AnInstalledHandlerTakesEveryBox) {
    {
        test::MsgBoxRecorder recorder;
        // One answer is queued for two boxes: the first takes AnswerCancel, the second is expected
        // to report AnswerOk without one.
        recorder.Answer(AnswerCancel);
        EXPECT_EQ(MsgBox("A", ButtonsOkCancel, "T1"), AnswerCancel);
        EXPECT_EQ(MsgBox("B", IconInformation, "T2"), AnswerOk);
        EXPECT_EQ(recorder.boxes(),
                  (QList<test::RecordedBox>{{"A", ButtonsOkCancel, "T1"}, {"B", IconInformation, "T2"}}));
    }
    // Removed again: the real box is back.
    SeenBox seen;
    AnswerNextBox(&seen, QMessageBox::Ok);
    EXPECT_EQ(MsgBox("C", ButtonsOk, "T3"), AnswerOk);
    EXPECT_EQ(seen.text, "C");
}

TEST(FileDialog, CancelReturnsThePresetAndAHandlerTakesOver) {
    // The real dialog, cancelled.
    QTimer::singleShot(0, [] {
        // Rejecting plays the user's cancel. The timer has to be queued before the dialog call,
        // which otherwise would wait for input.
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    EXPECT_EQ(FileDialogOpen("Laden", "preset.GPM", "*.GPM"), "preset.GPM");
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    EXPECT_EQ(FileDialogSave("Speichern", "", "*.GPM"), "");

    using Shown = test::FileDialogScript::Shown;
    using Kind = test::FileDialogScript::Kind;
    {
        test::FileDialogScript script;
        // One queued path per dialog: the open call uses up the first, the save call the second.
        script.Choose("/tmp/x.GPM");
        script.Choose("/tmp/x.GPM");
        EXPECT_EQ(FileDialogOpen("Laden", "a.GPM", "*.GPM"), "/tmp/x.GPM");
        EXPECT_EQ(FileDialogSave("Speichern", "b.GPM", "*.GPM"), "/tmp/x.GPM");
        EXPECT_EQ(script.shown(), (QList<Shown>{{Kind::Open, "Laden", "a.GPM", "*.GPM"},
                                                {Kind::Save, "Speichern", "b.GPM", "*.GPM"}}));
    }
    // The script has gone: the real dialog is back.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    EXPECT_EQ(FileDialogOpen("Laden", "c.GPM", "*.GPM"), "c.GPM");
}

TEST(DoEvents, RunsPendingEvents) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    // A zero-delay timer needs a turn of the event loop, so `ran` stays false unless DoEvents
    // really processes events.
    DoEvents();
    EXPECT_TRUE(ran);
}

// Prints to stderr when closed, so the death test can see the order of the close handlers.
class NoisyWindow : public QWidget {
public:
    // Keeps the pointer, not a copy, so the name must outlive the window; the callers pass string
    // literals.
    explicit NoisyWindow(const char* name) : name_(name) {}

protected:
    void closeEvent(QCloseEvent* e) override {
        std::fprintf(stderr, "closed %s\n", name_);
        e->accept();
    }

private:
    const char* name_;
};

// Meant for the child process of a death test: EndProgram is expected to end it, so the windows
// are not deleted here.
void CloseEverythingAndEnd() {
    auto* main = new NoisyWindow("main");
    auto* area = new QMdiArea(main);
    auto* child = new NoisyWindow("child");
    // The MDI area wraps the child in a sub-window inside main, which makes it a nested window
    // rather than a top-level one.
    area->addSubWindow(child)->show();
    main->show();
    auto* hidden = new NoisyWindow("terminal");  // a hidden window's handler runs too
    hidden->hide();
    EndProgram();
}

TEST(EndProgramDeathTest, ClosesEveryWindowAndEndsWithCodeZero) {
    // Child windows close before their main window.
    EXPECT_EXIT(CloseEverythingAndEnd(), ::testing::ExitedWithCode(0), "closed child\n.*closed main");
    // Code 3 and "still running" appear only if EndProgram returns, which would fail the check for
    // code 0.
    EXPECT_EXIT(
        {
            CloseEverythingAndEnd();
            std::fprintf(stderr, "still running\n");
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "closed terminal");
}

TEST(Lamp, PaintsItsColourWithRedInTheLowByte) {
    struct Case {
        quint32 value;
        QColor colour;
    };
    // Red sits in the lowest byte, the reverse of the usual 0xRRGGBB: 0x0000FF is red, and
    // 0x00FFFF, red plus green, is yellow.
    const Case cases[] = {
        {0x0000FF, QColor(255, 0, 0)},
        {0x00FF00, QColor(0, 255, 0)},
        {0xFF0000, QColor(0, 0, 255)},
        {0x00FFFF, QColor(255, 255, 0)},
    };
    Lamp lamp;
    EXPECT_EQ(lamp.BackColor(), 0xC0C0C0u);  // grey until a state is known
    // The lamp is never shown or laid out, so it needs an explicit size before it is grabbed.
    lamp.resize(lamp.sizeHint());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        lamp.SetBackColor(c.value);
        EXPECT_EQ(lamp.BackColor(), c.value);
        const QImage image = lamp.grab().toImage();
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), c.colour);
    }
}

TEST(CommonAppDataFolder, IsAnExistingFolderWithoutTrailingSeparator) {
    // Starts with a failure value, so Ok can only come from the call itself.
    AppDataLookup result = AppDataLookup::OtherFailure;
    const QString folder = CommonAppDataFolder(&result);
    EXPECT_EQ(result, AppDataLookup::Ok);
    EXPECT_EQ(folder, QDir::cleanPath(QStandardPaths::writableLocation(
                          QStandardPaths::GenericDataLocation)));
    EXPECT_FALSE(folder.endsWith('/'));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

}  // namespace
}  // namespace varnex
