#pragma once

// The program's order of texts, the one the database's UNOCASE collation sorts by:
// letter case ignored (Unicode case folding, Serbian and Cyrillic letters included), and
// the Serbian letters right after their base letter (c č ć, d đ, s š, z ž), as the
// shop's staff read a list. Texts are compared unit by unit (UTF-16); two texts are
// equal only when every unit folds to the same letter.

#include <QByteArray>
#include <QStringView>

namespace Collation {

/// The name the engine knows the collation by ("ORDER BY Surname COLLATE UNOCASE").
inline constexpr char EngineName[] = "UNOCASE";

/// The order of two texts: below 0, 0 or above 0.
int compare(QStringView a, QStringView b);

/// The same for two texts as the engine keeps them (UTF-8), each taken as the program
/// reads a stored text (QString::fromUtf8: a leading byte-order mark dropped, bytes
/// that are no UTF-8 read as replacement characters). The engine's sorts call this.
int compareUtf8(const char* a, qsizetype na, const char* b, qsizetype nb);

/// Appends text's sort key to out: bytes whose order (byte by byte, a key that begins
/// another first) is compare()'s order of the texts, equal keys for texts it finds
/// equal. Sorting by keys spares the letter-by-letter work of every comparison.
void appendSortKey(QStringView text, QByteArray& out);

} // namespace Collation
