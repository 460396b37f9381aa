#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QObject>

namespace varnex {

// The option buttons of one frame: selecting one clears the others, and code can also leave
// the group with no option selected (plain auto-exclusive radio buttons refuse to be cleared).
class OptionGroup : public QButtonGroup {
public:
    explicit OptionGroup(QObject* parent = nullptr) : QButtonGroup(parent) { setExclusive(true); }

    // Selects `button` (which must belong to the group); the others are cleared.
    void Select(QAbstractButton* button) {
        if (button) button->setChecked(true);
    }

    // Clears every option of the group.
    void Clear() {
        setExclusive(false);
        for (QAbstractButton* button : buttons()) button->setChecked(false);
        setExclusive(true);
    }
};

}  // namespace varnex
