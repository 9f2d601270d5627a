// The scoreboard messages byte by byte, the link names, what a board is sent about a heat and a
// ranking, the pushes when a result is saved (over UDP on this computer), and the ARES list files.

#include "meet/ResultsFixture.h"

#include "chron/AsyncCom.h"
#include "core/Prompter.h"
#include "core/settings/TVelIniFile.h"
#include "core/values/TextLists.h"
#include "meet/Results.h"
#include "timing/AresExport.h"
#include "timing/ScbServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace wavelo::timing {
namespace {

using meet::test::k100Free;
using meet::test::k4x100FreeRelay;

// Creates one QCoreApplication for the whole process, since the sockets and event pumping below
// need one. argc and argv are static because Qt keeps references to them for the application's
// lifetime.
void ensureApp() {
    static int argc = 1;
    static char name[] = "test_timing";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

TEST(ScbData, MessagesAsTheyGoOverTheLink) {
    struct Case {
        TScbData data;
        std::string wire;
    };
    // On the wire a message is its kind letter, a four-digit body length and then the body.
    // Example: the 'H' body "12\t99\t3\t1\r\n5" is 11 bytes of key line plus 1 byte of text, hence
    // "0012". The key's third and fourth fields swap places on the wire.
    const std::vector<Case> cases = {
        {{'A', {}, ""}, "A0000"},
        {{'O', {}, "0"}, "O00010"},
        {{'O', {}, "4"}, "O00014"},
        {{'N', {}, ""}, "N0000"},
        {{'H', {12, 99, 1, 3}, "5"}, "H0012" + std::string("12\t99\t3\t1\r\n5")},
        {{'F', {}, "A\t 1"}, "F0004A\t 1"},
    };
    for (const auto& c : cases) {
        // value_or("?") makes a message that cannot be encoded fail the comparison visibly instead
        // of throwing.
        EXPECT_EQ(scbMessage(c.data).value_or("?"), c.wire) << c.wire;
        // Parsing the wire form must give back the same data, so each case checks both directions.
        auto back = scbParse(c.wire);
        ASSERT_TRUE(back) << c.wire;
        EXPECT_EQ(*back, c.data) << c.wire;
    }
}

TEST(ScbData, RequestsAreTakenOnlyWhenTheLengthFits) {
    // The key line "12\t99\t3\t1\r\n" is exactly 11 bytes, which matches the length field "0011".
    auto i = scbParse("I0011" + std::string("12\t99\t3\t1\r\n"));
    ASSERT_TRUE(i);
    EXPECT_EQ(i->kind, 'I');
    EXPECT_EQ(i->key, (chron::HeatKey{12, 99, 1, 3}));
    // Refused are a length of one byte too many, a header too short, a length that is not a
    // number, an empty string, and a length of 1 with no body.
    for (const std::string& bad : {"I0012" + std::string("12\t99\t3\t1\r\n"), std::string("I001"), std::string("Ix011"),
                                   std::string(""), std::string("B0001")})
        EXPECT_FALSE(scbParse(bad)) << bad;
    // Fields that are not numbers read as 0; only the second line is the text.
    auto odd = scbParse("G0011" + std::string("x\t9\r\nab\r\ncd"));
    ASSERT_TRUE(odd);
    // "x" reads as 0 and the two fields that are missing are 0 as well.
    EXPECT_EQ(odd->key, (chron::HeatKey{0, 9, 0, 0}));
    EXPECT_EQ(odd->text, "ab");
    // A body the length field cannot hold is refused, not cut.
    EXPECT_TRUE(scbMessage({'B', {}, std::string(9999, 'x')}));
    EXPECT_FALSE(scbMessage({'B', {}, std::string(10000, 'x')}));
}

TEST(ScbLinks, NetworkLinkValues) {
    struct Case {
        std::string value;
        int defaultPort;
        std::string host;
        int port;
    };
    // An empty value means localhost. A missing or unreadable port falls back to the default, and
    // so does 65535. A bare IPv6 address is taken whole as the host, while a bracketed one may
    // carry a port.
    const std::vector<Case> cases = {
        {"host:3000", 2530, "host", 3000},
        {"", 2530, "localhost", 2530},
        {"board", 2540, "board", 2540},
        {"board:x", 2540, "board", 2540},
        {"10.0.0.9:65535", 2530, "10.0.0.9", 2530},
        {"[::1]:3000", 2530, "::1", 3000},
        {"::1", 2530, "::1", 2530},
    };
    for (const auto& c : cases) {
        auto [host, port] = scbUdpTarget(c.value, c.defaultPort);
        EXPECT_EQ(host, c.host) << c.value;
        EXPECT_EQ(port, c.port) << c.value;
    }
    // A literal address is used as its own listening address.
    EXPECT_EQ(scbListenAddressFor("127.0.0.1"), "127.0.0.1");
}

class ScoreboardTest : public meet::test::ResultsTest {
protected:
    // Lanes 1..6 are swum, and swimmer n is entered in event 12, heat 3, lane n, which leaves
    // lanes 5 and 6 empty.
    void SetUp() override {
        ResultsTest::SetUp();
        ensureApp();
        setMain("edtBahnVon", "1");
        setMain("edtBahnBis", "6");
        addEvent(12, k100Free);
        swimmers(4);
        for (int lane = 1; lane <= 4; ++lane)
            entry(lane, 12, 3, lane);
    }
    // Runs the Qt event loop in slices of 5 ms until done() holds or ms milliseconds pass. A
    // timeout returns silently, so callers check afterwards what arrived.
    static void pump(int ms, const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && !done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

TEST_F(ScoreboardTest, HeatLinesAndEmptyLanes) {
    ScbContent content(store(), ScbOptions{});
    const chron::HeatKey heat{12, 99, 1, 3};
    const auto lines = content.heatLines(heat);
    // There is one 'G' line per entered lane, so empty lanes 5 and 6 get no line in the heat's
    // list.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].kind, 'G');
    EXPECT_EQ(lines[0].key, heat);
    EXPECT_EQ(lines[0].text, "1\tSwimmer1;Anna;2010\tSCA\t0\t0\t99\t0");
    const auto empty = content.laneLines(heat, 5);
    ASSERT_EQ(empty.size(), 1u);
    // An empty lane is sent as an 'H' message whose only text is the lane number.
    EXPECT_EQ(scbMessage(empty[0]).value_or(""), "H0012" + std::string("12\t99\t3\t1\r\n5"));
}

TEST_F(ScoreboardTest, RelayLinesCarryTheTeamAndItsSwimmers) {
    addEvent(20, k4x100FreeRelay);
    // A relay team registered as a swimmer row. Its name shows as "SC Aqua" on the board, without
    // the trailing " 1".
    addSwimmer(50, "SC Aqua 1", 0, "1990-01-01", true);
    entry(50, 20, 1, 2);
    // The resultate row ties team 50 in event 20 to swimmers 1..4 as its four legs, in that order.
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, SwID01, SwID02, SwID03, SwID04) VALUES (50, "
         "20, 99, 0, 1, 2, 3, 4)");
    ScbContent content(store(), ScbOptions{});
    const auto lines = content.heatLines({20, 99, 1, 1});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "2\tSC Aqua\tSwimmer1;Anna;2010\tSwimmer2;Anna;2010\tSwimmer3;Anna;2010\t"
                             "Swimmer4;Anna;2010\tSCA\t0\t0\t99\t0");
}

TEST_F(ScoreboardTest, SevenBitNamesAndNationAbbreviation) {
    exec("UPDATE schwimmer SET Name = 'Müller', Nation = 'GER' WHERE \"SW-ID\" = 1");
    ScbOptions o;
    // only7Bit writes "ü" as "ue". abbreviation 2 puts the nation "GER" where the club
    // abbreviation "SCA" stood in the earlier test.
    o.only7Bit = true;
    o.abbreviation = 2;
    ScbContent content(store(), o);
    EXPECT_EQ(content.laneLines({12, 99, 1, 3}, 1).at(0).text, "1\tMueller;Anna;2010\tGER\t0\t0\t99\t0");
}

TEST_F(ScoreboardTest, RankingListsNumberFromZeroAndFinalistsStopAfterTheLanes) {
    setMain("edtBahnBis", "2");
    // Both time and rank grow with the lane, so lane 1 is first and lane 4 is fourth. With
    // edtBahnBis 2 only two lanes are swum.
    exec("UPDATE meldung SET Zeit = 600000 + 10000 * Bahn, Rang = Bahn WHERE Nummer = 12");
    ScbContent content(store(), ScbOptions{});
    const auto all = content.ranking(12, 1, false);
    ASSERT_EQ(all.size(), 4u);
    // The first field of a ranking line counts places from 0, not from 1.
    EXPECT_EQ(all[0].text.substr(0, 2), "0\t");
    EXPECT_EQ(all[3].text.substr(0, 2), "3\t");
    // Two lanes: the list stops after the first swimmer placed third.
    EXPECT_EQ(content.ranking(12, 1, true).size(), 3u);
}

// A board on UDP 127.0.0.1: what it asks is answered, and a result saved afterwards is pushed.
TEST_F(ScoreboardTest, SavedResultReachesTheBoardOverUdp) {
    // The port is spread by process id so that separate runs of this binary tend to use different
    // ports. The base 20000 keeps it even, in 20000..39998.
    const int port = 20000 + static_cast<int>(getpid() % 20000) * 2 % 20000;
    core::TVelMemIniFile settings;
    // Connect("IP_BOARD") below reads its target from this settings key.
    ASSERT_TRUE(settings.writeString("Ports", "IP_BOARD", "127.0.0.1:" + std::to_string(port)).ok());
    ScoreboardService service;
    ScbLinkContext lc;
    lc.settings = &settings;
    chron::TVelUDPCom board("127.0.0.1", port + 1, port, "127.0.0.1", true);
    ASSERT_TRUE(board.open().ok());
    std::vector<TScbData> got;
    // Keep-alive 'A' messages are left out, so the counts below cover content messages only.
    board.OnReceive = [&](chron::TVelAsyncCom*, const std::string& m) {
        if (auto d = scbParse(m); d && d->kind != 'A')
            got.push_back(*d);
    };
    auto st = service.board().Connect("IP_BOARD", lc);
    ASSERT_TRUE(st.ok()) << st.error().text();
    // Opening the meet sends the board two 'O' messages, "0" and then "2", before any request is
    // made.
    service.meetOpened(store());
    pump(5000, [&] { return got.size() >= 2; });
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], (TScbData{'O', {}, "0"}));
    EXPECT_EQ(got[1], (TScbData{'O', {}, "2"}));

    got.clear();
    // The board asks for heat 3. The answer is complete once an 'N' arrives, and its fourth
    // message is lane 4's line.
    board.Send(*scbMessage({'I', {12, 99, 1, 3}, ""}));
    pump(5000, [&] { return !got.empty() && got.back().kind == 'N'; });
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[3].text.substr(0, 2), "4\t");

    got.clear();
    meet::Results results(store());
    // Saving lane 2's time is enough to make the service push that lane's line, with the new time
    // as a field, followed by 'N'.
    ASSERT_TRUE(results.saveLanes({12, 99, 3, 0}, {{2, t(1, 1, 50), 0, 0, 0}}).ok());
    QElapsedTimer took;
    took.start();
    // sent() is read before pumping, so the callback can record when the service's send counter
    // first moves.
    const auto sentBefore = service.board().sent();
    qint64 sentAt = -1;
    pump(2000, [&] {
        if (sentAt < 0 && service.board().sent() > sentBefore)
            sentAt = took.elapsed();
        return got.size() >= 2;
    });
    ASSERT_EQ(got.size(), 2u) << "nothing pushed within 2 s";
    // RecordProperty stores both delays in the test report and asserts nothing about them.
    RecordProperty("sent_ms", static_cast<int>(sentAt));
    RecordProperty("push_ms", static_cast<int>(took.elapsed()));
    EXPECT_EQ(got[0].kind, 'G');
    EXPECT_EQ(got[0].text.substr(0, 2), "2\t");
    EXPECT_NE(got[0].text.find("\t" + std::to_string(t(1, 1, 50)) + "\t"), std::string::npos) << got[0].text;
    EXPECT_EQ(got[1].kind, 'N');

    // Timing records go out as "F" and move the window's heat; keep-alives do not.
    got.clear();
    chron::TLineRec rec;
    rec.Kind = chron::kind::Split;
    rec.EventNo = 12;
    rec.HeatText = "3";
    rec.Lane = 4;
    // The split record is forwarded as one 'F' message and moves windowHeat to event 12, heat "3".
    // The keep-alive that follows sends nothing.
    service.timingRecord(rec);
    rec.Kind = chron::kind::KeepAlive;
    service.timingRecord(rec);
    pump(5000, [&] { return !got.empty(); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, 'F');
    EXPECT_EQ(service.windowHeat.event, 12);
    EXPECT_EQ(service.windowHeat.heatText, "3");

    // Bytes without framing, a wrong length and an unknown kind change nothing.
    got.clear();
    board.Send("I0099garbage");
    board.Send("Q0000");
    pump(300, [] { return false; });
    EXPECT_TRUE(got.empty());
    // Of the two bad sends, the board counts one as ignored.
    EXPECT_EQ(service.board().ignored(), 1);

    // Closing the meet and disconnecting sends two last messages, with texts "3" and then "1".
    service.meetClosed();
    service.board().Disconnect();
    pump(5000, [&] { return got.size() >= 2; });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, "3");
    EXPECT_EQ(got[1].text, "1");
}

// One datagram of 63 KB full of "B" requests gets one answer, not one per request.
TEST_F(ScoreboardTest, AFloodOfRequestsInOneDatagramIsAnsweredOnce) {
    // The base 20001 gives odd ports, so this test's port differs from the one the previous test
    // uses in the same process.
    const int port = 20001 + static_cast<int>(getpid() % 20000) * 2 % 20000;
    core::TVelMemIniFile settings;
    ASSERT_TRUE(settings.writeString("Ports", "IP_BOARD", "127.0.0.1:" + std::to_string(port)).ok());
    ScoreboardService service;
    ScbLinkContext lc;
    lc.settings = &settings;
    chron::TVelUDPCom board("127.0.0.1", port + 1, port, "127.0.0.1", true);
    ASSERT_TRUE(board.open().ok());
    int headers = 0, others = 0;
    board.OnReceive = [&](chron::TVelAsyncCom*, const std::string& m) {
        if (auto d = scbParse(m); d && d->kind == 'B')
            ++headers;
        else if (d && d->kind != 'A' && d->kind != 'O')
            ++others;
    };
    ASSERT_TRUE(service.board().Connect("IP_BOARD", lc).ok());
    service.meetOpened(store());

    QUdpSocket flooder;
    QByteArray flood;
    // Each request is 7 bytes framed by 0x01 and 0x04, so 9000 of them make 63000 bytes, under the
    // 65507-byte limit of a UDP datagram.
    for (int i = 0; i < 9000; ++i)
        flood += QByteArray("\x01"
                            "B0000\x04",
                            7);
    // The whole flood must leave as one datagram, or the test would not exercise the coalescing.
    ASSERT_EQ(flooder.writeDatagram(flood, QHostAddress::LocalHost, static_cast<quint16>(port)), flood.size());
    pump(1500, [] { return false; });
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(others, 1); // the one event
    // Every 'B' request after the first is dropped: 9000 - 1 = 8999.
    EXPECT_EQ(service.board().dropped(), 8999);
}

// ---- ARES 21 list files ----

class YesPrompter : public core::Prompter {
public:
    bool askYesNo(const std::string& t) override {
        asked.push_back(t);
        return true;
    }
    core::Answer askYesNoCancel(const std::string&) override { return core::Answer::Yes; }
    bool showNotice(const std::string&, bool, bool) override { return true; }
    int askChoice(const std::string&, const std::vector<std::string>&, int, int d) override { return d; }
    void setStatusText(const std::string&) override {}
    std::vector<std::string> asked;
};

std::vector<std::string> fileLines(const QString& path) {
    std::vector<std::string> out;
    // The file is opened in binary mode so CRLF endings reach this loop, which strips the CR from
    // each line.
    std::ifstream in(path.toStdString(), std::ios::binary);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        out.push_back(l);
    }
    return out;
}

// Fields of a line, quoted fields kept whole, one trailing ";" not counted.
size_t columns(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    if (!line.empty() && line.back() == ';')
        line.pop_back();
    size_t n = 1;
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            ++n;
    }
    return n;
}

class AresTest : public ScoreboardTest {
protected:
    void SetUp() override {
        ScoreboardTest::SetUp();
        addEvent(20, k4x100FreeRelay);
        // The relay team from RelayLinesCarryTheTeamAndItsSwimmers is added again, so the start
        // list holds a team with its legs.
        addSwimmer(50, "SC Aqua 1", 0, "1990-01-01", true);
        entry(50, 20, 1, 2);
        exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, SwID01, SwID02, SwID03, SwID04) VALUES "
             "(50, 20, 99, 0, 1, 2, 3, 4)");
        ASSERT_TRUE(m_out.isValid());
    }
    // A subfolder that does not exist yet, so the first write has to ask before creating it.
    QString dir() const { return m_out.path() + "/ares"; }
    QTemporaryDir m_out;
};

TEST_F(AresTest, NineFilesWithTheirFixedRows) {
    YesPrompter ask;
    AresOptions o;
    o.directory = dir().toStdString();
    auto r = writeAresFiles(store(), o, ask);
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(ask.asked.size(), 1u); // the missing directory
    EXPECT_EQ(r->files.size(), 9u);
    EXPECT_EQ(r->races, 2);
    const auto cat = fileLines(dir() + "/lstcat.txt");
    EXPECT_EQ(cat.size(), 4u);
    EXPECT_EQ(cat.at(0), "Category;AbrevCat");
    const auto race = fileLines(dir() + "/lstrace.txt");
    ASSERT_GE(race.size(), 2u);
    EXPECT_EQ(race[1], "999;1;10;0;0;\"H\";\"\";\"23:59\";");
    EXPECT_EQ(fileLines(dir() + "/lsttitpr.txt").at(1),
              "999;1;\"TIMING TEST: THIS IS NOT AN OFFICIAL RACE\";\"\";\"\"");
    // The relay team and its four swimmers.
    const auto start = fileLines(dir() + "/lststart.txt");
    // The team's line and its four swimmers' lines all begin with event number 20.
    int relayLines = 0;
    for (const auto& l : start)
        if (l.rfind("20;", 0) == 0)
            ++relayLines;
    EXPECT_EQ(relayLines, 5);
    // Heats without designations of their own are numbered: heat 1 is index 0 of a 1..99 round.
    for (const auto& l : start)
        if (l.rfind("20;", 0) == 0) {
            const auto fields = wavelo::core::splitList(l, ';');
            ASSERT_GE(fields.size(), 3u) << l;
            EXPECT_EQ(fields[2], "0") << l;
        }
    const auto rounds = fileLines(dir() + "/lstround.txt");
    ASSERT_GE(rounds.size(), 3u);
    EXPECT_NE(rounds[1].find("X1 X2"), std::string::npos);
    EXPECT_NE(rounds[2].find("1  2  3"), std::string::npos);
    bool numbered = false;
    for (const auto& l : rounds)
        numbered = numbered || (l.find("\"1  2  3") != std::string::npos && l.find("98 99\"") != std::string::npos);
    EXPECT_TRUE(numbered);

    // Again: the files are there, so the question comes; a refusal keeps them.
    struct No : YesPrompter {
        bool askYesNo(const std::string&) override { return false; }
    } no;
    // Deleting one file first shows that nothing is written after the refusal.
    QFile::remove(dir() + "/lstrec.txt");
    EXPECT_FALSE(writeAresFiles(store(), o, no).ok());
    EXPECT_FALSE(QFile::exists(dir() + "/lstrec.txt"));
}

// A link planted in the folder under a list's name is replaced, never written through.
TEST_F(AresTest, PlantedLinksLeadNowhere) {
    QTemporaryDir elsewhere;
    const QString precious = elsewhere.filePath("precious");
    {
        QFile f(precious);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    ASSERT_TRUE(QDir().mkpath(dir()));
    // One link points to an existing file outside the folder and the other to a file that does not
    // exist yet.
    ASSERT_TRUE(QFile::link(precious, dir() + "/lstconc.txt"));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("created"), dir() + "/lststart.txt"));
    YesPrompter ask;
    AresOptions o;
    o.directory = dir().toStdString();
    auto r = writeAresFiles(store(), o, ask);
    ASSERT_TRUE(r.ok()) << r.error().text();
    // After the write, lstconc.txt holds list rows while the file it linked to is unchanged, and
    // no file appears at the dangling link's target.
    EXPECT_GT(fileLines(dir() + "/lstconc.txt").size(), 1u);
    QFile kept(precious);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    EXPECT_FALSE(QFile::exists(elsewhere.filePath("created")));
}

TEST_F(AresTest, CodedNumbersAndWindows1252) {
    exec("UPDATE schwimmer SET Name = 'Jürgens' WHERE \"SW-ID\" = 1");
    YesPrompter ask;
    AresOptions o;
    o.directory = dir().toStdString();
    o.codedEventNumbers = true;
    ASSERT_TRUE(writeAresFiles(store(), o, ask).ok());
    const auto race = fileLines(dir() + "/lstrace.txt");
    ASSERT_GE(race.size(), 3u);
    // With coded event numbers, the second race line starts with "112" instead of the plain event
    // number.
    EXPECT_EQ(race[2].substr(0, 4), "112;");
    const auto conc = fileLines(dir() + "/lstconc.txt");
    bool found = false;
    for (const auto& l : conc)
        found = found || l.find("\"J\xFCrgens\"") != std::string::npos;
    EXPECT_TRUE(found);
    // Characters that Windows-1252 holds map to their bytes, such as € to 0x80 and the en dash to
    // 0x96. "ő" has no byte there and becomes "?".
    EXPECT_EQ(toWindows1252("€ – ő"), std::string("\x80 \x96 ?"));
}

TEST(AresHeatIndex, SearchedFromTheEnd) {
    // Returns the index of the last designation matching the heat text, or -1 when there is none.
    // "B 1" matches the plain designation "B".
    EXPECT_EQ(aresHeatIndex({"1", "2", "3"}, "2"), 1);
    EXPECT_EQ(aresHeatIndex({"A", "B"}, "B 1"), 1);
    EXPECT_EQ(aresHeatIndex({"A 1", "B 1", "A 2"}, "A 2"), 2);
    EXPECT_EQ(aresHeatIndex({"A 1", "B 1", "A 2"}, "A 1"), 0);
    EXPECT_EQ(aresHeatIndex({"1", "2"}, "7"), -1);
    EXPECT_EQ(aresHeatIndex({"1", "2"}, ""), -1);
}

// The files have the columns of the list files a real ARES 21 installation holds.
TEST_F(AresTest, SameColumnsAsRealListFiles) {
    // The corpus path comes from a build macro, and the test is skipped where no such folder
    // exists.
    const QString corpus = QStringLiteral(WAVELO_CORPUS_DIR) + "/timing/omega_ares_lst/club_champs_2016_S3";
    if (!QDir(corpus).exists())
        GTEST_SKIP() << "corpus not found at " << corpus.toStdString();
    YesPrompter ask;
    AresOptions o;
    o.directory = dir().toStdString();
    ASSERT_TRUE(writeAresFiles(store(), o, ask).ok());
    for (const char* name :
         {"lstcat", "lstlong", "lststyle", "lstconc", "lstrace", "lsttitpr", "lststart", "lstround"}) {
        const auto real = fileLines(corpus + "/" + QString(name).toUpper() + ".TXT");
        const auto ours = fileLines(dir() + "/" + name + ".txt");
        ASSERT_GE(real.size(), 2u) << name;
        ASSERT_GE(ours.size(), 2u) << name;
        EXPECT_EQ(columns(ours[0]), columns(real[0])) << name << " header";
        // Every data line of ours is compared with the real file's first data line, which assumes
        // every row of a real list has the same number of fields.
        for (size_t i = 1; i < ours.size(); ++i)
            EXPECT_EQ(columns(ours[i]), columns(real[1])) << name << " line " << i + 1 << ": " << ours[i];
    }
}

} // namespace
} // namespace wavelo::timing
