#include "core/viewers/PreviewFileCheck.h"

#include "base/Error.h"
#include "core/convert/TypesConvert.h"
#include "platform/FileAttributes.h"

#include <iostream>

namespace quillane::core {

namespace {
constexpr std::uint16_t kFileSysProDOS = 1;
}

bool checkFileAtPath(
    const std::filesystem::path &path, std::uint32_t &fileType, std::uint32_t &auxType)
{
    fileType = 0;
    auxType = 0;
    Error error;
    const auto attributes = platform::fileAttributes(path, &error);
    if (!attributes) {
        std::cerr << error.message() << std::endl;
        return false;
    }
    const ProdosTypes types = TypesConvert::osxFileAttributes(
        HfsCodes { attributes->hfsTypeCode, attributes->hfsCreatorCode }, kFileSysProDOS);
    fileType = types.fileType;
    auxType = types.auxType;
    return true;
}

} // namespace quillane::core
