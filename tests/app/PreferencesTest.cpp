// SPDX-License-Identifier: Apache-2.0
// The preferences window: each pane's Apply, Cancel and OK, the compression grid, the stored
// values on opening, and the window's height following the pane from its bottom edge.
#include "app/prefs/AdvancedPreferencesViewController.h"
#include "app/prefs/GeneralPreferencesViewController.h"
#include "app/prefs/PreferencesWindowController.h"
#include "document/Settings.h"

#include "ui_AdvancedPreferences.h"
#include "ui_GeneralPreferences.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QtTest>

using namespace quillane;
using namespace quillane::app;

// Drives the preferences window and its two panes through their widgets, then opens a new
// document::Settings to see what was really stored. Some tests use a pane on its own, others the
// whole window, where toolbar item 0 is the General pane and item 1 the Advanced pane. The store
// is shared by all the tests and outlives their objects, so it is emptied before and after each
// one. Where a test needs stored values on opening, they are written before the window is made.
class PreferencesTest : public QObject {
    Q_OBJECT

    static void clearStore()
    {
        // The two names select the store that is emptied. sync() writes the removal out at once
        // instead of leaving it to the event loop.
        QSettings store(QStringLiteral("Quillane"), QStringLiteral("Quillane"));
        store.clear();
        store.sync();
    }

private Q_SLOTS:
    // QtTest calls init() before each test function and again before each data row, so what the
    // Apply row stored cannot make the Cancel row pass or fail.
    void init() { clearStore(); }
    // Runs after a failed test too, so no test values stay in the store.
    void cleanup() { clearStore(); }

    void controlsShowStoredValues()
    {
        {
            // The inner scope ends this object before the window is made, so the window has to get
            // the values from the store.
            document::Settings settings;
            settings.setSavedArchiveName(QStringLiteral("Disk"));
            settings.setAutoOverWrite(true);
            settings.setCompressionFormat(6);
            settings.sync();
        }
        PreferencesWindowController window;
        window.openWindow();
        QCOMPARE(
            window.generalPreferences()->ui()->saveArchiveText->text(), QStringLiteral("Disk"));
        QVERIFY(window.generalPreferences()->ui()->autoSaveCheckBox->isChecked());
        // selectedCompression() gives the stored value, not a cell position; 6 is the button in
        // row 3, column 0.
        QCOMPARE(window.advancedPreferences()->selectedCompression(), 6);
        window.close();
    }

    void compressionGridHasTwoColumns()
    {
        AdvancedPreferencesViewController pane;
        QCOMPARE(pane.compressionMatrix()->buttons().size(), 8);
        // Two different things share a name: ui()->compressionMatrix is the grid layout that
        // places the buttons, compressionMatrix() is the button group that gives them their
        // values.
        const QGridLayout *grid = pane.ui()->compressionMatrix;
        QCOMPARE(grid->columnCount(), 2);
        QCOMPARE(grid->rowCount(), 4);
        // A cell's value is row * 2 + column, so value 5 sits in row 2, column 1. The group's ID
        // has to agree with the position, since selectCell() speaks in cells and the settings in
        // values.
        for (int value = 0; value < 8; ++value) {
            // itemAtPosition() returns null for an empty cell, so this relies on the button and
            // grid counts checked above. The cast gives null for a widget that is not a radio
            // button.
            auto *button = qobject_cast<QRadioButton *>(
                grid->itemAtPosition(value / 2, value % 2)->widget());
            QVERIFY(button);
            QCOMPARE(pane.compressionMatrix()->id(button), value);
        }
        QCOMPARE(pane.compressionMatrix()->button(3)->text(), QStringLiteral("LZW/2"));
    }

    void buttonsPerPane_data()
    {
        // Holds the object name of the button. Both panes are searched for it, so their forms must
        // use the same three names.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("Apply") << QStringLiteral("applyButton") << true << true;
        QTest::newRow("Cancel") << QStringLiteral("cancelButton") << false << false;
        QTest::newRow("OK") << QStringLiteral("okButton") << true << false;
    }

    void buttonsPerPane()
    {
        QFETCH(QString, button);
        QFETCH(bool, stored);
        QFETCH(bool, stillOpen);

        // General pane.
        {
            // The braces end the window before the second pane's part begins, so neither part sees
            // the other's controls.
            clearStore();
            PreferencesWindowController window;
            window.openWindow();
            // False switches without animation, so the pane is in place when the call returns.
            window.selectPreferencesForItem(window.toolbarSelectableItems().at(0), false);
            auto *general = window.generalPreferences();
            general->ui()->saveArchiveText->setText(QStringLiteral("Changed"));
            general->ui()->autoSaveCheckBox->setChecked(true);
            window.advancedPreferences()->selectCell(2, 0); // not this pane's business
            // The search starts at the pane, not the window: both panes have a button of this
            // name, and a search from the window could click the wrong one.
            general->findChild<QPushButton *>(button)->click();
            QCOMPARE(window.isVisible(), stillOpen);
            // A new object reads the store, so text that is merely still in the controls does not
            // count as stored.
            const document::Settings settings;
            // Compares two truth values: in the Cancel row the name must differ from "Changed", in
            // the other two it must equal it.
            QCOMPARE(settings.savedArchiveName() == QStringLiteral("Changed"), stored);
            QCOMPARE(settings.autoOverWrite(), stored);
            // The cell picked in the other pane, row 2, column 0, has value 4. Applying the
            // General pane must leave it unstored, so the default still stands.
            QCOMPARE(settings.compressionFormat(),
                document::Settings::defaultValue(document::kCompressionFormat)->toInt());
        }
        // Advanced pane.
        {
            // init() has run only once for this row, so what the General part stored is removed
            // here by hand.
            clearStore();
            PreferencesWindowController window;
            window.openWindow();
            window.selectPreferencesForItem(window.toolbarSelectableItems().at(1), false);
            auto *advanced = window.advancedPreferences();
            window.generalPreferences()->ui()->saveArchiveText->setText(QStringLiteral("Ignored"));
            // Read before anything is picked, as this is the value that Cancel has to leave in the
            // store.
            const int before = document::Settings().compressionFormat();
            advanced->selectCell(1, 1); // LZW/2, value 3
            if (before == 3)
                advanced->selectCell(3, 0); // make it a change either way: deflate, value 6
            // Asked from the pane because the cell depends on the branch above: 3 normally, 6 if
            // the store already held 3.
            const int chosen = advanced->selectedCompression();
            advanced->findChild<QPushButton *>(button)->click();
            QCOMPARE(window.isVisible(), stillOpen);
            const document::Settings settings;
            QCOMPARE(settings.compressionFormat(), stored ? chosen : before);
            // The reverse of the check in the General part: text waiting in the other pane is not
            // stored by this one's buttons.
            QVERIFY(settings.savedArchiveName() != QStringLiteral("Ignored"));
        }
    }

    // Deflate and bzip2 archives do not open in ShrinkIt on an Apple II, and a save rewrites
    // every record in the chosen format: the pane says so inside the compression box.
    void compressionBoxWarnsAboutFormatsShrinkItCannotRead()
    {
        PreferencesWindowController window;
        window.openWindow();
        // isVisible() is true only if all the parents are shown as well, so the window must be
        // open with this pane in front before the note is checked.
        window.selectPreferencesForItem(window.toolbarSelectableItems().at(1), false);
        AdvancedPreferencesViewController *pane = window.advancedPreferences();
        const QLabel *note = pane->ui()->compressionNote;
        QVERIFY(note->isVisible());
        QVERIFY(note->wordWrap());
        QCOMPARE(note->parentWidget(), pane->ui()->compressionBox);
        // The word is passed on as the failure message, so the report names the phrase that is
        // gone from the note.
        for (const char *word : { "ShrinkIt", "Apple II", "Deflate", "bzip2", "every record" })
            QVERIFY2(note->text().contains(QLatin1String(word)), word);
        // Below the grid, not a cell of it: the buttons keep their values.
        QCOMPARE(pane->ui()->compressionMatrix->indexOf(note), -1);
        QCOMPARE(pane->compressionMatrix()->buttons().size(), 8);
        window.close();
    }

    void cellRowOneColumnOneIsLzw2()
    {
        AdvancedPreferencesViewController pane;
        // Row 1, column 1 is 1 * 2 + 1 = 3. The pane works without a window around it, and its
        // handler is called directly in place of a click.
        pane.selectCell(1, 1);
        pane.handleApplyButton();
        QCOMPARE(document::Settings().compressionFormat(), 3);
    }

    void cancelThenReopenShowsStoredValues()
    {
        PreferencesWindowController window;
        window.openWindow();
        // Taken before typing, so the last check compares with the store's value and not with a
        // fixed text.
        const QString stored = document::Settings().savedArchiveName();
        window.generalPreferences()->ui()->saveArchiveText->setText(QStringLiteral("Typed"));
        window.generalPreferences()->handleCancelButton();
        QVERIFY(!window.isVisible());
        // This is the same window and the same line edit. Unless openWindow() loads the stored
        // values again, "Typed" would still be there.
        window.openWindow();
        QCOMPARE(window.generalPreferences()->ui()->saveArchiveText->text(), stored);
    }

    // Keys close the window as Cancel does: nothing typed is stored.
    void keyboardClosesWithoutStoring_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
        // QKeySequence::Close is the platform's own Close key, so the key that is pressed follows
        // the platform and not the row's name.
        QTest::newRow("Ctrl+W") << QKeySequence(QKeySequence::Close);
    }

    void keyboardClosesWithoutStoring()
    {
        QFETCH(QKeySequence, keys);
        PreferencesWindowController window;
        window.openWindow();
        // Shortcuts fire only in the active window, and activation arrives later through the event
        // loop.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QString stored = document::Settings().savedArchiveName();
        QLineEdit *field = window.generalPreferences()->ui()->saveArchiveText;
        // With the focus in the line edit, that widget gets the key first. The test therefore also
        // shows that the field does not swallow it.
        field->setFocus();
        field->setText(QStringLiteral("Typed"));
        QTest::keySequence(field, keys);
        // Keeps the event loop running until the window is hidden, since the close need not be
        // finished when the key has been delivered.
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(document::Settings().savedArchiveName(), stored);
        window.openWindow();
        // The pointer is still good: closing hides the window, which lives on this function's
        // stack along with its panes.
        QCOMPARE(field->text(), stored);
    }

    void emptyNameIsStoredAsTyped()
    {
        GeneralPreferencesViewController pane;
        // An empty name is a value like others. It must come back empty instead of being replaced
        // by a default name.
        pane.ui()->saveArchiveText->clear();
        pane.handleApplyButton();
        QCOMPARE(document::Settings().savedArchiveName(), QString());
    }

    void paneSwitchKeepsTheTopEdge()
    {
        PreferencesWindowController window;
        window.openWindow();
        QAction *general = window.toolbarSelectableItems().at(0);
        QAction *advanced = window.toolbarSelectableItems().at(1);
        QCOMPARE(window.windowTitle(), QStringLiteral("General"));

        const int generalHeight = window.generalPreferences()->height();
        const int advancedHeight = window.advancedPreferences()->height();
        // With equal heights the window would not have to move, and the checks in the loop would
        // prove nothing.
        QVERIFY(generalHeight != advancedHeight);

        // The window opens on General, so starting with Advanced makes each step a real switch.
        // Ending on Advanced leaves a real switch for the animated case below.
        for (QAction *item : { advanced, general, advanced }) {
            const QRect before = window.geometry();
            // Measured before the switch, because the change in the window's height is checked
            // against it.
            const int contentBefore = window.contentArea()->height();
            window.selectPreferencesForItem(item, false);
            QWidget *pane = window.currentPane();
            QCOMPARE(window.windowTitle(), item->text());
            QVERIFY(pane->isVisible());
            // Only the pane of the item is in the content area.
            for (QWidget *other : { static_cast<QWidget *>(window.generalPreferences()),
                     static_cast<QWidget *>(window.advancedPreferences()) })
                QCOMPARE(other->isVisible(), other == pane);
            // The frame around the pane keeps its size, so the window changes by the difference of
            // the panes alone. Going from a content height of 200 to a pane of 260 must add 60 at
            // the bottom, with the top edge unmoved.
            const QRect after = window.geometry();
            QCOMPARE(after.top(), before.top());
            QCOMPARE(after.height() - before.height(), pane->height() - contentBefore);
            QCOMPARE(window.contentArea()->height(), pane->height());
            QCOMPARE(pane->width(), window.contentArea()->width());
        }
        // Animated switching ends at the same place.
        const QRect before = window.geometry();
        // The call returns while the animation may still be running, so the geometry is read only
        // after isAnimating() has turned false.
        window.selectPreferencesForItem(general, true);
        QTRY_VERIFY(!window.isAnimating());
        QCOMPARE(window.geometry().top(), before.top());
        QCOMPARE(window.contentArea()->height(), window.generalPreferences()->height());
        window.close();
    }
};

QTEST_MAIN(PreferencesTest)
#include "PreferencesTest.moc"
