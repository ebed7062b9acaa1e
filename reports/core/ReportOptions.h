#pragma once

#include <QString>
#include <QStringList>

/// The sixteen options of the text report, in the order of the report options
/// dialog's properties. The main window keeps them in section "Settings" under their
/// own names, read with the default True.
struct ReportOptions
{
    bool PrintComputerComments = true;
    bool PrintOSDetails = true;
    bool PrintPheriperalDetails = true;
    bool PrintStorageDetails = true;
    bool PrintMemoryDetails = true;
    bool PrintClientComments = true;
    bool PrintContactDetails = true;
    bool PrintAddressDetails = true;
    bool PrintPIDCardDetails = true;
    bool PrintBirthDetails = true;
    bool ShowOnlySelectedService = true;
    bool ShowOnlySelectedComputer = true;
    bool ShowOnlySelectedClient = true;
    bool IncludeServices = true;
    bool IncludeComputers = true;
    bool IncludeVamoris = true;

    /// The option names in the order above.
    static QStringList names();
    /// The option of that name (nullptr for an unknown name).
    bool* option(const QString& name);
    const bool* option(const QString& name) const;

    /// Reads the options from section "Settings": missing ones True, ones that read as
    /// no Boolean False.
    void load();
    /// Writes them as "True" or "False".
    void save() const;

    bool operator==(const ReportOptions&) const = default;
};
