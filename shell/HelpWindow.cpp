/*
 * Keeps a single help viewer, held in a guarded pointer, and fills it from an HTML help file.
 * parse collects h2/h3 headings that open with a named anchor as topics, index comments as keyword
 * entries, and every named anchor. open creates or reuses the viewer, reads the file again when
 * its path or modification time differs, moves it under any active modal dialog and shows it. The
 * contents tree, the index list and the search list each store an anchor under Qt::UserRole and
 * lead to goToAnchor. closeInstance clears the pointer before hiding the viewer and deferring its
 * deletion.
 */
#include "shell/HelpWindow.h"

#include "files/PlainFile.h"

#include "shell/core/modMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

// A QPointer turns null by itself once the viewer is destroyed, so instance() never returns a
// dangling pointer.
QPointer<HelpWindow>& theViewer()
{
    static QPointer<HelpWindow> viewer;
    return viewer;
}

// Used for topic titles and topic search text, so searches ignore markup and runs of whitespace.
QString plainText(const QString& html)
{
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

// Context 42 gives "ctx42", which showContext looks up among the file's named anchors.
QString contextAnchor(int context)
{
    return QStringLiteral("ctx%1").arg(context);
}

} // namespace

HelpWindow* HelpWindow::instance()
{
    return theViewer().data();
}

HelpWindow* HelpWindow::open(const QString& helpFile)
{
    // A viewer that is no longer on the screen, though never closed (its window was
    // destroyed from outside, with no close event), would take the topic and show
    // nothing: a new one takes its place.
    if (HelpWindow* held = theViewer().data(); held && !held->onScreen())
        closeInstance();
    HelpWindow* viewer = theViewer().data();
    const bool fresh = viewer == nullptr;
    if (fresh)
        viewer = new HelpWindow;
    // A changed file (another path, or edited since) is read again.
    if (fresh || viewer->m_file != helpFile ||
        QFileInfo(helpFile).lastModified() != viewer->m_loadedAt) {
        // On a failed read a new viewer is deleted, and a reused one keeps its old content and
        // stays the instance. Both cases return nullptr.
        if (!viewer->load(helpFile)) {
            if (fresh)
                delete viewer;
            return nullptr;
        }
    }
    // Set only after a successful load, so a failed first open leaves no instance behind.
    theViewer() = viewer;
    // Help asked for from a modal dialog (the Options dialog's Help button and F1)
    // belongs to that dialog: a window of its own would take no input until the
    // dialog closes, and the dialog closes the help as it goes.
    QWidget* modal = QApplication::activeModalWidget();
    // The geometry is taken before the move and put back on a reused viewer so that it stays where
    // it was. A fresh one is placed afterwards instead.
    if (viewer->parentWidget() != modal) {
        const QRect place = viewer->geometry();
        viewer->setParent(modal, Qt::Window);
        viewer->m_exposed = false; // hidden by the move, until it is shown again
        if (!fresh)
            viewer->setGeometry(place);
    }
    if (fresh)
        viewer->placeOnScreen();
    viewer->show();
    // Its window tells when it is on the screen.
    if (QWindow* window = viewer->windowHandle())
        window->installEventFilter(viewer);
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

bool HelpWindow::onScreen() const
{
    // Not yet exposed after a show counts as on the screen: the window system shows it
    // in a moment.
    return !m_exposed || testAttribute(Qt::WA_Mapped) || isMinimized();
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Marks exposure only for the viewer's own window, and only when it really became exposed. The
    // event still goes on to the base filter.
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
        m_exposed = true;
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::placeOnScreen()
{
    // A new viewer opens whole on the screen of the window that asked for it, title
    // bar and frame included, centred there.
    QWidget* from = QApplication::activeWindow();
    QScreen* screen = from ? from->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // Room for a window manager's frame around the client area.
    const int frameWidth = 16, frameHeight = 48;
    // For a 1920x1040 room and an 820x560 viewer, the size stays the same and the viewer moves to
    // (1920 - 820 - 16) / 2 = 542 and (1040 - 560 - 48) / 2 = 216. In a room 800 wide, the width
    // shrinks to 784.
    resize(qMin(width(), room.width() - frameWidth), qMin(height(), room.height() - frameHeight));
    move(room.x() + (room.width() - width() - frameWidth) / 2,
         room.y() + (room.height() - height() - frameHeight) / 2);
}

void HelpWindow::closeInstance()
{
    if (HelpWindow* viewer = theViewer().data()) {
        // Cleared first, so instance() and open see no viewer at once. deleteLater lets this run
        // from the viewer's own closeEvent without deleting it during that event.
        theViewer() = nullptr;
        viewer->hide();
        viewer->deleteLater();
    }
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    // Closing the help never counts toward quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    QString title;
    try {
        // If the resource lookup throws, a fixed title is used instead, so the viewer still opens.
        title = LoadResStringEx(1);
    } catch (...) {
        title = QStringLiteral("Dorvanel");
    }
    setWindowTitle(title + QStringLiteral(" - Pomoc"));

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("tabs"));

    m_contents = new QTreeWidget;
    m_contents->setObjectName(QStringLiteral("contents"));
    m_contents->setHeaderHidden(true);
    m_tabs->addTab(m_contents, QStringLiteral("&Sadrzaj"));

    auto* indexPage = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPage);
    auto* indexLabel = new QLabel(QStringLiteral("&Upisite prva slova pojma:"));
    m_indexKey = new QLineEdit;
    m_indexKey->setObjectName(QStringLiteral("indexKey"));
    indexLabel->setBuddy(m_indexKey);
    m_indexList = new QListWidget;
    m_indexList->setObjectName(QStringLiteral("indexList"));
    indexLayout->addWidget(indexLabel);
    indexLayout->addWidget(m_indexKey);
    indexLayout->addWidget(m_indexList);
    m_tabs->addTab(indexPage, QStringLiteral("&Indeks"));

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    auto* searchLabel = new QLabel(QStringLiteral("&Trazene reci:"));
    m_searchText = new QLineEdit;
    m_searchText->setObjectName(QStringLiteral("searchText"));
    searchLabel->setBuddy(m_searchText);
    m_searchList = new QListWidget;
    m_searchList->setObjectName(QStringLiteral("searchList"));
    searchLayout->addWidget(searchLabel);
    searchLayout->addWidget(m_searchText);
    searchLayout->addWidget(m_searchList);
    m_tabs->addTab(searchPage, QStringLiteral("&Pretraga"));

    m_browser = new QTextBrowser;
    m_browser->setObjectName(QStringLiteral("browser"));
    // The browser follows no link itself; the anchorClicked handler below decides each one.
    m_browser->setOpenLinks(false);

    auto* splitter = new QSplitter;
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);
    resize(820, 560);

    // Null-safe: a null item gives an empty anchor, which goToAnchor ignores.
    auto anchorOf = [](const auto* item) {
        return item ? item->data(Qt::UserRole).toString() : QString();
    };
    // Tree items keep their anchor in column 0, so this handler reads it directly rather than
    // through anchorOf.
    connect(m_contents, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            goToAnchor(item->data(0, Qt::UserRole).toString());
    });
    connect(m_indexList, &QListWidget::itemActivated, this,
            [this, anchorOf](QListWidgetItem* item) { goToAnchor(anchorOf(item)); });
    connect(m_indexList, &QListWidget::itemClicked, this,
            [this, anchorOf](QListWidgetItem* item) { goToAnchor(anchorOf(item)); });
    connect(m_indexKey, &QLineEdit::textChanged, this, &HelpWindow::filterIndex);
    connect(m_indexKey, &QLineEdit::returnPressed, this, [this, anchorOf] {
        // Enter follows the current index entry only while the filter leaves it visible.
        if (QListWidgetItem* item = m_indexList->currentItem(); item && !item->isHidden())
            goToAnchor(anchorOf(item));
    });
    connect(m_searchText, &QLineEdit::textChanged, this, &HelpWindow::runSearch);
    connect(m_searchList, &QListWidget::itemActivated, this,
            [this, anchorOf](QListWidgetItem* item) { goToAnchor(anchorOf(item)); });
    connect(m_searchList, &QListWidget::itemClicked, this,
            [this, anchorOf](QListWidgetItem* item) { goToAnchor(anchorOf(item)); });
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // A link of the form "#name" has no scheme and no path; it moves within the loaded file.
        if (url.scheme().isEmpty() && url.path().isEmpty() && !url.fragment().isEmpty()) {
            goToAnchor(url.fragment());
            return;
        }
        // Only web and mail addresses leave the viewer: a link in an edited help file
        // must not start a program or open a local file.
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("mailto"))
            ShellOpen(this, url.toString());
    });
}

HelpWindow::~HelpWindow()
{
    if (theViewer().data() == this)
        theViewer() = nullptr;
}

void HelpWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    closeInstance();
}

void HelpWindow::parse(const QString& html, QList<Topic>& topics, QList<IndexEntry>& index,
                       QStringList& anchors)
{
    topics.clear();
    index.clear();
    anchors.clear();

    // Only double-quoted name attributes are recognised as anchors.
    static const QRegularExpression anchorRx(QStringLiteral(R"rx(<a\s+name\s*=\s*"([^"]+)")rx"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The heading must begin with a named anchor. The lazy, dot-all match takes the anchor's inner
    // HTML as the title, even across lines.
    static const QRegularExpression headingRx(
        QStringLiteral(R"rx(<h([23])[^>]*>\s*<a\s+name\s*=\s*"([^"]+)"[^>]*>(.*?)</a>)rx"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression indexRx(QStringLiteral(R"rx(<!--\s*index:(.*?)-->)rx"),
                                            QRegularExpression::DotMatchesEverythingOption);

    QList<QPair<qsizetype, QString>> anchorPlaces;
    for (auto it = anchorRx.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        anchors << m.captured(1);
        anchorPlaces.append({m.capturedStart(), m.captured(1)});
    }

    QList<qsizetype> starts;
    for (auto it = headingRx.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        Topic topic;
        topic.level = m.captured(1).toInt();
        topic.anchor = m.captured(2);
        topic.title = plainText(m.captured(3));
        topics << topic;
        starts << m.capturedStart();
    }
    for (qsizetype i = 0; i < topics.size(); ++i) {
        // Each topic runs from its heading to the start of the next one. With starts at 100 and
        // 900 in a 2000-character file, topic 0 covers 100 to 899 and topic 1 covers 900 to 1999.
        // Each topic's text includes its own title.
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : html.size();
        topics[i].text = plainText(html.mid(starts[i], end - starts[i]));
    }

    for (auto it = indexRx.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // A keyword leads to the nearest anchor before it.
        QString anchor;
        // anchorPlaces is in document order, so the loop stops at the first anchor past the
        // comment and keeps the last one before it. A keyword comment placed before any anchor is
        // dropped.
        for (const auto& place : anchorPlaces) {
            if (place.first > m.capturedStart())
                break;
            anchor = place.second;
        }
        if (anchor.isEmpty())
            continue;
        // "index: tax; rate ;;vat" gives "tax", "rate" and "vat"; empty and blank pieces are
        // skipped.
        const QStringList keywords = m.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& keyword : keywords) {
            const QString k = keyword.trimmed();
            if (!k.isEmpty())
                index.append({k, anchor});
        }
    }
    // Locale-aware order; stable, so equal keywords keep their order in the document.
    std::stable_sort(index.begin(), index.end(), [](const IndexEntry& a, const IndexEntry& b) {
        return QString::localeAwareCompare(a.keyword, b.keyword) < 0;
    });
}

bool HelpWindow::load(const QString& helpFile)
{
    // Read once through the checked open: a FIFO under its name never holds the window up.
    QByteArray bytes;
    QString why;
    // A failed read returns before any member changes, so the previous content stays shown.
    if (!Files::readPlainFile(helpFile, bytes, why, Files::PlainFile::Links::Followed))
        return false;
    const QString html = QString::fromUtf8(bytes);

    m_file = helpFile;
    // Recorded for open's check on whether the file has changed.
    m_loadedAt = QFileInfo(helpFile).lastModified();
    parse(html, m_topics, m_index, m_anchors);
    m_browser->setHtml(html);
    // With no current anchor, showContents goes back to the first topic.
    m_current.clear();

    m_contents->clear();
    QTreeWidgetItem* chapter = nullptr;
    for (const Topic& topic : std::as_const(m_topics)) {
        QTreeWidgetItem* item = nullptr;
        // An h3 nests under the last top-level item. An h3 that comes before any h2 becomes a
        // top-level item, and later h3s nest under it.
        if (topic.level == 3 && chapter)
            item = new QTreeWidgetItem(chapter);
        else
            item = chapter = new QTreeWidgetItem(m_contents);
        item->setText(0, topic.title);
        item->setData(0, Qt::UserRole, topic.anchor);
    }
    m_contents->expandAll();

    m_indexList->clear();
    for (const IndexEntry& entry : std::as_const(m_index)) {
        auto* item = new QListWidgetItem(entry.keyword, m_indexList);
        item->setData(Qt::UserRole, entry.anchor);
    }
    // The typed index text and search words are applied again to the new content.
    filterIndex(m_indexKey->text());
    runSearch(m_searchText->text());
    return true;
}

void HelpWindow::goToAnchor(const QString& anchor)
{
    if (anchor.isEmpty())
        return;
    m_current = anchor;
    m_browser->scrollToAnchor(anchor);
}

bool HelpWindow::showContext(int context)
{
    const QString anchor = contextAnchor(context);
    // An unknown context opens the contents tab and returns false.
    if (!m_anchors.contains(anchor)) {
        showContents();
        return false;
    }
    goToAnchor(anchor);
    return true;
}

void HelpWindow::showContents()
{
    m_tabs->setCurrentWidget(m_contents);
    // Jumps to the first topic only when nothing has been shown since the last load.
    if (!m_topics.isEmpty() && m_current.isEmpty())
        goToAnchor(m_topics.first().anchor);
    m_contents->setFocus();
}

void HelpWindow::showIndex(const QString& keyword)
{
    // Tab 1 is the index page, the second tab added in the constructor.
    m_tabs->setCurrentIndex(1);
    m_indexKey->setText(keyword);
    filterIndex(keyword);
    m_indexKey->setFocus();
    m_indexKey->selectAll();
}

void HelpWindow::filterIndex(const QString& text)
{
    const QString key = text.trimmed();
    QListWidgetItem* firstPrefix = nullptr;
    QListWidgetItem* firstOther = nullptr;
    for (int i = 0; i < m_indexList->count(); ++i) {
        QListWidgetItem* item = m_indexList->item(i);
        // An empty key shows every entry, and the first entry becomes current.
        const bool prefix = key.isEmpty() || item->text().startsWith(key, Qt::CaseInsensitive);
        const bool match = prefix || item->text().contains(key, Qt::CaseInsensitive);
        item->setHidden(!match);
        if (prefix && !firstPrefix)
            firstPrefix = item;
        else if (match && !firstOther)
            firstOther = item;
    }
    // The keyword that starts with the typed text comes first, as in a printed index.
    if (QListWidgetItem* first = firstPrefix ? firstPrefix : firstOther)
        m_indexList->setCurrentItem(first);
}

void HelpWindow::runSearch(const QString& text)
{
    // Cleared first, so blank search text leaves an empty result list.
    m_searchList->clear();
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    for (const Topic& topic : std::as_const(m_topics)) {
        // A topic is listed only if every word appears somewhere in its text, ignoring case, as a
        // substring. Matches keep topic order.
        const bool all = std::all_of(words.begin(), words.end(), [&](const QString& w) {
            return topic.text.contains(w, Qt::CaseInsensitive);
        });
        if (all) {
            auto* item = new QListWidgetItem(topic.title, m_searchList);
            item->setData(Qt::UserRole, topic.anchor);
        }
    }
}
