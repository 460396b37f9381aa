#pragma once

#include <QLocale>
#include <QString>

namespace varnex::test {

// Pins the user's locale for one scope and restores it afterwards.
class LocaleScope {
  public:
    explicit LocaleScope(const char* name) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    ~LocaleScope() { QLocale::setDefault(saved_); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

  private:
    QLocale saved_;
};

}  // namespace varnex::test
