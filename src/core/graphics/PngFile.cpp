// SPDX-License-Identifier: Apache-2.0
#include "core/graphics/PngFile.h"

#include "platform/WholeIO.h"

#include <png.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace quillane::core::PngFile {

namespace {

// Converts between RgbaImage and PNG bytes with libpng's simplified interface, and saves pictures
// to disk. encode builds the whole PNG in memory; write calls it before touching the disk, then
// fills a temporary file and renames it. decode goes the other way. Both conversions hold their
// libpng state in a PngImage, whose destructor frees it on early returns too.
struct PngImage {
    png_image image {};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage &) = delete;
    PngImage &operator=(const PngImage &) = delete;
};

Error writeError(const std::filesystem::path &path, const std::string &reason)
{
    return { kCocoaErrorDomain, kFileWriteUnknownError,
        "The picture could not be saved as \u201C" + path.filename().string() + "\u201D.", reason,
        {}, {} };
}

} // namespace

std::optional<std::vector<std::uint8_t>> encode(const RgbaImage &image)
{
    // libpng gets a bare pointer with no length, so a pixel vector shorter than the dimensions
    // claim would be read past its end.
    if (image.width == 0 || image.height == 0
        || image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return std::nullopt;
    PngImage png;
    png.image.width = image.width;
    png.image.height = image.height;
    png.image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This is a libpng macro, hence image and size without an ampersand. It only measures; the
    // call below does the writing.
    if (!png_image_write_get_memory_size(png.image, size, 0, image.pixels.data(), 0, nullptr))
        return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(
            &png.image, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr))
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

bool write(const std::filesystem::path &path, const RgbaImage &image, Error *error)
{
    const auto bytes = encode(image);
    if (!bytes) {
        setError(error, writeError(path, "The picture is empty."));
        return false;
    }
    // A name of our own beside the target: the rename then never crosses a file system.
    static std::atomic<unsigned> serial { 0 };
    std::filesystem::path temporary = path;
    temporary += ".quillane-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    // O_EXCL makes a name that already exists an error instead of overwriting that file.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        setError(error, writeError(path, std::strerror(errno)));
        return false;
    }
    bool written = platform::writeAll(fd, *bytes);
    // Saved at once, because close may change errno.
    const int writeErrno = errno;
    // close stands first so that it runs even after a failed write.
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int failure = written ? errno : writeErrno;
        ::unlink(temporary.c_str());
        setError(error, writeError(path, std::strerror(failure)));
        return false;
    }
    return true;
}

std::optional<RgbaImage> decode(std::span<const std::uint8_t> png, std::uint32_t maxSide)
{
    PngImage reader;
    if (!png_image_begin_read_from_memory(&reader.image, png.data(), png.size()))
        return std::nullopt;
    // Only the header has been read so far, so the limit applies before the pixels are allocated:
    // 4096 by 4096 needs 64 MiB.
    if (reader.image.width == 0 || reader.image.height == 0 || reader.image.width > maxSide
        || reader.image.height > maxSide)
        return std::nullopt;
    // Must be set before PNG_IMAGE_SIZE, which works out the buffer from the format.
    reader.image.format = PNG_FORMAT_RGBA;
    RgbaImage image { reader.image.width, reader.image.height, {} };
    image.pixels.resize(PNG_IMAGE_SIZE(reader.image));
    if (!png_image_finish_read(&reader.image, nullptr, image.pixels.data(), 0, nullptr))
        return std::nullopt;
    return image;
}

} // namespace quillane::core::PngFile
