// SPDX-License-Identifier: Apache-2.0
#include "app/fields/HexValidator.h"

namespace quillane::app {

HexValidator::HexValidator(QObject *parent)
    : QValidator(parent)
{
}

// There is no Intermediate answer: the formatter takes the text or it is Invalid. A refusal
// without a message emits no signal.
QValidator::State HexValidator::validate(QString &input, int &) const
{
    std::string message;
    if (formatter_.isPartialStringValid(input.toStdString(), &message))
        return Acceptable;
    if (!message.empty())
        Q_EMIT editRefused(QString::fromStdString(message));
    return Invalid;
}

} // namespace quillane::app
