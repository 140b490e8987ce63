#include "platform/StrictText.h"

#include <gtest/gtest.h>

#include <limits>

TEST (StateText, StrictNumberReaders)
{
    int i = 0;
    double d = 0;
    std::uint32_t c = 0;
    EXPECT_TRUE (statetext::parseInt (" -42 ", i));   EXPECT_EQ (i, -42);
    EXPECT_FALSE (statetext::parseInt ("4x", i));
    EXPECT_FALSE (statetext::parseInt ("", i));
    EXPECT_FALSE (statetext::parseInt ("2147483648", i));
    EXPECT_TRUE (statetext::parseInt ("-2147483648", i));
    EXPECT_TRUE (statetext::parseFiniteDouble ("1.5e3", d)); EXPECT_DOUBLE_EQ (d, 1500.0);
    EXPECT_TRUE (statetext::parseFiniteDouble ("-.25", d));  EXPECT_DOUBLE_EQ (d, -0.25);
    for (const char* bad : { "nan", "inf", "-inf", "1e999", "1.0.0", "e5", "-", "", "1,5" })
        EXPECT_FALSE (statetext::parseFiniteDouble (bad, d)) << bad;
    EXPECT_EQ (statetext::leadingInt ("  -12abc"), -12);
    EXPECT_EQ (statetext::leadingInt ("99999999999999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ (statetext::leadingInt ("x"), 0);
    EXPECT_TRUE (statetext::parseArgb ("-1118482", c));   EXPECT_EQ (c, 0xffeeeeeeu);
    EXPECT_TRUE (statetext::parseArgb ("4293848814", c)); EXPECT_EQ (c, 0xffeeeeeeu);
    EXPECT_FALSE (statetext::parseArgb ("4294967296", c));
}
