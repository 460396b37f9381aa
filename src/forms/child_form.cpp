#include "forms/child_form.h"

namespace varnex {

namespace {

// The sub-window runs the form's unload handler on every close, the close box included.
class ChildSubWindow : public QMdiSubWindow {
public:
    explicit ChildSubWindow(ChildForm* form) : form_(form) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(form);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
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
        sub->show();
    }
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
