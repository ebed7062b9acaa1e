#pragma once

#include <QDate>
#include <QDateTime>

/// Today's date and time as the program sees them. Everything that depends on the day
/// (due-date filters, document numbers, defaults of new records) reads the clock here,
/// so that tests can fix it.
namespace Clock {

/// The local date and time: the fixed one when set, else the system clock.
QDateTime now();
QDate today();
/// Fixes the clock (tests, and the probe's TODAY argument); an invalid value lets the
/// system clock through again.
void setFixed(const QDateTime& when);
void clearFixed();

} // namespace Clock
