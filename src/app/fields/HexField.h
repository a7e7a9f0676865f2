// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QLineEdit>

#include <cstdint>
#include <optional>

namespace quillane::app {

class HexValidator;

// A text field for a hexadecimal number (the attribute editor's aux type): shows numbers as
// at least four lower-case digits, takes at most four hex digits from the keyboard, and reads
// back the first run of hex digits. A refused character shows "Must be a hexdecimal value".
class HexField : public QLineEdit {
    Q_OBJECT
public:
    explicit HexField(QWidget *parent = nullptr);

    void setValue(std::uint32_t value);
    // Nothing when the text holds no hex digit (an emptied field).
    std::optional<std::uint32_t> value() const;
    // The message of the last refused edit, empty after an accepted one.
    QString lastError() const { return lastError_; }
    HexValidator *hexValidator() const { return validator_; }

private:
    HexValidator *validator_;
    QString lastError_;
};

} // namespace quillane::app
