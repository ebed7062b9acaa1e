#pragma once

#include "requisition/core/PartsList.h"
#include "widgets/WindowPlace.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class DateBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

/// The service details dialog: the dates, amounts, kinds of work and description of
/// one service. It never touches the database. The caller writes the properties,
/// calls Display() (modal, through the Prompter seam), reads Cancelled() and, when it
/// is false, the properties back. One instance serves a whole run: the properties keep
/// their values between calls; only creation sets the values documented below.
///
/// Object names: Text1_0..8 (0..2 date boxes, 3 the "for payment" total, 4 the
/// description), List1, Label1_0..9, Label2 (deselect all), Label3 (view price list),
/// Label4 (currency), Command1_0..2 (OK, Cancel, Help).
class frmDetails : public QDialog
{
    Q_OBJECT

public:
    explicit frmDetails(QWidget* owner = nullptr);
    ~frmDetails() override;

    // Value properties, all texts, stored as written (created: "0" for the amounts,
    // "1" for ServiceTypes, "" for the rest, today's date for ServiceStarted).
    QString GST() const { return m_gst; }
    void setGST(const QString& v) { m_gst = v; }
    QString Paid() const { return m_paid; }
    void setPaid(const QString& v) { m_paid = v; }
    QString Discount() const { return m_discount; }
    void setDiscount(const QString& v) { m_discount = v; }
    QString Price() const { return m_price; }
    void setPrice(const QString& v) { m_price = v; }
    QString Comments() const { return m_comments; }
    void setComments(const QString& v) { m_comments = v; }
    QString ServiceTypes() const { return m_serviceTypes; }
    void setServiceTypes(const QString& v) { m_serviceTypes = v; }
    QString ServiceToBeFinished() const { return m_toBeFinished; }
    void setServiceToBeFinished(const QString& v) { m_toBeFinished = v; }
    QString ServiceFinished() const { return m_finished; }
    void setServiceFinished(const QString& v) { m_finished = v; }
    QString ServiceStarted() const { return m_started; }
    void setServiceStarted(const QString& v) { m_started = v; }
    /// True when the dialog was last closed with Cancel or the close box.
    bool Cancelled() const { return m_cancelled; }
    /// Its parts list found the service deleted at another workstation and said so.
    bool ServiceGoneSaid() const { return m_serviceGoneSaid; }
    /// The names of all kinds of work; element k names type k (element 0 unused).
    void setAllServiceTypes(const QStringList& names) { m_allServiceTypes = names; }
    /// Fills the boxes (from the properties when Edit, with a new service's defaults
    /// otherwise) and shows the dialog modally; returns when it is hidden or closed.
    void Display(bool Edit);
    /// The tax percent of a new service (0: none).
    void setDefaultGST(qint16 v) { m_defaultGST = v; }
    qint32 ServiceID() const { return m_serviceID; }
    void setServiceID(qint32 v) { m_serviceID = v; }
    /// Whether the last valid OK found amount box Text1(Index) (5 price, 6 discount, 7
    /// paid, 8 GST) holding another number than Display put there; always true after a
    /// Display of a new service. An amount not changed is not to be written: the box
    /// showed it rounded to the cent, at today's rate.
    bool AmountChanged(int Index) const;
    /// The parts list's total (display currency, to the cent) when "View price list"
    /// put it into the price box and the box still held it at the last valid OK: the
    /// price is then the total itself, not the box's text.
    std::optional<double> PartsTotal() const { return m_partsTotal; }
    /// The service's parts as its parts list first found them, when a parts list opened
    /// from "View price list" since the last Display changed them (a requisition or a
    /// return): whatever button ends the dialog, the caller gives the service the price
    /// of its parts as stored (PartsList::priceService), unless OK stores one typed.
    const std::optional<PartsList::Parts>& PartsBefore() const { return m_partsBefore; }
    /// "View price list" opened the service's parts list since the last Display: the
    /// service may have changed meanwhile, here or at another workstation.
    bool PartsListShown() const { return m_partsListShown; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void makeRoomForAmounts();
    void makeRoomForCaptions();
    void fitTotal();
    void Form_Load();
    void Form_Unload();
    void FillServiceTypes();
    void SelectServiceTypes(const QString& Types, bool FirstOnly);
    void Text1_Change(int Index);
    void Command1_Click(int Index);
    void Label2_Click();
    void Label3_Click();
    void arrowClicked(int Index);
    void showArrow(int Index);
    QString boxText(int Index) const;
    void setLinkLit(QLabel* label, bool lit);
    /// The upper bound of AllServiceTypes; 0 when it was never written.
    int typeCount() const;

    QString m_gst = QStringLiteral("0");
    QString m_paid = QStringLiteral("0");
    QString m_discount = QStringLiteral("0");
    QString m_price = QStringLiteral("0");
    QString m_comments;
    QString m_serviceTypes = QStringLiteral("1");
    QString m_toBeFinished;
    QString m_finished;
    QString m_started;
    bool m_cancelled = false;
    std::optional<QStringList> m_allServiceTypes;
    qint16 m_defaultGST = 0;
    qint32 m_serviceID = -1;
    /// Boxes 5 to 8: the text Display put there, and whether OK found another number.
    QString m_filled[4];
    bool m_changed[4] = {true, true, true, true};
    std::optional<double> m_partsTotal;
    QString m_partsTotalText; ///< what the price box showed of it
    std::optional<PartsList::Parts> m_partsBefore;
    bool m_partsListShown = false;
    bool m_serviceGoneSaid = false;

    /// The total's box width, the room between it and its caption, and the window's
    /// width, as laid out: a long total widens them, a short one puts them back.
    int m_totalWidth = 0;
    int m_totalGap = 0;
    int m_designWidth = 0;

    bool FillingControls = false;
    bool EditMode = false;
    bool m_loaded = false;

    DateBox* Dates[3] = {};
    QLineEdit* Text1[9] = {}; ///< 0..2 the date boxes, 3 and 5..8; 4 is Text1_4
    QPlainTextEdit* Text1_4 = nullptr;
    QLabel* Label1[10] = {};
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command1[3] = {};
    WindowPlace m_place;
};
