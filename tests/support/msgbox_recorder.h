#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <ostream>

#include "platform/msgbox.h"

namespace varnex::test {

struct RecordedBox {
    QString text;
    int style = 0;
    QString title;
    bool operator==(const RecordedBox&) const = default;
};
// For test failure output: the box as the user would read it.
inline void PrintTo(const RecordedBox& box, std::ostream* os) {
    *os << box.style << " \"" << box.title.toStdString() << "\": \"" << box.text.toStdString() << "\"";
}

// Installs itself as the message-box handler for its lifetime. Records every box and answers
// from the script of answers (AnswerOk once the script is used up).
class MsgBoxRecorder : public MsgBoxHandler {
public:
    MsgBoxRecorder();
    ~MsgBoxRecorder() override;

    int Show(const QString& text, int style, const QString& title) override;

    void Answer(int answer) { answers_.append(answer); }
    const QList<RecordedBox>& boxes() const { return boxes_; }
    QStringList texts() const;
    void clear() { boxes_.clear(); }
    // Empties the record and the script, memory included.
    void Release() {
        boxes_ = {};
        answers_ = {};
    }
    // Runs while each box is up, before it is answered: stands for what the user does
    // meanwhile (a click queued for after the box, say).
    std::function<void(const RecordedBox& box)> onShow;

private:
    QList<RecordedBox> boxes_;
    QList<int> answers_;
};

}  // namespace varnex::test
