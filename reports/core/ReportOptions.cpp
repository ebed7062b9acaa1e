/*
 * Maps the sixteen report options to and from the "Settings" section by name. names() and the
 * pointer table in option() list the fields in the same order, so a name's index in one picks its
 * field in the other. load and save walk names() through option(), so adding or moving an option
 * means changing both lists alike.
 */
#include "reports/core/ReportOptions.h"

#include "shell/core/SettingsStore.h"

namespace {

const QString Section = QStringLiteral("Settings");

} // namespace

QStringList ReportOptions::names()
{
    return {QStringLiteral("PrintComputerComments"),   QStringLiteral("PrintOSDetails"),
            QStringLiteral("PrintPheriperalDetails"),  QStringLiteral("PrintStorageDetails"),
            QStringLiteral("PrintMemoryDetails"),      QStringLiteral("PrintClientComments"),
            QStringLiteral("PrintContactDetails"),     QStringLiteral("PrintAddressDetails"),
            QStringLiteral("PrintPIDCardDetails"),     QStringLiteral("PrintBirthDetails"),
            QStringLiteral("ShowOnlySelectedService"), QStringLiteral("ShowOnlySelectedComputer"),
            QStringLiteral("ShowOnlySelectedClient"),  QStringLiteral("IncludeServices"),
            QStringLiteral("IncludeComputers"),        QStringLiteral("IncludeVamoris")};
}

bool* ReportOptions::option(const QString& name)
{
    bool* fields[] = {&PrintComputerComments,  &PrintOSDetails,          &PrintPheriperalDetails,
                      &PrintStorageDetails,    &PrintMemoryDetails,      &PrintClientComments,
                      &PrintContactDetails,    &PrintAddressDetails,     &PrintPIDCardDetails,
                      &PrintBirthDetails,      &ShowOnlySelectedService, &ShowOnlySelectedComputer,
                      &ShowOnlySelectedClient, &IncludeServices,         &IncludeComputers,
                      &IncludeVamoris};
    // The name list is built anew on each call; an unknown name gives index -1 and so nullptr.
    const qsizetype i = names().indexOf(name);
    return i < 0 ? nullptr : fields[i];
}

const bool* ReportOptions::option(const QString& name) const
{
    // The non-const lookup only takes addresses, so casting away const here writes nothing.
    return const_cast<ReportOptions*>(this)->option(name);
}

void ReportOptions::load()
{
    // A missing option is on; a stored text that reads as no Boolean leaves it off, as
    // it was before the settings were read (the window reports the text).
    for (const QString& n : names())
        *option(n) = SettingsStore::boolFromText(
                         SettingsStore::read(Section, n, SettingsStore::boolText(true)))
                         .value_or(false);
}

void ReportOptions::save() const
{
    // Every name comes from names(), so option() never returns nullptr here or in load.
    for (const QString& n : names())
        SettingsStore::writeBool(Section, n, *option(n));
}
