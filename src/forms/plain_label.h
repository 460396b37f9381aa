#pragma once

#include <QLabel>
#include <QString>

namespace varnex {

// A label that shows its text as plain text (device replies and file contents must never be
// read as markup), under the given objectName.
inline QLabel* NewPlainLabel(QWidget* parent, const QString& objectName, const QString& text = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace varnex
