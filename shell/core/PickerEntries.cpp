#include "shell/core/PickerEntries.h"

// The data layer's comparison behind its UNOCASE collation, so that entries sorted in
// here fall where the database's ORDER BY puts them.
namespace DbInternal {
int compareNoCase(const QString& a, const QString& b);
}

int comparePickerTexts(const QString& a, const QString& b)
{
    return DbInternal::compareNoCase(a, b);
}
