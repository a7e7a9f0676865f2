// SPDX-License-Identifier: Apache-2.0
#include "plugins/preview/PRTreeRecord.h"

#include "plugins/preview/PathText.h"

#include <climits>
#include <clocale>
#include <cmath>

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

// How the locale writes numbers: the decimal point, the group separator (both may be several
// bytes, as in UTF-8 locales) and the group sizes in numpunct's form.
struct NumberStyle {
    std::string decimalPoint = ".";
    std::string thousandsSeparator;
    std::string grouping;
};

std::string groupedInteger(const std::string &digits, const NumberStyle &style)
{
    const std::string &grouping = style.grouping;
    if (grouping.empty() || grouping[0] <= 0 || style.thousandsSeparator.empty())
        return digits;
    std::string out;
    std::size_t groupIndex = 0;
    int groupSize = grouping[0];
    int inGroup = 0;
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (inGroup == groupSize) {
            out.insert(0, style.thousandsSeparator);
            inGroup = 0;
            if (groupIndex + 1 < grouping.size() && grouping[groupIndex + 1] > 0)
                groupSize = grouping[++groupIndex];
        }
        out.insert(out.begin(), digits[i]);
        ++inGroup;
    }
    return out;
}

// At most one decimal, dropped when it is 0. The digits are made here, not by printf, whose
// output already follows the C library's locale.
std::string localNumber(float value, const NumberStyle &style)
{
    const auto tenths = static_cast<std::uint64_t>(std::llround(static_cast<double>(value) * 10));
    std::string out = groupedInteger(std::to_string(tenths / 10), style);
    if (tenths % 10 != 0)
        out += style.decimalPoint + std::to_string(tenths % 10);
    return out;
}

NumberStyle styleOf(const std::locale &locale)
{
    const auto &punct = std::use_facet<std::numpunct<char>>(locale);
    return { std::string(1, punct.decimal_point()), std::string(1, punct.thousands_sep()),
        punct.grouping() };
}

// The C library's numeric locale, as the host set it with setlocale.
NumberStyle hostStyle()
{
    NumberStyle style;
    if (const std::lconv *conventions = std::localeconv()) {
        if (conventions->decimal_point && *conventions->decimal_point)
            style.decimalPoint = conventions->decimal_point;
        if (conventions->thousands_sep)
            style.thousandsSeparator = conventions->thousands_sep;
        if (conventions->grouping) {
            // lconv ends its groups with 0 (repeat the last) or CHAR_MAX (no more grouping).
            for (const char *g = conventions->grouping; *g && *g != CHAR_MAX; ++g)
                style.grouping += *g;
        }
    }
    return style;
}

std::string sizeText(std::uint32_t bytes, const NumberStyle &style)
{
    const float n = static_cast<float>(bytes);
    if (bytes < 1024u)
        return localNumber(n, style) + " bytes";
    if (bytes < 1048576u)
        return localNumber(n / 1024.0f, style) + " KB";
    if (bytes < 1073741824u)
        return localNumber(n / 1048576.0f, style) + " MB";
    return localNumber(n / 1073741824.0f, style) + " GB";
}

} // namespace

std::string PRTreeRecord::pathNameOf(const reader::PackrillArchiveItem &item)
{
    // Split at the separator, each component's "/" shown as ":", joined by "/": a character
    // at a time.
    const std::string_view name
        = item.fileName ? std::string_view(*item.fileName) : kUnnamedItemText;
    const char separator = separatorFor(item.file_sys_info);
    std::string path(name);
    for (char &c : path) {
        if (separator && c == separator)
            c = '/';
        else if (c == '/')
            c = ':';
    }
    return path;
}

PRTreeRecord PRTreeRecord::initWithPackrillArchiveItem(const reader::PackrillArchiveItem &item)
{
    PRTreeRecord record;
    const std::string path = pathNameOf(item);
    record.pathName = path;
    record.fileName = lastPathComponent(path);
    record.fileTypeText = item.fileType;
    record.creationDateTime = item.creationDateTime;
    record.modificationDateTime = item.modificationDateTime;
    record.totalSize = fileSize(item.totalSize);
    record.comments = item.comments.value_or(std::string {});
    return record;
}

std::string PRTreeRecord::fileSize(std::uint32_t bytes)
{
    return sizeText(bytes, hostStyle());
}

std::string PRTreeRecord::fileSize(std::uint32_t bytes, const std::locale &locale)
{
    return sizeText(bytes, styleOf(locale));
}

FileSizeText::FileSizeText()
{
    NumberStyle style = hostStyle();
    decimalPoint_ = std::move(style.decimalPoint);
    thousandsSeparator_ = std::move(style.thousandsSeparator);
    grouping_ = std::move(style.grouping);
}

std::string FileSizeText::operator()(std::uint32_t bytes) const
{
    return sizeText(bytes, { decimalPoint_, thousandsSeparator_, grouping_ });
}

} // namespace quillane::plugin::preview
