// SPDX-License-Identifier: Apache-2.0
#include "app/window/EntryColumns.h"

#include "document/MirrorNames.h"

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
    return QString::fromStdString(document::displayedComponent(mirrorName));
}

} // namespace quillane::app
