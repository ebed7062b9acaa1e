/*
 * Restores and stores a tree widget's column widths and column order in a settings section, as two
 * semicolon-separated lists. With nothing saved, three columns read as "1440;1440;1440" and
 * "1;2;3". Width texts pass through the ColumnWidths object, which save is handed back to turn the
 * current widths into text.
 */
#include "requisition/ListColumns.h"
#include "resources/StringTable.h"
#include "shell/core/ColumnWidths.h"
#include "shell/core/SettingsStore.h"
#include <QHeaderView>
#include <QStringList>
#include <QTreeWidget>

namespace ListColumns {

bool load(QTreeWidget* list, const QString& section, QString& ErrText, ColumnWidths& widthTexts)
{
    const int columns = list->columnCount();
    QStringList defaultWidths, defaultPositions;
    for (int i = 0; i < columns; ++i) {
        defaultWidths << QStringLiteral("1440");
        defaultPositions << QString::number(i + 1);
    }
    const QStringList widths =
        SettingsStore::read(section, QStringLiteral("LVWColumnWidths"), defaultWidths.join(u';'))
            .split(u';');
    const QStringList positions = SettingsStore::read(section, QStringLiteral("LVWColumnPositions"),
                                                      defaultPositions.join(u';'))
                                      .split(u';');
    // Zero means every value fit; otherwise 4 or 5 is appended to the error text. Positions are
    // checked after widths, so a bad position overrides a width failure and 5 is reported.
    int failedLine = 0;
    for (int i = 0; i < widths.size(); ++i) {
        // The first width past the last column ends the loop, while a bad position below only
        // skips that entry.
        if (i >= columns) {
            failedLine = 4;
            break;
        }
        list->setColumnWidth(i, widthTexts.read(i, widths.at(i)));
    }
    for (int i = 0; i < positions.size(); ++i) {
        bool ok = false;
        const int pos = positions.at(i).trimmed().toInt(&ok);
        if (!ok || i >= columns || pos < 1 || pos > columns) {
            failedLine = 5;
            continue;
        }
        // Saved positions are 1-based visual indexes, so logical column i is moved from wherever
        // it now sits to pos - 1.
        list->header()->moveSection(list->header()->visualIndex(i), pos - 1);
    }
    if (!failedLine)
        return true;
    ErrText = StringTable::text(53029) + QStringLiteral("\r\n\r\n[9] Subscript out of range\r\n") +
              StringTable::text(53030) + QString::number(failedLine);
    return false;
}

void save(const QTreeWidget* list, const QString& section, const ColumnWidths& widthTexts)
{
    QList<int> widths;
    QStringList positions;
    for (int i = 0; i < list->columnCount(); ++i) {
        widths << list->columnWidth(i);
        positions << QString::number(list->header()->visualIndex(i) + 1);
    }
    SettingsStore::write(section, QStringLiteral("LVWColumnWidths"), widthTexts.text(widths));
    SettingsStore::write(section, QStringLiteral("LVWColumnPositions"), positions.join(u';'));
}

} // namespace ListColumns
