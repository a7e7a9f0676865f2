// SPDX-License-Identifier: Apache-2.0
#include "app/window/TextFiles.h"

#include "core/convert/TypesConvert.h"
#include "core/graphics/Picture.h"
#include "core/tree/KeptProdosTypes.h"
#include "document/Log.h"
#include "platform/FileAttributes.h"

#include <QFile>
#include <QString>

namespace quillane::app {

namespace {
// Sorts mirror files into text, previewable or neither, and reads the bytes an export writes. The
// three public methods all get the ProDOS type through this helper, which logs a failed lookup,
// and they treat a missing type as a refusal: false, or no bytes. The browsable test tries the
// text test first, then looks the type up again for its wider set.
std::optional<core::ProdosTypes> prodosTypes(const std::filesystem::path &path)
{
    auto types = core::exactProdosTypes(path);
    if (!types)
        document::Log::line("The file type of " + path.string() + " cannot be read");
    return types;
}
} // namespace

bool TextFiles::isTextFile(const std::filesystem::path &path)
{
    // The type is needed even when the name would decide: a .TXT file whose type cannot be read is
    // not text.
    const auto types = prodosTypes(path);
    if (!types)
        return false;
    const QString extension = QString::fromStdString(path.extension().string()).mid(1).toUpper();
    if (extension == QLatin1String("DOC") || extension == QLatin1String("DOCS")
        || extension == QLatin1String("TXT") || extension == QLatin1String("TEXT"))
        return true;
    return types->fileType == 0x04 || types->fileType == 0xB0
        || (types->fileType == 0x50 && types->auxType == 0x5445);
}

bool TextFiles::isBrowsable(const std::filesystem::path &path)
{
    if (isTextFile(path))
        return true;
    const auto types = prodosTypes(path);
    if (!types)
        return false;
    return types->fileType == 0x06 || types->fileType == 0xFC || types->fileType == 0xFF
        || core::Picture::isPictureType(types->fileType, types->auxType);
}

std::optional<QByteArray> TextFiles::exportBytes(const std::filesystem::path &path)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns whatever arrived before an error, so only the error state tells a short read
    // from a whole file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const auto types = prodosTypes(path);
    if (!types)
        return std::nullopt;
    if (types->fileType == 0x04) {
        for (char &byte : bytes)
            byte = static_cast<char>(static_cast<unsigned char>(byte) & 0x7F);
    }
    return bytes;
}

} // namespace quillane::app
