// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace quillane::document {

inline constexpr const char *kSavedArchiveName = "savedArchiveName";
inline constexpr const char *kAutoOverWrite = "autoOverWrite";
inline constexpr const char *kCompressionFormat = "compressionFormat";

// The user's three settings in the per-user store (organisation and application "Quillane").
// An unset key reads as its value in the "defaultPrefs" resource; defaults are never written
// back, so a later release can change them.
class Settings {
public:
    Settings();
    explicit Settings(QSettings &store); // for tests and callers with their own store
    ~Settings();

    QString savedArchiveName() const;
    bool autoOverWrite() const;
    int compressionFormat() const; // 0 to 7: the NuFX thread format of new records

    void setSavedArchiveName(const QString &name);
    void setAutoOverWrite(bool on);
    void setCompressionFormat(int format); // clamped to 0..7
    void sync();

    // The "defaultPrefs" resource's value for a key, or nothing when it has none.
    static std::optional<QVariant> defaultValue(const char *key);

private:
    QVariant value(const char *key) const;

    std::unique_ptr<QSettings> ownStore_; // empty when the caller gave the store
    QSettings *store_;
};

} // namespace quillane::document
