// SPDX-License-Identifier: Apache-2.0
#include "reader/PackrillArchive.h"

#include "reader/DateText.h"
#include "reader/HtmlText.h"
#include "reader/RecordScanner.h"
#include "reader/TextCompare.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace quillane::reader {

namespace {

// Finds the master header of a NuFX archive behind a possible wrapper, then turns record headers
// into items. Both factories set up the byte source and call start(), which must set
// endOfDataMark_ before the header search and lets that search move headerOffset_. Records are
// read later, by readItems(): build() walks on from headerOffset_, and buildDamaged() rescans the
// data when a record fails. Each item passes through keep() into items_ or sink_. An engaged but
// empty items_ makes a read walk the records; a disengaged one marks a failed read, after which
// the data is gone.
constexpr std::uint64_t kMinimumArchiveSize = 104;
constexpr std::uint64_t kMasterHeaderSize = 48;
constexpr std::uint64_t kBinaryIISearchEnd = 176;
constexpr std::uint64_t kBinaryIIHeaderSize = 128;
constexpr std::uint64_t kSelfExtractingPatternOffset = 911;
constexpr std::uint64_t kRecordFixedSize = 56;
// The fixed fields and the filename length: a shorter attribute section would make the
// name length and the thread records overlap the fields read before them.
constexpr std::uint16_t kMinimumAttribCount = 58;
constexpr std::uint64_t kThreadRecordSize = 16;
constexpr std::size_t kCommentLineSize = 30;

// Names and comments are read up to this length; what lies beyond it is never shown.
constexpr std::uint64_t kLongestText = 64 * 1024;
// How far past the self-extracting stub the master header is looked for.
constexpr std::uint64_t kMasterHeaderSearchLength = 64 * 1024;

// A copy of fixed-size fields, so that later reads through a file view cannot move them.
template<std::size_t N>
std::optional<std::array<std::uint8_t, N>> fixedBytes(const ByteView &data, std::uint64_t position)
{
    // The result holds exactly N bytes or nothing, so callers may dereference each field that ends
    // within N.
    const auto here = data.bytes(position, N);
    if (!here)
        return std::nullopt;
    std::array<std::uint8_t, N> copy {};
    std::copy(here->begin(), here->end(), copy.begin());
    return copy;
}

// A disk image record counts its blocks in extra_type and keeps the block size in
// storage_type. Small storage types are the ShrinkIt versions that stored a storage type there
// (512-byte blocks), and 280 blocks of 256 bytes from a DOS 3.3 disk are an old GS/ShrinkIt's
// 140 KB floppy.
std::uint32_t diskImageLength(const PackrillArchiveItem &item)
{
    constexpr std::uint16_t kDos33FileSystem = 2;
    std::uint32_t blockSize = item.storage_type;
    if (blockSize <= 13
        || (blockSize == 256 && item.extra_type == 280 && item.file_sys_id == kDos33FileSystem))
        blockSize = 512;
    // A 32-bit product with extra_type as the block count: storage type 2 with 1600 blocks gives
    // 1600 * 512 = 819200, and the 280-block floppy gives 280 * 512 = 143360 instead of 71680.
    return item.extra_type * blockSize;
}

} // namespace

PackrillArchive::PackrillArchive(const ReaderConfig &config)
    : config_(config)
{
}

std::unique_ptr<PackrillArchive> PackrillArchive::initWithPath(
    const std::filesystem::path &path, const ReaderConfig &config)
{
    auto file = FileWindow::open(path);
    if (!file)
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it. The window moves into the
    // archive before view_ is made over it, so the view refers to an object the archive owns.
    std::unique_ptr<PackrillArchive> archive(new PackrillArchive(config));
    archive->file_ = std::move(file);
    archive->view_ = ByteView(*archive->file_);
    if (!archive->start())
        return nullptr;
    return archive;
}

std::unique_ptr<PackrillArchive> PackrillArchive::initWithData(
    std::vector<std::uint8_t> data, const ReaderConfig &config)
{
    std::unique_ptr<PackrillArchive> archive(new PackrillArchive(config));
    archive->setDataContents(std::move(data));
    if (!archive->start())
        return nullptr;
    return archive;
}

bool PackrillArchive::start()
{
    // An engaged, empty list tells readItems() that the records are still to be read; left
    // disengaged, it would look like a failed read.
    items_.emplace();
    if (view_.size() < kMinimumArchiveSize)
        return false;
    endOfDataMark_ = view_.size();
    headerOffset_ = 0;
    // Passed by reference: on success headerOffset_ holds the end of the wrapper search, where
    // build() starts.
    return masterHeaderAtHeaderOffset(headerOffset_);
}

void PackrillArchive::setDataContents(std::optional<std::vector<std::uint8_t>> data)
{
    // The view is rebuilt last because it must refer to the vector held here, not to the file just
    // closed; with nullopt it becomes an empty view. endOfDataMark_ is left as it was, which is
    // why initWithData() calls start() afterwards.
    dataContents_ = std::move(data);
    file_.reset();
    view_ = dataContents_ ? ByteView(*dataContents_) : ByteView();
}

bool PackrillArchive::masterHeaderAtHeaderOffset(std::uint64_t &position)
{
    if (position + kMasterHeaderSize >= endOfDataMark_)
        return false;
    std::uint64_t s = position;
    // A failed first search leaves s where it stopped, and the second goes on from there. In a
    // large file searched from 0, offsets 0 to 175 are tried for the master magic, then 176
    // onwards for the stub's pattern.
    if (!isNxaOrNxaInBNY(s) && !isSeaOrSeaInBNY(s))
        return false;
    // The caller gets the end of the wrapper search, not the exact position found below. For a
    // stub behind a Binary II header that is 12005, while the master header would lie at 12005 +
    // 128 = 12133. build() can start from either, since its record search runs forward.
    position = s;
    if (endOfDataMark_ < 6 || s > endOfDataMark_ - 6)
        return false;
    const ByteView data = view();
    // The header follows its wrapper closely: a file without one near its start is not an
    // archive, however long it is.
    const std::uint64_t searchEnd = std::min(endOfDataMark_ - 6, s + kMasterHeaderSearchLength);
    bool found = false;
    do {
        // The ID follows the search, so after a match it holds the master magic.
        if (const auto here = data.bytes(s, nufile_id_.size()))
            std::copy(here->begin(), here->end(), nufile_id_.begin());
        if (data.matches(s, magicNumberNXA)) {
            found = true;
            break;
        }
        ++s;
    } while (s < searchEnd);
    if (!found)
        return false;
    const auto fixed = fixedBytes<kMasterHeaderSize>(data, s);
    if (!fixed)
        return false;
    // The fields read here end within the 48 copied bytes, the last at 38 + 4 = 42, so none can be
    // missing.
    const ByteView header(*fixed);
    master_crc_ = *header.u16(6);
    total_records_ = *header.u32(8);
    archive_create_when_ = *header.u64(12);
    archive_mod_when_ = *header.u64(20);
    master_version_ = *header.u16(28);
    master_eof_ = *header.u32(38);
    return true;
}

bool PackrillArchive::isNxaOrNxaInBNY(std::uint64_t &position)
{
    // Assumed until a match at offset 0 shows a plain archive; a match further on keeps this kind.
    kind_ = kBinaryIIArchive;
    const std::uint64_t limit
        = std::min(endOfDataMark_ < 6 ? 0 : endOfDataMark_ - 6, kBinaryIISearchEnd);
    std::uint64_t i = position;
    do {
        if (view().matches(i, magicNumberNXA)) {
            if (i == 0)
                kind_ = kPlainArchive;
            position = i;
            return true;
        }
        ++i;
    } while (i < limit);
    position = i;
    return false;
}

bool PackrillArchive::isSeaOrSeaInBNY(std::uint64_t &position)
{
    kind_ = kSelfExtractingBinaryIIArchive;
    // The stub's pattern lies inside the stub (behind a Binary II header at most).
    const std::uint64_t end = std::min(endOfDataMark_ < 10 ? 0 : endOfDataMark_ - 10,
        kSelfExtractingArchiveStart + kBinaryIIHeaderSize);
    bool found = false;
    for (std::uint64_t i = position;;) {
        if (view().matches(i, magicNumberSEA)) {
            // In a bare stub the pattern sits at 911, behind a 128-byte Binary II header at 911 +
            // 128 = 1039. Any offset but 911 keeps the Binary II kind.
            if (i == kSelfExtractingPatternOffset)
                kind_ = kSelfExtractingArchive;
            found = true;
            break;
        }
        ++i;
        if (i >= end)
            break;
    }
    // Written on failure too, so only the return value tells whether the offset means anything.
    position = kSelfExtractingArchiveStart;
    return found;
}

bool PackrillArchive::readItems()
{
    // Kept items are not read twice, but an archive without records, or one read through a sink,
    // is walked again at each call. A failed build drops the list and the data together, and later
    // calls return false without another attempt while items_ stays disengaged.
    if (items_ && items_->empty() && !build()) {
        items_.reset();
        setDataContents(std::nullopt);
    }
    return items_.has_value();
}

bool PackrillArchive::readItems(ItemSink &sink)
{
    if (items_ && !items_->empty()) {
        for (const PackrillArchiveItem &item : *items_)
            sink.take(PackrillArchiveItem(item));
        return true;
    }
    // keep() chooses by sink_, so it is set for this walk alone; left set, a later readItems()
    // would hand its items to a sink that may be gone.
    sink_ = &sink;
    const bool read = readItems();
    sink_ = nullptr;
    return read;
}

void PackrillArchive::keep(PackrillArchiveItem &&item)
{
    // Counted here because items_ stays empty when a sink takes the items, and buildDamaged()
    // needs the number either way.
    ++taken_;
    if (sink_)
        sink_->take(std::move(item));
    else
        items_->push_back(std::move(item));
}

std::optional<std::vector<PackrillArchiveItem>> PackrillArchive::archiveItems()
{
    const auto order = sortedOrder();
    if (!order)
        return std::nullopt;
    // Copied, not moved out: items_ stays whole and in file order, so positions from sortedOrder()
    // remain valid.
    std::vector<PackrillArchiveItem> sorted;
    sorted.reserve(order->size());
    for (const std::size_t i : *order)
        sorted.push_back((*items_)[i]);
    return sorted;
}

std::optional<std::vector<std::size_t>> PackrillArchive::sortedOrder()
{
    if (!readItems())
        return std::nullopt;
    // The order of PackrillArchiveItem::compare, with each name's sort key made once: items
    // without a name first, then by key, equal keys in file order.
    std::vector<std::pair<std::optional<std::wstring>, std::size_t>> keys;
    keys.reserve(items_->size());
    for (std::size_t i = 0; i < items_->size(); ++i) {
        const auto &name = (*items_)[i].fileName;
        keys.emplace_back(name ? std::optional(caseInsensitiveSortKey(*name)) : std::nullopt, i);
    }
    // An empty optional compares less than a filled one, which puts nameless items in front. The
    // comparator ignores the position, so ties rely on the sort being stable. Names b, A and none,
    // in that file order, give 2, 1, 0.
    std::stable_sort(
        keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::size_t> order;
    order.reserve(keys.size());
    for (const auto &key : keys)
        order.push_back(key.second);
    return order;
}

bool PackrillArchive::build()
{
    std::uint64_t position = headerOffset_;
    taken_ = 0;
    for (std::uint32_t n = 0; n < total_records_; ++n) {
        // position goes in as the start of the search for this record and comes out as the end of
        // its thread data, where the search for the next one begins.
        auto item = packrillItemHeaderAtOffset(position);
        if (!items_)
            return false;
        // One unreadable record ends this walk, and buildDamaged() starts over from nothing.
        if (!item)
            return buildDamaged();
        keep(std::move(*item));
    }
    return true;
}

bool PackrillArchive::buildDamaged()
{
    if (!items_)
        return false;
    // List, count and sink all forget the first walk, because the scan can find the same records
    // again and they would be listed twice.
    items_->clear();
    taken_ = 0;
    if (sink_)
        sink_->restart();
    const RecordScan scan = scanRecords(view());
    for (const ScannedRecord &record : scan.records) {
        if (record.cutOff())
            continue;
        // A local copy, as the scan supplies each start and the end is not needed. A record that
        // yields no item is skipped without ending the loop.
        std::uint64_t position = record.offset;
        if (auto item = packrillItemHeaderAtOffset(position))
            keep(std::move(*item));
    }
    if (taken_ == 0)
        return false;
    // Taking the larger number keeps the readable count from exceeding the expected one: 5 taken
    // with 3 expected is stored as 5 of 5.
    damage_ = Damage { taken_, std::max<std::uint64_t>(scan.expectedRecords(), taken_) };
    return true;
}

std::optional<PackrillArchiveItem> PackrillArchive::packrillItemHeaderAtOffset(
    std::uint64_t &position)
{
    const ByteView data = view();
    // Searching forward byte by byte steps over the master header and over gaps between records.
    // It gives up when too few bytes are left for the magic.
    std::uint64_t r = position;
    while (!data.matches(r, magicNumberRecord)) {
        if (!data.contains(r, magicNumberRecord.size()))
            return std::nullopt;
        ++r;
    }
    position = r;
    if (r + kRecordFixedSize > endOfDataMark_)
        return std::nullopt;

    const auto fixed = fixedBytes<kRecordFixedSize>(data, r);
    if (!fixed)
        return std::nullopt;
    PackrillArchiveItem item = itemFromHeader(ByteView(*fixed));
    if (item.attrib_count < kMinimumAttribCount || r + item.attrib_count - 2 >= endOfDataMark_)
        return std::nullopt;

    // The name length fills the last two bytes of the attribute section: with attrib_count 58 it
    // lies at r + 56, right after the fixed fields, and the name starts at r + 58.
    const auto nameLength = data.u16(r + item.attrib_count - 2);
    if (!nameLength)
        return std::nullopt;
    // With length zero, fileName stays disengaged unless a filename thread supplies one.
    if (*nameLength > 0) {
        const auto name = stringAtOffset(r + item.attrib_count, *nameLength);
        if (!name)
            return std::nullopt;
        item.fileName = *name;
    }

    const std::uint64_t firstThread = r + item.attrib_count + *nameLength;
    // The product is 64 bits wide and stays below 2^36 even for the largest count, so it cannot
    // wrap. An absurd count is thus refused below, before readThreads() loops over it.
    const std::uint64_t threadData = firstThread + kThreadRecordSize * item.total_threads;
    if (threadData >= endOfDataMark_)
        return std::nullopt;
    const auto end = readThreads(item, firstThread, threadData);
    if (!end)
        return std::nullopt;
    position = *end;
    return item;
}

PackrillArchiveItem PackrillArchive::itemFromHeader(const ByteView &header) const
{
    PackrillArchiveItem item;
    // The caller passes 56 bytes and the last field ends at 48 + 8 = 56, so each dereference has a
    // value.
    item.nufile_id = *header.u32(0);
    item.header_crc = *header.u16(4);
    item.attrib_count = *header.u16(6);
    item.version_number = *header.u16(8);
    item.total_threads = *header.u32(10);
    item.file_sys_id = *header.u16(14);
    item.file_sys_info = *header.u16(16);
    item.access = *header.u32(18);
    item.file_type = *header.u32(22);
    item.fileType = stringWithFileType(item.file_type);
    item.extra_type = *header.u32(26);
    item.storage_type = *header.u16(30);

    // Without a conversion function the times are 0, and the texts are whatever formatDate() gives
    // for 0.
    const auto toUnix = config_.conversions.dateTimeToUnixTime;
    item.mod_when = toUnix ? toUnix(*header.u64(40)) : 0;
    item.modificationDateTime = dateText(item.mod_when);
    if (config_.onlyModificationDate)
        return item;
    item.create_when = toUnix ? toUnix(*header.u64(32)) : 0;
    item.archive_when = toUnix ? toUnix(*header.u64(48)) : 0;
    item.creationDateTime = dateText(item.create_when);
    return item;
}

std::optional<std::uint64_t> PackrillArchive::readThreads(
    PackrillArchiveItem &item, std::uint64_t firstThread, std::uint64_t dataStart) const
{
    const ByteView data = view();
    std::uint64_t d = dataStart;
    const bool preview = config_.variant == Variant::Preview;
    std::uint32_t total = 0;
    for (std::uint32_t t = 0; t < item.total_threads; ++t) {
        const auto record
            = fixedBytes<kThreadRecordSize>(data, firstThread + kThreadRecordSize * t);
        if (!record)
            return std::nullopt;
        const ByteView thread(*record);
        const std::uint16_t threadClass = *thread.u16(0);
        const std::uint16_t threadFormat = *thread.u16(2);
        const std::uint16_t threadKind = *thread.u16(4);
        const std::uint16_t threadCrc = *thread.u16(6);
        const std::uint32_t threadEof = *thread.u32(8);
        const std::uint32_t compThreadEof = *thread.u32(12);
        // Thread data lies back to back in the order of the thread records: from dataStart 200,
        // compressed lengths 50 and 30 put the threads at 200 and 250, and 280 is returned. Data
        // may end exactly at the end of the archive.
        const std::uint64_t e = d + compThreadEof;
        if (e > endOfDataMark_)
            return std::nullopt;
        const ThreadDescriptor descriptor { static_cast<std::uint32_t>(d), threadEof, compThreadEof,
            threadFormat, threadCrc };

        if (threadClass == 0 && threadKind == 1) {
            if (preview) {
                // Escaping comes first, as it would otherwise escape the inserted break tags too.
                // A comment that does not fit is left out without failing the record.
                if (const auto text = textAtOffset(d, threadEof))
                    item.comments = insertBreaks(escapeHtml(*text), kCommentLineSize);
            }
        } else if (threadClass == 0 && threadKind == 2) {
            if (preview)
                log("We have a disk icon");
        } else if (threadClass == 1 && threadKind == 0) {
            if (preview)
                log("Create a directory");
        } else if (threadClass == 2 && threadKind == 0) {
            // A second thread of the same kind replaces the descriptor but still adds to the
            // total.
            item.dataDescriptor = descriptor;
            total += threadEof;
        } else if (threadClass == 2 && threadKind == 1) {
            // A disk image's thread length is unreliable in real archives; its size is the
            // block count times the block size, as NuLib2 shows it.
            const std::uint32_t imageLength = diskImageLength(item);
            item.dataDescriptor = descriptor;
            item.dataDescriptor.uncompressedSize = imageLength;
            item.isDisk = true;
            total += imageLength;
        } else if (threadClass == 2 && threadKind == 2) {
            item.resourceDescriptor = descriptor;
            total += threadEof;
        } else if (threadClass == 3 && threadKind == 0) {
            // Replaces the name from the record header. Unlike a comment, a name that cannot be
            // read fails the whole record.
            const auto name = textAtOffset(d, threadEof);
            if (!name)
                return std::nullopt;
            item.fileName = *name;
        }
        // Threads of other kinds get here as well: their data must be stepped over for the next
        // thread to start at the right place.
        d = e;
    }
    item.totalSize = total;
    return d;
}

std::optional<std::string> PackrillArchive::stringAtOffset(
    std::uint64_t position, std::uint64_t length) const
{
    const auto bytes = view().bytes(position, length);
    if (!bytes)
        return std::nullopt;
    return decode(*bytes);
}

std::optional<std::vector<std::uint8_t>> PackrillArchive::copyOfBytes(
    std::uint64_t position, std::uint64_t length) const
{
    // setDataContents() closes the file, so the archive holds at most one of the two sources.
    if (file_)
        return file_->copy(position, length); // past the window: it may be megabytes
    const auto bytes = view().bytes(position, length);
    if (!bytes)
        return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::optional<std::string> PackrillArchive::textAtOffset(
    std::uint64_t position, std::uint64_t length) const
{
    // The whole length is checked before it is cut: a text of 100000 bytes must lie entirely
    // inside the data, though only its first 65536 bytes are decoded.
    if (!view().contains(position, length))
        return std::nullopt;
    return stringAtOffset(position, std::min(length, kLongestText));
}

std::string PackrillArchive::stringWithFileType(std::uint32_t fileType) const
{
    if (config_.conversions.fileTypeName)
        return config_.conversions.fileTypeName(fileType);
    return "???";
}

void PackrillArchive::log(const char *message) const
{
    if (config_.conversions.log)
        config_.conversions.log(message);
}

std::string PackrillArchive::decode(std::span<const std::uint8_t> bytes) const
{
    const std::string_view raw(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    // Without a decoder the bytes are returned unchanged. raw merely borrows them, so it is valid
    // only as long as they are.
    if (config_.conversions.decodeText)
        return config_.conversions.decodeText(raw);
    return std::string(raw);
}

std::string PackrillArchive::dateText(std::int64_t time) const
{
    return formatDate(time);
}

} // namespace quillane::reader
