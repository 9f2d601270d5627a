/*
 * Turns a DSV list into a Lenex object tree and then stores the parts the tree does not carry.
 * Builder reads the reader's elements in two passes. The first pass takes the meet head, the
 * periods, the events and their age groups. The second pass, chosen by format and list type, adds
 * clubs, swimmers, relays, entries, results, splits and relay legs, and each element's fields are
 * freed once taken. DsvSource::toLenex runs the Builder and hands the tree on. storeExtras then
 * reads the kept elements (fees, qualifying times) straight into the meet's database and records
 * the fee per club, which only storeSettings writes.
 */
#include "exchange/DsvImport.h"

#include "core/values/TextLists.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QDate>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <tuple>

namespace wavelo::exchange {

namespace {

// Gives 0 for empty text, for any character that is not a digit (so "-3" and " 7" also give 0) and
// for more than 9 digits, so atoi cannot overflow an int. Callers treat 0 as "not given": "12"
// gives 12, but "1234567890" gives 0.
int toInt(const std::string& s) {
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }) || s.size() > 9)
        return 0;
    return std::atoi(s.c_str());
}

// Converts byte by byte; the cast to unsigned char keeps toupper defined for the bytes above 127
// that UTF-8 text carries.
std::string upperAscii(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "M" or "m" gives "M", "W", "w", "F" or "f" gives "F", and anything else, empty text included,
// gives "X".
std::string sexOf(const std::string& s) {
    const std::string u = upperAscii(s);
    return u == "M" ? "M" : u == "W" || u == "F" ? "F" : "X";
}

// The format's stroke letters with the Lenex stroke code and the German name lists print.
struct DsvStroke {
    const char* letter;
    const char* code;
    const char* name;
};
// Matched case-insensitively by dsvStroke; the letter's position in this table has no meaning.
constexpr DsvStroke kDsvStrokes[] = {
    {"F", "FR", "Freistil"},      {"R", "BA", "Rücken"}, {"B", "BR", "Brust"},
    {"S", "BU", "Schmetterling"}, {"L", "IM", "Lagen"},
};

// Linear search over the five letters; nullptr for an unknown or empty letter, which strokeOf
// turns into "XX" and strokeName into "Sonderform".
const DsvStroke* dsvStroke(const std::string& s) {
    const std::string u = upperAscii(s);
    for (const DsvStroke& d : kDsvStrokes)
        if (u == d.letter)
            return &d;
    return nullptr;
}

std::string strokeOf(const std::string& s) {
    const DsvStroke* d = dsvStroke(s);
    return d ? d->code : "XX";
}

std::string strokeName(const std::string& s) {
    const DsvStroke* d = dsvStroke(s);
    return d ? d->name : "Sonderform";
}

// Empty text means the event is no practice form; event() uses that to choose between the stroke
// code and "XX" with a built name.
std::string practiceName(const std::string& s) {
    const std::string u = upperAscii(s);
    if (u == "BE")
        return "Beine";
    if (u == "AR")
        return "Arme";
    if (u == "ST")
        return "Start";
    if (u == "WE")
        return "Wende";
    if (u == "GB")
        return "Gleitübung";
    return {};
}

// Only V, Z, F and A name a round; every other letter, "E", "N" and empty included, counts as a
// timed final.
std::string roundOf(const std::string& art) {
    const std::string u = upperAscii(art);
    if (u == "V")
        return "PRE";
    if (u == "Z")
        return "SEM";
    if (u == "F")
        return "FIN";
    if (u == "A")
        return "SOF";
    return "TIM";
}

// The reason a swim was not ranked, as a Lenex status code.
std::string statusOf(const std::string& reason) {
    // An empty reason means the swim was ranked and no code is set. Any reason other than NA, AB,
    // ZU or AU, unknown letters included, becomes a disqualification.
    const std::string u = upperAscii(reason);
    if (u.empty())
        return {};
    if (u == "NA")
        return "DNS-NE";
    if (u == "AB" || u == "ZU")
        return "DNS";
    if (u == "AU")
        return "DNF";
    return "DSQ";
}

// "09:30" gives "0930" and "9:30" gives "0930"; any other length or colon position gives empty
// text, and the caller then sets no start time. The digits themselves are not checked.
std::string hhmm(const std::string& t) {
    if (t.size() == 5 && t[2] == ':')
        return t.substr(0, 2) + t.substr(3, 2);
    if (t.size() == 4 && t[1] == ':')
        return "0" + t.substr(0, 1) + t.substr(2, 2);
    return {};
}

// Years of birth (oldest, youngest) of a class (WERTUNG, PFLICHTZEIT, STMELDUNG) in the meet's
// year `year`; -1 for an open bound.
std::pair<int, int> classYears(const std::string& type, const std::string& min, const std::string& max, int year) {
    // An empty maximum repeats the minimum, so a single value names a one-value class.
    const std::string maxText = max.empty() ? min : max;
    if (upperAscii(type) == "AK") {
        // Masters classes are ages ("25" for 25 to 29); the letter classes of youth swimming have no
        // fixed years here and count as open.
        const int a = toInt(min), b = toInt(maxText);
        if (!a || !year)
            return {-1, -1};
        // A single masters age of 20 or more spans five years (top is a + 4); a single age below
        // 20, or a range, uses the two values as given.
        const int oldestAge = std::max(a, b), youngestAge = a == b && a >= 20 ? a : std::min(a, b);
        const int top = a == b && a >= 20 ? a + 4 : oldestAge;
        return {year - top, year - youngestAge};
    }
    const int oldest = toInt(min), youngest = toInt(maxText);
    // Outside AK the two fields are years of birth themselves; 0 or unreadable text opens the
    // bound, and a youngest year of 9999 or more counts as open too.
    return {oldest > 0 ? oldest : -1, youngest > 0 && youngest < 9999 ? youngest : -1};
}

// What storeExtras reads after the tree is built, with the file's head.
const std::vector<std::string_view> kExtraElements = {"FORMAT",        "VERANSTALTUNG", "ABSCHNITT", "KARIMELDUNG",
                                                      "KARIABSCHNITT", "KAMPFGERICHT",  "TRAINER",   "MELDEGELD",
                                                      "PFLICHTZEIT",   "DATEIENDE"};

// Built once per file and run once through build(); its maps tie the file's ids and event numbers
// to the tree's objects, so a later element can find what an earlier one created.
class Builder {
public:
    explicit Builder(TVelDsvReader& r) : m_r(r) {}

    std::unique_ptr<TLnxObject> build();
    std::vector<std::string> warnings;
    std::vector<std::string> errors;

private:
    // Each message names the file, the element's line and the element, so the import report points
    // at the source line.
    void warn(const DsvElement& e, const std::string& text) {
        warnings.push_back(m_r.fileName() + ", line " + std::to_string(e.line) + ": " + e.name + ": " + text);
    }
    // Only the field count is checked; fields past `n` that callers read are not counted here.
    bool enough(const DsvElement& e, std::size_t n) {
        if (e.fields.size() >= n)
            return true;
        warn(e, std::to_string(e.fields.size()) + " fields where " + std::to_string(n) +
                    " are needed; the element is skipped");
        return false;
    }
    // A time field; false (with a warning) when it does not read.
    bool time(const DsvElement& e, std::size_t field, core::SwimTime& out) {
        auto t = dsv::parseTime(e.field(field));
        if (!t) {
            warn(e, "time \"" + e.field(field) + "\" does not read; the element is skipped");
            return false;
        }
        out = *t;
        return true;
    }

    TLnxObject* period(int number);
    void event(const DsvElement& e, bool withBestList);
    void ageGroup(const DsvElement& e);
    TLnxObject* club(const std::string& name, const std::string& code, const std::string& region,
                     const std::string& nation, int line);
    TLnxObject* person(TLnxObject* club, int vid, const std::string& name, const std::string& license,
                       const std::string& sex, const std::string& yob, const std::string& nation, int line);
    TLnxObject* legSwimmer(TLnxObject* club, const DsvElement& e, std::size_t nameField);
    TLnxObject* relay(TLnxObject* club, int vid, int number, int line);
    void relayAges(TLnxObject* relay, const std::string& type, const std::string& min, const std::string& max);
    std::pair<int, int> yearsOf(const std::string& type, const std::string& min, const std::string& max) const;
    int eventId(int number, const std::string& art) const;
    int prelimEventId(int number) const;
    TLnxObject* entry(TLnxObject* owner, int eventId, core::SwimTime t, int line);
    TLnxObject* result(TLnxObject* owner, int eventId, int line, bool& isNew);
    // A swimmer's or a relay's result line of a club result list (the owner by its file id in
    // field 1); the two elements differ only in where the comment stands.
    void swimResult(const DsvElement& e, const std::map<int, TLnxObject*>& owners, const char* what,
                    std::size_t commentField);
    void addSplit(TLnxObject* res, int distance, core::SwimTime t, int line);
    std::string reaction(const std::string& sign, core::SwimTime t) const;

    void format4Entries();
    void entries();
    void meetResults();
    static bool isDetail(const std::string& n) {
        return n == "PNZWISCHENZEIT" || n == "PNREAKTION" || n == "STZWISCHENZEIT" || n == "STABLOESE";
    }
    void details(const DsvElement& e);
    void clubResults();

    // The last pass over the elements: each one's fields are let go once it is taken, unless
    // storeExtras reads it after the tree is built.
    struct Taken {
        DsvElement& e;
        ~Taken() {
            if (std::find(kExtraElements.begin(), kExtraElements.end(), e.name) == kExtraElements.end())
                std::vector<std::string>().swap(e.fields);
        }
    };

    TVelDsvReader& m_r;
    // The competition and its PERIODS and CLUBS collections, set up by build() before any element
    // is read.
    TLnxObject* m_comp = nullptr;
    TLnxCollection* m_periods = nullptr;
    TLnxCollection* m_clubs = nullptr;
    // Year of the file's last date, or 0 when it has none; with 0 the masters classes read as
    // open, and two-digit years of birth are placed against 2100.
    int m_year = 0;
    // Event and relay ids count from 1 in the tree. Generated swimmer ids start above 1000000, so
    // they stay clear of the file's swimmer ids as long as those are smaller.
    int m_nextEventId = 0, m_nextPersonId = 1000000, m_nextRelayId = 0;
    std::map<std::pair<int, std::string>, TLnxObject*> m_events; // (number, art) -> EVENT
    std::map<int, int> m_eventGender;                            // EVENT id -> 0 men, 1 women, 2 mixed
    std::map<int, std::pair<int, int>> m_wertung;                // WertungsID -> (EVENT id, CAT id)
    std::map<std::string, TLnxObject*> m_clubByKey;
    std::map<int, TLnxObject*> m_personByVid;
    std::map<int, TLnxObject*> m_relayByVid;
    // Per club, (upper-case name, year of birth as text after the century is added, "0" when none)
    // to the swimmer; a later swimmer with the same key replaces the earlier one here.
    std::map<TLnxObject*, std::map<std::pair<std::string, std::string>, TLnxObject*>> m_personByName;
    // One ENTRY and one RESULT per owner and event: a later element for the same pair gets the
    // first object back and does not make a second one.
    std::map<std::tuple<TLnxObject*, int>, TLnxObject*> m_entryOf;  // (owner, EVENT id) -> ENTRY
    std::map<std::tuple<TLnxObject*, int>, TLnxObject*> m_resultOf; // (owner, EVENT id) -> RESULT
};

// Linear search by number; a new period gets its EVENTS collection at once, so event() can add to
// it through findCollection.
TLnxObject* Builder::period(int number) {
    for (std::size_t i = 0; i < m_periods->count(); ++i)
        if (TLnxObject* p = m_periods->item(i); p && p->integer(lnx::NUM) == number)
            return p;
    TLnxObject* p = m_periods->addItem();
    p->setInteger(lnx::NUM, number);
    p->addCollection(lnx::EVENTS);
    return p;
}

// 0 means "not defined": real event ids start at 1 from ++m_nextEventId, so 0 never names one.
int Builder::eventId(int number, const std::string& art) const {
    auto it = m_events.find({number, upperAscii(art)});
    return it == m_events.end() ? 0 : it->second->id();
}

// Entries name an event by its number alone: the heats or the timed final of that number.
int Builder::prelimEventId(int number) const {
    for (const char* art : {"V", "E", "Z", "F", "A", "N"})
        if (int id = eventId(number, art))
            return id;
    return 0;
}

// Fields in order are number, round letter, period, legs, distance, stroke letter, practice form
// and gender. After them come the number and round letter of the event it qualifies from, one
// field later when `withBestList` is set.
void Builder::event(const DsvElement& e, bool withBestList) {
    if (!enough(e, 8))
        return;
    const int number = toInt(e.field(1));
    const std::string art = upperAscii(e.field(2));
    if (number <= 0) {
        warn(e, "event number \"" + e.field(1) + "\" does not read; the element is skipped");
        return;
    }
    // Keyed by number and upper-case round letter, so "3 v" and "3 V" are the same event.
    if (m_events.count({number, art})) {
        warn(e, "event " + std::to_string(number) + " " + art + " is defined twice; the second is ignored");
        return;
    }
    // A missing or zero period number goes to period 1.
    TLnxObject* p = period(std::max(1, toInt(e.field(3))));
    TLnxObject* ev = p->findCollection(lnx::EVENTS)->addItem(++m_nextEventId);
    ev->setLine(e.line);
    ev->setInteger(lnx::NUM, number);
    ev->setText(lnx::DIS, e.field(5));
    const int legs = toInt(e.field(4));
    // Legs of 0 or 1 (or unreadable) are stored as 1; "4" gives four legs.
    ev->setInteger(lnx::DISCNT, legs > 1 ? legs : 1);
    const std::string practice = practiceName(e.field(7));
    // Practice events take "XX" as stroke. Example: distance "50", stroke "F", practice "BE" gives
    // stroke XX and name "50m Freistil Beine". An unknown stroke "Q" without practice gives XX and
    // "50m Sonderform"; plain known strokes get no name.
    ev->setText(lnx::STR, practice.empty() ? strokeOf(e.field(6)) : "XX");
    if (!practice.empty() || strokeOf(e.field(6)) == "XX")
        ev->setText(lnx::NAME,
                    e.field(5) + "m " + strokeName(e.field(6)) + (practice.empty() ? std::string() : " " + practice));
    ev->setText(lnx::SEX, sexOf(e.field(8)));
    ev->setText(lnx::TYPE, roundOf(art));
    // The qualifying event is looked up now, so it only links when its WETTKAMPF came earlier in
    // the file.
    const std::size_t q = withBestList ? 10 : 9;
    if (int qn = toInt(e.field(q)))
        if (int qid = eventId(qn, e.field(q + 1)))
            ev->setInteger(lnx::PEID, qid);
    m_events[{number, art}] = ev;
    // Stored for entry() and result(), which give a relay without a gender the gender of its first
    // event.
    m_eventGender[ev->id()] = sexOf(e.field(8)) == "M" ? 0 : sexOf(e.field(8)) == "F" ? 1 : 2;
}

std::pair<int, int> Builder::yearsOf(const std::string& type, const std::string& min, const std::string& max) const {
    return classYears(type, min, max, m_year);
}

// Fields in order are event number, round letter, WertungsID, class type, minimum, maximum, gender
// and name. The event must be defined by an earlier WETTKAMPF, since both are read in the same
// pass.
void Builder::ageGroup(const DsvElement& e) {
    if (!enough(e, 5))
        return;
    const int number = toInt(e.field(1));
    TLnxObject* ev = nullptr;
    if (auto it = m_events.find({number, upperAscii(e.field(2))}); it != m_events.end())
        ev = it->second;
    if (!ev) {
        warn(e, "event " + e.field(1) + " " + e.field(2) + " is not defined; the element is skipped");
        return;
    }
    TLnxCollection* cats = ev->collection(lnx::CATS, true);
    // Age group ids count from 1 within each event: the event's third WERTUNG gets CAT id 3.
    const int catId = static_cast<int>(cats->count()) + 1;
    TLnxObject* cat = cats->addItem(catId);
    cat->setLine(e.line);
    const auto [oldest, youngest] = yearsOf(e.field(4), e.field(5), e.field(6));
    cat->setInteger(lnx::MIN, oldest);
    cat->setInteger(lnx::MAX, youngest);
    if (!e.field(7).empty())
        cat->setText(lnx::SEX, sexOf(e.field(7)));
    cat->setText(lnx::NAME, e.field(8));
    // A WertungsID of 0 or unreadable text is not recorded, so results naming it get no age group.
    if (const int id = toInt(e.field(3)))
        m_wertung[id] = {ev->id(), catId};
}

TLnxObject* Builder::club(const std::string& name, const std::string& code, const std::string& region,
                          const std::string& nation, int line) {
    // Clubs are the same when their upper-case names and codes match, a code "0" counting as none.
    // "Tsv a" with code "0" and "TSV A" without a code are one club; region and nation given on a
    // later line do not change the existing club.
    const std::string key = upperAscii(name) + "\t" + (code == "0" ? std::string() : code);
    if (auto it = m_clubByKey.find(key); it != m_clubByKey.end())
        return it->second;
    TLnxObject* c = m_clubs->addItem();
    c->setLine(line);
    c->setText(lnx::NAME, name);
    if (!code.empty() && code != "0")
        c->setText(lnx::CODE, code);
    if (!nation.empty())
        c->setText(lnx::NATION, nation);
    if (!region.empty() && region != "0")
        c->setText(lnx::LSC, region);
    c->setText(lnx::TYPE, "CL");
    c->addCollection(lnx::PERSONS);
    c->addCollection(lnx::RELAYS);
    m_clubByKey[key] = c;
    return c;
}

// A swimmer with a file id (`vid` > 0) is made once: a later element with the same id gets the
// first swimmer back, even under another club, and its other fields are ignored.
TLnxObject* Builder::person(TLnxObject* club, int vid, const std::string& name, const std::string& license,
                            const std::string& sex, const std::string& yob, const std::string& nation, int line) {
    if (vid > 0)
        if (auto it = m_personByVid.find(vid); it != m_personByVid.end())
            return it->second;
    const int id = vid > 0 ? vid : ++m_nextPersonId;
    TLnxObject* p = club->findCollection(lnx::PERSONS)->addItem(id);
    p->setLine(line);
    // "Muster, Anna" gives last name "Muster" and first name "Anna"; without a comma the whole
    // text is the last name.
    const auto comma = name.find(',');
    const std::string last = core::trim(name.substr(0, comma));
    const std::string first = comma == std::string::npos ? std::string() : core::trim(name.substr(comma + 1));
    p->setText(lnx::NAME, last);
    p->setText(lnx::FNAME, first);
    if (!license.empty() && license != "0")
        p->setText(lnx::LICENSE, license);
    p->setText(lnx::SEX, sexOf(sex));
    int year = toInt(yob);
    // Two-digit years get a century. "98" with meet year 2024 gives 1998. It would get 1898 only
    // when 19xx passed the meet year, as with "98" in a 1995 meet. With no meet date the limit is
    // 2100, so two-digit years always become 19xx.
    if (year > 0 && year < 100)
        year += year + 1900 > (m_year ? m_year : 2100) ? 1800 : 1900;
    if (year > 0)
        p->setInteger(lnx::YOB, year);
    if (!nation.empty())
        p->setText(lnx::NATION, nation);
    // Only file ids go into this map; swimmers with generated ids can be found again only by name
    // through m_personByName.
    if (vid > 0)
        m_personByVid[vid] = p;
    m_personByName[club][{upperAscii(name), std::to_string(year)}] = p;
    return p;
}

// A relay swimmer named in a result list: the club's swimmer of that name and year, else a new one.
TLnxObject* Builder::legSwimmer(TLnxObject* club, const DsvElement& e, std::size_t f) {
    const std::string& name = e.field(f);
    int year = toInt(e.field(f + 4));
    auto& names = m_personByName[club];
    if (auto it = names.find({upperAscii(name), std::to_string(year)}); it != names.end())
        return it->second;
    return person(club, 0, name, e.field(f + 1), e.field(f + 3), e.field(f + 4), e.field(f + 6), e.line);
}

TLnxObject* Builder::relay(TLnxObject* club, int vid, int number, int line) {
    // Relays without a file id (0) are never looked up, so each such element makes a new relay.
    if (auto it = m_relayByVid.find(vid); vid > 0 && it != m_relayByVid.end())
        return it->second;
    TLnxObject* r = club->findCollection(lnx::RELAYS)->addItem(++m_nextRelayId);
    r->setLine(line);
    // A missing or zero relay number is stored as 1.
    r->setInteger(lnx::NUM, number > 0 ? number : 1);
    if (vid > 0)
        m_relayByVid[vid] = r;
    return r;
}

// Adds or updates the relay's age class; a class open at both ends adds nothing.
void Builder::relayAges(TLnxObject* r, const std::string& type, const std::string& min, const std::string& max) {
    const auto [oldest, youngest] = yearsOf(type, min, max);
    if (oldest < 0 && youngest < 0)
        return;
    TLnxObject* cat = r->findObject(lnx::CAT);
    if (!cat)
        cat = r->addObject(lnx::CAT);
    cat->setInteger(lnx::MIN, oldest);
    cat->setInteger(lnx::MAX, youngest);
}

// The first element for an owner and event makes the entry; later ones, with other times too, get
// it back unchanged.
TLnxObject* Builder::entry(TLnxObject* owner, int eventId, core::SwimTime t, int line) {
    auto key = std::make_tuple(owner, eventId);
    if (auto it = m_entryOf.find(key); it != m_entryOf.end())
        return it->second;
    TLnxObject* en = owner->collection(lnx::ENTRIES, true)->addItem();
    en->setLine(line);
    en->setInteger(lnx::EID, eventId);
    // An entry without a time (t of 0, as STAFFELPERSON passes) gets no TIME field.
    if (core::hasTime(t))
        en->setSwimTime(lnx::TIME, t, 'E');
    m_entryOf[key] = en;
    // Only a relay that has no gender yet takes it from the event: 0 gives "M", 1 gives "F", 2
    // gives "X".
    if (owner->kind() == lnx::RELAY && !owner->has(lnx::SEX)) {
        const int g = m_eventGender[eventId];
        owner->setText(lnx::SEX, g == 0 ? "M" : g == 1 ? "F" : "X");
    }
    return en;
}

// `isNew` is false when this owner already has a result in the event; callers then leave that
// result as it is.
TLnxObject* Builder::result(TLnxObject* owner, int eventId, int line, bool& isNew) {
    auto key = std::make_tuple(owner, eventId);
    isNew = false;
    if (auto it = m_resultOf.find(key); it != m_resultOf.end())
        return it->second;
    isNew = true;
    TLnxObject* res = owner->collection(lnx::RESULTS, true)->addItem();
    res->setLine(line);
    res->setInteger(lnx::EID, eventId);
    m_resultOf[key] = res;
    if (owner->kind() == lnx::RELAY && !owner->has(lnx::SEX)) {
        const int g = m_eventGender[eventId];
        owner->setText(lnx::SEX, g == 0 ? "M" : g == 1 ? "F" : "X");
    }
    return res;
}

void Builder::addSplit(TLnxObject* res, int distance, core::SwimTime t, int line) {
    // A distance of 0 or less, or no time, adds no split.
    if (distance <= 0 || !core::hasTime(t))
        return;
    auto* d = res->collection(lnx::SPLITS, true)->addDataItem(formatLnxTime(t, 'V'));
    d->setAttribute(TLnxAttribute::lxaDIS, std::to_string(distance));
    d->setLine(line);
}

// "+00.65" from a reaction time; empty when none.
std::string Builder::reaction(const std::string& sign, core::SwimTime t) const {
    // No time, or a time at or above the bound checked here, gives no reaction time.
    if (!core::hasTime(t) || t >= 100000)
        return {};
    const int h = core::toHundredths(t);
    char buf[16];
    // Any sign other than "-" is written as "+": sign "" with 0.65 seconds gives "+00.65".
    std::snprintf(buf, sizeof buf, "%c%02d.%02d", sign == "-" ? '-' : '+', h / 100, h % 100);
    return buf;
}

// Builds the LENEX root with one competition. The first pass below reads the head and the events
// of the whole file, so the second pass can name events defined anywhere in it.
std::unique_ptr<TLnxObject> Builder::build() {
    auto root = std::make_unique<TLnxObject>(lnx::LENEX, 1);
    auto* comps = root->addCollection(lnx::COMPETITIONS);
    m_comp = comps->addItem();
    m_comp->setLine(1);
    m_periods = m_comp->addCollection(lnx::PERIODS);
    m_clubs = m_comp->addCollection(lnx::CLUBS);
    m_year = m_r.lastDate().isValid() ? m_r.lastDate().year() : 0;
    // Format 4 files have their events made by format4Entries from their own WETTKAMPF layout, so
    // the first pass skips WETTKAMPF for them.
    const bool modern = m_r.format() != 4;
    const bool definitionsLike = m_r.listType() == DsvListType::Definitions ||
                                 m_r.listType() == DsvListType::MeetResults ||
                                 m_r.listType() == DsvListType::ClubResults;
    for (const auto& e : m_r.elements()) {
        if (e.name == "VERANSTALTUNG") {
            m_comp->setText(lnx::NAME, e.field(1));
            m_comp->setText(lnx::PLACE, e.field(2));
            // Only "50" and "25" set the pool length; other values leave it unset.
            if (e.field(3) == "50" || e.field(3) == "25")
                m_comp->setText(lnx::PL, e.field(3));
            // "HANDZEIT" in any case marks hand timing ("M3"); everything else is automatic ("A").
            m_comp->setText(lnx::TI, upperAscii(e.field(4)) == "HANDZEIT" ? "M3" : "A");
        } else if (e.name == "ABSCHNITT" && enough(e, 2)) {
            TLnxObject* p = period(toInt(e.field(1)));
            p->setLine(e.line);
            const QDate d = dsv::parseDate(e.field(2));
            if (d.isValid())
                p->setDate(lnx::DATE, d);
            // The start time sits in field 5 of format 7 definitions lists and in field 3
            // everywhere else.
            const std::string t = hhmm(modern && m_r.listType() == DsvListType::Definitions ? e.field(5) : e.field(3));
            if (!t.empty())
                p->setText(lnx::TIME, t);
        } else if (e.name == "WETTKAMPF" && modern) {
            event(e, definitionsLike);
        } else if (e.name == "WERTUNG") {
            ageGroup(e);
        }
    }
    // Format 4 goes to format4Entries whatever its list type. A format 7 definitions list gets no
    // second pass, so its tree holds the meet head, the periods and the events only.
    if (m_r.format() == 4)
        format4Entries();
    else if (m_r.listType() == DsvListType::ClubEntries)
        entries();
    else if (m_r.listType() == DsvListType::MeetResults)
        meetResults();
    else if (m_r.listType() == DsvListType::ClubResults)
        clubResults();
    // Periods in number order, as the meet keeps them.
    return root;
}

// `c` is the club of the last VEREIN; swimmers and relays belong to it. STARTPN, STARTST and
// STAFFELPERSON find their owners by file id, so the owner's element must come earlier.
void Builder::entries() {
    TLnxObject* c = nullptr;
    for (auto& e : m_r.elementsToConsume()) {
        const Taken taken{e};
        if (e.name == "VEREIN" && enough(e, 1)) {
            c = club(e.field(1), e.field(2), e.field(3), e.field(4), e.line);
        } else if (e.name == "ANSPRECHPARTNER" && c) {
            // A second ANSPRECHPARTNER for the same club rewrites the one contact; field 5 is not
            // read.
            TLnxObject* ct = c->findObject(lnx::CONTACT) ? c->findObject(lnx::CONTACT) : c->addObject(lnx::CONTACT);
            ct->setLine(e.line);
            ct->setText(lnx::NAME, e.field(1));
            ct->setText(lnx::STREET, e.field(2));
            ct->setText(lnx::ZIP, e.field(3));
            ct->setText(lnx::PLACE, e.field(4));
            ct->setText(lnx::PHONE, e.field(6));
            ct->setText(lnx::FAX, e.field(7));
            ct->setText(lnx::EMAIL, e.field(8));
        } else if (e.name == "PNMELDUNG" && enough(e, 5)) {
            if (!c) {
                warn(e, "no VEREIN before it; the element is skipped");
                continue;
            }
            // The swimmer is still made, with a generated id, but no STARTPN can reach it.
            if (toInt(e.field(3)) <= 0)
                warn(e, "the swimmer has no event id; entries can not name it");
            person(c, toInt(e.field(3)), e.field(1), e.field(2), e.field(4), e.field(5), e.field(8), e.line);
        } else if (e.name == "STARTPN" && enough(e, 2)) {
            auto it = m_personByVid.find(toInt(e.field(1)));
            const int ev = prelimEventId(toInt(e.field(2)));
            // Fields in order are swimmer id, event number and entry time; the event is the heats
            // or timed final of that number.
            core::SwimTime t = 0;
            if (it == m_personByVid.end())
                warn(e, "no PNMELDUNG with id " + e.field(1) + "; the element is skipped");
            else if (!ev)
                warn(e, "event " + e.field(2) + " is not defined in the file; the element is skipped");
            else if (time(e, 3, t))
                entry(it->second, ev, t, e.line);
        } else if (e.name == "STMELDUNG" && enough(e, 4)) {
            if (!c) {
                warn(e, "no VEREIN before it; the element is skipped");
                continue;
            }
            // Fields in order are relay number, relay id, class type, minimum, maximum and name.
            TLnxObject* r = relay(c, toInt(e.field(2)), toInt(e.field(1)), e.line);
            relayAges(r, e.field(3), e.field(4), e.field(5));
            if (!e.field(6).empty())
                r->setText(lnx::NAME, e.field(6));
        } else if (e.name == "STARTST" && enough(e, 2)) {
            auto it = m_relayByVid.find(toInt(e.field(1)));
            const int ev = prelimEventId(toInt(e.field(2)));
            core::SwimTime t = 0;
            if (it == m_relayByVid.end())
                warn(e, "no STMELDUNG with id " + e.field(1) + "; the element is skipped");
            else if (!ev)
                warn(e, "event " + e.field(2) + " is not defined in the file; the element is skipped");
            else if (time(e, 3, t))
                entry(it->second, ev, t, e.line);
        } else if (e.name == "STAFFELPERSON" && enough(e, 4)) {
            auto r = m_relayByVid.find(toInt(e.field(1)));
            auto pn = m_personByVid.find(toInt(e.field(3)));
            const int ev = prelimEventId(toInt(e.field(2)));
            const int leg = toInt(e.field(4));
            // Legs 1 to 10 are taken; the event is found the same way as for STARTST.
            if (r == m_relayByVid.end() || pn == m_personByVid.end() || !ev || leg < 1 || leg > 10) {
                warn(e, "relay, swimmer, event or leg not known; the element is skipped");
                continue;
            }
            // Uses the relay's existing entry, or makes one without a time when STARTST did not
            // come first; legs are appended, with no check for a leg given twice.
            TLnxObject* en = entry(r->second, ev, 0, e.line);
            TLnxObject* pos = en->collection(lnx::POSITIONS, true)->addItem();
            pos->setLine(e.line);
            pos->setInteger(lnx::NUM, leg);
            pos->setInteger(lnx::PID, pn->second->id());
        }
    }
}

// The club of each result comes from the result line itself (fields 12 and 13), so VEREIN lines
// are not needed; a VEREIN with the same name and code is the same club. relayClub remembers each
// relay's club so its STAFFELPERSON lines can add swimmers there.
void Builder::meetResults() {
    std::map<int, TLnxObject*> relayClub; // relay id in the file -> club
    for (auto& e : m_r.elementsToConsume()) {
        const Taken taken{e};
        if (e.name == "VEREIN" && enough(e, 1)) {
            club(e.field(1), e.field(2), e.field(3), e.field(4), e.line);
        } else if (e.name == "PNERGEBNIS" && enough(e, 14)) {
            // PNERGEBNIS fields: event number and round letter, WertungsID, rank, reason, name,
            // license, swimmer id, gender, year of birth, club name, club code, time, comment and,
            // at 17, nation.
            const int ev = eventId(toInt(e.field(1)), e.field(2));
            if (!ev) {
                warn(e, "event " + e.field(1) + " " + e.field(2) + " is not defined; the element is skipped");
                continue;
            }
            core::SwimTime t = 0;
            // The time has to read even for an unranked swim; an unreadable one drops the whole
            // line.
            if (!time(e, 14, t))
                continue;
            TLnxObject* c = club(e.field(12), e.field(13), {}, {}, e.line);
            TLnxObject* p =
                person(c, toInt(e.field(8)), e.field(6), e.field(7), e.field(9), e.field(10), e.field(17), e.line);
            bool isNew = false;
            TLnxObject* res = result(p, ev, e.line, isNew);
            if (!isNew)
                continue; // the same swim ranked in a further age group
            const std::string code = statusOf(e.field(5));
            if (!code.empty())
                res->setText(lnx::CODE, code);
            // An unranked swim's time is written with 'I' instead of 'V'.
            res->setSwimTime(lnx::TIME, t, code.empty() ? 'V' : 'I');
            if (toInt(e.field(4)) > 0)
                res->setInteger(lnx::RANK, toInt(e.field(4)));
            // The age group is set only when the WertungsID belongs to this very event, so a
            // WertungsID from another event is ignored.
            if (auto w = m_wertung.find(toInt(e.field(3))); w != m_wertung.end() && w->second.first == ev)
                res->setInteger(lnx::CID, w->second.second);
            if (!e.field(15).empty())
                res->setText(lnx::COMMENT, e.field(15));
        } else if (isDetail(e.name)) {
            details(e);
        } else if ((e.name == "STERGEBNIS" || e.name == "STAFFELERGEBNIS") && enough(e, 10)) {
            // STERGEBNIS and STAFFELERGEBNIS share this layout: relay number at 6, relay id at 7,
            // club at 8 and 9, time at 10, a number at 11 and the comment at 12.
            const int ev = eventId(toInt(e.field(1)), e.field(2));
            if (!ev) {
                warn(e, "event " + e.field(1) + " " + e.field(2) + " is not defined; the element is skipped");
                continue;
            }
            core::SwimTime t = 0;
            if (!time(e, 10, t))
                continue;
            TLnxObject* c = club(e.field(8), e.field(9), {}, {}, e.line);
            const int vid = toInt(e.field(7));
            TLnxObject* r = relay(c, vid, toInt(e.field(6)), e.line);
            relayClub[vid] = c;
            bool isNew = false;
            TLnxObject* res = result(r, ev, e.line, isNew);
            if (!isNew)
                continue;
            const std::string code = statusOf(e.field(5));
            if (!code.empty())
                res->setText(lnx::CODE, code);
            res->setSwimTime(lnx::TIME, t, code.empty() ? 'V' : 'I');
            if (toInt(e.field(4)) > 0)
                res->setInteger(lnx::RANK, toInt(e.field(4)));
            if (auto w = m_wertung.find(toInt(e.field(3))); w != m_wertung.end() && w->second.first == ev)
                res->setInteger(lnx::CID, w->second.second);
            // Field 11, when positive, goes in front of the comment: "3" and "late" give "(3)
            // late". Without field 12 nothing is set, the number included.
            std::string comment = e.field(12);
            if (toInt(e.field(11)) > 0)
                comment = "(" + e.field(11) + ") " + comment;
            if (!e.field(12).empty())
                res->setText(lnx::COMMENT, comment);
        } else if (e.name == "STAFFELPERSON" && enough(e, 8)) {
            // Fields 1 to 3 name the relay and event, the swimmer starts at field 4 (see
            // legSwimmer) and the leg is field 6. The relay's result line must come earlier in the
            // file.
            auto r = m_relayByVid.find(toInt(e.field(1)));
            const int ev = eventId(toInt(e.field(2)), e.field(3));
            auto res = r == m_relayByVid.end() ? m_resultOf.end() : m_resultOf.find({r->second, ev});
            const int leg = toInt(e.field(6));
            if (res == m_resultOf.end() || leg < 1 || leg > 10) {
                warn(e, "no relay result or leg for it; the element is skipped");
                continue;
            }
            TLnxObject* p = legSwimmer(relayClub[toInt(e.field(1))], e, 4);
            TLnxObject* pos = res->second->collection(lnx::POSITIONS, true)->addItem();
            pos->setLine(e.line);
            pos->setInteger(lnx::NUM, leg);
            pos->setInteger(lnx::PID, p->id());
        }
    }
}

// Splits, reaction times and take-over times of a result read before.
void Builder::details(const DsvElement& e) {
    if ((e.name == "PNZWISCHENZEIT" && enough(e, 5)) || (e.name == "PNREAKTION" && enough(e, 5))) {
        auto p = m_personByVid.find(toInt(e.field(1)));
        const int ev = eventId(toInt(e.field(2)), e.field(3));
        auto r = p == m_personByVid.end() ? m_resultOf.end() : m_resultOf.find({p->second, ev});
        core::SwimTime t = 0;
        if (r == m_resultOf.end()) {
            warn(e, "no result of swimmer " + e.field(1) + " in event " + e.field(2) + " " + e.field(3) +
                        "; the element is skipped");
        } else if (time(e, 5, t)) {
            if (e.name == "PNZWISCHENZEIT")
                addSplit(r->second, toInt(e.field(4)), t, e.line);
            else if (const std::string rt = reaction(e.field(4), t); !rt.empty())
                r->second->setText(lnx::RT, rt);
        }
    } else if ((e.name == "STZWISCHENZEIT" && enough(e, 6)) || (e.name == "STABLOESE" && enough(e, 6))) {
        auto r = m_relayByVid.find(toInt(e.field(1)));
        const int ev = eventId(toInt(e.field(2)), e.field(3));
        auto res = r == m_relayByVid.end() ? m_resultOf.end() : m_resultOf.find({r->second, ev});
        core::SwimTime t = 0;
        if (res == m_resultOf.end()) {
            warn(e, "no relay result for it; the element is skipped");
        } else if (time(e, 6, t)) {
            if (e.name == "STZWISCHENZEIT") {
                addSplit(res->second, toInt(e.field(5)), t, e.line);
            } else if (const std::string rt = reaction(e.field(5), t); !rt.empty()) {
                const int leg = toInt(e.field(4));
                auto* positions = res->second->collection(lnx::POSITIONS, true);
                TLnxObject* pos = nullptr;
                // The last position with the leg's number gets the reaction time. When none
                // exists, a position with only the leg number is added; a later STAFFELPERSON for
                // that leg adds another position, not this one.
                for (std::size_t i = 0; i < positions->count(); ++i)
                    if (positions->item(i)->integer(lnx::NUM) == leg)
                        pos = positions->item(i);
                if (!pos) {
                    pos = positions->addItem();
                    pos->setInteger(lnx::NUM, leg);
                }
                pos->setText(lnx::RT, rt);
            }
        }
    }
}

// Fields in order are owner file id, event number, round letter, WertungsID, rank, time and
// reason, with the comment at `commentField`. Owners are looked up across all clubs, not just the
// current one.
void Builder::swimResult(const DsvElement& e, const std::map<int, TLnxObject*>& owners, const char* what,
                         std::size_t commentField) {
    auto o = owners.find(toInt(e.field(1)));
    const int ev = eventId(toInt(e.field(2)), e.field(3));
    core::SwimTime t = 0;
    if (o == owners.end() || !ev) {
        warn(e, std::string(what) + " or event not known; the element is skipped");
        return;
    }
    if (!time(e, 6, t))
        return;
    bool isNew = false;
    TLnxObject* res = result(o->second, ev, e.line, isNew);
    if (!isNew)
        return;
    const std::string code = statusOf(e.field(7));
    if (!code.empty())
        res->setText(lnx::CODE, code);
    res->setSwimTime(lnx::TIME, t, code.empty() ? 'V' : 'I');
    if (toInt(e.field(5)) > 0)
        res->setInteger(lnx::RANK, toInt(e.field(5)));
    if (auto w = m_wertung.find(toInt(e.field(4))); w != m_wertung.end() && w->second.first == ev)
        res->setInteger(lnx::CID, w->second.second);
    if (!e.field(commentField).empty())
        res->setText(lnx::COMMENT, e.field(commentField));
}

// Swimmers and relays belong to the last VEREIN; a PERSON or STAFFEL before any VEREIN is warned
// about and skipped. Results and details find their owners by file id, so PERSON and STAFFEL must
// come before their results.
void Builder::clubResults() {
    TLnxObject* c = nullptr;
    for (auto& e : m_r.elementsToConsume()) {
        const Taken taken{e};
        if (e.name == "VEREIN" && enough(e, 1)) {
            c = club(e.field(1), e.field(2), e.field(3), e.field(4), e.line);
        } else if (!c && (e.name == "PERSON" || e.name == "STAFFEL")) {
            warn(e, "no VEREIN before it; the element is skipped");
        } else if (e.name == "PERSON" && enough(e, 5)) {
            // PERSON fields are name, license, swimmer id, gender and year of birth, with nation
            // at 7.
            person(c, toInt(e.field(3)), e.field(1), e.field(2), e.field(4), e.field(5), e.field(7), e.line);
        } else if (e.name == "PERSONENERGEBNIS" && enough(e, 6)) {
            swimResult(e, m_personByVid, "swimmer", 8);
        } else if (e.name == "STAFFEL" && enough(e, 4)) {
            TLnxObject* r = relay(c, toInt(e.field(2)), toInt(e.field(1)), e.line);
            relayAges(r, e.field(3), e.field(4), e.field(5));
        } else if (e.name == "STAFFELERGEBNIS" && enough(e, 6)) {
            swimResult(e, m_relayByVid, "relay", 9);
        } else if (isDetail(e.name)) {
            details(e);
        } else if (e.name == "STAFFELPERSON" && enough(e, 8) && c) {
            auto r = m_relayByVid.find(toInt(e.field(1)));
            const int ev = eventId(toInt(e.field(2)), e.field(3));
            auto res = r == m_relayByVid.end() ? m_resultOf.end() : m_resultOf.find({r->second, ev});
            const int leg = toInt(e.field(6));
            if (res == m_resultOf.end() || leg < 1 || leg > 10) {
                warn(e, "no relay result or leg for it; the element is skipped");
                continue;
            }
            TLnxObject* p = legSwimmer(c, e, 4);
            TLnxObject* pos = res->second->collection(lnx::POSITIONS, true)->addItem();
            pos->setLine(e.line);
            pos->setInteger(lnx::NUM, leg);
            pos->setInteger(lnx::PID, p->id());
        }
    }
}

// Format 4 club entry list: VEREIN, ANSPRECHPARTNER, then PNMELDUNG or STMELDUNG each followed by
// its STARTS pairs (event number, entry time).
void Builder::format4Entries() {
    // Only format 4 club entry lists are read; any other list is an error, and toLenex then stops
    // the import.
    if (m_r.listType() != DsvListType::ClubEntries) {
        errors.push_back(m_r.fileName() + ": format 4 files are imported as club entry lists only");
        return;
    }
    // Events from WETTKAMPF:nr;session;discipline (entry lists write no phase letter).
    for (const auto& e : m_r.elements()) {
        if (e.name != "WETTKAMPF" || e.fields.size() < 2)
            continue;
        // With two fields the discipline is field 2 and the period is 1; with three or more, field
        // 2 is the period and field 3 the discipline.
        const std::string disc = e.fields.size() >= 3 ? e.field(3) : e.field(2);
        const std::string session = e.fields.size() >= 3 ? e.field(2) : "1";
        // "4x100 L X" or "100 F M"; "*" counts as "x".
        std::string d = disc;
        std::replace(d.begin(), d.end(), '*', 'x');
        std::vector<std::string> parts;
        std::string cur;
        for (char ch : d) {
            if (ch == ' ') {
                if (!cur.empty())
                    parts.push_back(cur);
                cur.clear();
            } else {
                cur += ch;
            }
        }
        if (!cur.empty())
            parts.push_back(cur);
        const int number = toInt(e.field(1));
        // Fewer than three space-separated parts, or an event number of 0, skips the event.
        if (parts.size() < 3 || number <= 0) {
            warn(e, "discipline \"" + disc + "\" does not read; the element is skipped");
            continue;
        }
        int legs = 1;
        std::string dist = parts[0];
        // "4x100" gives 4 legs and distance "100"; "x100" reads 0 legs, which stays as an empty
        // legs field and becomes 1 in event().
        if (auto x = upperAscii(dist).find('X'); x != std::string::npos) {
            legs = toInt(dist.substr(0, x));
            dist = dist.substr(x + 1);
        }
        DsvElement as;
        as.name = "WETTKAMPF";
        as.line = e.line;
        // Recast in the format 7 layout so event() does the rest. "4x100 L X" as event 7 in period
        // 2 gives {7, V, 2, 4, 100, L, GL, X}. Round "V" lets prelimEventId find it. "GL" is no
        // practice code, so the stroke letter is kept.
        as.fields = {e.field(1), "V", session, legs > 1 ? std::to_string(legs) : "", dist, parts[1], "GL", parts[2]};
        event(as, false);
    }
    TLnxObject* c = nullptr;
    TLnxObject* owner = nullptr;
    for (auto& e : m_r.elementsToConsume()) {
        const Taken taken{e};
        if (e.name == "VEREIN" && enough(e, 1)) {
            // Format 4 clubs are keyed by name alone; nation and region come from later LSV and
            // NATION lines.
            c = club(e.field(1), {}, {}, {}, e.line);
        } else if ((e.name == "LSV" || e.name == "NATION") && c && !e.field(1).empty()) {
            c->setText(e.name == "LSV" ? lnx::LSC : lnx::NATION, e.field(1));
        } else if (e.name == "ANSPRECHPARTNER" && c) {
            // Each ANSPRECHPARTNER adds another contact object, unlike entries(), which rewrites
            // the one it finds.
            TLnxObject* ct = c->addObject(lnx::CONTACT);
            ct->setLine(e.line);
            ct->setText(lnx::NAME, e.field(1));
            ct->setText(lnx::STREET, e.field(2));
            ct->setText(lnx::ZIP, e.field(3));
            ct->setText(lnx::PLACE, e.field(4));
            ct->setText(lnx::PHONE, e.field(6));
            ct->setText(lnx::FAX, e.field(7));
            ct->setText(lnx::EMAIL, e.field(8));
        } else if (e.name == "PNMELDUNG" && enough(e, 4) && c) {
            // Swimmers have no file id here, so every PNMELDUNG makes a new swimmer, even one
            // repeating a name; the STARTS lines after it belong to it.
            owner = person(c, 0, e.field(1), e.field(2), e.field(3), e.field(4), {}, e.line);
        } else if (e.name == "STMELDUNG" && enough(e, 1) && c) {
            // A relay number outside 1 to 50 becomes 1; every STMELDUNG makes a new relay.
            owner = relay(c, 0, toInt(e.field(1)) > 0 && toInt(e.field(1)) <= 50 ? toInt(e.field(1)) : 1, e.line);
            // "JG:1990-2005", "AK:120+"; nothing: open.
            const std::string age = e.field(2);
            // "JG:1990-2005" gives classes for years 1990 to 2005; "JG:1990" gives 1990 alone.
            if (age.rfind("JG:", 0) == 0) {
                const auto dash = age.find('-');
                relayAges(owner, "JG", age.substr(3, dash == std::string::npos ? std::string::npos : dash - 3),
                          dash == std::string::npos ? std::string() : age.substr(dash + 1));
            } else if (age.rfind("AK:", 0) == 0) {
                // "AK:120+" with meet year 2024 gives oldest year 1904 and no youngest bound;
                // without a meet year nothing is set. Without '+', the rest of the text is read.
                const int years = toInt(age.substr(3, age.find('+') - 3));
                if (years > 0 && m_year) {
                    TLnxObject* cat = owner->addObject(lnx::CAT);
                    cat->setInteger(lnx::MIN, m_year - years);
                    cat->setInteger(lnx::MAX, -1);
                }
            }
        } else if (e.name == "STARTS" && owner) {
            // Fields are read in pairs (1, 2), (3, 4) and so on; a bad event or time skips only
            // its own pair.
            for (std::size_t k = 1; k + 1 <= e.fields.size(); k += 2) {
                const int ev = prelimEventId(toInt(e.field(k)));
                auto t = dsv::parseTime(e.field(k + 1));
                if (!ev) {
                    warn(e, "event " + e.field(k) + " is not defined in the file; that start is skipped");
                    continue;
                }
                if (!t) {
                    warn(e, "time \"" + e.field(k + 1) + "\" does not read; that start is skipped");
                    continue;
                }
                entry(owner, ev, *t, e.line);
            }
        }
    }
}

} // namespace

// Reader errors stop the import before any tree is built; Builder errors (a format 4 list of the
// wrong type) stop it after. The reader's warnings come before the Builder's in the list handed
// on.
Status DsvSource::toLenex(TLenex& doc) {
    if (!m_reader.errors().empty())
        return makeError(joinLines(m_reader.errors()), m_reader.fileName());
    Builder b(m_reader);
    auto root = b.build();
    if (!b.errors.empty())
        return makeError(joinLines(b.errors), m_reader.fileName());
    std::vector<std::string> warnings = m_reader.warnings();
    warnings.insert(warnings.end(), b.warnings.begin(), b.warnings.end());
    // The tree holds the swimmers and entries now; a large list's lines would only double them
    // while the import writes.
    m_reader.keepOnly(kExtraElements);
    doc.adoptTree(std::move(root), m_reader.fileName(), warnings);
    return Status::success();
}

// Only meet and club result lists carry results; definitions and entry lists do not.
bool DsvSource::carriesResults() const {
    return m_reader.listType() == DsvListType::MeetResults || m_reader.listType() == DsvListType::ClubResults;
}

namespace {

// The units are divided by 100 to give cents, which are written with a decimal comma: 123450 units
// give 1234 cents and "12,34".
std::string amountText(core::Money m) {
    const std::int64_t cents = m.units / 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld,%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return buf;
}

// The year the file's classes are counted in, as the events made from it count them.
int fileYear(const TVelDsvReader& r) {
    return r.lastDate().isValid() ? r.lastDate().year() : QDate::currentDate().year();
}

} // namespace

// The officials and trainers note is written for every list type; fees and qualifying times are
// stored only from definitions lists, into the meet's events and age groups found by event number.
// A failed query returns at once, and updates already made are not undone here.
Status DsvSource::storeExtras(store::MeetStore& store, LenexImportReport& report) {
    const auto at = [&](const DsvElement& e) {
        return m_reader.fileName() + ", line " + std::to_string(e.line) + ": " + e.name + ": ";
    };
    // The meet keeps no officials and no trainers: said once per element, with its first line.
    const std::pair<const char*, const char*> notKept[] = {{"KARIMELDUNG", "officials"},
                                                           {"KARIABSCHNITT", "officials"},
                                                           {"KAMPFGERICHT", "officials"},
                                                           {"TRAINER", "trainers"}};
    // One line per element name, giving its first line and how many there were: three KARIMELDUNG
    // elements log "3 elements skipped".
    for (const auto& [name, what] : notKept) {
        const DsvElement* first = nullptr;
        int count = 0;
        for (const auto& e : m_reader.elements())
            if (e.name == name && count++ == 0)
                first = &e;
        if (first)
            report.log.push_back(at(*first) + std::to_string(count) + (count == 1 ? " element" : " elements") +
                                 " skipped: the meet keeps no " + what);
    }
    if (m_reader.listType() != DsvListType::Definitions)
        return Status::success();
    store::Database& meet = *store.meet().dbMeeting();
    const store::Database& base = *store.base().dbStamm();

    struct Event {
        bool relay = false;
        core::Money fee;
    };
    std::map<int, Event> events;
    std::map<int, int> factorOf;
    // An event counts as a relay when its discipline's Faktor in the base data is above 0; an
    // unknown discipline or Faktor counts as individual.
    auto discs = base.select("SELECT ID, IFNULL(Faktor, 0) FROM disziplin");
    if (!discs)
        return discs.error();
    for (const auto& r : discs->rows)
        factorOf[static_cast<int>(r[0].toInt())] = static_cast<int>(r[1].toInt());
    auto evs = meet.select("SELECT Nummer, IFNULL(DiszipID, 0), IFNULL(Startgeld, 0) FROM rennen");
    if (!evs)
        return evs.error();
    for (const auto& r : evs->rows)
        events[static_cast<int>(r[0].toInt())] = {factorOf[static_cast<int>(r[1].toInt())] > 0, {r[2].toInt()}};

    // Fees: one for every individual event, one for every relay, and each event's own, which wins.
    std::optional<core::Money> individual, relay;
    std::map<int, core::Money> perEvent;
    // The last element of each fee type wins. An event's own fee beats the relay or individual fee
    // of its kind.
    for (const auto& e : m_reader.elements()) {
        if (e.name != "MELDEGELD")
            continue;
        const std::string type = upperAscii(e.field(1));
        const auto amount = core::parseMoney(e.field(2));
        if (!amount || amount->units < 0) {
            report.warnings.push_back(at(e) + "amount \"" + e.field(2) + "\" does not read; the fee is skipped");
            continue;
        }
        if (type == "MELDEGELDPAUSCHALE") {
            // Remembered with its source line for storeSettings, which stores it; nothing here
            // writes it.
            m_clubFee = *amount;
            m_clubFeeWhere = at(e);
        } else if (type == "EINZELMELDEGELD") {
            individual = *amount;
        } else if (type == "STAFFELMELDEGELD") {
            relay = *amount;
        } else if (type == "WKMELDEGELD") {
            const int number = toInt(e.field(3));
            // An event fee is taken only for an event number the meet has.
            if (!events.count(number))
                report.warnings.push_back(at(e) + "event \"" + e.field(3) +
                                          "\" is not in the meet; the fee is skipped");
            else
                perEvent[number] = *amount;
        } else if (type == "MANNSCHAFTMELDEGELD") {
            report.log.push_back(at(e) + "the team fee is skipped: the meet keeps no team fees");
        } else {
            report.warnings.push_back(at(e) + "fee type \"" + e.field(1) + "\" is not known; the fee is skipped");
        }
    }
    // Goes over the meet's events, so events the file does not name still get the general fee of
    // their kind. A fee already set and different is kept and logged; only zero fees are written.
    for (const auto& [number, ev] : events) {
        std::optional<core::Money> wanted = ev.relay ? relay : individual;
        if (auto it = perEvent.find(number); it != perEvent.end())
            wanted = it->second;
        if (!wanted || *wanted == ev.fee)
            continue;
        if (!ev.fee.isZero()) {
            report.log.push_back(m_reader.fileName() + ": event " + std::to_string(number) + " keeps its fee " +
                                 amountText(ev.fee) + "; the file gives " + amountText(*wanted));
            continue;
        }
        if (auto st = meet.exec("UPDATE rennen SET Startgeld = ?1 WHERE Nummer = ?2",
                                {{"", store::Value(wanted->units)}, {"", store::Value(number)}});
            !st)
            return st;
    }

    // Qualifying times: the first level of the age group whose years and gender the element names.
    const int year = fileYear(m_reader);
    std::map<std::pair<std::int64_t, std::int64_t>, core::SwimTime> given;
    for (const auto& e : m_reader.elements()) {
        if (e.name != "PFLICHTZEIT")
            continue;
        if (e.fields.size() < 6) {
            report.warnings.push_back(at(e) + std::to_string(e.fields.size()) +
                                      " fields where 6 are needed; the element is skipped");
            continue;
        }
        const auto t = dsv::parseTime(e.field(6));
        if (!t || !core::hasTime(*t) || *t >= core::kMaxTime) {
            report.warnings.push_back(at(e) + "time \"" + e.field(6) + "\" does not read; the element is skipped");
            continue;
        }
        const auto [oldest, youngest] = classYears(e.field(3), e.field(4), e.field(5), year);
        // Years of birth become ages in the file's year, bounded to 0 to 99, with open bounds as 0
        // and 99. In 2024, JG 2005 to 2010 gives ages 14 to 19, and the age groups stored with
        // exactly those bounds are matched.
        const int lo = youngest > 0 ? std::clamp(year - youngest, 0, 99) : 0;
        const int hi = oldest > 0 ? std::clamp(year - oldest, 0, 99) : 99;
        const std::string sex = upperAscii(e.field(7));
        // "M" is 0, "W" is 1, and anything else matches every gender; an age group of gender 2
        // matches any element.
        const int gender = sex == "M" ? 0 : sex == "W" ? 1 : -1;
        auto cats = meet.select("SELECT k.\"RN-ID\", k.Code, IFNULL(k.Geschlecht, r.Geschlecht), "
                                "IFNULL(k.Limite1, 0) FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = k.\"RN-ID\" "
                                "WHERE r.Nummer = ?1 AND IFNULL(k.MinJahr, 0) = ?2 AND IFNULL(k.MaxJahr, 99) = ?3 "
                                "ORDER BY k.Code",
                                {{"", store::Value(toInt(e.field(1)))},
                                 {"", store::Value(std::min(lo, hi))},
                                 {"", store::Value(std::max(lo, hi))}});
        if (!cats)
            return cats.error();
        bool matched = false;
        for (const auto& c : cats->rows) {
            const auto catGender = c[2].toInt();
            if (gender >= 0 && catGender != 2 && catGender != gender)
                continue;
            matched = true;
            const std::pair key{c[0].toInt(), c[1].toInt()};
            const auto stored = static_cast<core::SwimTime>(c[3].toInt());
            // The first qualifying time for an age group wins; a later different one is warned
            // about, and an equal one is passed over silently.
            if (auto g = given.find(key); g != given.end()) {
                if (g->second != *t)
                    report.warnings.push_back(at(e) + "a second qualifying time for the same age group; the first (" +
                                              dsv::formatTime7(g->second) + ") is kept");
                continue;
            }
            given[key] = *t;
            if (stored == *t)
                continue;
            // A stored limit above 10 counts as set: it is kept and the difference logged. Only at
            // 10 or below is the file's time written.
            if (stored > 10) {
                report.log.push_back(at(e) + "event " + e.field(1) + ", age group " + c[1].toText() +
                                     " keeps its qualifying time " + dsv::formatTime7(stored) + "; the file gives " +
                                     e.field(6));
                continue;
            }
            if (auto st = meet.exec("UPDATE kategorie SET Limite1 = ?1 WHERE \"RN-ID\" = ?2 AND Code = ?3",
                                    {{"", store::Value(static_cast<std::int64_t>(*t))}, {"", c[0]}, {"", c[1]}});
                !st)
                return st;
        }
        // Warned only when no age group of those years passed the gender test.
        if (!matched)
            report.warnings.push_back(at(e) + "event " + e.field(1) + " has no age group of these years (" +
                                      e.field(3) + " " + e.field(4) + " to " + e.field(5) +
                                      "); the qualifying time is skipped");
    }
    return Status::success();
}

// Runs only when storeExtras found a MELDEGELDPAUSCHALE. Writes nothing when the stored fee is
// equal, and only logs when it is different and not zero.
void DsvSource::storeSettings(store::MeetStore& store, LenexImportReport& report) {
    if (!m_clubFee)
        return;
    const core::Money stored = store.mainData().fee(store::FeeKind::Club);
    if (stored == *m_clubFee)
        return;
    if (!stored.isZero()) {
        report.log.push_back(m_clubFeeWhere + "the meet keeps its fee per club " + amountText(stored) +
                             "; the file gives " + amountText(*m_clubFee));
        return;
    }
    store::MainData d = store.mainData();
    const std::int64_t cents = m_clubFee->units / 100;
    // Written with a decimal point and two digits: 2550 cents give "25.50", 2505 give "25.05".
    const std::string text =
        std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
    Status st = d.set("EClubFee", text);
    if (st)
        st = store.saveMainData(d);
    // A failure to store the fee is logged and does not stop the import.
    if (!st)
        report.log.push_back(m_clubFeeWhere + "the fee per club was not stored: " + st.error().text());
}

// A file that does not load returns the reader's errors with its file name; otherwise the
// DsvSource over this reader is passed to importEntries.
Outcome<LenexImportReport> importDsvFile(store::MeetStore& store, const std::string& path,
                                         const LenexImportOptions& options) {
    TVelDsvReader reader;
    if (!reader.loadFromFile(path))
        return makeError(joinLines(reader.errors()), reader.fileName());
    DsvSource source(reader);
    return importEntries(store, source, options);
}

} // namespace wavelo::exchange
