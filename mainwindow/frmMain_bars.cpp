// The main window's image lists, tab strip, toolbar and status bar.

#include "mainwindow/frmMain.h"

#include "catalogue/frmKonfigPrint.h"
#include "shell/core/Clock.h"
#include "shell/core/Prompter.h"
#include "shell/core/modMain.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <iterator>

namespace {

/// A picture of the program's resources at its list's size. Bitmaps are drawn on
/// light grey, the lists' mask colour, which becomes transparent; icons carry their
/// own transparency.
QIcon loadPicture(const QString& resource, QSize size, bool bitmap)
{
    // Builds the resource path from the picture's name. A missing or unreadable picture throws
    // std::runtime_error, which each loader catches and records; the other pictures still load.
    const QString path = QStringLiteral(":/pictures/main-%1.svg").arg(resource);
    if (!QFile::exists(path))
        throw std::runtime_error("Resource not found");
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        throw std::runtime_error("Invalid picture");
    // The image has the list's own size and starts fully transparent, so any area the drawing
    // leaves unpainted stays clear. The renderer then scales the whole picture to that size.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    // Only pixels of exactly RGB 192,192,192 become transparent. Icons (bitmap false) keep
    // whatever alpha the drawing gives them.
    if (bitmap)
        pixmap.setMask(pixmap.createMaskFromColor(QColor(192, 192, 192), Qt::MaskInColor));
    return QIcon(pixmap);
}

// One row of a loader's picture table: the key the list stores the icon under, the resource name,
// and whether the grey mask applies.
struct Picture
{
    const char* key;
    const char* resource;
    bool bitmap;
};

/// Captions are texts, never access-key markup.
QString escapedCaption(QString caption)
{
    // Doubles each ampersand so a tab shows it as a literal character instead of taking the next
    // letter as a shortcut; for example "A&B" becomes "A&&B".
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString failureText(int id, const QString& last)
{
    // The localized heading of resource string id, a CRLF, then the detail of the failure.
    return LoadResStringEx(id) + QStringLiteral("\r\n") + last;
}

} // namespace

// --- Image lists.

void frmMain::LoadToolbarImages(QString& ErrText)
{
    ErrText.clear();
    static const Picture pictures[] = {
        {"NewRecord", "bmp101", true},         {"EditRecord", "bmp104", true},
        {"DeleteRecord", "bmp102", true},      {"SaveRecord", "bmp103", true},
        {"ApplyFilter", "bmp111", true},       {"RemoveFilter", "bmp112", true},
        {"Refresh", "bmp116", true},           {"ViewReport", "bmp108", true},
        {"PriceList", "bmp117", true},         {"Invoice", "bmp113", true},
        {"Quotation", "bmp114", true},         {"Help", "bmp115", true},
        {"FinishedPayed", "ico107", false},    {"NotFinishedNotPayed", "ico108", false},
        {"NotFinishedPayed", "ico109", false}, {"FinishedNotPayed", "ico110", false}};
    // The size is set before the loop because each picture is rendered at the list's size.
    ImageList1[1].size = QSize(16, 16);
    QString last;
    // A failing picture is skipped and the rest are still added; only the text of the last failure
    // is kept for the report.
    for (const Picture& p : pictures) {
        try {
            ImageList1[1].add(
                QString::fromLatin1(p.key),
                loadPicture(QString::fromLatin1(p.resource), ImageList1[1].size, p.bitmap));
        } catch (const std::exception& e) {
            last = QStringLiteral("[326] ") + QString::fromUtf8(e.what()) + QStringLiteral(": ") +
                   QString::fromLatin1(p.resource);
        }
    }
    // Any failed picture hides the toolbar and disables its View entry (mnuView[0]), so the
    // toolbar and the View menu must already exist. m_toolbarBroken lets CreateToolbar keep it
    // hidden.
    if (!last.isEmpty()) {
        ErrText = failureText(149, last);
        m_toolbarBroken = true;
        Toolbar1->hide();
        mnuView[0]->setChecked(false);
        mnuView[0]->setEnabled(false);
    }
}

void frmMain::LoadTabImages(QString& ErrText)
{
    ErrText.clear();
    static const Picture pictures[] = {
        {"Vamoris", "ico103", false},   {"VamorisX", "ico104", false},
        {"Computers", "ico101", false}, {"ComputersX", "ico102", false},
        {"Services", "ico105", false},  {"ServicesX", "ico106", false}};
    ImageList1[0].size = QSize(32, 32);
    QString last;
    for (const Picture& p : pictures) {
        try {
            ImageList1[0].add(
                QString::fromLatin1(p.key),
                loadPicture(QString::fromLatin1(p.resource), ImageList1[0].size, p.bitmap));
        } catch (const std::exception& e) {
            last = QStringLiteral("[326] ") + QString::fromUtf8(e.what()) + QStringLiteral(": ") +
                   QString::fromLatin1(p.resource);
        }
    }
    // Even one missing tab picture sets TabImagesMissing, and CreateTabStrip then gives no tab any
    // icon.
    if (!last.isEmpty()) {
        ErrText = failureText(107, last);
        TabImagesMissing = true;
    }
}

void frmMain::LoadColumnHeaderImages(QString& ErrText)
{
    ErrText.clear();
    static const Picture pictures[] = {
        {"SortDown", "bmp105", true}, {"SortUp", "bmp109", true}, {"Dummy", "bmp110", true}};
    // The sort arrows for the column headers are 9 by 7 pixels. A failure here is only reported;
    // no flag or control changes.
    ImageList1[2].size = QSize(9, 7);
    QString last;
    for (const Picture& p : pictures) {
        try {
            ImageList1[2].add(
                QString::fromLatin1(p.key),
                loadPicture(QString::fromLatin1(p.resource), ImageList1[2].size, p.bitmap));
        } catch (const std::exception& e) {
            last = QStringLiteral("[326] ") + QString::fromUtf8(e.what()) + QStringLiteral(": ") +
                   QString::fromLatin1(p.resource);
        }
    }
    if (!last.isEmpty())
        ErrText = failureText(161, last);
}

// --- Tab strip.

bool frmMain::CreateTabStrip(QString& ErrText)
{
    ErrText.clear();
    int line = 0;
    try {
        line = 2;
        // Blocks the tab bar's signals while tabs are removed, added and selected, so no
        // tab-change handler runs on a half-built strip.
        const QSignalBlocker block(m_tabBar);
        // Clearing the existing tabs first lets the strip be built again without duplicating tabs.
        while (m_tabBar->count() > 0)
            m_tabBar->removeTab(0);
        static const char* keys[] = {"vamoris", "computers", "services"};
        for (int i = 0; i < 3; ++i) {
            line = 2 + i;
            // Captions come from strings 101 to 103 and tooltips from 104 to 106. m_tabCaptions
            // keeps the plain text; only the shown text is escaped.
            m_tabCaptions[i] = LoadResStringEx(101 + i);
            m_tabBar->addTab(escapedCaption(m_tabCaptions[i]));
            m_tabBar->setTabData(i, QString::fromLatin1(keys[i]));
            m_tabBar->setTabToolTip(i, LoadResStringEx(104 + i));
        }
        line = 5;
        if (!TabImagesMissing) {
            m_tabBar->setIconSize(ImageList1[0].size);
            // At the start only the first tab has its plain picture; the other two have their X
            // pictures. Each key is also stored as the property imageKey0..2, which is what
            // tabImageKey reads.
            static const char* images[] = {"Vamoris", "ComputersX", "ServicesX"};
            for (int i = 0; i < 3; ++i) {
                m_tabBar->setTabIcon(i, ImageList1[0].icon(QString::fromLatin1(images[i])));
                m_tabBar->setProperty(QStringLiteral("imageKey%1").arg(i).toLatin1().constData(),
                                      QString::fromLatin1(images[i]));
            }
        }
        // This runs while the signals are still blocked, so selecting the first tab here fires no
        // click.
        m_tabBar->setCurrentIndex(0);
        return true;
    } catch (const std::exception& e) {
        ErrText = LoadResStringEx(108) + QStringLiteral("\r\n[0] ") + QString::fromUtf8(e.what()) +
                  QStringLiteral(", in line ") + QString::number(line);
        return false;
    }
}

QString frmMain::tabImageKey(int tab) const
{
    // tab is 1-based. The result is an empty string when no image key was stored, for example when
    // the tab images were missing.
    return m_tabBar->property(QStringLiteral("imageKey%1").arg(tab - 1).toLatin1().constData())
        .toString();
}

int frmMain::selectedTab() const
{
    // Gives 1 to 3 for the three tabs. With no tabs, currentIndex is -1, so this gives 0.
    return m_tabBar->currentIndex() + 1;
}

void frmMain::selectTab(int tab)
{
    // tab must be 1 to 3; it is turned into the bar's 0-based index.
    m_tabBar->setCurrentIndex(tab - 1);
}

QString frmMain::tabCaption(int tab) const
{
    return m_tabCaptions[tab - 1];
}

void frmMain::setTabCaption(int tab, const QString& caption)
{
    // An unchanged caption skips fitTabCaptions and the relayout of the strip that it costs.
    if (m_tabCaptions[tab - 1] == caption)
        return;
    m_tabCaptions[tab - 1] = caption;
    fitTabCaptions();
}

void frmMain::fitTabCaptions()
{
    // All three tabs stay within the strip: the captions of the customer and computer
    // tabs (record names, of any length) give up their ends to an ellipsis, the longer
    // one first; the full name is the tab's tooltip.
    const int count = int(std::size(m_tabCaptions));
    // Does nothing until CreateTabStrip has added all three tabs.
    if (m_tabBar->count() != count)
        return;
    const QFontMetrics fm(m_tabBar->font());
    // Every new text lays the whole tab strip out again: a pick sets captions often.
    auto show = [this](int i, const QString& text) {
        const QString shown = escapedCaption(text);
        if (m_tabBar->tabText(i) != shown)
            m_tabBar->setTabText(i, shown);
    };
    // The full captions are shown first so that sizeHint measures the strip without any
    // shortening.
    for (int i = 0; i < count; ++i)
        show(i, m_tabCaptions[i]);
    const int room = TabStrip1->width();
    // Undoes the ampersand escaping so the width measured is that of the text as it appears on the
    // tab.
    auto shownWidth = [&](int i) {
        return fm.horizontalAdvance(
            m_tabBar->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&")));
    };
    // Each round measures the strip again, because ellipsis and tab padding keep a cut from
    // landing on the exact width. Eight rounds bound the loop, and only the first two tabs are
    // ever shortened.
    for (int round = 0; round < 8; ++round) {
        const int excess = m_tabBar->sizeHint().width() - room;
        if (excess <= 0)
            break;
        // The longer text gives way down to the shorter one, then both alike.
        const int w0 = shownWidth(0), w1 = shownWidth(1);
        int cap0 = w0, cap1 = w1;
        // Example: with w0 = 200, w1 = 120 and excess 50, the gap of 80 covers the excess, so cap0
        // = 150 and cap1 = 120. With excess 100 instead, cap = (320 - 100) / 2 = 110, and both
        // tabs are held to 110.
        if (qAbs(w0 - w1) >= excess) {
            (w0 > w1 ? cap0 : cap1) = qMax(w0, w1) - excess;
        } else {
            const int cap = (w0 + w1 - excess) / 2;
            cap0 = qMin(w0, cap);
            cap1 = qMin(w1, cap);
        }
        // Eliding always starts from the full caption, never from the text already shortened. qMax
        // keeps a cap that works out negative at zero.
        show(0, fm.elidedText(m_tabCaptions[0], Qt::ElideRight, qMax(0, cap0)));
        show(1, fm.elidedText(m_tabCaptions[1], Qt::ElideRight, qMax(0, cap1)));
    }
    // A tab that still shows its default caption gets its resource tooltip. A tab showing a record
    // name gets the full name, so a shortened name stays readable.
    for (int i = 0; i < count; ++i)
        m_tabBar->setTabToolTip(i, m_tabCaptions[i] == LoadResStringEx(101 + i)
                                       ? LoadResStringEx(104 + i)
                                       : m_tabCaptions[i]);
}

// --- Toolbar.

QAction* frmMain::toolbarButton(const QString& key) const
{
    // Returns nullptr for a key that is not a button, including the separator keys.
    return m_buttons.value(key);
}

QAction* frmMain::applyFilterEntry(const QString& key) const
{
    return m_filterEntries.value(key);
}

void frmMain::CreateToolbar(QString& ErrText)
{
    ErrText.clear();
    // tooltip is a string id used for both the text and the tooltip of the button; 0 marks a
    // separator.
    struct Button
    {
        const char* key;
        int tooltip; // 0: separator
        bool enabled;
    };
    static const Button buttons[] = {{"NewRecord", 2101, true},
                                     {"EditRecord", 2104, false},
                                     {"Sep0", 0, true},
                                     {"DeleteRecord", 2102, true},
                                     {"Sep1", 0, true},
                                     {"SaveRecord", 2103, true},
                                     {"Sep2", 0, true},
                                     {"ApplyFilter", 2111, true},
                                     {"RemoveFilter", 2112, false},
                                     {"Sep3", 0, true},
                                     {"Refresh", 2116, true},
                                     {"Sep4", 0, true},
                                     {"ViewReport", 2108, true},
                                     {"Sep5", 0, true},
                                     {"PriceList", 2117, false},
                                     {"Invoice", 2113, false},
                                     {"Quotation", 2114, false},
                                     {"Sep6", 0, true},
                                     {"Help", 2115, true}};
    QString last;
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const Button& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        try {
            // Separators get an object name for tests but are not entered in m_buttons.
            if (b.tooltip == 0) {
                QAction* sep = Toolbar1->addSeparator();
                sep->setObjectName(key);
                continue;
            }
            // A duplicate key throws, and the catch records it; that button is skipped and the
            // rest are still created.
            if (m_buttons.contains(key))
                throw std::runtime_error("Key is not unique in collection");
            auto* a = new QAction(this);
            a->setObjectName(key);
            a->setIcon(ImageList1[1].icon(key));
            a->setText(LoadResStringEx(b.tooltip));
            a->setToolTip(LoadResStringEx(b.tooltip));
            m_buttons.insert(key, a);
            // ApplyFilter gets a drop-down of five entries. They are keyed by the first five
            // MainRules::filterKeys(), captioned with strings 523 to 527, and each one calls
            // Toolbar1_ButtonMenuClick with its key.
            if (key == QLatin1String("ApplyFilter")) {
                m_applyFilterMenu = new QMenu(this);
                m_applyFilterMenu->setObjectName(QStringLiteral("ApplyFilterMenu"));
                for (int i = 0; i < 5; ++i) {
                    const QString fk = MainRules::filterKeys().at(i);
                    QAction* e = m_applyFilterMenu->addAction(LoadResStringEx(523 + i));
                    e->setObjectName(fk);
                    m_filterEntries.insert(fk, e);
                    connect(e, &QAction::triggered, this,
                            [this, fk] { Toolbar1_ButtonMenuClick(fk); });
                }
                a->setMenu(m_applyFilterMenu);
                Toolbar1->addAction(a);
                // widgetForAction returns a widget only once the action is on the toolbar, so the
                // popup mode is set after addAction. With MenuButtonPopup, the button's face
                // triggers the action and its arrow opens the menu.
                m_applyFilterButton = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(a));
                if (m_applyFilterButton) {
                    m_applyFilterButton->setObjectName(QStringLiteral("ApplyFilterButton"));
                    m_applyFilterButton->setPopupMode(QToolButton::MenuButtonPopup);
                }
            } else {
                Toolbar1->addAction(a);
            }
            // Per the table, EditRecord, RemoveFilter, PriceList, Invoice and Quotation start
            // disabled.
            a->setEnabled(b.enabled);
            connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        } catch (const std::exception& e) {
            last = QStringLiteral("[0] ") + QString::fromUtf8(e.what());
        }
    }
    if (!last.isEmpty()) {
        ErrText = failureText(150, last);
        m_toolbarBroken = true;
    }
    // This tests the flag rather than last, so a failure already recorded by LoadToolbarImages
    // also keeps the toolbar hidden here.
    if (m_toolbarBroken) {
        Toolbar1->hide();
        mnuView[0]->setChecked(false);
        mnuView[0]->setEnabled(false);
    }
}

// --- Status bar.

void frmMain::CreateStatusBar(QString& ErrText)
{
    ErrText.clear();
    try {
        // The whole status bar, and so each panel on it, uses a bold font.
        QFont f = StatusBar1->font();
        f.setBold(true);
        StatusBar1->setFont(f);
        m_textPanel = new QLabel(StatusBar1);
        m_textPanel->setObjectName(QStringLiteral("Text"));
        // A stretch of 1 makes the Text panel take the width that Time and any permanent panels
        // leave.
        StatusBar1->addWidget(m_textPanel, 1);
        m_timePanel = new QLabel(StatusBar1);
        m_timePanel->setObjectName(QStringLiteral("Time"));
        m_timePanel->setAlignment(Qt::AlignCenter);
        // The tooltip holds today's date, read once here at creation.
        m_timePanel->setToolTip(QLocale().toString(Clock::today(), QLocale::LongFormat));
        auto updateTime = [this] {
            m_timePanel->setText(QLocale().toString(Clock::now().time(), QLocale::ShortFormat));
        };
        // Shown at once so the time is there before the first tick of the timer.
        updateTime();
        // The timer is a child of the Time panel, so it is destroyed with that panel.
        auto* timer = new QTimer(m_timePanel);
        connect(timer, &QTimer::timeout, this, updateTime);
        timer->start(1000);
        // The minimum width comes from the current time text plus 16 pixels, so the panel does not
        // shrink or jump as the digits change.
        m_timePanel->setMinimumWidth(m_timePanel->sizeHint().width() + 16);
        StatusBar1->addPermanentWidget(m_timePanel);
        // statusBarEvent, called through eventFilter, handles the mouse events of these widgets.
        for (QWidget* w : {static_cast<QWidget*>(StatusBar1), static_cast<QWidget*>(m_textPanel),
                           static_cast<QWidget*>(m_timePanel)})
            w->installEventFilter(this);
    } catch (const std::exception& e) {
        // A failed build hides the status bar and disables its View entry, mnuView[1].
        m_statusBarBroken = true;
        StatusBar1->hide();
        mnuView[1]->setChecked(false);
        mnuView[1]->setEnabled(false);
        ErrText = failureText(109, QStringLiteral("[0] ") + QString::fromUtf8(e.what()));
    }
}

void frmMain::SetStatusText(const QString& Text, bool Remember)
{
    // Remember makes Text the default. An empty Text shows the default again: after
    // SetStatusText("Ready", true) and then SetStatusText("Saving"), SetStatusText("") shows
    // "Ready".
    if (Remember)
        m_defaultStatusText = Text;
    const QString shown = Text.isEmpty() ? m_defaultStatusText : Text;
    // Nothing happens before the Text panel exists or when the text is already shown.
    if (!m_textPanel || m_textPanel->text() == shown)
        return;
    m_textPanel->setText(shown);
    // The panel is repainted at once, so the text appears even while a long operation keeps the
    // event loop busy.
    m_textPanel->repaint();
}

QString frmMain::statusText() const
{
    return m_textPanel ? m_textPanel->text() : QString();
}

QStringList frmMain::statusPanels() const
{
    QStringList keys;
    // Filter counts, and comes first, only while its panel sits on the status bar and is not
    // hidden.
    if (m_filterPanel && m_filterPanel->parentWidget() == StatusBar1 && !m_filterPanel->isHidden())
        keys << QStringLiteral("Filter");
    if (m_textPanel)
        keys << QStringLiteral("Text");
    if (m_timePanel)
        keys << QStringLiteral("Time");
    return keys;
}

void frmMain::StatusBar1_PanelDblClick(const QString& key)
{
    if (key != QLatin1String("Time"))
        return;
    // The desktop's own date and time settings: the first such program installed.
    static const QList<QStringList> programs{
        {QStringLiteral("gnome-control-center"), QStringLiteral("datetime")},
        {QStringLiteral("systemsettings"), QStringLiteral("kcm_clock")},
        {QStringLiteral("xfce4-datetime-settings")},
        {QStringLiteral("time-admin")}};
    // Only the first program found on the path is tried. If it fails to start, the loop stops and
    // the message is shown, as it is when none is found.
    for (const QStringList& p : programs) {
        const QString exe = QStandardPaths::findExecutable(p.first());
        if (exe.isEmpty())
            continue;
        if (QProcess::startDetached(exe, p.mid(1)))
            return;
        break;
    }
    msgBox(LoadResStringEx(162), MsgIcon::Exclamation, MsgButtons::Ok);
}

void frmMain::StatusBar1_Click()
{
    // The catalogue's price list of every product, as a modal preview.
    ShowPriceListReport(this);
}

bool frmMain::statusBarEvent(QObject* watched, QEvent* e)
{
    // Events of other watched objects return false, so they go on to their normal handling.
    if (watched != StatusBar1 && watched != m_textPanel && watched != m_timePanel &&
        watched != m_filterPanel)
        return false;
    // The press is not consumed; it only clears m_skipRelease.
    if (e->type() == QEvent::MouseButtonPress) {
        // A press starts a click of its own: the release of a double click that never
        // came here (the message the double click opened took it) swallows nothing more.
        m_skipRelease = false;
        return false;
    }
    if (e->type() != QEvent::MouseButtonRelease && e->type() != QEvent::MouseButtonDblClick)
        return false;
    // Clicks on the status bar itself count as clicks on the Text panel.
    const QString key = watched == m_timePanel     ? QStringLiteral("Time")
                        : watched == m_filterPanel ? QStringLiteral("Filter")
                                                   : QStringLiteral("Text");
    // A double click sets m_skipRelease, so the release that ends it is not handled as a single
    // click too.
    if (e->type() == QEvent::MouseButtonDblClick) {
        m_skipRelease = true;
        StatusBar1_PanelDblClick(key);
    } else if (m_skipRelease) {
        m_skipRelease = false;
    } else if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
               key != QLatin1String("Time"))
        StatusBar1_Click();
    // Releases and double clicks on these widgets are consumed, even when they do nothing.
    return true;
}
