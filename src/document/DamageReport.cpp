// SPDX-License-Identifier: Apache-2.0
// The texts of a damaged archive's report. Apart from the damaged open (DamagedOpen.cpp) so that
// quillane-tool's reading program, which prints them, links no more of the document than this.
#include "document/DamageReport.h"

#include "archive/salvage/ArchiveSalvage.h"

namespace quillane::document {

using archive::salvage::groupedNumber;

std::string DamageReport::summary() const
{
    if (joinedArchives > 1 && damaged.empty() && problems.size() == 1
        && intactRecords == expectedRecords)
        return "This file holds " + groupedNumber(joinedArchives)
            + " archives joined one after the other: all " + groupedNumber(intactRecords)
            + " records are shown. It was opened read-only.";
    return "This archive is damaged: " + groupedNumber(intactRecords) + " of "
        + groupedNumber(expectedRecords) + " records could be read. It was opened read-only.";
}

std::vector<std::string> DamageReport::details() const
{
    std::vector<std::string> lines;
    for (const DamagedEntry &entry : damaged)
        lines.push_back(
            entry.name + ": " + entry.reason + " (at byte " + groupedNumber(entry.offset) + ")");
    for (const std::string &problem : problems)
        lines.push_back(problem);
    return lines;
}

const DamagedEntry *DamageReport::entryForPath(const std::string &pathName) const
{
    for (const DamagedEntry &entry : damaged) {
        if (entry.pathName == pathName)
            return &entry;
    }
    return nullptr;
}

} // namespace quillane::document
