#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;

/// The program's own help viewer: shows the HTML help file with its contents, an
/// index with a partial-key search box and a full-text search. Every help context
/// number has an anchor "ctx<number>" in the file. One viewer per process.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    struct Topic
    {
        QString anchor;
        QString title;
        int level = 2; ///< 2 for a chapter, 3 for a section in it
        QString text;  ///< plain text of the topic, for the search
    };
    struct IndexEntry
    {
        QString keyword;
        QString anchor;
    };

    /// The open viewer, or null.
    static HelpWindow* instance();
    /// Opens (or reuses) the viewer on helpFile; null when the file cannot be read.
    static HelpWindow* open(const QString& helpFile);
    /// Closes and releases the viewer when it is open.
    static void closeInstance();

    /// Shows the topic of a context number; false (and the contents) when the file has
    /// no such anchor.
    bool showContext(int context);
    void showContents();
    /// Shows the index with the keyword in its search box (partial-key search).
    void showIndex(const QString& keyword = {});

    QString helpFile() const { return m_file; }
    const QList<Topic>& topics() const { return m_topics; }
    const QList<IndexEntry>& indexEntries() const { return m_index; }
    /// Anchors present in the file (context anchors included).
    const QStringList& anchors() const { return m_anchors; }
    /// The anchor last navigated to.
    QString currentAnchor() const { return m_current; }

    /// Parses a help document; used by the viewer and by checks of the help file.
    static void parse(const QString& html, QList<Topic>& topics, QList<IndexEntry>& index,
                      QStringList& anchors);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;
    bool load(const QString& helpFile);
    /// Gives a new viewer its place: whole on the screen of the window that asked.
    void placeOnScreen();
    /// Shown on the screen (or minimized there, or not shown there yet): its window has
    /// not gone.
    bool onScreen() const;
    void goToAnchor(const QString& anchor);
    void filterIndex(const QString& text);
    void runSearch(const QString& text);

    QString m_file;
    QDateTime m_loadedAt;
    /// Its window has been on the screen since the viewer was made or moved to another
    /// owner.
    bool m_exposed = false;
    QList<Topic> m_topics;
    QList<IndexEntry> m_index;
    QStringList m_anchors;
    QString m_current;

    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_contents = nullptr;
    QLineEdit* m_indexKey = nullptr;
    QListWidget* m_indexList = nullptr;
    QLineEdit* m_searchText = nullptr;
    QListWidget* m_searchList = nullptr;
    QTextBrowser* m_browser = nullptr;
};
