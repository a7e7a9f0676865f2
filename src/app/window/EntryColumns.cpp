// SPDX-License-Identifier: Apache-2.0
#include "app/window/EntryColumns.h"

#include "document/MirrorNames.h"

#include <QCoreApplication>

namespace quillane::app {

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
    case EntryColumn::Access:
        return QCoreApplication::translate("EntryColumns", "Access");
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
