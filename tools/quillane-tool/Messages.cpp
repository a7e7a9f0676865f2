// SPDX-License-Identifier: Apache-2.0
#include "Messages.h"

#include "archive/NUError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillane::tool {

namespace {

// NufxLib's result codes (NufxLib.h), as what they mean to somebody with an archive.
std::string sentenceForNufxCode(int code)
{
    switch (code) {
    case -40:
        return "This is not a NuFX (ShrinkIt) archive";
    case -41:
        return "The archive was made by a NuFX version this program cannot read";
    case -42:
        return "The archive is damaged: a record ends where none was expected";
    case -43:
        return "The archive holds no records";
    case -44:
        return "The archive is damaged: a record holds data that cannot be right";
    case -45:
        return "The archive is damaged: its master header fails its checksum";
    case -46:
        return "The archive is damaged: a record header fails its checksum";
    case -47:
        return "The archive is damaged: a thread header fails its checksum";
    case -48:
        return "The archive is damaged: a file's data fails its checksum";
    case -50:
        return "A file in the archive is compressed in a way this program cannot expand";
    case -51:
        return "The archive is damaged: compressed data cannot be expanded";
    case -52:
    case -53:
        return "The archive is damaged: a file is not the size its record says";
    case -5:
        return "There is not enough memory";
    case -20:
    case -21:
    case -22:
    case -23:
    case -25:
    case -28:
        return "A file could not be read";
    case -24:
        return "A file could not be written";
    case -27:
        return "A file is missing";
    case -29:
    case -38:
        return "You may not read or change a file";
    case -61:
    case -62:
    case -63:
    case -64:
    case -65:
        return "The archive has no such record";
    case -66:
        return "The archive already holds a record of that name";
    case -70:
        return "Every record would be deleted, and an archive must keep one";
    case -71:
        return "The archive can only be read";
    case -77:
    case -80:
        return "A file's name cannot be stored in an archive";
    case -83:
        return "The archive may be damaged";
    case -90:
        return "This is a Binary II archive, not a NuFX one";
    // Positive codes end up here too, since every case above is negative; describeError then adds
    // the library's text in parentheses.
    default:
        return "The archive library failed";
    }
}

// Drops one period at most, so that describeError can put its parenthesis straight after the
// sentence; empty text passes through unchanged.
std::string withoutFinalPeriod(std::string text)
{
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

std::string describeError(const Error &error)
{
    // Code 0 carries no result to look up, so such an error takes the general path below even in
    // the NufxLib domain.
    if (error.domain == archive::kNufxErrorDomain && error.code != 0) {
        const std::string library = archive::NUError::messageForCode(error.code);
        // A description that is empty or only the library's generic "Nufx Error:" form is replaced
        // by the sentence for the code. Any other description is more specific than that table and
        // is kept.
        std::string sentence
            = error.description.empty() || error.description.starts_with("Nufx Error:")
            ? sentenceForNufxCode(error.code)
            : withoutFinalPeriod(error.description);
        if (error.code > 0) // an errno value passed on
            return sentence + " (" + library + ")";
        return sentence + " (NufxLib: " + library + ")";
    }
    // Errors of other domains keep their own message; only the first "Nufx Error:" in it is
    // rewritten.
    std::string message = error.message();
    // Messages of the layers below may quote the library's generic form; say it the same way.
    if (const auto at = message.find("Nufx Error:"); at != std::string::npos)
        message.replace(at, std::strlen("Nufx Error:"), "NufxLib: ");
    return message;
}

std::string unreadableFileProblem(const std::filesystem::path &file)
{
    int reason = 0;
    // Opening the file tests the access itself instead of working it out from permission bits. The
    // descriptor serves only for the folder check and is closed before the result is chosen.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info { };
        // open with O_RDONLY succeeds on a folder, so the type has to be asked for separately. If
        // fstat fails, the file counts as readable.
        const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        ::close(fd);
        if (!folder)
            return {};
        // No call failed here, so errno says nothing about the folder; EISDIR is set by hand to
        // get the matching system text and the case below.
        reason = EISDIR;
    } else {
        // errno is saved at once, before a later library call can change it.
        reason = errno;
    }
    const std::string text = std::string(" (") + std::strerror(reason) + ")";
    switch (reason) {
    case ENOENT:
        return "There is no such file" + text;
    case EISDIR:
        return "This is a folder, not an archive" + text;
    case EACCES:
        return "You may not read this file" + text;
    default:
        return "The file cannot be read" + text;
    }
}

std::string nameList(const std::vector<std::string> &names)
{
    std::string text;
    // The separator goes before each name but the first, so the list never ends in a comma. Twelve
    // names give the first ten and then " and 2 more"; exactly ten give no tail.
    for (std::size_t i = 0; i < names.size() && i < 10; ++i)
        text += (i ? ", " : "") + names[i];
    if (names.size() > 10)
        text += " and " + std::to_string(names.size() - 10) + " more";
    return text;
}

} // namespace quillane::tool
