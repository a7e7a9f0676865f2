// SPDX-License-Identifier: Apache-2.0
#pragma once

// How the commands that read an archive (list, tree, open) report one that is damaged: what
// could be read goes to standard output as usual, the damage to standard error, exit status 1.
#include "Command.h"

#include "document/DamageReport.h"

#include <iostream>
#include <string>

namespace quillane::tool {

inline int reportDamage(const std::string &archive, const document::DamageReport &damage)
{
    std::cerr << "quillane-tool: " << archive << ": damaged: " << damage.intactRecords << " of "
              << damage.expectedRecords << " records could be read\n";
    for (const std::string &line : damage.details())
        std::cerr << "quillane-tool: " << archive << ": " << line << '\n';
    return 1;
}

} // namespace quillane::tool
