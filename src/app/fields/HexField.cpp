// SPDX-License-Identifier: Apache-2.0
#include "app/fields/HexField.h"

#include "app/fields/HexValidator.h"

#include <QToolTip>

namespace quillane::app {

HexField::HexField(QWidget *parent)
    : QLineEdit(parent)
    , validator_(new HexValidator(this))
{
    setValidator(validator_);
    // The message is stored even for a hidden field, but the tip appears only when there is a
    // visible field to place it under.
    connect(validator_, &HexValidator::editRefused, this, [this](const QString &message) {
        lastError_ = message;
        if (isVisible())
            QToolTip::showText(mapToGlobal(QPoint(0, height())), message, this);
    });
    // textEdited comes only from accepted user edits, so neither setValue nor a refused character
    // clears the message.
    connect(this, &QLineEdit::textEdited, this, [this] { lastError_.clear(); });
}

void HexField::setValue(std::uint32_t value)
{
    // Widening to 64 bits keeps values from 0x80000000 upwards positive.
    const auto text = validator_->formatter().stringForObjectValue(std::int64_t(value));
    setText(QString::fromStdString(text.value_or(std::string())));
}

std::optional<std::uint32_t> HexField::value() const
{
    std::optional<std::uint32_t> number;
    if (!validator_->formatter().getObjectValue(number, text().toStdString()))
        return std::nullopt;
    return number;
}

} // namespace quillane::app
