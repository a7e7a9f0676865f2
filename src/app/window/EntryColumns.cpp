// SPDX-License-Identifier: Apache-2.0
#include "app/window/EntryColumns.h"

#include "document/MirrorNames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

namespace quillane::app {

// Supplies the titles, default widths and number test of the entry columns, and turns dates and
// mirror names into cell values. The functions keep no state of their own; results depend on the
// arguments, the installed translations and the default locale. Both switches list the enumerators
// without a default label, so a compiler that checks enum switches can point out a forgotten
// column.
QString entryColumnTitle(EntryColumn column)
{
    switch (column) {
    case EntryColumn::Name:
        return QCoreApplication::translate("EntryColumns", "Name");
    case EntryColumn::Type:
        return QCoreApplication::translate("EntryColumns", "Type");
    case EntryColumn::AuxType:
        return QCoreApplication::translate("EntryColumns", "Aux Type");
    case EntryColumn::Modified:
        return QCoreApplication::translate("EntryColumns", "Modified");
    case EntryColumn::Created:
        return QCoreApplication::translate("EntryColumns", "Created");
    case EntryColumn::FileSystem:
        return QCoreApplication::translate("EntryColumns", "File System");
    case EntryColumn::Size:
        return QCoreApplication::translate("EntryColumns", "Size");
    case EntryColumn::Packed:
        return QCoreApplication::translate("EntryColumns", "Packed");
    case EntryColumn::Ratio:
        return QCoreApplication::translate("EntryColumns", "Ratio");
    case EntryColumn::Format:
        return QCoreApplication::translate("EntryColumns", "Format");
    case EntryColumn::Access:
        return QCoreApplication::translate("EntryColumns", "Access");
    case EntryColumn::Comment:
        return QCoreApplication::translate("EntryColumns", "Comment");
    case EntryColumn::Count:
        break;
    }
    return {};
}

// A column not listed here counts as text, so a new numeric one has to be added.
bool entryColumnIsNumeric(EntryColumn column)
{
    return column == EntryColumn::Size || column == EntryColumn::Packed
        || column == EntryColumn::Ratio;
}

int entryColumnWidth(EntryColumn column)
{
    switch (column) {
    case EntryColumn::Name:
        return 240;
    case EntryColumn::Type:
        return 50;
    case EntryColumn::AuxType:
        return 70;
    case EntryColumn::Modified:
    case EntryColumn::Created:
        return 150;
    case EntryColumn::FileSystem:
        return 80;
    case EntryColumn::Size:
    case EntryColumn::Packed:
        return 70;
    case EntryColumn::Ratio:
        return 50;
    case EntryColumn::Format:
        return 70;
    case EntryColumn::Access:
        return 65;
    case EntryColumn::Comment:
        return 160;
    case EntryColumn::Count:
        break;
    }
    // Reached for Count and for a number outside the enum that was cast to it.
    return 80;
}

QString displayedDate(std::optional<std::int64_t> time, const std::string &text)
{
    // Tests for presence, not for zero: a time of 0 is shown as a date in local time, and the text
    // is used only when there is no time.
    if (!time)
        return QString::fromStdString(text);
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(*time), QLocale::ShortFormat);
}

QVariant entryDateValue(std::optional<std::int64_t> time, bool sorting, const std::string &text)
{
    // Sorting needs numbers, because dates as text would not sort by time. Entries without a time
    // count as 0: the times 500, none and 20 sort upwards as none, 20, 500.
    if (sorting)
        return QVariant::fromValue<qlonglong>(time.value_or(0));
    return displayedDate(time, text);
}

QString displayedEntryName(const std::string &mirrorName)
{
    return QString::fromStdString(document::displayedComponent(mirrorName));
}

} // namespace quillane::app
