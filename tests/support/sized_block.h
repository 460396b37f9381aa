#pragma once

#include <QSize>
#include <QWidget>

namespace varnex::test {

// A widget that asks for a size of its own (and could do with half its width), standing in
// for a frame of a window.
class SizedBlock : public QWidget {
public:
    explicit SizedBlock(QSize size) : size_(size) {}
    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return {size_.width() / 2, size_.height()}; }

private:
    QSize size_;
};

}  // namespace varnex::test
