/*
 * Stands in for message boxes in tests: a call is recorded, then the hook runs, then an answer is
 * taken.
 */
#include "support/msgbox_recorder.h"

namespace varnex::test {

MsgBoxRecorder::MsgBoxRecorder() { SetMsgBoxHandler(this); }

MsgBoxRecorder::~MsgBoxRecorder() { SetMsgBoxHandler(nullptr); }

int MsgBoxRecorder::Show(const QString& text, int style, const QString& title) {
    boxes_.append({text, style, title});
    if (onShow) {
        const RecordedBox shown = boxes_.back();  // the handler may show further boxes
        onShow(shown);
    }
    // Taken after the hook, so Answer() called there still counts, and a nested Show takes its
    // answer first.
    return answers_.isEmpty() ? AnswerOk : answers_.takeFirst();
}

QStringList MsgBoxRecorder::texts() const {
    QStringList out;
    for (const auto& box : boxes_) out << box.text;
    return out;
}

}  // namespace varnex::test
