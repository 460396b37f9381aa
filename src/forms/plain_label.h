#pragma once

#include <QLabel>
#include <QString>

namespace varnex {

// The objectName of element i of a control array: "name_i".
template <typename Index>
QString IndexedName(const char* name, Index i) {
    return QString::fromLatin1(name) + QLatin1Char('_') + QString::number(i);
}

// A label that shows its text as plain text (device replies and file contents must never be
// read as markup), under the given objectName.
inline QLabel* NewPlainLabel(QWidget* parent, const QString& objectName, const QString& text = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace varnex
