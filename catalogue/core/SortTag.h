#pragma once

#include <QString>
#include <QStringList>

/// A list's sort state as one text: "1" sorted or "0" not, the sort field, then "0"
/// ascending or "1" descending ("0Naziv0", "1Cena11").
namespace SortTag {

struct State
{
    bool sorted = false;
    QString field;
    QString how = QStringLiteral("ASC"); ///< "ASC" or "DESC"
};

/// Why a tag could not be read: the error's number and description.
struct Failure
{
    int number = 0;
    QString description;
};

/// Reads a tag: the first character as a number (non-zero is sorted), the last "0"
/// for "ASC" and anything else for "DESC", the characters between as the field. An
/// empty tag, a tag of one character or one that does not begin with a digit fails:
/// the result is then not sorted, "" and "ASC", and failure (when given) says why.
bool parse(const QString& tag, State& out, Failure* failure = nullptr);

/// A stored tag as a list takes it: the tag itself when it reads; otherwise fallback, a
/// tag that is not sorted, and failure (when given) says why (number 0 when it reads). The list
/// then keeps, and stores again, the fallback, so that a tag that cannot be read is said only once.
QString accept(const QString& stored, const QString& fallback, Failure* failure = nullptr);

/// Builds a tag; the direction is "0" only for exactly "ASC" (case-sensitive).
QString build(bool sorted, const QString& field, const QString& how);
inline QString build(const State& s)
{
    return build(s.sorted, s.field, s.how);
}

/// The default tags of the three catalogue panes.
inline const QString DefaultGroups = QStringLiteral("0Grupa0");
inline const QString DefaultManufacturers = QStringLiteral("0Proizvodjac0");
inline const QString DefaultProducts = QStringLiteral("0Naziv0");

/// The column keys of the product list, the only fields a product sort may name.
const QStringList& productFields();

/// A stored product tag as the window may use it: a tag that reads and names one of
/// the product columns comes back unchanged; anything else gives "0Naziv0", so no
/// text from the settings ever reaches a statement.
QString acceptProductTag(const QString& stored);

} // namespace SortTag
