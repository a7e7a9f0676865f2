// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "base/Error.h"

#include <string>

namespace quillane::archive {

// The domain of errors that carry a NufxLib result code.
inline constexpr const char *kNufxErrorDomain = "com.quillane.NufxLib";

// NufxLib's code for "This is a Binary II archive" (a Binary II file that is not a wrapper
// around one NuFX archive).
inline constexpr int kNufxIsBinaryIIArchive = -90;

// An error value from a NufxLib result code (negative) or an errno value NufxLib passed on.
class NUError {
public:
    NUError() = delete;

    // Domain kNufxErrorDomain, the code unchanged, description "Nufx Error:" + the library's
    // message, failure reason the message alone.
    static Error errorWithCode(int code);
    // The library's text for a code.
    static std::string messageForCode(int code);
};

} // namespace quillane::archive
