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

} // namespace quillane::app
