// SPDX-License-Identifier: Apache-2.0
#include "app/Messages.h"

#include <QRegularExpression>

#include <vector>

namespace quillane::app {

namespace {

// A sentence of a lower layer, as that layer writes it. sentenceParts has bit N-1 set when %N
// is itself a sentence to translate; every other part is kept as it is.
struct Template {
    // The UTF-8 English text serves twice: compiled() makes the matching pattern from it, and
    // translate() uses it as the key of the translation. A change here therefore needs the same
    // change in the translations.
    const char *text;
    // “Undo %1” has the value 1, so bit 0 is set and its %1 is translated too; a value of 2 would
    // select %2 instead. With 0, a path or a count goes through unchanged.
    unsigned sentenceParts = 0;
};

// Keep each text exactly as its layer writes it (quotes, apostrophes and full stops included);
// the translations live in translations/*.ts under the context "Messages".
const Template kTemplates[] = {
    // Opening
    { QT_TRANSLATE_NOOP(
        "Messages", "The file “%1” couldn’t be opened because there is no such file.") },
    { QT_TRANSLATE_NOOP("Messages", "No such file: %1") },
    { QT_TRANSLATE_NOOP("Messages", "The file “%1” couldn’t be opened.") },
    { QT_TRANSLATE_NOOP("Messages", "%1 is a folder, not an archive") },
    { QT_TRANSLATE_NOOP("Messages", "The archive could not be opened.") },
    { QT_TRANSLATE_NOOP("Messages", "No work folder could be made in %1") },
    { QT_TRANSLATE_NOOP("Messages", "The work folder %1 is missing") },
    { QT_TRANSLATE_NOOP("Messages", "The archive “%1” could not be opened completely") },
    { QT_TRANSLATE_NOOP("Messages", "The archive may be damaged.") },
    { QT_TRANSLATE_NOOP("Messages", "The archive could not be read completely.") },
    { QT_TRANSLATE_NOOP("Messages", "The opening was cancelled.") },
    { QT_TRANSLATE_NOOP("Messages", "It was stopped before every record was in the work folder.") },
    { QT_TRANSLATE_NOOP(
        "Messages", "The archive “%1” couldn’t be opened because there isn’t enough space.") },
    { QT_TRANSLATE_NOOP("Messages", "Its files need %1 in the work folder %2, where %3 are free") },
    { QT_TRANSLATE_NOOP(
        "Messages", "Free some space there, or set TMPDIR to a folder on a disk with more room.") },
    { QT_TRANSLATE_NOOP(
        "Messages", "The archive “%1” couldn’t be opened because there isn’t enough memory.") },
    { QT_TRANSLATE_NOOP("Messages", "A record is larger than the memory Quillane may use") },
    { QT_TRANSLATE_NOOP("Messages", "Close other programs, or raise the memory limit.") },
    { QT_TRANSLATE_NOOP("Messages", "The file resides on a volume that is read only.") },
    { QT_TRANSLATE_NOOP("Messages", "Copy the file to a writable volume and try again.") },
    { QT_TRANSLATE_NOOP(
        "Messages", "The temporary work file required by NuFX could not be created.") },
    { QT_TRANSLATE_NOOP("Messages", "Nufx Error:%1") },
    { QT_TRANSLATE_NOOP("Messages", "The Binary II archive is damaged.") },
    { QT_TRANSLATE_NOOP("Messages", "“%1” is not a NuFX archive") },
    { QT_TRANSLATE_NOOP("Messages", "No NuFX master header or record was found in it.") },
    { QT_TRANSLATE_NOOP("Messages", "The file “%1” couldn’t be read.") },
    { QT_TRANSLATE_NOOP("Messages", "The damaged archive “%1” could not be read.") },
    { QT_TRANSLATE_NOOP("Messages", "No temporary copy could be made: %1") },
    { QT_TRANSLATE_NOOP("Messages", "Its temporary copy could not be written: %1") },
    // New archives
    { QT_TRANSLATE_NOOP(
        "Messages", "The file couldn’t be saved because the volume is read-only.") },
    { QT_TRANSLATE_NOOP("Messages", "Try saving the file to a writable volume.") },
    { QT_TRANSLATE_NOOP("Messages", "The file already exists at the selected destination.") },
    { QT_TRANSLATE_NOOP("Messages",
        "Your preference is not to overwrite existing files.Use the General Preferences Window to "
        "change it.") },
    // Saving
    { QT_TRANSLATE_NOOP("Messages", "The archive “%1” could not be saved") },
    { QT_TRANSLATE_NOOP("Messages", "The archive on disk was not changed.") },
    { QT_TRANSLATE_NOOP("Messages", "The save of “%1” was cancelled") },
    { QT_TRANSLATE_NOOP("Messages", "It was stopped before the new archive was complete.") },
    { QT_TRANSLATE_NOOP("Messages", "Another program replaced the archive during this save") },
    { QT_TRANSLATE_NOOP("Messages", "The document has no file to be saved to") },
    { QT_TRANSLATE_NOOP("Messages", "The archive was opened read-only") },
    { QT_TRANSLATE_NOOP("Messages", "Its work folder %1 is missing") },
    { QT_TRANSLATE_NOOP("Messages", "Its work folder %1 cannot be read") },
    { QT_TRANSLATE_NOOP("Messages",
        "These files are too deep in its work folder to be read (longer paths than the system "
        "allows): %1") },
    { QT_TRANSLATE_NOOP("Messages", "The folder %1 does not exist") },
    { QT_TRANSLATE_NOOP("Messages", "The folder %1 is not writable") },
    { QT_TRANSLATE_NOOP("Messages", "%1 is a folder") },
    { QT_TRANSLATE_NOOP("Messages", "The working copy could not be made: %1") },
    { QT_TRANSLATE_NOOP(
        "Messages", "It holds no files, and an archive without records cannot be written") },
    { QT_TRANSLATE_NOOP("Messages", "This file cannot be added: %1") },
    { QT_TRANSLATE_NOOP("Messages", "These files cannot be added: %1") },
    { QT_TRANSLATE_NOOP("Messages", "The library wrote no archive") },
    { QT_TRANSLATE_NOOP("Messages", "The new archive could not be written to disk: %1") },
    { QT_TRANSLATE_NOOP("Messages", "The new archive could not replace the old one: %1") },
    { QT_TRANSLATE_NOOP("Messages", "The name \"%1\" cannot be stored in a NuFX archive.") },
    { QT_TRANSLATE_NOOP("Messages", "The file \"%1\" is larger than a NuFX thread can hold.") },
    { QT_TRANSLATE_NOOP("Messages", "The disk image \"%1\" cannot have a resource fork.") },
    { QT_TRANSLATE_NOOP("Messages", "The comment cannot be written in Mac OS Roman.") },
    { QT_TRANSLATE_NOOP(
        "Messages", "The archive may be damaged; its temporary file is kept beside it.") },
    { QT_TRANSLATE_NOOP(
        "Messages", "The archive could not be replaced; its temporary file is kept beside it.") },
    { QT_TRANSLATE_NOOP("Messages", "The changes were not written; the archive is unchanged.") },
    { QT_TRANSLATE_NOOP("Messages", "The file \"%1\" could not be read.") },
    { QT_TRANSLATE_NOOP("Messages", "It is not a regular file.") },
    // Damaged archives
    { QT_TRANSLATE_NOOP("Messages", "The damaged archive itself cannot be the new archive.") },
    { QT_TRANSLATE_NOOP("Messages", "Choose another name: the damaged file is never written.") },
    { QT_TRANSLATE_NOOP("Messages", "The damaged data of “%1” could not be extracted.") },
    { QT_TRANSLATE_NOOP("Messages", "Its data cannot be expanded at all.") },
    { QT_TRANSLATE_NOOP("Messages", "The archive has changed since it was opened.") },
    { QT_TRANSLATE_NOOP("Messages", "Its data cannot be expanded.") },
    { QT_TRANSLATE_NOOP("Messages", "The intact records could not be saved as “%1”.") },
    { QT_TRANSLATE_NOOP("Messages",
        "This archive is damaged: %1 of %2 records could be read. It was opened read-only.") },
    { QT_TRANSLATE_NOOP("Messages",
        "This file holds %1 archives joined one after the other: all %2 records are shown. It "
        "was opened read-only.") },
    // Files copied in and out, disk images
    { QT_TRANSLATE_NOOP("Messages", "The file \"%1\" could not be created.") },
    { QT_TRANSLATE_NOOP("Messages", "A folder of that name is in the way.") },
    { QT_TRANSLATE_NOOP("Messages", "The destination cannot be written.") },
    { QT_TRANSLATE_NOOP("Messages", "The source is a folder.") },
    { QT_TRANSLATE_NOOP("Messages", "The source cannot be read.") },
    { QT_TRANSLATE_NOOP("Messages", "The file could not be read from the disk image.") },
    { QT_TRANSLATE_NOOP("Messages", "No work folder could be made") },
    { QT_TRANSLATE_NOOP("Messages", "The picture is empty.") },
    // The names of undo steps, as the Edit menu shows them
    { QT_TRANSLATE_NOOP("Messages", "Undo") },
    { QT_TRANSLATE_NOOP("Messages", "Redo") },
    { QT_TRANSLATE_NOOP("Messages", "Undo %1"), 1 },
    { QT_TRANSLATE_NOOP("Messages", "Redo %1"), 1 },
    { QT_TRANSLATE_NOOP("Messages", "Add %1 Item") },
    { QT_TRANSLATE_NOOP("Messages", "Add %1 Items") },
    { QT_TRANSLATE_NOOP("Messages", "Move") },
    { QT_TRANSLATE_NOOP("Messages", "Move %1 Items") },
    { QT_TRANSLATE_NOOP("Messages", "Copy %1 Item") },
    { QT_TRANSLATE_NOOP("Messages", "Copy %1 Items") },
    { QT_TRANSLATE_NOOP("Messages", "Remove %1 Item") },
    { QT_TRANSLATE_NOOP("Messages", "Remove %1 Items") },
    { QT_TRANSLATE_NOOP("Messages", "Add Disk Image") },
    { QT_TRANSLATE_NOOP("Messages", "Edit Attributes") },
    { QT_TRANSLATE_NOOP("Messages", "Clean") },
    { QT_TRANSLATE_NOOP("Messages", "The edit could not be undone completely.") },
    { QT_TRANSLATE_NOOP("Messages", "The edit could not be redone completely.") },
    { QT_TRANSLATE_NOOP(
        "Messages", "Some files were changed or removed since; the log names them.") },
    // Buttons
    { QT_TRANSLATE_NOOP("Messages", "OK") },
};

// A row of kTemplates made ready for matching, so that the patterns are built once and not for
// every text.
struct CompiledTemplate {
    // Points into the static table, so it stays valid for the whole run.
    const Template *source;
    QRegularExpression pattern;
    // Number of UTF-16 units outside the placeholders, used to rank rows that match the same text:
    // 5 for “Undo %1”, 12 for “%1 is a folder”.
    int literalLength;
};

const std::vector<CompiledTemplate> &compiled()
{
    // Built at the first call and kept; C++ lets only one thread run the initialisation of a local
    // static while others wait for it.
    static const std::vector<CompiledTemplate> list = [] {
        // Just one digit from 1 to 9 counts, so “%10” would be read as %1 followed by a 0, and a
        // percent sign before anything else stays literal.
        static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
        std::vector<CompiledTemplate> result;
        for (const Template &entry : kTemplates) {
            const QString text = QString::fromUtf8(entry.text);
            QString pattern;
            // Start of the literal text not yet copied. For “Move %1 Items” the placeholder covers
            // positions 5 to 7, so the loop adds 5 literal units, and the tail after it adds 13 -
            // 7 = 6, which makes 11.
            qsizetype from = 0;
            int literal = 0;
            for (auto it = placeholder.globalMatch(text); it.hasNext();) {
                const auto match = it.next();
                // Escaped because the sentences hold full stops and brackets, which would
                // otherwise act as pattern syntax.
                pattern += QRegularExpression::escape(text.mid(from, match.capturedStart() - from));
                literal += int(match.capturedStart() - from);
                // At least one character is required, so an empty part does not match. Groups are
                // numbered by position and not by the digit, so each English text must use %1, %2
                // and %3 in rising order, as the rows above do.
                pattern += QStringLiteral("(.+)");
                from = match.capturedEnd();
            }
            pattern += QRegularExpression::escape(text.mid(from));
            literal += int(text.size() - from);
            // Anchored, so a row must cover the whole text: “Add %1 Item” does not match “Add 3
            // Items”. The dot option lets a part contain a line break, as a file name may.
            result.push_back({ &entry,
                QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                    QRegularExpression::DotMatchesEverythingOption),
                literal });
        }
        return result;
    }();
    return list;
}

// Finds the row that fits the whole text, looks up its translation, and puts the captured parts
// back into it, calling itself for parts that are sentences. “Undo Add 3 Items” matches “Undo %1”
// with the part “Add 3 Items”; the nested call matches “Add %1 Items” and keeps the 3, and the
// outer call sets that result into the translated “Undo %1”.
QString translate(const QString &english, int depth)
{
    // Limits the nesting to the depths 0 to 3. A text that starts with “Undo ” five times has the
    // first four translated, and the rest comes back in English.
    if (english.isEmpty() || depth > 3)
        return english;
    // The template that explains most of the text wins ("Undo %1" over "%1 is a folder").
    const CompiledTemplate *best = nullptr;
    QRegularExpressionMatch bestMatch;
    for (const CompiledTemplate &candidate : compiled()) {
        // Tested before the pattern runs, which spares the match for rows that could not win. On
        // equal lengths the earlier row stays. “No such file: Notes is a folder” fits both “No
        // such file: %1” with 14 literal units and “%1 is a folder” with 12, so the first is used.
        if (best && candidate.literalLength <= best->literalLength)
            continue;
        const auto match = candidate.pattern.match(english);
        if (match.hasMatch()) {
            best = &candidate;
            bestMatch = match;
        }
    }
    // Text that fits no row, such as a message from the system, is shown as it came.
    if (!best)
        return english;
    // Without an entry for the current language this returns the English text, and filling in the
    // parts below then restores the sentence.
    QString result = QCoreApplication::translate("Messages", best->source->text);
    QStringList parts;
    // For a row without placeholders the last index is 0, so parts stays empty.
    for (int i = 1; i <= bestMatch.lastCapturedIndex(); ++i) {
        const QString part = bestMatch.captured(i);
        // Group i belongs to bit i - 1, the same numbering that sentenceParts uses.
        parts << ((best->source->sentenceParts & (1u << (i - 1))) ? translate(part, depth + 1)
                                                                  : part);
    }
    // One pass over the translation, so a part that holds "%2" is never substituted again.
    static const QRegularExpression placeholder(QStringLiteral("%([1-9])"));
    QString out;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(result); it.hasNext();) {
        const auto match = it.next();
        // Here the digit counts, not the position, so a translation may put %2 before %1 or use a
        // part twice.
        const int index = match.captured(1).toInt() - 1;
        out += result.mid(from, match.capturedStart() - from);
        // A number for which the English text has no part stays visible as written, instead of
        // reading past the end of the list.
        out += index < parts.size() ? parts[index] : match.captured(0);
        from = match.capturedEnd();
    }
    // Adds what follows the last placeholder, or the whole translation when it has none.
    out += result.mid(from);
    return out;
}

} // namespace

// Starts at depth 0. Separate texts should be passed one by one, as ErrorAlert does with the texts
// of an error, because a row has to match from the first character to the last.
QString Messages::translated(const QString &english)
{
    return translate(english, 0);
}

} // namespace quillane::app
