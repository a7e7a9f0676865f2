// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "reader/ReaderConfig.h"

#include <cstdint>

namespace quillane::plugin {

// The reader's borrowed conversions, taken from the core library: the type name table, the
// NuFX date rule and Mac OS Roman decoding. The log goes to the system log.
reader::Conversions coreConversions();

// Both ways the plug-ins read archives, with the core's conversions.
reader::ReaderConfig previewReaderConfig();
reader::ReaderConfig importerReaderConfig();

} // namespace quillane::plugin

// A NuFX date-time record packed into 8 bytes (second in the lowest byte) as seconds since 1970,
// by the same rule the application uses. Exported by each plug-in.
extern "C" std::int64_t gsDateTimeToUnixTime(std::uint64_t packedRecord);
