// SPDX-License-Identifier: Apache-2.0
#include "document/Settings.h"

#include "core/resources/Resources.h"

#include <QSettings>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quillane::document {

namespace {
// Reads and writes preferences through one store pointer, which refers either to a store the
// object owns or to the caller's. Getters go through value(), where a key present in the store
// wins over the JSON defaults, parsed once on first use. Setters change only the store.
const nlohmann::json &defaults()
{
    static const nlohmann::json prefs = [] {
        const auto bytes = resources::find("defaultPrefs");
        if (!bytes)
            return nlohmann::json::object();
        // With exceptions turned off, malformed text gives a discarded value, which is no object
        // and so becomes an empty one.
        nlohmann::json parsed = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
        return parsed.is_object() ? parsed : nlohmann::json::object();
    }();
    return prefs;
}
} // namespace

Settings::Settings()
    : ownStore_(std::make_unique<QSettings>(QStringLiteral("Quillane"), QStringLiteral("Quillane")))
    , store_(ownStore_.get())
{
}

// Only the pointer is kept, so the caller's store must outlive this object.
Settings::Settings(QSettings &store)
    : store_(&store)
{
}

Settings::~Settings() = default;

std::optional<QVariant> Settings::defaultValue(const char *key)
{
    const auto it = defaults().find(key);
    if (it == defaults().end())
        return std::nullopt;
    if (it->is_boolean())
        return QVariant(it->get<bool>());
    if (it->is_number_integer())
        return QVariant(it->get<int>());
    if (it->is_string())
        return QVariant(QString::fromStdString(it->get<std::string>()));
    // Fractions, nulls, arrays and objects count as having no default.
    return std::nullopt;
}

QVariant Settings::value(const char *key) const
{
    if (store_->contains(key))
        return store_->value(key);
    return defaultValue(key).value_or(QVariant());
}

QString Settings::savedArchiveName() const
{
    return value(kSavedArchiveName).toString();
}

bool Settings::autoOverWrite() const
{
    return value(kAutoOverWrite).toBool();
}

int Settings::compressionFormat() const
{
    bool ok = false;
    const int format = value(kCompressionFormat).toInt(&ok);
    // A stored 12 reads as 7 and -1 as 0; a value that does not convert gives 0, not the
    // resource's default.
    return ok ? std::clamp(format, 0, 7) : 0;
}

void Settings::setSavedArchiveName(const QString &name)
{
    store_->setValue(kSavedArchiveName, name);
}

void Settings::setAutoOverWrite(bool on)
{
    store_->setValue(kAutoOverWrite, on);
}

void Settings::setCompressionFormat(int format)
{
    store_->setValue(kCompressionFormat, std::clamp(format, 0, 7));
}

void Settings::sync()
{
    store_->sync();
}

} // namespace quillane::document
