#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include "forms/app_context.h"

namespace varnex {

// Base of every dialog and working window: a child window of the main window. Form_Load runs
// when it is opened, Form_Unload on every close (close box included), before it is destroyed.
class ChildForm : public QWidget {
public:
    explicit ChildForm(AppContext& ctx) : ctx_(ctx) {}

    virtual void Form_Load() {}
    virtual void Form_Unload() {}
    // Asked first on every close (close box included). A form whose run goes on answers false:
    // the window stays open, the run ends after its current step, and the form closes itself
    // then.
    virtual bool MayCloseNow() { return true; }

    // Closes the window (its sub-window), which runs Form_Unload.
    void CloseForm();

    // Nothing once the sub-window is being destroyed: it deletes its children, this form among
    // them, when it is no longer a QMdiSubWindow, and whatever asks then must not downcast it.
    QMdiSubWindow* subWindow() const { return qobject_cast<QMdiSubWindow*>(sub_.data()); }

    // Sets the window caption (the sub-window's title follows).
    void SetCaption(const QString& caption) {
        setWindowTitle(caption);
        if (sub_) sub_->setWindowTitle(caption);
    }

protected:
    // Enter (keypad Enter too) presses the focused push button, or else the window's default
    // button (QPushButton::setDefault), as in a dialog. Widgets that take Enter themselves (a
    // multi-line text box) keep it.
    void keyPressEvent(QKeyEvent* event) override;

    AppContext& ctx_;

private:
    friend class ChildFormHost;
    QPointer<QWidget> sub_;  // no QMdiSubWindow pointer: that would downcast a dying object
    bool unloaded_ = false;
    friend void RunUnload(ChildForm* form);
};

void RunUnload(ChildForm* form);

// Opens form type T as a child window unless one of that type is already open (then it is
// brought to the front and returned). The window deletes itself when closed.
template <typename T>
T* OpenChildForm(AppContext& ctx);

class ChildFormHost {
public:
    // Wraps `form` into a sub-window of ctx.mdiArea, runs Form_Load and shows it.
    static void Show(AppContext& ctx, ChildForm* form);
    // An open form of the given objectName, or nullptr.
    static ChildForm* Find(AppContext& ctx, const QString& objectName);
};

template <typename T>
T* OpenChildForm(AppContext& ctx) {
    if (auto* open = dynamic_cast<T*>(ChildFormHost::Find(ctx, T::FormName))) return open;
    auto* form = new T(ctx);
    form->setObjectName(T::FormName);
    ChildFormHost::Show(ctx, form);
    return form;
}

}  // namespace varnex
