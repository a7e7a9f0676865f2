// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/xattr/ExtendedAttributes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <sys/xattr.h>
#include <vector>

namespace quillane::test {

// Where the attribute layer is tried: the normal temporary folder (ext4 here, native user
// attributes), the same with native attributes switched off (everything in the companion, as on
// file systems that refuse user attributes), tmpfs, and a folder named by
// QUILLANE_TEST_NOXATTR_DIR on a file system that really refuses user attributes (e.g. a
// ramfs mount: `mount -t ramfs none DIR`).
enum class Base { Temp, Tmpfs, NoXattr };

struct Storage {
    const char *name;
    bool companionOnly;
    Base base;
};

inline const Storage kStorages[] = {
    { "native", false, Base::Temp },
    { "companionOnly", true, Base::Temp },
    { "tmpfs", false, Base::Tmpfs },
    { "refusingFileSystem", false, Base::NoXattr },
};

// The folder for a base, or empty when this machine has none.
inline std::filesystem::path baseFolder(Base base)
{
    std::filesystem::path folder;
    switch (base) {
    case Base::Temp:
        folder = std::filesystem::temp_directory_path();
        break;
    case Base::Tmpfs:
        folder = "/dev/shm";
        break;
    case Base::NoXattr:
        if (const char *env = std::getenv("QUILLANE_TEST_NOXATTR_DIR"))
            folder = env;
        break;
    }
    return !folder.empty() && std::filesystem::is_directory(folder) ? folder
                                                                    : std::filesystem::path();
}

inline void PrintTo(const Storage &storage, std::ostream *out)
{
    *out << storage.name;
}

inline std::string storageName(const testing::TestParamInfo<Storage> &info)
{
    return info.param.name;
}

class StorageTest : public testing::TestWithParam<Storage> {
protected:
    void SetUp() override
    {
        const std::filesystem::path base = baseFolder(GetParam().base);
        if (base.empty())
            GTEST_SKIP() << "no folder for " << GetParam().name << " on this machine";
        std::random_device rd;
        dir = base / ("quillane-platform-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        platform::setNativeAttributesDisabled(GetParam().companionOnly);
    }
    void TearDown() override
    {
        platform::setNativeAttributesDisabled(false);
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    // Whether the kernel keeps user attributes on a plain file here (tmpfs before 6.6 did not).
    bool nativeWorks() const
    {
        if (GetParam().companionOnly)
            return false;
        const auto probe = dir / "probe";
        writeText(probe, "");
        const bool ok = ::lsetxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
        std::filesystem::remove(probe);
        return ok;
    }

    static void writeText(const std::filesystem::path &path, const std::string &text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string readText(const std::filesystem::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), {} };
    }
    static std::vector<std::uint8_t> readBytes(const std::filesystem::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), {} };
    }

    // The raw native value, bypassing the layer.
    static std::optional<std::vector<std::uint8_t>> rawNative(
        const std::filesystem::path &path, const std::string &fullName)
    {
        std::vector<std::uint8_t> value(1 << 16);
        const ssize_t got = ::lgetxattr(path.c_str(), fullName.c_str(), value.data(), value.size());
        if (got < 0)
            return std::nullopt;
        value.resize(static_cast<std::size_t>(got));
        return value;
    }

    static std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed)
    {
        std::vector<std::uint8_t> bytes(size);
        std::mt19937 gen(seed);
        for (auto &b : bytes)
            b = static_cast<std::uint8_t>(gen());
        return bytes;
    }

    std::filesystem::path dir;
};

} // namespace quillane::test
