/*
 * Tests the LENEX layer: value formats for times, dates and integers, and the element tree's
 * collections and attributes. The parser is checked for its messages on malformed documents in the
 * tag dialect, and writing is checked by saving and reloading through every container kind.
 * Further tests cover the person and event index with its flags, zip name and size safety, and the
 * scramble that undoes itself. Cut-off or over-nested documents must be refused in both the tag
 * dialect and the version-3 attribute form. doc() wraps a body in a LENEX root with a VERSION
 * element, so each parse case differs only in the part under test.
 */
#include "exchange/Lenex.h"
#include "exchange/LnxParser.h"
#include "exchange/SafeZip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

using namespace wavelo::exchange;

namespace {
// Compares whole messages, so expected texts must include the "Line n:" prefix and the trailing "
// !".
bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The default version is a current one; an older one passed in gives the expired-version warning.
std::string doc(const std::string& body, const std::string& version = "01.03.0007") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LENEX>\n <VERSION>" + version + "</VERSION>\n" + body +
           "</LENEX>\n";
}

} // namespace

TEST(LnxValues, SwimTimeForms) {
    // 623040 is 1:02.34, written with the given prefix letter and hours and minutes padded to two
    // digits.
    EXPECT_EQ(formatLnxTime(623040, 'V'), "V00h01:02.34");
    EXPECT_EQ(formatLnxTime(wavelo::core::kMaxTime, 'E'), "E00h59:59.99");
    EXPECT_EQ(parseLnxTime("V00h01:02.34", 'V'), 623040);
    // Reading with 'A' accepts any prefix letter.
    EXPECT_EQ(parseLnxTime("V00h01:02.34", 'A'), 623040);
    EXPECT_EQ(parseLnxTime("V00h01:02.34", 'E'), 0); // another prefix reads as no time
    EXPECT_EQ(parseLnxTime("", 'A'), 0);
    // A day that does not exist gives a null date instead of rolling over into March.
    EXPECT_EQ(parseLnxDate("20250230"), QDate());
    EXPECT_EQ(parseLnxDate("20250228"), QDate(2025, 2, 28));
    EXPECT_EQ(formatLnxDate(QDate()), "");
    // Trailing junk makes the whole value 0, not 12.
    EXPECT_EQ(parseLnxInt("12x"), 0);
}

// A collection must be built from a collection tag, and it accepts only its own item kind. SPLITS
// holds data items, so the plain addItem throws while addDataItem does not.
TEST(LnxElements, CollectionsRefuseWrongItems) {
    EXPECT_THROW((void)TLnxCollection(lnx::CLUB), LnxError);
    TLnxCollection clubs(lnx::CLUBS);
    EXPECT_THROW(clubs.append(std::make_unique<TLnxDataElement>(lnx::NAME)), LnxError);
    TLnxCollection splits(lnx::SPLITS);
    EXPECT_EQ(splits.itemKind(), lnx::SPLIT);
    EXPECT_THROW(splits.addItem(), LnxError);
    EXPECT_NO_THROW(splits.addDataItem("V00h00:30.00"));
}

// Setting an existing attribute overwrites its value in place, so the order stays TYPE, CURRENCY.
// Removing TYPE moves CURRENCY to the front.
TEST(LnxElements, AttributesReplaceInPlace) {
    TLnxDataElement fee(lnx::FEE);
    fee.setAttribute(TLnxAttribute::lxaTYPE, "CLUB");
    fee.setAttribute(TLnxAttribute::lxaCURRENCY, "EUR");
    fee.setAttribute(TLnxAttribute::lxaTYPE, "PERSON");
    ASSERT_EQ(fee.attributes().size(), 2u);
    EXPECT_EQ(fee.attributes()[0].second, "PERSON");
    fee.removeAttribute(TLnxAttribute::lxaTYPE);
    EXPECT_EQ(fee.attributes()[0].first, TLnxAttribute::lxaCURRENCY);
}

struct ParseCase {
    const char* name;
    std::string text;
    std::string error;   // expected in errors (empty: none expected)
    std::string warning; // expected in warnings
};

class LnxParseCases : public ::testing::TestWithParam<ParseCase> {};

// Expected errors and warnings are looked up by exact text. When a case expects no error, the
// error list must be empty, but other warnings are allowed.
TEST_P(LnxParseCases, Messages) {
    const auto& c = GetParam();
    TLenex lx;
    lx.loadFromBytes(c.text, "x.lef");
    if (!c.error.empty())
        EXPECT_TRUE(contains(lx.errors(), c.error)) << ::testing::PrintToString(lx.errors());
    else
        EXPECT_TRUE(lx.errors().empty()) << ::testing::PrintToString(lx.errors());
    if (!c.warning.empty()) {
        EXPECT_TRUE(contains(lx.warnings(), c.warning)) << ::testing::PrintToString(lx.warnings());
    }
}

// Each case's name field becomes the test name. Some cases only warn, so loading goes on after
// them.
INSTANTIATE_TEST_SUITE_P(
    Dialect, LnxParseCases,
    ::testing::Values(
        ParseCase{"lowerRoot", "<?xml version=\"1.0\"?>\n<lenex></lenex>", "Line 2: No LENEX - File !", ""},
        ParseCase{"singleQuote",
                  "<LENEX>\n<VERSION>01.03.0007</VERSION>\n<COMPETITIONS x='a'>\n</COMPETITIONS></LENEX>",
                  "Line 3: Quote \" expected !", ""},
        ParseCase{"expired", doc("", "01.02.0003"), "", "Expired LENEX - Version !"},
        ParseCase{"noVersion", "<LENEX></LENEX>", "", "Expired LENEX - Version !"},
        ParseCase{"childInData", doc(" <CONSTRUCTOR><NAME>A<VERSION>B</VERSION></NAME></CONSTRUCTOR>\n"), "",
                  "Line 5: No child elements allowed !"},
        ParseCase{"unknownNested", doc(" <FOO><FOO><NAME>x</NAME></FOO></FOO>\n <COMPETITIONS></COMPETITIONS>\n"), "",
                  "Line 4: Unknown Tag: FOO !"},
        ParseCase{"unallowed", doc(" <CLUBS><NAME>x</NAME></CLUBS>\n"), "Line 4: Unallowed tag in collection: NAME !",
                  ""},
        ParseCase{"unexpectedEnd", doc(" <CONSTRUCTOR></CONTACT></CONSTRUCTOR>\n"),
                  "Line 4: Unexpected tag: /CONTACT !", ""},
        ParseCase{"data", doc(" <CONSTRUCTOR>loose</CONSTRUCTOR>\n"), "", "Line 4: Unexpected Data !"},
        ParseCase{"noEquals", doc(" <CONSTRUCTOR id>\n</CONSTRUCTOR>\n"), "Line 4: = expected !", ""},
        ParseCase{"strayValue", doc(" <CONSTRUCTOR \"v\">\n</CONSTRUCTOR>\n"), "Line 4: Unexpected value \"v\" !", ""},
        ParseCase{"slash", doc(" <CONSTRUCTOR / x>\n"), "Line 4: > expected !", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The NAME keeps its text "A" and drops the nested VERSION. NAME gets error level 3 and the root
// level 2.
TEST(LnxParser, ChildInDataKeepsText) {
    TLenex lx;
    lx.loadFromBytes(doc(" <CONSTRUCTOR><NAME>A<VERSION>B</VERSION></NAME></CONSTRUCTOR>\n"), "x.lef");
    auto* c = lx.root()->findObject(lnx::CONSTRUCTOR);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->text(lnx::NAME), "A");
    EXPECT_FALSE(c->has(lnx::VERSION));
    EXPECT_EQ(c->find(lnx::NAME)->errorLevel(), 3);
    EXPECT_EQ(lx.root()->errorLevel(), 2);
}

// The self-closing unknown tag must be skipped by itself; the CONSTRUCTOR that follows is still
// read.
TEST(LnxParser, SelfClosingUnknownTagDoesNotSwallowTheRest) {
    TLenex lx;
    lx.loadFromBytes(doc(" <FOO a=\"1\"/>\n <CONSTRUCTOR><NAME>after</NAME></CONSTRUCTOR>\n"), "x.lef");
    ASSERT_TRUE(lx.root());
    ASSERT_TRUE(lx.root()->findObject(lnx::CONSTRUCTOR));
    EXPECT_EQ(lx.root()->findObject(lnx::CONSTRUCTOR)->text(lnx::NAME), "after");
}

// A leading BOM is accepted. Named and numeric entities are decoded to UTF-8, with é as two bytes,
// and the unknown "&bogus;" is kept as it stands.
TEST(LnxParser, EntitiesDecodedAndBomAccepted) {
    TLenex lx;
    lx.loadFromBytes("\xEF\xBB\xBF" +
                         doc(" <CONSTRUCTOR><NAME>A &amp; B &lt;&#233;&#x41;&gt; &bogus;</NAME></CONSTRUCTOR>\n"),
                     "x.lef");
    ASSERT_TRUE(lx.errors().empty());
    EXPECT_EQ(lx.root()->findObject(lnx::CONSTRUCTOR)->text(lnx::NAME), "A & B <\xC3\xA9"
                                                                        "A> &bogus;");
}

// The declared ISO-8859-1 encoding is honoured: the single byte for ü becomes its two-byte UTF-8
// form.
TEST(LnxParser, Latin1DocumentIsDecoded) {
    TLenex lx;
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<LENEX><VERSION>01.03.0007</VERSION>"
                       "<CONSTRUCTOR><NAME>M\xFCller</NAME></CONSTRUCTOR></LENEX>";
    lx.loadFromBytes(text, "x.lef");
    EXPECT_EQ(lx.root()->findObject(lnx::CONSTRUCTOR)->text(lnx::NAME), "M\xC3\xBCller");
}

namespace {
// A whole meet in the dialect, with every element kind the readers use.
std::unique_ptr<TLnxObject> sampleMeet() {
    // Ids given to addItem (7 for the event, 1 for the category, 3 for the person) are what
    // findEvent, findCat and findPerson look up later. The result and the entry refer to event 7
    // through EID.
    auto root = std::make_unique<TLnxObject>(lnx::LENEX);
    root->setText(lnx::VERSION, TLenex::kWriteVersion);
    root->append(TLenex::makeConstructor());
    auto* comp = root->addCollection(lnx::COMPETITIONS)->addItem();
    comp->setText(lnx::NAME, "Meet \"A\" & <B>");
    comp->setInteger(lnx::PL, 25);
    comp->setText(lnx::PM, "m");
    comp->setText(lnx::TI, "A");
    // Both calls look up the CLUB fee; the first must create it, since the competition has none
    // yet.
    comp->findByAttribute(lnx::FEE, TLnxAttribute::lxaTYPE, "CLUB", true)->setValue("1250");
    comp->findByAttribute(lnx::FEE, TLnxAttribute::lxaTYPE, "CLUB", true)
        ->setAttribute(TLnxAttribute::lxaCURRENCY, "EUR");
    auto* period = comp->addCollection(lnx::PERIODS)->addItem();
    period->setInteger(lnx::NUM, 1);
    period->setDate(lnx::DATE, QDate(2025, 5, 3));
    period->setText(lnx::TIME, "0930");
    auto* ev = period->addCollection(lnx::EVENTS)->addItem(7);
    ev->setInteger(lnx::NUM, 1);
    ev->setInteger(lnx::DIS, 100);
    ev->setText(lnx::STR, "FR");
    ev->setText(lnx::SEX, "F");
    ev->setInteger(lnx::DISCNT, 1);
    ev->setText(lnx::TYPE, "TIM");
    auto* cat = ev->addCollection(lnx::CATS)->addItem(1);
    cat->setInteger(lnx::MIN, 10);
    cat->setInteger(lnx::MAX, 12);
    cat->setSwimTime(lnx::LCT, 900000, 'L');
    auto* club = comp->addCollection(lnx::CLUBS)->addItem();
    club->setText(lnx::NAME, "Club");
    club->setText(lnx::CODE, "CLB");
    auto* p = club->addCollection(lnx::PERSONS)->addItem(3);
    p->setText(lnx::NAME, "Family");
    p->setText(lnx::FNAME, "First");
    p->setDate(lnx::BIRTHDATE, QDate(2013, 4, 5));
    auto* res = p->addCollection(lnx::RESULTS)->addItem();
    res->setInteger(lnx::EID, 7);
    res->setSwimTime(lnx::TIME, 623040, 'V');
    auto* split = res->addCollection(lnx::SPLITS)->addDataItem(formatLnxTime(300000, 'V'));
    split->setAttribute(TLnxAttribute::lxaDIS, "50");
    auto* e = p->addCollection(lnx::ENTRIES)->addItem();
    e->setInteger(lnx::EID, 7);
    e->setSwimTime(lnx::TIME, 633040, 'E');
    return root;
}
} // namespace

// Saves the same tree in every container mode, loads what was written, and compares it with the
// plain document text. The ext table is indexed by the enum's value, so it must follow the enum's
// order. Zip and ScrambledLxf both write ".lxf"; each file is read back before the next save
// overwrites it.
TEST(LnxWriter, RoundTripIsLosslessInEveryContainer) {
    QTemporaryDir dir;
    auto root = sampleMeet();
    root->findObject(lnx::CONSTRUCTOR)->setText(lnx::MOBILE, "0"); // zero values are not written
    std::string expected;
    for (auto mode : {LnxContainer::Plain, LnxContainer::Zip, LnxContainer::ScrambledRxf, LnxContainer::ScrambledLxf,
                      LnxContainer::Lxb}) {
        std::string path = (dir.path() + "/out meet.lef").toStdString();
        ASSERT_TRUE(TLenex::saveToFile(*root, path, mode));
        // The reference text is produced once, after the first save.
        if (expected.empty())
            expected = TLenex::documentText(*root);
        const char* ext[] = {".lef", ".lxf", ".rxf", ".lxf", ".lxb"};
        std::string written = (dir.path() + "/out meet").toStdString() + ext[static_cast<int>(mode)];
        TLenex lx;
        ASSERT_TRUE(lx.loadFromFile(written)) << ::testing::PrintToString(lx.errors());
        EXPECT_EQ(lx.scrambled(), mode == LnxContainer::ScrambledRxf || mode == LnxContainer::ScrambledLxf);
        EXPECT_EQ(TLenex::documentText(*lx.root()), expected);
        EXPECT_TRUE(lx.warnings().empty()) << ::testing::PrintToString(lx.warnings());
        ASSERT_TRUE(lx.selectCompetition(0));
        ASSERT_TRUE(lx.findPerson(3));
        EXPECT_EQ(lx.findEvent(7)->integer(lnx::DIS), 100);
        EXPECT_TRUE(lx.findCat(7, 1));
        EXPECT_EQ(lx.meetYear(), 2025);
        EXPECT_EQ(lx.findPerson(3)->flags(), 0); // flags sit on clubs and events
        EXPECT_EQ(lx.competition()->text(lnx::NAME), "Meet \"A\" & <B>");
    }
    EXPECT_EQ(expected.find("MOBILE"), std::string::npos);
    EXPECT_NE(expected.find("encoding=\"ISO-8859-1\""), std::string::npos); // every text fits the first page
    // A scrambled .rxf must start with these two fixed bytes.
    if (QFile f(dir.path() + "/out meet.rxf"); f.open(QIODevice::ReadOnly)) {
        QByteArray b = f.read(2);
        EXPECT_EQ(static_cast<unsigned char>(b[0]), 0xAF);
        EXPECT_EQ(static_cast<unsigned char>(b[1]), 0xB5);
    }
}

// A second person with id 3 in the same club is reported as a duplicate and gets error level 3.
// The club's flags are set from its persons' entries and results.
TEST(LnxIndex, DuplicatesAndFlags) {
    auto root = sampleMeet();
    auto* club = root->findCollection(lnx::COMPETITIONS)->item(0)->findCollection(lnx::CLUBS)->item(0);
    club->findCollection(lnx::PERSONS)->addItem(3)->setText(lnx::NAME, "Other");
    TLenex lx;
    lx.loadFromBytes(TLenex::documentText(*root), "dup.lef");
    bool found = false;
    for (const auto& e : lx.errors())
        found |= e.find("Duplicate PERSON id !") != std::string::npos;
    EXPECT_TRUE(found);
    lx.selectCompetition(0);
    auto* c = lx.competition()->findCollection(lnx::CLUBS)->item(0);
    EXPECT_EQ(c->flags(), lnxflag::HasEntries | lnxflag::IndivEntries | lnxflag::HasResults | lnxflag::IndivResults);
    auto* second = c->findCollection(lnx::PERSONS)->item(1);
    EXPECT_EQ(second->errorLevel(), 3);
}

TEST(LnxContainers, LefCountAndSafety) {
    // No .lef inside.
    TLenex lx;
    // A zip without any .lef is refused with the one-.lef message.
    EXPECT_FALSE(lx.loadFromBytes(SafeZip::pack("readme.txt", "x").value(), "a.lxf"));
    EXPECT_TRUE(contains(lx.errors(), ".LXF File should contain one .LEF - file !"));
    // Unsafe names are refused.
    for (std::string bad : {"../evil.lef", "/abs.lef", "dir\\x.lef", "a/../../b.lef", "C:x.lef"}) {
        EXPECT_FALSE(isSafeZipName(bad)) << bad;
        EXPECT_FALSE(lx.loadFromBytes(SafeZip::pack(bad, doc("")).value(), "a.lxf")) << bad;
    }
    // ".." inside a file name is allowed; only ".." as a whole path part is refused.
    EXPECT_TRUE(isSafeZipName("dir/meet..lef"));
    // Cap on extracted size.
    auto zip = SafeZip::open(SafeZip::pack("big.lef", std::string(100000, 'a')).value());
    ASSERT_TRUE(zip);
    // The second argument caps the extracted size: 1000 refuses the 100000-byte entry, while a cap
    // of exactly 100000 allows it.
    EXPECT_FALSE(zip->read("big.lef", 1000));
    EXPECT_TRUE(zip->read("big.lef", 100000));
    // Not a zip at all.
    EXPECT_FALSE(lx.loadFromBytes("garbage", "a.lxf"));
    EXPECT_FALSE(lx.errors().empty());
}

// The data file holds two .lef entries and must be refused. A missing file fails with its own
// message.
TEST(LnxContainers, TwoLefEntriesAreRejected) {
    QTemporaryDir dir;
    TLenex lx;
    EXPECT_FALSE(lx.loadFromFile(WAVELO_SOURCE_DIR "/tests/data/exchange/two_lef.lxf"));
    EXPECT_TRUE(contains(lx.errors(), ".LXF File should contain one .LEF - file !"));
    EXPECT_FALSE(lx.loadFromFile((dir.path() + "/missing.lef").toStdString()));
    EXPECT_TRUE(contains(lx.errors(), "Can not open file !"));
}

TEST(LnxContainers, ScrambleIsItsOwnInverse) {
    // Lengths around and past 1024 bytes, filled with varied nonzero bytes. One pass must change
    // the data and a second must restore it exactly.
    for (std::size_t n : {2u, 700u, 1024u, 1500u, 5000u}) {
        std::string b(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            b[i] = static_cast<char>(i * 7);
        std::string s = b;
        scrambleContainer(s);
        EXPECT_NE(s, b);
        scrambleContainer(s);
        EXPECT_EQ(s, b) << n;
    }
}

// A file cut off anywhere, or nested past the limit, is refused whole in both dialects: no root to
// import from, an error with the place.
TEST(LnxParser, CutOffDocumentsAreRefused) {
    // Cutting the document at each of four places must fail the load, and the last error must
    // start with "Line ". A cut inside a value must also name the open element and suggest the
    // file was cut off.
    const std::string whole = doc(" <CONSTRUCTOR>\n  <NAME>Maker</NAME>\n </CONSTRUCTOR>\n");
    const struct {
        const char* where;
        std::size_t at;
    } cuts[] = {
        {"inside a value", whole.find("Maker") + 2},
        {"between elements", whole.find(" </CONSTRUCTOR>")},
        {"inside a start tag", whole.find("<NAME>") + 3},
        {"inside an end tag", whole.find("</NAME>") + 4},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.where);
        TLenex lx;
        EXPECT_FALSE(lx.loadFromBytes(whole.substr(0, c.at), "x.lef"));
        ASSERT_FALSE(lx.errors().empty());
        EXPECT_EQ(lx.errors().back().rfind("Line ", 0), 0u) << lx.errors().back();
    }
    TLenex lx;
    lx.loadFromBytes(whole.substr(0, whole.find("Maker") + 2), "x.lef");
    EXPECT_NE(lx.errors().back().find("ends inside NAME (is it cut off?)"), std::string::npos) << lx.errors().back();
}

// Builds one line of depth nested tags inside LENEX. kLnxMaxDepth-1 levels load without a depth
// error. kLnxMaxDepth and 400000 levels both give the same depth message, which shows the parser
// stops at the limit and does not recurse all the way down.
TEST(LnxParser, NestingIsLimitedAndNeverExhaustsTheStack) {
    auto nested = [](const std::string& tag, int depth) {
        std::string s = "<LENEX>";
        for (int i = 0; i < depth; ++i)
            s += "<" + tag + ">";
        for (int i = 0; i < depth; ++i)
            s += "</" + tag + ">";
        return s + "</LENEX>";
    };
    // Known elements, 255 levels below the root: the limit itself is still read.
    TLenex fits;
    fits.loadFromBytes(nested("CONSTRUCTOR", kLnxMaxDepth - 1), "x.lef");
    EXPECT_TRUE(std::none_of(fits.errors().begin(), fits.errors().end(),
                             [](const std::string& e) { return e.find("nested deeper") != std::string::npos; }));
    for (int depth : {kLnxMaxDepth, 400000}) {
        TLenex lx;
        EXPECT_FALSE(lx.loadFromBytes(nested("CONSTRUCTOR", depth), "x.lef"));
        EXPECT_TRUE(contains(lx.errors(),
                             "Line " + std::to_string(kLnxMaxDepth + 1) + ": Elements nested deeper than 256 levels !"))
            << ::testing::PrintToString(lx.errors());
    }
    // Unknown elements are skipped by counting, however deep.
    TLenex unknown;
    // Unknown FOO elements are skipped by counting, so even 400000 levels still leave a root.
    unknown.loadFromBytes(nested("FOO", 400000), "x.lef");
    ASSERT_TRUE(unknown.root());
}

// Checks the version-3 attribute form. The whole document loads. Each broken variant must give no
// root and exactly one error starting with its line and column. 400000 nested MEETS are refused
// with a depth message and no root.
TEST(Lenex3Reader, NotWellFormedDocumentsAreRefusedWithLineAndColumn) {
    const std::string whole = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<LENEX version=\"3.0\">\n"
                              "  <CONSTRUCTOR name=\"Maker\" version=\"1\"/>\n"
                              "  <MEETS>\n"
                              "    <MEET name=\"Open\" city=\"Town\">\n"
                              "      <SESSIONS/>\n"
                              "    </MEET>\n"
                              "  </MEETS>\n"
                              "</LENEX>\n";
    {
        TLenex lx;
        ASSERT_TRUE(lx.loadFromBytes(whole, "x.lef")) << ::testing::PrintToString(lx.errors());
    }
    const struct {
        const char* where;
        std::string text;
        std::string error; // start of the message
    } cases[] = {
        {"cut between elements", whole.substr(0, whole.find("    </MEET>")), "Line 7, column 1: the file ends"},
        {"cut in an attribute", whole.substr(0, whole.find("Town") + 2), "Line 5, column"},
        {"broken tag", std::string(whole).replace(whole.find("<SESSIONS/>"), 11, "<SESSIONS =/>"),
         "Line 6, column 17: Broken start tag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        TLenex lx;
        EXPECT_FALSE(lx.loadFromBytes(c.text, "x.lef"));
        EXPECT_FALSE(lx.root());
        ASSERT_EQ(lx.errors().size(), 1u);
        EXPECT_EQ(lx.errors().front().rfind(c.error, 0), 0u) << lx.errors().front();
    }
    std::string deep = "<LENEX version=\"3.0\">";
    for (int i = 0; i < 400000; ++i)
        deep += "<MEETS>";
    for (int i = 0; i < 400000; ++i)
        deep += "</MEETS>";
    TLenex lx;
    EXPECT_FALSE(lx.loadFromBytes(deep + "</LENEX>", "x.lef"));
    EXPECT_FALSE(lx.root());
    EXPECT_TRUE(contains(lx.errors(), "Line 1: elements nested deeper than 256 levels !"))
        << ::testing::PrintToString(lx.errors());
}
