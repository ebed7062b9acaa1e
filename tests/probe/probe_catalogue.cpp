// Probe commands of the catalogue.

#include "tests/probe/Probe.h"

#include "catalogue/core/SortTag.h"

namespace {

using namespace Probe;

// The mode word is lowered first, so "GET" and "Set" work too. "get" parses a stored tag and
// prints the three parts of the state, plus the failure's number and description when parse
// returns false. "set" builds a tag from a flag, a field and an order.
QString sortTag(const QStringList& a)
{
    const QString mode = a.at(0).toLower();
    if (mode == QLatin1String("get")) {
        // The command is registered for 2 to 4 arguments across both modes, so each mode checks
        // its own exact count here.
        if (a.size() != 2)
            throw Error{QStringLiteral("usage: SortTag get TAG")};
        SortTag::State s;
        SortTag::Failure why;
        const bool ok = SortTag::parse(a.at(1), s, &why);
        QString line =
            QStringLiteral("Sorted=%1 SortField=%2 SortedHow=%3")
                .arg(s.sorted ? QStringLiteral("True") : QStringLiteral("False"), s.field, s.how);
        // The state fields are printed even when parsing failed, showing whatever parse left in
        // them.
        if (!ok)
            line += QStringLiteral(" Error=[%1] %2").arg(why.number).arg(why.description);
        return line;
    }
    if (mode == QLatin1String("set")) {
        if (a.size() != 4)
            throw Error{QStringLiteral("usage: SortTag set SORTED FIELD ORDER")};
        return SortTag::build(toFlag(a.at(1), QStringLiteral("SORTED")), a.at(2), a.at(3));
    }
    throw Error{QStringLiteral("SortTag takes get or set: %1").arg(a.at(0))};
}

const Registrar reg{{
    {QStringLiteral("SortTag"), QStringLiteral("get TAG | set SORTED FIELD ORDER"), 2, 4, sortTag},
}};

} // namespace
