// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace quillane {

// The program's error value: what went wrong, in the roles an alert shows. Operations that can
// fail return bool or std::optional and fill an Error the caller passes in.
struct Error {
    std::string domain; // e.g. kCocoaErrorDomain or kNufxErrorDomain
    int code = 0;
    std::string description; // the alert's main text
    std::string failureReason;
    std::string recoverySuggestion;
    std::vector<std::string> recoveryOptions;

    // "description" plus the failure reason when it adds something: one line for logs and CLIs.
    std::string message() const
    {
        if (failureReason.empty() || description.find(failureReason) != std::string::npos)
            return description.empty() ? failureReason : description;
        if (description.empty())
            return failureReason;
        return description + ": " + failureReason;
    }
};

// The platform's general file error domain and code, kept so messages read as users know them.
inline constexpr const char *kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr int kFileWriteUnknownError = 512;
// The user stopped the work (an open or a save cancelled from its progress dialog).
inline constexpr int kUserCancelledError = 3072;

// Sets *error when the caller asked for one.
inline void setError(Error *error, Error value)
{
    if (error)
        *error = std::move(value);
}

} // namespace quillane
