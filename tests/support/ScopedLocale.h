#pragma once

#include <QLocale>
#include <QString>

/// Makes a locale the default while it lives (one test row's locale, such as "en_US"
/// for a decimal point), then puts back the one before.
class ScopedLocale
{
public:
    explicit ScopedLocale(const QString& name) { QLocale::setDefault(QLocale(name)); }
    ~ScopedLocale() { QLocale::setDefault(m_before); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale m_before;
};
