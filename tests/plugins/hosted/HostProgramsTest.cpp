// SPDX-License-Identifier: Apache-2.0
#include "reader/NufxBuilder.h"
#include "support/MadeArchives.h"
#include "support/TestSupport.h"

#include <clocale>
#include <gtest/gtest.h>
#include <iostream>
#include <locale.h>
#include <nlohmann/json.hpp>
#include <png.h>
#include <set>
#include <sstream>

using namespace quillane;
using nlohmann::json;

namespace {

// Runs the built host programs (thumbnailer, metadata importer and page writer) as child processes
// and checks exit codes, output and the files they leave. Inputs are ready-made archives, ones
// built record by record, the corpus, and plain text that is no archive. Most tests follow one
// path: write or pick an input in a temporary folder, run the program on it, then parse its JSON,
// HTML or PNG. Because the programs run as processes of their own, a test can choose their locale,
// cache folder and loader settings through env.
std::string host(const char *name)
{
    return (std::filesystem::path(QUILLANE_HOST_BUILD_DIR) / name).string();
}

// A final newline adds no empty line, and empty text gives an empty list. Callers that take at(0)
// then get an exception, which fails the test, not an undefined read.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::pair<std::uint32_t, std::uint32_t> pngSize(const std::filesystem::path &file)
{
    const auto bytes = test::readFile(file);
    png_image image {};
    // libpng refuses the structure unless its version is filled in first.
    image.version = PNG_IMAGE_VERSION;
    // Reads no further than the header, which is enough for the size. The 0 by 0 returned on
    // failure equals no size expected by the tests, so a broken file fails the comparison.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return { 0, 0 };
    const std::pair size { image.width, image.height };
    png_image_free(&image);
    return size;
}

// One -s argument, as the text put on the command line, with the side length in pixels that the
// PNG must have.
struct ThumbnailCase {
    const char *size;
    std::uint32_t pixels;
};

class Thumbnailer : public testing::TestWithParam<ThumbnailCase> { };

TEST_P(Thumbnailer, WritesThePngOfTheSizeClass)
{
    test::TempDir out;
    const auto png = out / "thumb.png";
    const auto result = test::run({ host("quillane-thumbnailer"), "-s", GetParam().size,
        test::madeArchive("wrapped/plain.bxy").string(), png.string() });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Width and height are both compared, so the picture must be square even if its content is
    // not.
    EXPECT_EQ(pngSize(png), std::pair(GetParam().pixels, GetParam().pixels));
}

// These cases are registered as Hosts/Thumbnailer. The plain tests below therefore form a suite of
// their own, as they must, since their fixture class is a different one.
INSTANTIATE_TEST_SUITE_P(Hosts, Thumbnailer,
    testing::Values(ThumbnailCase { "128", 128 }, ThumbnailCase { "256", 256 },
        ThumbnailCase { "512", 512 }, ThumbnailCase { "1024", 1024 }, ThumbnailCase { "32", 32 },
        ThumbnailCase { "64", 64 }));

TEST(Thumbnailer, EveryNuFXFileButNothingElse)
{
    test::TempDir out;
    // .shk, the most common extension, and a NuFX file under a name of its own.
    test::TempDir in;
    const auto shk = test::madeArchive("nulib2/plain.shk");
    // The same bytes under a name that says nothing of NuFX: this case passes just when the
    // program looks at the content.
    std::filesystem::copy_file(shk, in / "PATCH.BIN");
    test::writeFile(in / "notes.txt", std::vector<unsigned char>(300, 'x'));
    const struct {
        std::filesystem::path input;
        bool thumbnail;
    } cases[] = {
        { shk, true },
        { in / "PATCH.BIN", true },
        { in / "notes.txt", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.string());
        // The whole input name goes into the output name, so no case can find the picture of
        // another.
        const auto png = out / (c.input.filename().string() + ".png");
        const auto result = test::run(
            { host("quillane-thumbnailer"), "-s", "128", c.input.string(), png.string() });
        EXPECT_EQ(result.exitCode == 0, c.thumbnail) << result.err;
        // A refused input must leave no file at all, not even an empty or partial one.
        EXPECT_EQ(std::filesystem::exists(png), c.thumbnail);
        if (c.thumbnail) {
            EXPECT_EQ(pngSize(png), std::pair(128u, 128u));
        }
    }
}

TEST(Thumbnailer, RunsAsTheSandboxRunsIt)
{
    // No home, no settings, a private temporary folder that must stay empty; a file URI input.
    const auto sea = test::madeArchive("wrapped/plain.sea");
    test::TempDir tmp;
    test::TempDir out;
    const auto png = out / "thumb.png";
    const auto input = "file://" + sea.string();
    // env -i drops every inherited variable, so the program gets just PATH and TMPDIR. The picture
    // goes to another folder, which makes anything found in tmp a leftover of the program.
    const auto result
        = test::run({ "env", "-i", "PATH=/usr/bin:/bin", "TMPDIR=" + tmp.path().string(),
            host("quillane-thumbnailer"), "-s", "256", input, png.string() });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(pngSize(png), std::pair(256u, 256u));
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    EXPECT_EQ(test::readFile(png).size() > 1000, true);
}

TEST(Thumbnailer, BadArguments)
{
    // No arguments, a size that is not a number, and a missing output path. Each must give exit
    // code 2.
    for (const std::vector<std::string> &args :
        { std::vector<std::string> {}, { "-s", "x", "a", "b" }, { "-s", "128", "a" } }) {
        std::vector<std::string> argv { host("quillane-thumbnailer") };
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_EQ(test::run(argv).exitCode, 2);
    }
}

TEST(MetadataImporter, AnswersForEveryCorpusArchive)
{
    for (const auto &archive : test::testArchives()) {
        SCOPED_TRACE(test::archiveLabel(archive));
        const auto result = test::run({ host("quillane-mdimport"), archive.string() });
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const json answer = json::parse(result.out);
        ASSERT_TRUE(answer.contains("com_vantrelle_Quillane_ItemNames"));
        const auto &names = answer["com_vantrelle_Quillane_ItemNames"];
        const auto &dates = answer["com_vantrelle_Quillane_ItemModDates"];
        // The two lists are parallel: the date at an index belongs to the name at the same index,
        // so their lengths must agree.
        EXPECT_EQ(names.size(), dates.size());
        EXPECT_EQ(answer.size(), 2u);
        // Without nulib2 the checks above still run; just the comparison with its listing is left
        // out.
        if (archive.filename() == "mislabeled_bny.shk" || !test::onPath("nulib2"))
            continue; // nulib2 lists that file's Binary II members instead
        const auto listed = lines(test::run({ "nulib2", "-t", archive.string() }).out);
        // A multiset, because an archive may hold the same name twice and each occurrence has to
        // be matched.
        std::multiset<std::string> answered(names.begin(), names.end());
        // The names of files inside disk images come on top of the records' own.
        const bool holdsDisks = archive.filename() == "SIMPLE.DOS.SDK"
            || archive.filename() == "test-files.sdk" || archive.filename() == "shrinkit.sdk"
            || archive.filename() == "PRIME3.BBS.D3.SHK"
            || archive.filename() == "HCIIGS_1.1-2of6.bxy"
            || test::archiveLabel(archive) == "made/nulib2/disk.shk";
        for (const auto &name : listed) {
            const auto found = answered.find(name);
            ASSERT_NE(found, answered.end()) << name;
            // Erasing by iterator takes away one occurrence; erasing by value would take them all.
            // With A, A listed and A, A, B answered, B is left over.
            answered.erase(found);
        }
        // Works both ways: an ordinary archive must have no name left over, and one with disk
        // images must have at least one.
        EXPECT_EQ(answered.empty(), !holdsDisks);
    }
}

TEST(MetadataImporter, SortedNamesWithParallelDates)
{
    using namespace test::nufx;
    Record b = namedFile("B");
    // Day and month count from 0 and the year from 1900, so 90, 0, 0 is the first of January 1990.
    b.modified = dateTime(0, 0, 12, 90, 0, 0); // 01 Jan 1990
    Record a = namedFile("a");
    a.modified = dateTime(0, 0, 12, 91, 1, 1); // 02 Feb 1991
    Record c = namedFile("C");
    c.modified = dateTime(0, 0, 12, 92, 2, 2); // 03 Mar 1992
    test::TempDir dir;
    // Stored as B, a, C, an order that is neither the expected one nor its reverse.
    test::writeFile(dir / "abc.shk", archive({ b, a, c }));
    const auto result = test::run({ host("quillane-mdimport"), (dir / "abc.shk").string() });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Case does not count in the order: comparing bytes would give B, C, a. The dates move with
    // their names, so the date of "a" comes first although its record is the second.
    const json expected = { { "com_vantrelle_Quillane_ItemModDates",
                                { "02 Feb 1991", "01 Jan 1990", "03 Mar 1992" } },
        { "com_vantrelle_Quillane_ItemNames", { "a", "B", "C" } } };
    EXPECT_EQ(json::parse(result.out), expected);
}

// The plug-ins carry their own C++ runtime, so they take the host's locale from the C library:
// in a language locale the collation looks past the dot ("BLTNEDIT.S" before "BLTN.S"), in C
// it does not. Both hosts, and a mixed locale whose collation alone is the language's.
TEST(Hosts, NamesAreSortedByTheUsersLocale)
{
    using namespace test::nufx;
    test::TempDir dir;
    const auto path = dir / "names.shk";
    test::writeFile(path, archive({ namedFile("BLTN.S"), namedFile("BLTNEDIT.S") }));
    std::string language;
    for (const char *candidate : { "de_DE.UTF-8", "en_US.UTF-8" }) {
        // newlocale gives null for a locale that is not installed. The first one that loads is
        // enough, and the probe is freed at once because just the name is needed.
        if (locale_t probe = ::newlocale(LC_ALL_MASK, candidate, nullptr)) {
            ::freelocale(probe);
            language = candidate;
            break;
        }
    }
    struct Case {
        std::vector<std::string> environment;
        bool dotFirst; // "BLTN.S" before "BLTNEDIT.S"
    };
    // In C the bytes decide, and '.' (0x2E) comes before 'E' (0x45), so BLTN.S is first. Looking
    // past the dot compares BLTNS with BLTNEDITS, and E comes before S.
    std::vector<Case> cases { { { "LC_ALL=C" }, true }, { { "LC_ALL=C.UTF-8" }, true } };
    if (language.empty()) {
        std::cerr << "no de_DE or en_US locale installed: only C locales checked\n";
    } else {
        cases.push_back({ { "LC_ALL=" + language }, false });
        // An LC_ALL inherited from the environment would override LC_COLLATE; set to empty it
        // counts as not set. This case and the next swap the two locales, which shows that the
        // collation category decides and LANG does not.
        cases.push_back({ { "LC_ALL=", "LANG=C.UTF-8", "LC_COLLATE=" + language }, false });
        cases.push_back({ { "LC_ALL=", "LANG=" + language, "LC_COLLATE=C" }, true });
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.environment.back());
        std::vector<std::string> command { "/usr/bin/env" };
        command.insert(command.end(), c.environment.begin(), c.environment.end());
        // Both programs start from a copy of the same env command, so they run in the same locale.
        auto importer = command;
        importer.insert(importer.end(), { host("quillane-mdimport"), path.string() });
        const auto imported = test::run(importer);
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        const std::vector<std::string> names
            = json::parse(imported.out)["com_vantrelle_Quillane_ItemNames"];
        const std::vector<std::string> dotFirst { "BLTN.S", "BLTNEDIT.S" };
        const std::vector<std::string> dotLater { "BLTNEDIT.S", "BLTN.S" };
        EXPECT_EQ(names, c.dotFirst ? dotFirst : dotLater);

        test::TempDir out;
        auto preview = command;
        preview.insert(preview.end(),
            { host("quillane-quicklook"), path.string(), "-o", out.path().string() });
        const auto previewed = test::run(preview);
        ASSERT_EQ(previewed.exitCode, 0) << previewed.err;
        const auto bytes = test::readFile(out / "index.html");
        const std::string html(bytes.begin(), bytes.end());
        const auto dotted = html.find("<td>BLTN.S</td>");
        const auto longer = html.find("<td>BLTNEDIT.S</td>");
        // Both rows must be found before their positions are compared, since npos would make the
        // comparison meaningless.
        ASSERT_NE(dotted, std::string::npos);
        ASSERT_NE(longer, std::string::npos);
        // The rows stand in the page in sorted order, so the earlier position belongs to the name
        // sorted first.
        EXPECT_EQ(dotted < longer, c.dotFirst);
    }
}

TEST(MetadataImporter, EmptyArchiveAndNotAnArchive)
{
    test::TempDir dir;
    test::writeFile(dir / "empty.shk", test::nufx::archive({}));
    test::writeFile(dir / "text.shk", std::vector<unsigned char>(300, 'x'));
    const auto empty = test::run({ host("quillane-mdimport"), (dir / "empty.shk").string() });
    // An archive without records still answers with both keys, each holding an empty list. A file
    // that is no archive gives an object without keys, and exit code 0 as well.
    EXPECT_EQ(json::parse(empty.out),
        json({ { "com_vantrelle_Quillane_ItemModDates", json::array() },
            { "com_vantrelle_Quillane_ItemNames", json::array() } }));
    const auto text = test::run({ host("quillane-mdimport"), (dir / "text.shk").string() });
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(json::parse(text.out), json::object());
}

TEST(MetadataImporter, SpeaksTheKFileMetaDataExtractorProtocol)
{
    const auto archive = test::madeArchive("nulib2/plain.shk");
    // The request goes in on standard input as one JSON object, and the reply comes back as JSON
    // on standard output.
    const json request = { { "path", archive.string() }, { "mimetype", "application/x-nufx" } };
    const auto result = test::run({ host("quillane-mdimport"), "--kfilemetadata" }, request.dump());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const json answer = json::parse(result.out);
    EXPECT_EQ(answer["status"], "OK");
    EXPECT_EQ(answer["properties"]["typeInfo"], "Archive");
    // A run in the plain mode supplies the expected names, so the two modes must agree on both
    // names and order.
    const auto plain = json::parse(test::run({ host("quillane-mdimport"), archive.string() }).out);
    std::string text;
    // The separator goes before each name but the first, so the text has no newline at its end.
    for (const auto &name : plain["com_vantrelle_Quillane_ItemNames"])
        text += (text.empty() ? "" : "\n") + name.get<std::string>();
    EXPECT_EQ(answer["properties"]["text"], text);
    // Makes sure that the archive has at least two names; with one, the joining would go untested.
    EXPECT_NE(text.find('\n'), std::string::npos);

    // A request that cannot be parsed is answered too, with JSON whose status is ERROR.
    const auto bad = test::run({ host("quillane-mdimport"), "--kfilemetadata" }, "not json");
    EXPECT_EQ(json::parse(bad.out)["status"], "ERROR");
}

TEST(QuickLook, WritesThePageWithItsAttachments)
{
    // A made Binary II archive, and a real one of the corpus when it is present.
    std::vector<std::pair<std::filesystem::path, std::string>> cases {
        { test::madeArchive("wrapped/plain.bxy"), "<td>READ.ME</td>" }
    };
    if (const auto corpus = test::corpusDir())
        cases.emplace_back(*corpus / "ciderpress2/Samples.BXY", "<td>Teach Sample™</td>");
    for (const auto &[archive, row] : cases) {
        SCOPED_TRACE(test::archiveLabel(archive));
        test::TempDir out;
        const auto result = test::run(
            { host("quillane-quicklook"), archive.string(), "-o", out.path().string() });
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // Standard output is exactly the path of the page and a newline, so a caller can read it
        // as one line.
        EXPECT_EQ(result.out, (out / "index.html").string() + "\n");
        const auto bytes = test::readFile(out / "index.html");
        const std::string html(bytes.begin(), bytes.end());
        // No cid: reference may remain. The attachments are written beside the page, and it has to
        // name them by plain file name to open from disk.
        EXPECT_EQ(html.find("cid:"), std::string::npos);
        for (const char *file : { "jquery.js", "treeTable.js", "style.css", "Archive.png" }) {
            // file_size throws when the file is missing, which fails the test just as an empty
            // file does.
            EXPECT_TRUE(std::filesystem::file_size(out / file) > 0) << file;
            EXPECT_NE(html.find(std::string("\"") + file + "\""), std::string::npos) << file;
        }
        EXPECT_NE(html.find(row), std::string::npos);
    }
}

// A page handed over in many pieces: every reference resolved once, wherever the pieces end,
// and the page whole to its end; a name that only looks like a reference stays as it is.
TEST(QuickLook, APageInPiecesIsWrittenWhole)
{
    using namespace quillane::test::nufx;
    std::vector<Record> records;
    for (int i = 0; i < 6000; ++i)
        records.push_back(namedFile("F" + std::to_string(i % 7) + ":N" + std::to_string(i)));
    // With '/' as its separator, the colon stays part of the name. With ':' as in the other
    // records, it would be split into a folder and a file.
    Record lookalike = namedFile("cid:style.css");
    lookalike.fileSysInfo = '/';
    records.push_back(lookalike);
    test::TempDir dir;
    test::writeFile(dir / "big.shk", archive(records));
    const auto result = test::run(
        { host("quillane-quicklook"), (dir / "big.shk").string(), "-o", (dir / "out").string() });
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto bytes = test::readFile(dir / "out" / "index.html");
    const std::string html(bytes.begin(), bytes.end());
    // More than 524288 bytes, so that the page is large enough to be handed over in pieces.
    EXPECT_GT(html.size(), 2u * 256 * 1024);
    // The quote is part of the search because the lookalike puts cid: into the page as ordinary
    // text.
    EXPECT_EQ(html.find("\"cid:"), std::string::npos);
    for (const char *file : { "jquery.js", "treeTable.js", "style.css", "Archive.png" }) {
        const std::string quoted = std::string("\"") + file + "\"";
        EXPECT_NE(html.find(quoted), std::string::npos) << file;
        // The first and the last occurrence are the same, so the reference is there exactly once,
        // neither lost nor doubled where two pieces meet.
        EXPECT_EQ(html.find(quoted), html.rfind(quoted)) << file;
    }
    EXPECT_NE(html.find("<td>cid:style.css</td>"), std::string::npos);
    // Samples rows 0, 1499, 2998, 4497 and 5996, from the first record to nearly the last, to
    // catch a gap in the middle.
    for (int i = 0; i < 6000; i += 1499)
        EXPECT_NE(html.find("<td>N" + std::to_string(i) + "</td>"), std::string::npos) << i;
    EXPECT_TRUE(html.ends_with("</script>\n</body>\n</html>\n"));
    // Nothing of the page's writing is left beside it.
    std::size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir / "out")) {
        // rfind from position 0 can match at the start alone, so this tests for the prefix.
        EXPECT_NE(entry.path().filename().string().rfind(".quicklook-", 0), 0u) << entry.path();
        ++files;
    }
    // The page and its four attachments.
    EXPECT_EQ(files, 5u);
}

// The image libraries are loaded for a thumbnail, never for a page or the importer (the loader
// names every library it opens under LD_DEBUG=files).
TEST(Hosts, OnlyTheThumbnailLoadsTheImageLibraries)
{
    const auto archive = test::madeArchive("wrapped/plain.bxy").string();
    test::TempDir out;
    struct Case {
        std::vector<std::string> command;
        bool drawsImages;
    };
    // The thumbnailer gets no -s here, so this also shows that it runs without one.
    const std::vector<Case> cases {
        { { host("quillane-quicklook"), archive, "-o", (out / "page").string() }, false },
        { { host("quillane-mdimport"), archive }, false },
        { { host("quillane-thumbnailer"), archive, (out / "thumb.png").string() }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.front());
        std::vector<std::string> command { "/usr/bin/env", "LD_DEBUG=files" };
        command.insert(command.end(), c.command.begin(), c.command.end());
        // The loader reports on standard error, so result.err is where the library names are
        // looked for.
        const auto result = test::run(command);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // For the thumbnailer each name must appear. That also proves that the report is really
        // written, without which the other two cases would pass for nothing.
        for (const char *library : { "libpng16", "libfreetype", "quillane-preview-thumbnail" })
            EXPECT_EQ(result.err.find(library) != std::string::npos, c.drawsImages) << library;
    }
    EXPECT_GT(std::filesystem::file_size(out / "thumb.png"), 0u);
}

TEST(QuickLook, DefaultFolderIsAFreshOneInTheCache)
{
    test::TempDir cache;
    const auto archive = test::madeArchive("nulib2/plain.shk").string();
    // Both runs get the same archive and cache, so a folder named after the archive alone would
    // give the same path twice.
    const auto first = test::run(
        { "env", "XDG_CACHE_HOME=" + cache.path().string(), host("quillane-quicklook"), archive });
    const auto second = test::run(
        { "env", "XDG_CACHE_HOME=" + cache.path().string(), host("quillane-quicklook"), archive });
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto page = std::filesystem::path(lines(first.out).at(0));
    // The page lies one folder below Previews; that folder in between is the one made for the run.
    EXPECT_EQ(page.parent_path().parent_path(), cache.path() / "Quillane" / "Previews");
    EXPECT_TRUE(std::filesystem::exists(page));
    EXPECT_NE(lines(second.out).at(0), lines(first.out).at(0));
}

TEST(QuickLook, NoPageForWhatIsNotAnArchive)
{
    test::TempDir dir;
    test::writeFile(dir / "a.shk", std::vector<unsigned char>(300, 'x'));
    const auto result = test::run(
        { host("quillane-quicklook"), (dir / "a.shk").string(), "-o", (dir / "out").string() });
    // Unlike the importer, which answers 0 for such a file, this program reports failure. The
    // check below looks for the page and says nothing about the output folder itself.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "index.html"));
}

} // namespace
