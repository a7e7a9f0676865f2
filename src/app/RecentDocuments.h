// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QStringList>

namespace quillane::app {

// File > Open Recent: the archives last opened or saved, newest first, kept in the settings
// store under "recentDocuments".
class RecentDocuments {
public:
    static constexpr int kMaximum = 10;

    static QStringList paths();
    static void add(const QString &path);
    static void remove(const QString &path);
    static void clear();
};

} // namespace quillane::app
