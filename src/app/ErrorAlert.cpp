// SPDX-License-Identifier: Apache-2.0
#include "app/ErrorAlert.h"

#include "app/Messages.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace quillane::app {

// Turns an Error into a message box and reports which recovery option was chosen. make()
// translates the texts, spreads them over message and informative text, and stores each option's
// index on its button; show() runs that box and reads the index back from the clicked button.
QMessageBox *ErrorAlert::make(QWidget *parent, const Error &error, const QString &heading)
{
    auto *box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Quillane"));
    // The error's texts come from the layers below in English: shown in the user's language.
    const QString description = Messages::translated(error.description);
    const QString reason = Messages::translated(error.failureReason);
    QStringList informative;
    if (heading.isEmpty()) {
        box->setText(description.isEmpty() ? reason : description);
    } else {
        box->setText(heading);
        if (!description.isEmpty())
            informative << description;
        else if (!reason.isEmpty())
            informative << reason;
    }
    // Left out when it would repeat something: with an empty description the reason has been used
    // above, and a description such as “Not saved: disk full” already holds the reason “disk
    // full”.
    if (!reason.isEmpty() && !description.isEmpty() && !description.contains(reason))
        informative << reason;
    if (!error.recoverySuggestion.empty())
        informative << Messages::translated(error.recoverySuggestion);
    box->setInformativeText(informative.join(QLatin1Char('\n')));

    std::vector<std::string> options = error.recoveryOptions;
    if (options.empty())
        options.push_back("OK");
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto *button = box->addButton(Messages::translated(options[i]),
            i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        // The index refers to recoveryOptions, so show() needs neither the button's translated
        // label nor its role.
        button->setProperty("recoveryOption", int(i));
        if (i == 0)
            box->setDefaultButton(button);
    }
    return box;
}

int ErrorAlert::show(QWidget *parent, const Error &error, const QString &heading)
{
    QMessageBox *box = make(parent, error, heading);
    box->exec();
    const QAbstractButton *clicked = box->clickedButton();
    // Without a clicked button the result is 0, the same as for the first option.
    const int option = clicked ? clicked->property("recoveryOption").toInt() : 0;
    box->deleteLater();
    return option;
}

} // namespace quillane::app
