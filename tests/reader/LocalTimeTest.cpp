// SPDX-License-Identifier: Apache-2.0
// The hour-cached local time against localtime_r, in zones with summer time, half-hour
// offsets, a half-hour summer shift and leap seconds, hour by hour over whole years, and
// after the zone changes.
#include "reader/LocalTime.h"
#include "core/convert/LocalZone.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quillane::test {
namespace {

struct Zone {
    const char *name;
    const char *needs; // a zone file it needs, or nullptr for a rule written out
};

TEST(LocalTime, AgreesWithTheLibraryEveryHourOfWholeYears)
{
    const Zone zones[] = {
        { "UTC0", nullptr },
        { kEasternZone, nullptr },
        { "IST-5:30", nullptr },
        { "Australia/Lord_Howe", "/usr/share/zoneinfo/Australia/Lord_Howe" },
        { "Europe/London", "/usr/share/zoneinfo/Europe/London" },
        { "right/UTC", "/usr/share/zoneinfo/right/UTC" },
    };
    // Years with and without the changes of their rules, and the end of 32-bit time.
    const int years[] = { 1971, 1987, 2007, 2024, 2038 };
    for (const Zone &zone : zones) {
        if (zone.needs && !std::filesystem::exists(zone.needs))
            continue;
        LocalZone local(zone.name);
        int checked = 0;
        for (const int year : years) {
            const std::int64_t start = (std::int64_t(year) - 1970) * 365 * 86400;
            for (std::int64_t hour = 0; hour < 366 * 24; ++hour) {
                for (const std::int64_t into : { 0, 1, 1799, 1800, 3599 }) {
                    const std::int64_t t = start + hour * 3600 + into;
                    const auto seconds = static_cast<std::time_t>(t);
                    std::tm expected {};
                    ASSERT_TRUE(localtime_r(&seconds, &expected));
                    std::tm got {};
                    ASSERT_TRUE(reader::localTime(t, got)) << zone.name << " " << t;
                    ++checked;
                    if (got.tm_year != expected.tm_year || got.tm_mon != expected.tm_mon
                        || got.tm_mday != expected.tm_mday || got.tm_hour != expected.tm_hour
                        || got.tm_min != expected.tm_min || got.tm_sec != expected.tm_sec
                        || got.tm_gmtoff != expected.tm_gmtoff) {
                        ADD_FAILURE()
                            << zone.name << " at " << t << ": " << got.tm_hour << ":" << got.tm_min
                            << ":" << got.tm_sec << " (offset " << got.tm_gmtoff
                            << ") but the library says " << expected.tm_hour << ":"
                            << expected.tm_min << ":" << expected.tm_sec << " (offset "
                            << expected.tm_gmtoff << ")";
                        return;
                    }
                }
            }
        }
        EXPECT_GT(checked, 0) << zone.name;
    }
}

TEST(LocalTime, FollowsAChangeOfZone)
{
    const std::int64_t t = 1'700'000'000; // 22:13:20 UTC
    std::tm utc {};
    std::tm eastern {};
    {
        LocalZone zone("UTC0");
        ASSERT_TRUE(reader::localTime(t, utc));
    }
    {
        LocalZone zone(kEasternZone);
        ASSERT_TRUE(reader::localTime(t, eastern));
    }
    EXPECT_EQ(utc.tm_hour, 22);
    EXPECT_EQ(eastern.tm_hour, 17);
    EXPECT_EQ(eastern.tm_gmtoff, -5 * 3600);
}

} // namespace
} // namespace quillane::test
