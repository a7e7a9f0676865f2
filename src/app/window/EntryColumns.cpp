// SPDX-License-Identifier: Apache-2.0
#include "app/window/EntryColumns.h"

namespace quillane::app {

QString entryColumnTitle(EntryColumn column)
{
    switch (column) {
    case EntryColumn::Name:
        return QStringLiteral("Name");
    case EntryColumn::Type:
        return QStringLiteral("Type");
    case EntryColumn::AuxType:
        return QStringLiteral("Aux Type");
    case EntryColumn::Modified:
        return QStringLiteral("Modified");
    case EntryColumn::Created:
        return QStringLiteral("Created");
    case EntryColumn::FileSystem:
        return QStringLiteral("File System");
    case EntryColumn::Size:
        return QStringLiteral("Size");
    case EntryColumn::Access:
        return QStringLiteral("Access");
    case EntryColumn::Count:
        break;
    }
    return {};
}

QString displayedEntryName(const std::string &mirrorName)
{
    QString name = QString::fromStdString(mirrorName);
    if (name.startsWith(QLatin1String("%2E")))
        name.replace(0, 3, QLatin1Char('.'));
    name.replace(QLatin1String("%2F"), QLatin1String("/"));
    return name;
}

} // namespace quillane::app
