/*
 * Reads, checks and builds the one-text sort tags of the catalogue lists, and limits product tags
 * to the known product columns.
 */
#include "catalogue/core/SortTag.h"

namespace SortTag {

bool parse(const QString& tag, State& out, Failure* failure)
{
    out = State{};
    auto fail = [&](int number, const char* description) {
        if (failure)
            *failure = {number, QString::fromLatin1(description)};
        out = State{};
        return false;
    };
    // A tag such as "1Cena11" reads as sorted, field "Cena1" and "DESC".
    if (tag.size() < 2)
        return fail(5, "Invalid procedure call or argument");
    // A first character that is not a digit fails with number 13.
    if (!tag.front().isDigit() || tag.front().digitValue() < 0)
        return fail(13, "Type mismatch");
    out.sorted = tag.front().digitValue() != 0;
    out.how = tag.back() == QLatin1Char('0') ? QStringLiteral("ASC") : QStringLiteral("DESC");
    // "10" passes, giving an empty field.
    out.field = tag.mid(1, tag.size() - 2);
    return true;
}

QString accept(const QString& stored, const QString& fallback, Failure* failure)
{
    // failure is cleared first, so a tag that reads leaves number 0.
    if (failure)
        *failure = {};
    State s;
    return parse(stored, s, failure) ? stored : fallback;
}

QString build(bool sorted, const QString& field, const QString& how)
{
    return (sorted ? QStringLiteral("1") : QStringLiteral("0")) + field +
           (how == QLatin1String("ASC") ? QStringLiteral("0") : QStringLiteral("1"));
}

const QStringList& productFields()
{
    static const QStringList fields = {QStringLiteral("Proizvodjac"), QStringLiteral("Naziv"),
                                       QStringLiteral("Opis"), QStringLiteral("Cena1"),
                                       QStringLiteral("Stanje")};
    return fields;
}

QString acceptProductTag(const QString& stored)
{
    State s;
    // The field must match a product column exactly, letter case included.
    if (!parse(stored, s) || !productFields().contains(s.field))
        return DefaultProducts;
    // Rebuilt, so that a direction character other than 0 reads back as written.
    return build(s);
}

} // namespace SortTag
