// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/viewers/HexFormatter.h"

#include <QValidator>

namespace quillane::app {

// HexFormatter's typing rules for a QLineEdit: at most four characters, hex digits only.
// A refused edit with a message (a non-hex character) is announced through editRefused.
class HexValidator : public QValidator {
    Q_OBJECT
public:
    explicit HexValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    const core::HexFormatter &formatter() const { return formatter_; }

Q_SIGNALS:
    void editRefused(const QString &message) const;

private:
    core::HexFormatter formatter_;
};

} // namespace quillane::app
