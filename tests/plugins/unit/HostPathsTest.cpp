// SPDX-License-Identifier: Apache-2.0
#include "platform/plugin/HostPaths.h"

#include <gtest/gtest.h>

using quillane::plugin::pathFromFileArgument;

namespace {

// An argument as a host may pass it and the local path it must become; an empty path means that
// the argument is refused.
struct ArgumentCase {
    const char *argument;
    const char *path;
};

class FileArguments : public testing::TestWithParam<ArgumentCase> { };

TEST_P(FileArguments, BecomeLocalPaths)
{
    // Compared as text, so that a refused argument's empty path equals "".
    EXPECT_EQ(pathFromFileArgument(GetParam().argument).string(), GetParam().path);
}

// Plain paths pass through unchanged. A file URI loses its scheme and a "localhost" host, and its
// escapes are decoded: %41 becomes "A". Escapes that are not two hex digits, "%zz" or a cut "%2",
// stay as written.
INSTANTIATE_TEST_SUITE_P(Hosts, FileArguments,
    testing::Values(ArgumentCase { "/tmp/a b.bxy", "/tmp/a b.bxy" },
        ArgumentCase { "relative.shk", "relative.shk" },
        ArgumentCase { "file:///tmp/a%20b.bxy", "/tmp/a b.bxy" },
        ArgumentCase { "file://localhost/srv/x%41y.sea", "/srv/xAy.sea" },
        // An escaped "/" or NUL would name another file than the URI shows.
        ArgumentCase { "file:///srv/x%2Fy.sea", "" }, ArgumentCase { "file:///srv/x%00.sea", "" },
        ArgumentCase { "file:///bad%zz.bxy", "/bad%zz.bxy" },
        ArgumentCase { "file:///end%2", "/end%2" }, ArgumentCase { "sftp://host/x.bxy", "" },
        ArgumentCase { "file://nohostpath", "" }));

} // namespace
