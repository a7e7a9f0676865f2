// SPDX-License-Identifier: Apache-2.0
#include "archive/NUError.h"

#include <NufxLib.h>

#include <cstring>

namespace quillane::archive {

static_assert(kNufxIsBinaryIIArchive == kNuErrIsBinary2);

std::string NUError::messageForCode(int code)
{
    // NufxLib passes errno values on as positive codes, which NuStrError does not know.
    if (code > 0)
        return std::strerror(code);
    const char *text = NuStrError(static_cast<NuError>(code));
    return text ? text : "unknown NufxLib error";
}

Error NUError::errorWithCode(int code)
{
    const std::string message = messageForCode(code);
    Error error;
    error.domain = kNufxErrorDomain;
    error.code = code;
    error.description = "Nufx Error:" + message;
    error.failureReason = message;
    return error;
}

} // namespace quillane::archive
