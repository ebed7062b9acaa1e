/*
 * Holds an optional fixed time in a function-local static that now and today return while it is
 * valid.
 */
#include "shell/core/Clock.h"

namespace {
QDateTime& fixed()
{
    static QDateTime f;
    return f;
}
} // namespace

namespace Clock {

QDateTime now()
{
    return fixed().isValid() ? fixed() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setFixed(const QDateTime& when)
{
    fixed() = when;
}

void clearFixed()
{
    fixed() = QDateTime();
}

} // namespace Clock
