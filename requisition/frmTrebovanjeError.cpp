/*
 * Shows a dialog that lists the rows AddListItem hands it, each marked with a red circled 1 or 2,
 * under a read-only explanation box, and can write those rows to a text file and open it. The
 * first AddListItem calls Form_Load, which restores the window's place, sets and fits the
 * explanation, and builds the list's columns. m_loaded records that Form_Load has run, and the
 * destructor saves column widths and window place only when it has. Each row is kept twice: as a
 * tree row for display and in m_items, which PrintReport writes. Closing the window hides it
 * rather than destroying it.
 */
#include "requisition/frmTrebovanjeError.h"
#include "requisition/ListColumns.h"

#include "resources/StringTable.h"
#include "shell/core/Formats.h"
#include "shell/core/Prompter.h"
#include "shell/core/SettingsStore.h"
#include "shell/core/TextFile.h"
#include "shell/core/modMain.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// One settings section holds both the window place and the column widths.
const QString Section = QStringLiteral("frmTrebovanjeError");

// The two marks: a red circled digit.
QIcon markIcon(const QString& digit)
{
    // A 16×16 transparent pixmap lets the mark sit on the row's own background; the circle is
    // inset by one pixel so the 1.5-pixel pen is not clipped at the edges.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::red, 1.5));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(Qt::red);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, digit);
    return QIcon(pm);
}

} // namespace

frmTrebovanjeError::frmTrebovanjeError(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmTrebovanjeError"));
    // The flags give only the title, close and maximize controls, with no minimize button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setWindowTitle(StringTable::text(53100));
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setFrameShape(QFrame::NoFrame);
    // NoFocus keeps the read-only box out of the tab chain, which then holds only the two buttons.
    Text1->setFocusPolicy(Qt::NoFocus);
    // The 855-twip start height is also the floor: fitExplanation never sets the box lower than
    // this.
    Text1->setFixedHeight(Twips::toPixels(855));
    // Through the filter, the box's resize events reach eventFilter, which refits its height to
    // the new width.
    Text1->installEventFilter(this);
    QPalette pal = Text1->palette();
    // The base colour is the dialog's window colour, so the box blends with the dialog background;
    // the text is dark blue.
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    pal.setColor(QPalette::Text, QColor(0, 0, 192));
    Text1->setPalette(pal);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    for (int i = 0; i < 2; ++i) {
        // Button 0 (OK) takes string 53085 and button 1 (print) takes string 53107.
        Command1[i] = new QPushButton(StringTable::text(i == 0 ? 53085 : 53107), this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        Command1[i]->setFixedSize(Twips::toPixels(1200), Twips::toPixels(375));
        Command1[i]->setCursor(Qt::PointingHandCursor);
    }
    // As the default button, OK answers Enter and ends the dialog with Accepted.
    Command1[0]->setDefault(true);
    connect(Command1[0], &QPushButton::clicked, this, [this] {
        // The base done is called directly, which skips this class's done override, so the hide is
        // done here by hand first.
        hide();
        QDialog::done(Accepted);
    });
    connect(Command1[1], &QPushButton::clicked, this, [this] {
        QString err;
        bool ok = true;
        // ok stays true when PrintReport returns early for an empty list, which shows its own
        // message; only a failed write sets ok false and fills err, which is then shown as a
        // warning.
        PrintReport(err, ok);
        if (!ok && !err.isEmpty())
            msgBox(err, MsgIcon::Exclamation);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text1);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1[1]);
    buttons->addStretch();
    buttons->addWidget(Command1[0]);
    buttons->addStretch();
    // With stretch on both sides of OK and the print button on the left, spacing as wide as the
    // print button on the right keeps OK centred in the row.
    buttons->addSpacing(Command1[1]->width());
    layout->addLayout(buttons);
    setTabOrder(Command1[0], Command1[1]);
}

frmTrebovanjeError::~frmTrebovanjeError()
{
    // A dialog that never got a row never ran Form_Load, so it has no restored place or loaded
    // widths to save back.
    if (!m_loaded)
        return;
    ListColumns::save(m_list, Section, m_widths);
    // A minimized window's geometry is not stored, so the place saved earlier stays in force.
    if (!isMinimized())
        SettingsStore::write(Section, QStringLiteral("WindowData"), m_place.saveText(this));
}

void frmTrebovanjeError::Form_Load()
{
    // Set first, so that a later AddListItem never runs Form_Load a second time.
    m_loaded = true;
    QStringList parts = SettingsStore::read(Section, QStringLiteral("WindowData"),
                                            QStringLiteral("800;800;12000;8000"))
                            .split(u';');
    // Fewer than four entries: the size is the default (a stored width goes too).
    if (parts.size() < 4) {
        // Example: a stored "500;600;9000" has three parts; it is padded to "500;600;9000;0", and
        // then parts 2 and 3 are reset, giving "500;600;12000;8000".
        while (parts.size() < 4)
            parts << QStringLiteral("0");
        parts[2] = QStringLiteral("12000");
        parts[3] = QStringLiteral("8000");
    }
    m_place.restoreText(this, parts.join(u';'), {800, 800, 12000, 8000});
    Text1->setPlainText(StringTable::text(10101));
    // The fit is done once here with the new text; after this the resize filter keeps it right as
    // the width changes.
    fitExplanation();
    QString err;
    // A failure to load the column widths is shown, but the dialog still opens.
    if (!CreateListView(err) && !err.isEmpty())
        msgBox(err, MsgIcon::Critical);
}

bool frmTrebovanjeError::CreateListView(QString& ErrText)
{
    ErrText.clear();
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->header()->setSectionsMovable(true);
    m_list->setHeaderLabels({StringTable::text(53060), StringTable::text(53061),
                             StringTable::text(53062), StringTable::text(53063),
                             StringTable::text(53066), StringTable::text(53069)});
    // Columns 4 and 5 hold the price and the quantity; their headings are right-aligned like the
    // cells that AddListItem sets.
    m_list->headerItem()->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    m_list->headerItem()->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
    // The saved widths are loaded last, after the headings, so that each width lands on a column
    // that exists.
    return ListColumns::load(m_list, Section, ErrText, m_widths);
}

void frmTrebovanjeError::AddListItem(const QString& Kljuc, const QString& Proizvodjac,
                                     const QString& Grupa, const QString& Naziv,
                                     const QString& Opis, float Cena, float Kolicina, int ItemType)
{
    // The form is set up lazily, so a dialog that never gets a row never reads or writes settings.
    if (!m_loaded)
        Form_Load();
    // The price heading follows CeneDinarske as it is when each row is added, and PrintReport
    // reuses this heading for the file.
    m_list->headerItem()->setText(4, FailedList::priceHeading(CeneDinarske));
    const FailedList::Item item{Kljuc, Proizvodjac, Grupa, Naziv, Opis, Cena, Kolicina, ItemType};
    m_items.add(item);
    auto* row = new QTreeWidgetItem;
    // The key is kept hidden in column 0's UserRole; the visible columns show only the descriptive
    // fields.
    row->setData(0, Qt::UserRole, Kljuc);
    row->setText(0, Proizvodjac);
    // ItemType 1 shows the digit 2, and any other value shows the digit 1.
    row->setIcon(0, markIcon(ItemType == 1 ? QStringLiteral("2") : QStringLiteral("1")));
    row->setData(0, Qt::UserRole + 1, item.mark());
    row->setText(1, Grupa);
    row->setText(2, Naziv);
    row->setText(3, Opis);
    row->setText(4, Formats::money(Cena));
    row->setText(5, Formats::quantity(Kolicina));
    row->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    row->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
    // Type-1 rows are appended and other rows are inserted at the top. Example: adding A(0), B(1),
    // C(0) gives the order C, A, B.
    if (ItemType == 1)
        m_list->addTopLevelItem(row);
    else
        m_list->insertTopLevelItem(0, row);
}

void frmTrebovanjeError::PrintReport(QString& ErrText, bool& Ok)
{
    ErrText.clear();
    Ok = true;
    // An empty list shows an information message and leaves Ok true with ErrText empty, so the
    // caller adds nothing.
    if (m_items.isEmpty()) {
        msgBox(StringTable::text(53027), MsgIcon::Information);
        return;
    }
    const QString path = programFile(QStringLiteral("TError.txt"));
    QString error;
    if (!TextFile::write(
            path, FailedList::fileLines(m_items.items(), m_list->headerItem()->text(4)), error)) {
        // Only the write's error text varies; the "[75]" number and the procedure text are fixed
        // parts of the message.
        ErrText = QStringLiteral("[75] %1 ; Code line no.: 3\r\nOccured in procedure PrintReport "
                                 "of Form frmTrebovanjeError")
                      .arg(error);
        Ok = false;
        return;
    }
    // The file is opened in its associated program only after the write has succeeded.
    ShellOpen(this, path);
}

void frmTrebovanjeError::done(int result)
{
    hide();
    QDialog::done(result);
}

void frmTrebovanjeError::closeEvent(QCloseEvent* event)
{
    // The title bar's close hides the window; the caller destroys it.
    event->ignore();
    // done(Rejected) ends any running exec loop with Rejected, the same result as a cancel.
    done(Rejected);
}

void frmTrebovanjeError::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_P && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl+P goes through the print button's click, so it runs the same handler and its errors
        // are reported in the same way.
        Command1[1]->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmTrebovanjeError::eventFilter(QObject* watched, QEvent* event)
{
    // A narrower box wraps its text into more lines, so every resize of the box triggers a refit.
    if (watched == Text1 && event->type() == QEvent::Resize)
        fitExplanation();
    // The event is always passed on, so the box still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

void frmTrebovanjeError::fitExplanation()
{
    // The lines the box's text takes at its width (without a scroll bar, which is not
    // needed once all of them show), laid out as the box lays them out.
    const QTextDocument* doc = Text1->document();
    const qreal margin = doc->documentMargin();
    // The width left for text is the contents rectangle less the document margin on both sides.
    const qreal width = Text1->contentsRect().width() - 2 * margin;
    // Before the box is laid out this width can be zero or negative; nothing is measured then, and
    // a later resize tries again.
    if (width <= 0)
        return;
    qreal height = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // Each paragraph is laid out with the box's font and the document's wrap option, and the
        // heights of its lines are added up.
        QTextLayout layout(block.text(), Text1->font());
        layout.setTextOption(doc->defaultTextOption());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            height += line.height();
        }
        layout.endLayout();
    }
    // Both document margins, both frame widths and 2 spare pixels are added. Example: lines
    // totalling 60.3 px with margin 4 and frame 0 give ceil(68.3) + 0 + 2 = 71.
    const int needed = int(std::ceil(height + 2 * margin)) + Text1->frameWidth() * 2 + 2;
    const int fitted = std::max(Twips::toPixels(855), needed);
    // The height is set only when it changes; setting it causes a resize, which comes back here
    // through the filter.
    if (Text1->height() != fitted)
        Text1->setFixedHeight(fitted);
}
