/*
 * Checks the shared Nations table: lookups by three-letter code, which the test expects to ignore
 * case, the postcode, registration, region and state sections, and the shape of every entry in the
 * nation list.
 */
#include "core/values/Nations.h"

#include <gtest/gtest.h>
#include <set>

using namespace wavelo::core;

TEST(Nations, LooksUpNationsRegionsAndStates) {
    const Nations& n = Nations::instance();
    EXPECT_GE(n.section("NATIONS").size(), 210u);
    EXPECT_EQ(n.nationName("AUT"), "Austria");
    EXPECT_EQ(n.nationName("sui"), "Switzerland");
    EXPECT_EQ(n.nationName("USA"), "United States");
    // An unknown code, or an empty region code, yields an empty string rather than an error.
    EXPECT_EQ(n.nationName("XXX"), "");
    EXPECT_EQ(n.postcodeOf("GER"), "DE");
    EXPECT_EQ(n.postcodeOf("SUI"), "CH");
    EXPECT_EQ(n.regionName("ROS", "SUI"), "Region Ostschweiz");
    EXPECT_EQ(n.regionName("", "SUI"), "");
    // A nation without a region section offers its states.
    EXPECT_EQ(n.regionName("QC", "CAN"), "Québec");
    EXPECT_TRUE(n.regions("ZZZ").empty());
    EXPECT_EQ(Nations::helpLines({{"ROS", "Region Ostschweiz"}}).front(), "ROS - Region Ostschweiz");
    for (const char* s : {"POSTCODES", "NATIONS_POSTCODES", "REGISTRATIONS_SUI"})
        EXPECT_FALSE(n.section(s).empty()) << s;
    for (const char* nat : {"AUT", "FRA", "GBR", "GER", "POL", "POR", "SUI", "USA"})
        EXPECT_FALSE(n.section(std::string("REGIONS_") + nat).empty()) << nat;
    for (const char* nat : {"AUS", "AUT", "CAN", "FRA", "GBR", "GER", "IRL", "SUI", "USA"})
        EXPECT_FALSE(n.section(std::string("STATES_") + nat).empty()) << nat;
}

TEST(Nations, EveryNationCodeIsThreeLettersAndUnique) {
    // Every code must be exactly three characters long, have a name and appear once; the set
    // records each code seen, so a repeat fails the insert.
    std::set<std::string> seen;
    for (const auto& [code, name] : Nations::instance().section("NATIONS")) {
        EXPECT_EQ(code.size(), 3u) << code;
        EXPECT_FALSE(name.empty()) << code;
        EXPECT_TRUE(seen.insert(code).second) << code;
    }
}
