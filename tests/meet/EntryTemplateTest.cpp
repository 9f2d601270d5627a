#include "meet/EntryTemplate.h"

#include <gtest/gtest.h>

namespace wavelo::meet {
namespace {

TEST(EntryTemplate, PlaceholdersAreFilledOnce) {
    EntryTemplateValues v;
    v.name = "Muster, @AGE@"; // a value is never expanded again
    v.age = "12";
    v.clubRegion = "ZH";
    v.eventDate = "1. Juni 2024";
    v.eventDateShort = "01.06.24";
    v.rank = "1.";
    EXPECT_EQ(fillEntryTemplate("@NAME@ (@AGE@) @RANK@", v), "Muster, @AGE@ (12) 1.");
    EXPECT_EQ(fillEntryTemplate("@CLUB_REGION@", v), "ZH@"); // no closing '@' in this placeholder
    EXPECT_EQ(fillEntryTemplate("@EVENT_DATE@ / @EVENT_DATE_SHORT@", v), "1. Juni 2024 / 01.06.24");
    EXPECT_EQ(fillEntryTemplate("a@b @UNKNOWN@", v), "a@b @UNKNOWN@");
}

} // namespace
} // namespace wavelo::meet
