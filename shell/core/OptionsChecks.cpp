/*
 * Checks the Options dialog's three number fields. isNumber tells whether the text parses as the
 * field's kind, complaint builds the message from that and from the rate's sign, and acceptable is
 * just an empty complaint.
 */
#include "shell/core/OptionsChecks.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace OptionsChecks {

bool isNumber(int field, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Days and tax must be whole numbers; the digit test refuses a sign that toInt would accept,
    // such as "+5" or "-0".
    if (field < 2) {
        bool ok = false;
        const int value = t.toInt(&ok);
        return ok && value >= 0 && value <= 32767 &&
               std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
    }
    bool ok = false;
    const float value = QLocale().toFloat(t, &ok);
    return ok && std::isfinite(value);
}

bool acceptable(int field, const QString& text)
{
    return complaint(field, text).isEmpty();
}

QString complaint(int field, const QString& text)
{
    if (!isNumber(field, text)) {
        switch (field) {
        case 0:
            return QStringLiteral("Uneti broj dana ne predstavlja korektnu numericku vrednost.");
        case 1:
            return QStringLiteral(
                "Uneta vrednost poreza ne predstavlja korektnu numericku vrednost.");
        default:
            return QStringLiteral("Uneti kupovni kurs ne predstavlja korektnu numericku vrednost.");
        }
    }
    // Here the rate already parses as a number, so "0" or "-1,5" reaches this test and gets the
    // above-zero message.
    if (field == 2 && !(QLocale().toFloat(text.trimmed()) > 0.0f))
        return QStringLiteral("Uneti kupovni kurs mora biti veci od nule. U protivnom, sve "
                              "dinarske cene ce biti = 0.");
    return {};
}

} // namespace OptionsChecks
