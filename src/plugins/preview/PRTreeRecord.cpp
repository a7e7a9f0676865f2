#include "plugins/preview/PRTreeRecord.h"

#include "plugins/preview/PathText.h"

#include <cmath>
#include <cstdio>

namespace quillane::plugin::preview {

namespace {

// The separator a record's file system uses, or none for a file system whose separator is
// not one of the three known ones (then the whole name is one component).
char separatorFor(std::uint16_t fileSysInfo)
{
    switch (fileSysInfo) {
    case ':':
    case '/':
    case '\\':
        return static_cast<char>(fileSysInfo);
    default:
        return 0;
    }
}

// A "/" inside a component is part of the name, not a folder: it shows as ":" (the
// Finder's way) so that the tree does not split the name.
std::string componentText(std::string_view piece)
{
    std::string out(piece);
    for (char &c : out) {
        if (c == '/')
            c = ':';
    }
    return out;
}

std::string groupedInteger(std::string digits, const std::numpunct<char> &punct)
{
    const std::string grouping = punct.grouping();
    if (grouping.empty() || grouping[0] <= 0)
        return digits;
    std::string out;
    std::size_t groupIndex = 0;
    int groupSize = grouping[0];
    int inGroup = 0;
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (inGroup == groupSize) {
            out.insert(out.begin(), punct.thousands_sep());
            inGroup = 0;
            if (groupIndex + 1 < grouping.size() && grouping[groupIndex + 1] > 0)
                groupSize = grouping[++groupIndex];
        }
        out.insert(out.begin(), digits[i]);
        ++inGroup;
    }
    return out;
}

std::string localNumber(float value, const std::locale &locale)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    std::string plain(text);
    const std::size_t point = plain.find('.');
    std::string integer = plain.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string {} : plain.substr(point + 1);
    if (fraction == "0")
        fraction.clear();
    const auto &punct = std::use_facet<std::numpunct<char>>(locale);
    std::string out = groupedInteger(integer, punct);
    if (!fraction.empty()) {
        out += punct.decimal_point();
        out += fraction;
    }
    return out;
}

} // namespace

PRTreeRecord PRTreeRecord::initWithPackrillArchiveItem(const reader::PackrillArchiveItem &item)
{
    PRTreeRecord record;
    const std::string name = item.fileName.value_or(kUnnamedItemText);
    const char separator = separatorFor(item.file_sys_info);
    std::string path;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = separator ? name.find(separator, start) : std::string::npos;
        path += componentText(std::string_view(name).substr(
            start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        path += '/';
        start = end + 1;
    }
    record.pathName = path;
    record.fileName = lastPathComponent(path);
    record.fileTypeText = item.fileType;
    record.creationDateTime = item.creationDateTime;
    record.modificationDateTime = item.modificationDateTime;
    record.totalSize = fileSize(item.totalSize);
    record.comments = item.comments.value_or(std::string {});
    return record;
}

std::string PRTreeRecord::fileSize(std::uint32_t bytes, const std::locale &locale)
{
    const float n = static_cast<float>(bytes);
    if (bytes < 1024u)
        return localNumber(n, locale) + " bytes";
    if (bytes < 1048576u)
        return localNumber(n / 1024.0f, locale) + " KB";
    if (bytes < 1073741824u)
        return localNumber(n / 1048576.0f, locale) + " MB";
    return localNumber(n / 1073741824.0f, locale) + " GB";
}

} // namespace quillane::plugin::preview
