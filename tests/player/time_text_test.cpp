// Times as the player writes them on its lines and in its messages.
#include <gtest/gtest.h>

#include <string>

#include "time_text.h"

// Whole seconds, never rounded up (59.9 is still 0:59), minutes not wrapped into hours,
// and nothing before the start: a negative time shows as the start.
TEST(TimeText, ClockTextCountsWholeMinutesAndSeconds)
{
    struct row {
        double seconds;
        int minute_digits;
        const char *shown;
    } rows[] = {
        {0, 1, "0:00"},     {0.999, 1, "0:00"},   {59.9, 1, "0:59"},   {60, 1, "1:00"},
        {187, 1, "3:07"},   {599.5, 1, "9:59"},   {600, 1, "10:00"},   {3599, 1, "59:59"},
        {3600, 1, "60:00"}, {3661.5, 1, "61:01"}, {6000, 1, "100:00"}, {-0.5, 1, "0:00"},
        {-61, 1, "0:00"},   {0, 2, "00:00"},      {187, 2, "03:07"},   {600, 2, "10:00"},
        {3600, 2, "60:00"}, {6000, 2, "100:00"},  {-5, 2, "00:00"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::to_string(r.seconds) + " s, " + std::to_string(r.minute_digits) +
                     " minute digits");
        EXPECT_EQ(cda_play::clock_text(r.seconds, r.minute_digits), r.shown);
    }
    EXPECT_EQ(cda_play::clock_text(187), "3:07");  // one minute digit unless asked for more
}

// Two decimals, rounded to the nearest; messages drop the zeros after the point and the
// point itself, but never a zero of the whole seconds.
TEST(TimeText, SecondsAreRoundedToTwoDecimals)
{
    struct row {
        double value;
        const char *decimals;
        const char *seconds;
    } rows[] = {
        {17, "17.00", "17"},
        {17.5, "17.50", "17.5"},
        {17.33, "17.33", "17.33"},
        {17.333, "17.33", "17.33"},
        {17.336, "17.34", "17.34"},
        {17.996, "18.00", "18"},
        {10, "10.00", "10"},
        {100, "100.00", "100"},
        {0, "0.00", "0"},
        {0.004, "0.00", "0"},
        {0.006, "0.01", "0.01"},
        {0.1, "0.10", "0.1"},
        {290.0 / 75, "3.87", "3.87"},  // the module's end guard
        {1000.0 / 75, "13.33", "13.33"},
        {99.999, "100.00", "100"},
        {-1.5, "-1.50", "-1.5"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(cda_play::two_decimals(r.value), r.decimals);
        EXPECT_EQ(cda_play::seconds_text(r.value), r.seconds);
    }
}
