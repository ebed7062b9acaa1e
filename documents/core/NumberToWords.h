#pragma once

#include <QString>

/// The invoice total written out in Serbian words: the whole part as number words run
/// together ("dvestotinecetrnaest"), the currency abbreviation and the cents as a
/// fraction of 100 ("din. i 5/100"). "nula" for a zero amount; "N/A" when the text is
/// no amount or its whole part does not fit in 32 bits. A negative amount reads
/// "minus" followed by the words of its absolute value.
namespace NumberToWords {

/// amount is written with the given separators (the invoice passes its shown total);
/// dinars selects "din." over "eur.".
QString words(const QString& amount, bool dinars, const QString& decimalSeparator,
              const QString& thousandsSeparator);
/// The same with the user's separators.
QString words(const QString& amount, bool dinars);

/// The number words of a whole number from 0 to 2147483647 ("" for 0).
QString wholeWords(qint64 value);

} // namespace NumberToWords
