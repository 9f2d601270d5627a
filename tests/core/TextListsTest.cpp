/*
 * Checks the text helpers. These cover semicolon lists with 1-based items, expansion of number
 * ranges, folding and capitalising of names, swimmer names built under a NameStyle, money as text
 * and parsed back, and the fmt formatter, which fills only the arguments it is given.
 */
#include "core/values/TextLists.h"
#include "core/values/Money.h"
#include "core/values/TextFormat.h"

#include <gtest/gtest.h>

using namespace wavelo;
using namespace wavelo::core;

TEST(TextLists, SemicolonLists) {
    // Items are counted from 1 and empty items count. An index past the end gives empty text.
    EXPECT_EQ(listCount("a;;c"), 3);
    EXPECT_EQ(listCount(""), 0);
    EXPECT_EQ(listItem("a;;c", 2), "");
    EXPECT_EQ(listItem("a;;c", 3), "c");
    EXPECT_EQ(listItem("a;;c", 4), "");
    EXPECT_EQ(joinList({"a", "b"}, '\t'), "a\tb");
}

TEST(TextLists, NumberLists) {
    // Commas, spaces and semicolons all separate numbers. An upward range is expanded, a downward
    // one keeps just its two ends, and 0 becomes 1.
    EXPECT_EQ(expandNumberListText("1-3,5"), "1;2;3;5");
    EXPECT_EQ(expandNumberListText("4 6;8"), "4;6;8");
    EXPECT_EQ(expandNumberListText("5-3"), "5;3"); // downwards: not expanded
    EXPECT_EQ(expandNumberListText(""), "");
    EXPECT_EQ(expandNumberListText("0"), "1");
    // A huge range is clamped, never expanded to billions of numbers.
    EXPECT_EQ(expandNumberList("1-2000000000").size(), 32767u);
    EXPECT_EQ(expandNumberList("32760-99999999999999999999").size(), 8u);
}

TEST(TextLists, FoldsAndCapitalisesNames) {
    EXPECT_EQ(foldName("Müller"), "Mueller");
    // German umlauts fold to two letters and other accented Latin letters to their base letter. A
    // letter with no folding is kept, or replaced by a space when the second argument is true.
    EXPECT_EQ(foldName("ÄÖÜäöü"), "AEOEUEaeoeue");
    EXPECT_EQ(foldName("Ça Île Ñoño Ëlé"), "Ca Ile Nono Ele");
    EXPECT_EQ(foldName("Łukasz"), "Łukasz");
    EXPECT_EQ(foldName("Łukasz", true), " ukasz");
    // Each part after a space or hyphen gets one capital with the rest in lower case, including
    // letters outside ASCII.
    EXPECT_EQ(capitalizeName("jean-PIERRE de la tour"), "Jean-Pierre De La Tour");
    EXPECT_EQ(capitalizeName("ÖZIL"), "Özil");
}

TEST(TextLists, SwimmerNames) {
    NameStyle style;
    // A default NameStyle prints the family name, a comma, then the first name.
    EXPECT_EQ(swimmerName("Muster", "Anna", style), "Muster, Anna");
    style.familyUpper = true;
    style.comma = false;
    style.familyFirst = false;
    EXPECT_EQ(swimmerName("Müller", "Christian", style), "Christian MÜLLER");
    EXPECT_EQ(swimmerName("Müller", "Christian", style, true), "Ch. MÜLLER");
    // shortFirstName gives "Ch." for chloé but "É." for Élodie, and empty text for empty text.
    EXPECT_EQ(shortFirstName("chloé"), "Ch.");
    EXPECT_EQ(shortFirstName("Élodie"), "É.");
    EXPECT_EQ(shortFirstName(""), "");
}

TEST(Money, TextForms) {
    // Money counts units of a ten-thousandth, so 12345000 prints as 1,234.50. Whole amounts end in
    // ".-", and zero prints "-.--" unless options {true, ""} ask for empty text.
    EXPECT_EQ(moneyText(Money{12345000}), "1,234.50");
    EXPECT_EQ(moneyText(Money{120000}), "12.-");
    EXPECT_EQ(moneyText(Money{0}), "-.--");
    EXPECT_EQ(moneyText(Money{0}, {true, ""}), "");
    EXPECT_EQ(moneyText(Money{50000}, {false, "CHF"}), "CHF  5.-");
    EXPECT_EQ(moneyText(Money{-12345}), "-1.23");
    EXPECT_EQ(moneyText(Money{12350}), "1.24"); // half away from zero
    EXPECT_EQ(moneyText(Money{10000000000000}), "1,000,000,000.-");
}

TEST(Money, Parses) {
    // Either '.' or ',' works as the decimal mark, with ',' taken as a thousands mark before '.',
    // and an apostrophe as a thousands mark. A sign is allowed. Letters, empty text and five
    // decimals yield nothing.
    EXPECT_EQ(parseMoney("12.50")->units, 125000);
    EXPECT_EQ(parseMoney("12,50")->units, 125000);
    EXPECT_EQ(parseMoney("1,234.5")->units, 12345000);
    EXPECT_EQ(parseMoney("1'234")->units, 12340000);
    EXPECT_EQ(parseMoney("-3")->units, -30000);
    EXPECT_FALSE(parseMoney("12a"));
    EXPECT_FALSE(parseMoney(""));
    EXPECT_FALSE(parseMoney("1.23456"));
}

TEST(TextFormat, FillsOnlyWhatItIsGiven) {
    EXPECT_EQ(fmt("Lauf %d", 3), "Lauf 3");
    EXPECT_EQ(fmt("%s, %s", "a", "b"), "a, b");
    // A missing argument prints <?>. Unknown conversions and a lone % are copied, and a text given
    // for %d is printed as text.
    EXPECT_EQ(fmt("%s and %d", "a"), "a and <?>");
    EXPECT_EQ(fmt("%3d|%-3s|%03d", 7, "x", 5), "  7|x  |005");
    EXPECT_EQ(fmt("100%% %n %"), "100% %n %");
    EXPECT_EQ(fmt("%d", "text"), "text");
}
