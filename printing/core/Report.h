#pragma once

// The program's document engine: banded reports (the price list, the invoice) laid out
// into pages without painting, so that tests can see which text lands where.
//
// A report (Report::Definition) is a page setup, sections and the controls in them,
// every measure in twips (1440 to the inch, 20 to the point). Sections, in the order
// they print:
//   reportHeader   once, at the top of the first page (before the page header)
//   pageHeader     at the top of every page
//   groups[i].header  before the first row of each group; a group breaks when the
//                  value of its groupField changes from one row to the next (exact
//                  comparison); an empty groupField makes one group over all rows,
//                  printed once even when there are no rows. groups[0] is the
//                  outermost: its break also breaks every inner group.
//   detail         once per row
//   groups[i].footer  after the last row of each group
//   reportFooter   once, after the last row
//   pageFooter     at the bottom of every page
// A section's height is its declared height; a text control with canGrow wraps its
// text between words (and honours line breaks), a word wider than the control where
// it reaches the edge (or, with smallestPoints, first the whole text smaller until the
// word fits), and, when that needs more room, grows downward: the
// controls lying below its bottom edge move down with it and the section grows by
// the same amount. A text control with canShrink and no text gives its height up the
// same way: the controls lying below its bottom edge move up by it and the section is
// that much shorter (when several do, by the largest); what stands beside it in its
// band is the handler's to hide.
// A hidden control prints nothing; a hidden section takes no room.
//
// Controls: Label (shows text), Field (shows value in its outputFormat; a field with a
// dataField takes the value of that column of the current row before the section's
// handler runs), Line (from line.p1() to line.p2()), Box (a rectangle frame) and
// Picture (an image scaled to fit rect with its proportions kept, centred in it).
//
// Paging is deterministic: a section that does not fit above the page footer starts a
// new page (a group header also needs room for its first detail row, as tall as that
// row's texts make it, so it never stands alone at the bottom of a page); a section
// taller than a whole page is placed at the top of a page and cut off at its bottom.
// The page start handler runs before anything of the page is placed, so a row that
// moves to the next page is formatted after that page started (row numbers that
// restart per page come out right); every handler runs exactly once for each section
// it formats.
//
// Handlers (all optional) may change any control of the definition (text, value,
// visibility, format, position); a change shows in every section placed afterwards:
//   reportStart(run)            once, before the first page
//   pageStart(run)              at the start of every page (run.page is its number)
//   groupHeaderFormat(run, g)   before group g's header is placed (run.row: the
//                               group's first row)
//   detailFormat(run)           before each detail row is placed
//   groupFooterFormat(run, g)   before group g's footer is placed (run.row: the
//                               group's last row)
// Handlers report their own errors; an exception leaving a handler ends the layout
// (layOut rethrows it).
//
// Use:
//   Report::Definition d;               // fill page, sections, controls, handlers
//   Report::Rows rows = Report::Rows::fromRecordset(rs);
//   Report::Layout layout = Report::layOut(d, rows, progress);
//   layout.pageTexts(0)                 // the texts of page 1 in reading order
//   Report::writePdf(layout, path, err) // or ReportPreview::Display(owner, layout)

#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>

class QPainter;
class QPagedPaintDevice;
class Recordset;

namespace Report {

inline constexpr double TwipsPerInch = 1440.0;
inline constexpr double TwipsPerPoint = 20.0;

/// Arial, else the first of its metric-compatible stand-ins that the machine has, in
/// the order of fontFamilies().
QStringList fontFamilies();
/// The documents' font at a size in points, measured in twips (its pixel size is the
/// size in twips), unhinted so that measuring and painting agree on every device.
QFont font(double points, bool bold = false);

enum class ControlKind
{
    Label,
    Field,
    Line,
    Box,
    Picture
};

struct Control
{
    QString name;
    ControlKind kind = ControlKind::Label;
    QRectF rect;          ///< left, top, width, height within the section (not for lines)
    QLineF line;          ///< a line's end points within the section
    QString text;         ///< a label's caption
    QString dataField;    ///< a field's column ("" for a field the handlers fill)
    QVariant value;       ///< a field's value
    QString outputFormat; ///< a field's number format: "#,##0", "#,##0.00", "0.0"; "" general
    QFont font = Report::font(8.5);
    Qt::Alignment alignment = Qt::AlignLeft;
    bool visible = true;
    bool canGrow = false;   ///< wrap the text and grow downward to show all of it
    bool canShrink = false; ///< without text, take no room (a row's optional line)
    /// canGrow: a word wider than the box prints the text smaller, down to this size
    /// in points, before the word is broken (0: never smaller); see wrapText()
    double smallestPoints = 0;
    QImage picture;
    double lineWidth = 15; ///< pen width of lines and boxes, twips

    /// The text the control prints: a label's text, a field's value in its format.
    QString shownText() const;

    static Control label(const QString& name, const QRectF& rect, const QString& text,
                         const QFont& font = Report::font(8.5),
                         Qt::Alignment alignment = Qt::AlignLeft);
    static Control field(const QString& name, const QRectF& rect, const QString& dataField,
                         const QFont& font = Report::font(8.5),
                         Qt::Alignment alignment = Qt::AlignLeft);
    static Control lineFrom(const QString& name, const QPointF& from, const QPointF& to);
    static Control box(const QString& name, const QRectF& rect);
    static Control image(const QString& name, const QRectF& rect, const QImage& picture);
};

/// Thrown when a control or section is looked up by a name the report does not have.
class UnknownName : public std::runtime_error
{
public:
    explicit UnknownName(const QString& name);
};

struct Section
{
    QString name;
    double height = 0;
    bool visible = true;
    // Brace-initialised with the name only; {} says the rest starts empty.
    QString groupField{}; ///< group headers only: the column whose change breaks the group
    QList<Control> controls{};

    /// The control of that name (throws UnknownName).
    Control& control(const QString& name);
    const Control* find(const QString& name) const;
};

struct Group
{
    Section header;
    Section footer;
};

/// Paper size in portrait and margins, twips. Landscape turns the paper.
struct PageSetup
{
    double paperWidth = 12240;  ///< 8.5 in
    double paperHeight = 15840; ///< 11 in
    bool landscape = false;
    double left = 1440, top = 1440, right = 1440, bottom = 1440;

    double width() const { return landscape ? paperHeight : paperWidth; }
    double height() const { return landscape ? paperWidth : paperHeight; }
};

/// The rows a report runs over: named columns, values by position.
class Rows
{
public:
    Rows() = default;
    explicit Rows(QStringList columns) : m_columns(std::move(columns)) {}

    /// Every row of rs from the first to the end (rs is left at its end).
    static Rows fromRecordset(Recordset& rs);

    const QStringList& columns() const { return m_columns; }
    /// Position of a column (letter case ignored), -1 when there is none.
    int column(const QString& name) const;
    void append(QVariantList values) { m_rows.append(std::move(values)); }
    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& name) const;

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
};

/// What the handlers see of the run.
class Run
{
public:
    int page = 0; ///< 1-based number of the page being laid out
    int row = -1; ///< the current row, -1 before the first
    const Rows* rows = nullptr;

    /// The current row's value of a column (null when there is no current row).
    QVariant value(const QString& column) const;
    /// Adds a table-of-contents entry pointing at the page where the section being
    /// formatted is placed.
    void addTocEntry(const QString& text);

private:
    friend class Engine;
    QStringList m_pendingToc;
};

class Definition
{
public:
    PageSetup page;
    Section reportHeader{QStringLiteral("ReportHeader")};
    Section pageHeader{QStringLiteral("PageHeader")};
    QList<Group> groups;
    Section detail{QStringLiteral("Detail")};
    Section pageFooter{QStringLiteral("PageFooter")};
    Section reportFooter{QStringLiteral("ReportFooter")};

    std::function<void(Run&)> reportStart;
    std::function<void(Run&)> pageStart;
    std::function<void(Run&, int group)> groupHeaderFormat;
    std::function<void(Run&)> detailFormat;
    std::function<void(Run&, int group)> groupFooterFormat;

    /// A control of any section by name (throws UnknownName).
    Control& control(const QString& name);
    /// A section by name (throws UnknownName).
    Section& section(const QString& name);
};

struct Item
{
    enum class Kind
    {
        Text,
        Line,
        Box,
        Picture
    };
    Kind kind = Kind::Text;
    QString control; ///< the control it came from
    QString section; ///< the section it was placed in
    QRectF rect;     ///< on the page, twips from the paper's top left corner
    QLineF line;     ///< lines, twips on the page
    QString text;    ///< line breaks as "\n"
    QFont font;
    /// How much lower than its box the text starts: a text printed smaller than its
    /// control's font stands on its neighbours' baseline (rect.top() - lead is the line)
    double lead = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wrap = false;
    QImage picture;
    double lineWidth = 15;
};

struct Page
{
    QList<Item> items;
};

struct TocEntry
{
    QString text;
    int page = 0; ///< 0-based index into Layout::pages
};

struct Layout
{
    PageSetup page;
    QList<Page> pages;
    QList<TocEntry> toc;

    /// The texts of a page (0-based) in reading order: line by line from the top (a text
    /// printed smaller reads on the line of its box), each line left to right.
    QStringList pageTexts(int page) const;
};

/// Called every few hundred rows and at the end with rows done and rows in all.
using Progress = std::function<void(int done, int total)>;

/// A text as a growing control of that width and font prints it: wrapped between words
/// (a word wider than the line broken where it reaches the edge, with a "\n"), the
/// height its lines need and the font it prints in. With smallestPoints, a word wider
/// than the line first makes the whole text smaller, down to that size, so that it
/// fits whole; only a word wider still is broken.
struct WrappedText
{
    QString text;
    double height = 0;
    QFont font;
};
WrappedText wrapText(const QString& text, const QFont& font, double width,
                     double smallestPoints = 0);

/// Lays the report out over rows. The definition's controls are changed by the run
/// (bound values, what handlers set).
Layout layOut(Definition& definition, const Rows& rows, const Progress& progress = {});

/// A value as a field prints it: null as ""; numbers in outputFormat ("#,##0.00":
/// group separators and two decimals, "0.0": none and one; rounded half away from
/// zero) or, without one, in the general form (up to 15 significant digits, no group
/// separators); dates as dates; anything else as its text.
QString formatValue(const QVariant& value, const QString& outputFormat);

/// What the print dialog leaves on the printer about pages, copies and colour.
struct PrintChoice
{
    int fromPage = 0; ///< first page, 1-based; 0 and toPage 0: every page
    int toPage = 0;   ///< last page, 1-based
    int copies = 1;
    bool collate = true;  ///< whole copies one after another (1-2-3, 1-2-3)
    bool reverse = false; ///< last page first
    /// "Grayscale": the pictures in shades of gray (texts and rules print black anyway)
    bool grayscale = false;
};

/// The pages (0-based) to paint for a document of pageCount pages, in order: the range,
/// kept within the document (every page when it is 0-0), last page first when reversed,
/// and then the copies: collated, the range again for each copy (1-2-3, 1-2-3); not
/// collated, each page as many times in a row (1-1, 2-2, 3-3). With outputMakesCopies,
/// the print system makes the copies and every page is painted once.
QList<int> printedPages(int pageCount, const PrintChoice& choice, bool outputMakesCopies = false);

/// Paints one page (0-based) with the painter's coordinates in device pixels of a
/// device whose resolution is dpiX by dpiY and whose origin is the paper's corner; with
/// grayscale, its pictures in shades of gray.
void paintPage(QPainter& painter, const Layout& layout, int page, double dpiX, double dpiY,
               bool grayscale = false);
/// Paints every page onto a paged device (a new page before each but the first),
/// with the device set to the layout's paper and no margins. False when the painter
/// cannot start on the device.
bool paint(const Layout& layout, QPagedPaintDevice& device);
/// The same with the given pages (0-based) in their order, a page asked twice painted
/// twice; with grayscale, the pictures in shades of gray.
bool paint(const Layout& layout, QPagedPaintDevice& device, const QList<int>& pages,
           bool grayscale = false);
/// Writes the layout as a PDF file, under a temporary name renamed into place once all
/// of it is written (a failure leaves any file at path as it was). The file gets the
/// database's permission bits. False with the reason in error when it cannot.
bool writePdf(const Layout& layout, const QString& path, QString& error, const QString& title = {});
/// The same with the given pages (0-based) in their order (printedPages()); with
/// grayscale, the pictures in shades of gray.
bool writePdf(const Layout& layout, const QList<int>& pages, const QString& path, QString& error,
              const QString& title = {}, bool grayscale = false);

} // namespace Report
