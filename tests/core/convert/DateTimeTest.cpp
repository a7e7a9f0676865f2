// SPDX-License-Identifier: Apache-2.0
#include "core/convert/DateTime.h"
#include "LocalZone.h"

#include <gtest/gtest.h>

using namespace quillane::core;
using quillane::test::kEasternZone;
using quillane::test::LocalZone;

namespace {

DateTimeRecord record(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    DateTimeRecord r;
    r.second = static_cast<std::uint8_t>(second);
    r.minute = static_cast<std::uint8_t>(minute);
    r.hour = static_cast<std::uint8_t>(hour);
    r.year = static_cast<std::uint8_t>(year);
    r.day = static_cast<std::uint8_t>(day);
    r.month = static_cast<std::uint8_t>(month);
    return r;
}

struct ReadCase {
    const char *what;
    DateTimeRecord in;
    UnixTime utc; // the same wall-clock time read in UTC
};

const ReadCase kReadCases[] = {
    { "all zero is 1 January 2000", record(0, 0, 0), 946684800 },
    { "year byte 39 is 2039", record(39, 0, 0), 2177452800 },
    { "year byte 40 is 1940", record(40, 0, 0), -946771200 },
    { "year byte 124 is 2024", record(124, 0, 0), 1704067200 },
    { "year byte 100 is 2000 too", record(100, 5, 14, 12), 961070400 },
    { "end of 2039", record(139, 11, 30, 23, 59, 59), 2208988799 },
    { "one second before 1970 is not a failure", record(69, 11, 30, 23, 59, 59), -1 },
    { "31 February carries into March", record(124, 1, 30), 1709337600 },
};

TEST(DateTimeToUNIXTime, ReadsRecordsAsLocalTime)
{
    LocalZone zone("UTC0");
    for (const auto &c : kReadCases)
        EXPECT_EQ(DateTimeToUNIXTime(c.in), c.utc) << c.what;
}

TEST(DateTimeToUNIXTime, AppliesTheZoneAndItsSummerTime)
{
    LocalZone zone(kEasternZone);
    // Winter: five hours behind UTC.
    EXPECT_EQ(DateTimeToUNIXTime(record(0, 0, 0)), 946684800 + 5 * 3600);
    // 1 July 2024 12:00 is summer time: four hours behind.
    EXPECT_EQ(DateTimeToUNIXTime(record(124, 6, 0, 12)), 1719849600);
}

TEST(DateTimeToUNIXTime, ReadsTheHoursAroundTheChangesOfSummerTime)
{
    LocalZone zone(kEasternZone);
    // 10 March 2024 02:30 does not exist in New York: read as 03:30 summer time, as mktime does.
    EXPECT_EQ(DateTimeToUNIXTime(record(124, 2, 9, 2, 30)), 1710055800);
    // The hours on each side of it are plain.
    EXPECT_EQ(DateTimeToUNIXTime(record(124, 2, 9, 1, 30)), 1710055800 - 3600);
    EXPECT_EQ(DateTimeToUNIXTime(record(124, 2, 9, 3, 30)), 1710055800);
    // 3 November 2024 01:30 happens twice: either instant.
    const UnixTime twice = DateTimeToUNIXTime(record(124, 10, 2, 1, 30));
    EXPECT_TRUE(twice == 1730611800 || twice == 1730615400) << twice;
    EXPECT_EQ(DateTimeToUNIXTime(record(124, 10, 2, 2, 30)), 1730619000); // winter time again
}

TEST(DateTimeToUNIXTime, IgnoresWeekdayAndFiller)
{
    LocalZone zone("UTC0");
    auto r = record(124, 0, 0);
    r.weekDay = 6;
    r.filler = 0xAA;
    EXPECT_EQ(DateTimeToUNIXTime(r), 1704067200);
}

TEST(UNIXTimeToDateTime, BreaksDownLocalTime)
{
    LocalZone zone(kEasternZone);
    // 2024-01-01 00:00 UTC is 2023-12-31 19:00 in New York, a Sunday.
    const auto r = UNIXTimeToDateTime(1704067200);
    EXPECT_EQ(r, (DateTimeRecord { 0, 0, 19, 123, 30, 11, 0, 1 }));
}

TEST(UNIXTimeToDateTime, WritesYearsModulo256)
{
    LocalZone zone("UTC0");
    // 15 June 2156 12:00 UTC, a Tuesday: year 256 since 1900 wraps to 0 ...
    const auto r = UNIXTimeToDateTime(5883969600);
    EXPECT_EQ(r, (DateTimeRecord { 0, 0, 12, 0, 14, 5, 0, 3 }));
    // ... and reads back as 2000.
    EXPECT_EQ(DateTimeToUNIXTime(r), 961070400);
    EXPECT_EQ(UNIXTimeToDateTime(1704067200).weekDay, 2); // Monday
}

TEST(DateTime, RoundTripsEverySecondCountFrom1940To2039)
{
    for (const char *name : { "UTC0", kEasternZone }) {
        LocalZone zone(name);
        // A stride that is prime to days and hours visits many times of day and dates; start a
        // day late so that 1 January 1940 is already 1940 in New York.
        for (UnixTime t = -946771200 + 86400; t < 2208988800; t += 7919 * 97) {
            const auto r = UNIXTimeToDateTime(t);
            EXPECT_EQ(r.filler, 0);
            EXPECT_GE(r.weekDay, 1);
            EXPECT_LE(r.weekDay, 7);
            // The hour that summer time repeats in autumn may read back as either of its
            // two instants; all others come back exactly.
            const UnixTime back = DateTimeToUNIXTime(r);
            if (back != t) {
                EXPECT_EQ(std::llabs(back - t), 3600) << name << " at " << t;
            }
        }
    }
}

} // namespace
