#pragma once

#include <QList>
#include <QString>
#include <ostream>

#include "platform/file_dialog.h"

namespace varnex::test {

// Installs itself as the file-dialog handler for its lifetime. Records every dialog shown and
// answers from a script: a path, or a cancel (the dialog then returns its preset, as the real
// one does). An unscripted dialog is cancelled.
class FileDialogScript : public FileDialogHandler {
  public:
    enum class Kind { Open, Save };
    struct Shown {
        Kind kind;
        QString title;
        QString preset;
        QString filter;
        bool operator==(const Shown&) const = default;
        friend void PrintTo(const Shown& s, std::ostream* os) {
            *os << (s.kind == Kind::Open ? "Open" : "Save") << " \"" << s.title.toStdString()
                << "\" preset \"" << s.preset.toStdString() << "\" filter \""
                << s.filter.toStdString() << '"';
        }
    };

    FileDialogScript() { SetFileDialogHandler(this); }
    ~FileDialogScript() override { SetFileDialogHandler(nullptr); }
    FileDialogScript(const FileDialogScript&) = delete;
    FileDialogScript& operator=(const FileDialogScript&) = delete;

    void Choose(const QString& path) { answers_.append(Answer{false, path}); }
    void Cancel() { answers_.append(Answer{true, QString()}); }

    QString Open(const QString& title, const QString& preset, const QString& filter) override {
        return Show(Kind::Open, title, preset, filter);
    }
    QString Save(const QString& title, const QString& preset, const QString& filter) override {
        return Show(Kind::Save, title, preset, filter);
    }

    const QList<Shown>& shown() const { return shown_; }

  private:
    struct Answer {
        bool cancel;
        QString path;
    };

    QString Show(Kind kind, const QString& title, const QString& preset, const QString& filter) {
        shown_.append({kind, title, preset, filter});
        if (answers_.isEmpty()) return preset;
        const Answer answer = answers_.takeFirst();
        return answer.cancel ? preset : answer.path;
    }

    QList<Shown> shown_;
    QList<Answer> answers_;
};

}  // namespace varnex::test
