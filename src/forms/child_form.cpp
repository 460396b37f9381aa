#include "forms/child_form.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QPushButton>

#include "forms/title_bar_caption.h"
#include "forms/window_fit.h"

namespace varnex {

namespace {

// Opens the window at a size that shows all of its text: the contents at least at their size
// hint (a size the form chose itself stays, where larger), and wide enough for the caption in
// the title bar.
void FitToContents(QMdiSubWindow* sub) {
    RefreshSizeHints(sub);
    QSize target = sub->sizeHint();
    if (sub->testAttribute(Qt::WA_Resized)) target = target.expandedTo(sub->size());
    if (QWidget* form = sub->widget(); form && form->testAttribute(Qt::WA_Resized))
        target = target.expandedTo(form->size() + (sub->sizeHint() - form->sizeHint()));
    sub->resize(target);
    WidenForCaption(sub);
}

// The sub-window asks the form before every close, the close box included, and runs its unload
// handler. Asked here, not from an event filter of the form on the sub-window: such a filter
// also sees the events of a sub-window that is being destroyed.
class ChildSubWindow : public QMdiSubWindow {
public:
    explicit ChildSubWindow(ChildForm* form) : form_(form) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(form);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (form_ && !form_->MayCloseNow()) {
            event->ignore();
            return;
        }
        if (form_) RunUnload(form_);
        QMdiSubWindow::closeEvent(event);
    }

private:
    QPointer<ChildForm> form_;
};

}  // namespace

void RunUnload(ChildForm* form) {
    if (form->unloaded_) return;
    form->unloaded_ = true;
    form->Form_Unload();
}

void ChildForm::CloseForm() {
    if (sub_) {
        sub_->close();
    } else {
        RunUnload(this);
        deleteLater();
    }
}

void ChildFormHost::Show(AppContext& ctx, ChildForm* form) {
    auto* sub = new ChildSubWindow(form);
    sub->setObjectName(form->objectName() + QStringLiteral("_window"));
    form->sub_ = sub;
    if (ctx.mdiArea) ctx.mdiArea->addSubWindow(sub);
    form->Form_Load();
    // Form_Load may already have closed the window again.
    if (form->sub_ && !form->unloaded_) {
        sub->setWindowTitle(form->windowTitle());
        FitToContents(sub);
        sub->show();
    }
}

void ChildForm::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // As in a dialog: the focused push button, else the window's default button.
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (!button || !isAncestorOf(button)) {
            button = nullptr;
            for (QPushButton* candidate : findChildren<QPushButton*>())
                if (candidate->isDefault() && candidate->isVisibleTo(this)) button = candidate;
        }
        if (button && button->isEnabled()) {
            button->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

ChildForm* ChildFormHost::Find(AppContext& ctx, const QString& objectName) {
    if (!ctx.mdiArea) return nullptr;
    for (QMdiSubWindow* sub : ctx.mdiArea->subWindowList()) {
        auto* form = dynamic_cast<ChildForm*>(sub->widget());
        if (form && form->objectName() == objectName) return form;
    }
    return nullptr;
}

}  // namespace varnex
