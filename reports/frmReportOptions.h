#pragma once

#include "reports/core/ReportOptions.h"
#include "widgets/WindowPlace.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

/// The report options dialog: the sixteen options of the text report as check boxes in
/// three groups (customer, computer, service), each head enabling its group.
///
/// Use: create it, set the sixteen properties (or setOptions), call Display() (modal,
/// through the Prompter seam), read Cancelled() and, when false, the properties back.
/// Object names for tests: Check1_0..15, Command1_0..2.
class frmReportOptions : public QDialog
{
    Q_OBJECT

public:
    explicit frmReportOptions(QWidget* owner = nullptr);
    ~frmReportOptions() override;

    bool Cancelled() const { return m_cancelled; }

#define REPORT_OPTION(name)                                                                        \
    bool name() const                                                                              \
    {                                                                                              \
        return m_options.name;                                                                     \
    }                                                                                              \
    void set##name(bool value)                                                                     \
    {                                                                                              \
        m_options.name = value;                                                                    \
    }
    REPORT_OPTION(PrintComputerComments)
    REPORT_OPTION(PrintOSDetails)
    REPORT_OPTION(PrintPheriperalDetails)
    REPORT_OPTION(PrintStorageDetails)
    REPORT_OPTION(PrintMemoryDetails)
    REPORT_OPTION(PrintClientComments)
    REPORT_OPTION(PrintContactDetails)
    REPORT_OPTION(PrintAddressDetails)
    REPORT_OPTION(PrintPIDCardDetails)
    REPORT_OPTION(PrintBirthDetails)
    REPORT_OPTION(ShowOnlySelectedService)
    REPORT_OPTION(ShowOnlySelectedComputer)
    REPORT_OPTION(ShowOnlySelectedClient)
    REPORT_OPTION(IncludeServices)
    REPORT_OPTION(IncludeComputers)
    REPORT_OPTION(IncludeVamoris)
#undef REPORT_OPTION

    /// All sixteen at once.
    ReportOptions options() const
    {
        return m_options;
    }
    void setOptions(const ReportOptions& options)
    {
        m_options = options;
    }

    /// Puts the properties into the boxes and shows the dialog modally; returns when it
    /// is hidden.
    void Display();

    void reject() override;

    /// The option of box i (0 to 15), in the boxes' order.
    static QString optionOfBox(int i);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Form_Load();
    void Check1_Click(int index);
    void Command1_Click(int index);
    void savePosition();
    void restorePosition();
    void DrawEtchedLine(QPainter& p, int x, int y, int w);

    ReportOptions m_options{false, false, false, false, false, false, false, false,
                            false, false, false, false, false, false, false, false};
    bool m_cancelled = false;
    bool m_filling = false;
    bool m_loaded = false;
    QCheckBox* Check1[16] = {};
    QPushButton* Command1[3] = {};
    WindowPlace m_place;
};
