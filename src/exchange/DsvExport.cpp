#include "exchange/DsvExport.h"

#include "core/values/TVelMask.h"
#include "core/values/TextLists.h"
#include "exchange/DsvReader.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <map>

#ifndef WAVELO_VERSION
#define WAVELO_VERSION "0"
#endif

namespace wavelo::exchange {

namespace {

using Fields = std::vector<std::string>;

template <typename Fn> void eachItem(const TLnxAbstractObject* parent, int collectionKind, Fn fn) {
    auto* c = parent ? parent->findCollection(collectionKind) : nullptr;
    if (!c)
        return;
    for (std::size_t i = 0; i < c->count(); ++i)
        if (auto* o = c->item(i); o && o->kind() == c->itemKind())
            fn(o);
}

std::string artOf(const std::string& type) {
    if (type == "PRE")
        return "V";
    if (type == "SEM")
        return "Z";
    if (type == "FIN")
        return "F";
    if (type == "SOS" || type == "SOF")
        return "A";
    return "E";
}

std::string sexLetter(const std::string& s) { return s == "M" ? "M" : s == "F" ? "W" : "X"; }

// Technique and practice of an event: the stroke letter, and for a style outside the catalogue the
// words of its name ("50m Brust Beine").
std::pair<std::string, std::string> techniqueOf(const TLnxObject* ev) {
    const std::string str = ev->text(lnx::STR);
    if (str == "FR")
        return {"F", "GL"};
    if (str == "BU")
        return {"S", "GL"};
    if (str == "BA")
        return {"R", "GL"};
    if (str == "BR")
        return {"B", "GL"};
    if (str == "IM")
        return {"L", "GL"};
    const std::string name = core::toLowerUtf8(ev->text(lnx::NAME));
    std::string t = "X", p = "X";
    const std::pair<const char*, const char*> strokes[] = {{"freistil", "F"},      {"rücken", "R"},  {"brust", "B"},
                                                           {"schmetterling", "S"}, {"delphin", "S"}, {"lagen", "L"}};
    for (const auto& [word, letter] : strokes)
        if (name.find(word) != std::string::npos) {
            t = letter;
            break;
        }
    const std::pair<const char*, const char*> practices[] = {
        {"beine", "BE"}, {"arme", "AR"}, {"start", "ST"}, {"wende", "WE"}, {"gleit", "GB"}};
    for (const auto& [word, code] : practices)
        if (name.find(word) != std::string::npos) {
            p = code;
            break;
        }
    if (t != "X" && p == "X")
        p = "GL";
    return {t, p};
}

// "HH:MM" from the dialect's "hhmm".
std::string clock(const std::string& hhmm) {
    if (hhmm.size() != 4)
        return {};
    return hhmm.substr(0, 2) + ":" + hhmm.substr(2, 2);
}

std::string money(std::int64_t cents) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld,%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return buf;
}

// The federation's club number: four digits; any other code is no number.
std::string clubNumber(const std::string& code) {
    const bool digits = !code.empty() && code.size() <= 4 &&
                        std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? code : "0";
}

std::string years(int year) { return year > 0 ? std::to_string(year) : std::string(); }

std::string classText(int oldest, int youngest) {
    if (oldest <= 0 && youngest <= 0)
        return "Offene Wertung";
    if (oldest > 0 && youngest > 0)
        return oldest == youngest ? "Jahrgang " + std::to_string(oldest)
                                  : "Jahrgang " + std::to_string(oldest) + " - " + std::to_string(youngest);
    if (oldest > 0)
        return "Jahrgang " + std::to_string(oldest) + " und jünger";
    return "Jahrgang " + std::to_string(youngest) + " und älter";
}

std::string reasonOf(const std::string& code) {
    if (code.empty())
        return {};
    if (code == "DNS" || code == "WDR")
        return "AB";
    if (code == "DNF")
        return "AU";
    if (code == "EX" || code == "EXH")
        return {};
    return "DS";
}

std::string fullName(const TLnxObject* p) {
    const std::string f = p->text(lnx::FNAME);
    return f.empty() || f == "?" ? p->text(lnx::NAME) : p->text(lnx::NAME) + ", " + f;
}

// Reaction and take-over times of the dialect ("+00.65") as a sign and a time.
std::pair<std::string, std::string> reactionOf(const std::string& rt) {
    if (rt.size() < 2)
        return {};
    const core::SwimTime t = dsv::parseTime(rt.substr(1)).value_or(0);
    if (!core::hasTime(t))
        return {};
    return {rt[0] == '-' ? "-" : "+", dsv::formatTime7(t)};
}

class Writer {
public:
    Writer(const TLnxObject& comp, const store::MainData& main, const DsvExportOptions& o, DsvExportReport& report)
        : m_comp(comp), m_main(main), m_opt(o), m_report(report) {
        eachItem(&comp, lnx::PERIODS, [&](TLnxObject* p) {
            m_periods.push_back(p);
            eachItem(p, lnx::EVENTS, [&](TLnxObject* ev) {
                m_events.push_back(ev);
                m_eventById[ev->id()] = ev;
                m_periodOf[ev] = p->integer(lnx::NUM);
            });
        });
        std::stable_sort(m_periods.begin(), m_periods.end(),
                         [](auto* a, auto* b) { return a->integer(lnx::NUM) < b->integer(lnx::NUM); });
        m_year = m_main.ageDate().isValid() ? m_main.ageDate().year() : QDate::currentDate().year();
    }

    DsvDocument definitions();
    DsvDocument entries(const TLnxObject* club);
    DsvDocument meetResults();
    DsvDocument clubResults(const TLnxObject* club);

private:
    void header(TVelDsvWriter& w, DsvListType type);
    void organisers(TVelDsvWriter& w, bool withAddresses);
    void sessions(TVelDsvWriter& w, bool definition);
    void events(TVelDsvWriter& w, bool withBestList, bool entryRoundsOnly);
    void classes(TVelDsvWriter& w);
    Fields clubFields(const TLnxObject* club) const;
    std::string wertung(const TLnxObject* res) const;
    const TLnxObject* event(int id) const {
        auto it = m_eventById.find(id);
        return it == m_eventById.end() ? nullptr : it->second;
    }
    int relayId(const TLnxObject* relay) {
        auto [it, isNew] = m_relayIds.emplace(relay, static_cast<int>(m_relayIds.size()) + 1);
        return it->second;
    }
    // Each swim once, the events in programme order, each age group by place (the unranked last).
    std::vector<std::pair<const TLnxObject*, const TLnxObject*>> results(const TLnxObject* onlyClub, bool relays);
    void personResult(TVelDsvWriter& w, const TLnxObject* club, const TLnxObject* p, const TLnxObject* res,
                      bool meetList);
    void relayResult(TVelDsvWriter& w, const TLnxObject* club, const TLnxObject* r, const TLnxObject* res,
                     bool meetList);

    const TLnxObject& m_comp;
    const store::MainData& m_main;
    const DsvExportOptions& m_opt;
    DsvExportReport& m_report;
    std::vector<TLnxObject*> m_periods, m_events;
    std::map<int, TLnxObject*> m_eventById;
    std::map<const TLnxObject*, int> m_periodOf;
    std::map<const TLnxObject*, int> m_relayIds;
    std::map<std::int64_t, const TLnxObject*> m_personById;
    int m_year = 0;
};

void Writer::header(TVelDsvWriter& w, DsvListType type) {
    w.element("FORMAT", {dsvListName(type), "7"});
    w.element("ERZEUGER", {"Wavelo Meet", WAVELO_VERSION, m_opt.contact.email});
    const int course = m_main.poolIndex();
    const int timing = m_main.timingMode();
    w.element("VERANSTALTUNG", {m_main.name(), m_main.place(), course == 1 || course == 3 ? "50" : "25",
                                timing == 0   ? "AUTOMATISCH"
                                : timing == 2 ? "HALBAUTOMATISCH"
                                              : "HANDZEIT"});
}

void Writer::organisers(TVelDsvWriter& w, bool withAddresses) {
    const LenexContact& c = m_opt.contact;
    const std::string name = c.fname.empty() ? c.name : c.name + ", " + c.fname;
    if (withAddresses) {
        w.element("VERANSTALTUNGSORT", {m_main.poolName(), "", "", m_main.place(),
                                        m_main.nation().empty() ? "GER" : m_main.nation(), "", "", ""});
        w.element("AUSSCHREIBUNGIMNETZ", {c.internet});
    }
    w.element("VERANSTALTER", {m_opt.organizer});
    w.element("AUSRICHTER", {m_opt.host, name, c.street, c.zip, c.place, m_main.nation(), c.phone, c.fax, c.email});
    if (withAddresses) {
        w.element("MELDEADRESSE", {name, c.street, c.zip, c.place, m_main.nation(), c.phone, c.fax, c.email});
        w.element("MELDESCHLUSS", {dsv::formatDate(m_opt.deadline), m_opt.deadline.isValid() ? "18:00" : ""});
    }
}

void Writer::sessions(TVelDsvWriter& w, bool definition) {
    for (const TLnxObject* p : m_periods) {
        const std::string date = dsv::formatDate(p->date(lnx::DATE));
        const std::string start = clock(p->text(lnx::TIME));
        if (definition)
            w.element("ABSCHNITT", {p->text(lnx::NUM), date, "", "", start, "N"});
        else
            w.element("ABSCHNITT", {p->text(lnx::NUM), date, start, "N"});
    }
}

void Writer::events(TVelDsvWriter& w, bool withBestList, bool entryRoundsOnly) {
    for (const TLnxObject* ev : m_events) {
        const std::string art = artOf(ev->text(lnx::TYPE));
        if (entryRoundsOnly && art != "V" && art != "E")
            continue;
        const auto [technique, practice] = techniqueOf(ev);
        const int legs = ev->integer(lnx::DISCNT);
        std::string qNumber, qArt;
        if (const TLnxObject* q = ev->integer(lnx::PEID) > 0 ? event(ev->integer(lnx::PEID)) : nullptr) {
            qNumber = q->text(lnx::NUM);
            qArt = artOf(q->text(lnx::TYPE));
        }
        Fields f = {ev->text(lnx::NUM),
                    art,
                    std::to_string(m_periodOf[ev]),
                    legs > 1 ? std::to_string(legs) : "",
                    ev->text(lnx::DIS),
                    technique,
                    practice,
                    sexLetter(ev->text(lnx::SEX))};
        if (withBestList)
            f.push_back("SW");
        f.push_back(qNumber);
        f.push_back(qArt);
        w.element("WETTKAMPF", f);
    }
}

void Writer::classes(TVelDsvWriter& w) {
    for (const TLnxObject* ev : m_events) {
        // The tree leaves out the one open age group of an event; every round needs a class here.
        if (auto* cats = ev->findCollection(lnx::CATS); !cats || cats->count() == 0) {
            w.element("WERTUNG", {ev->text(lnx::NUM), artOf(ev->text(lnx::TYPE)), std::to_string(ev->id() * 100 + 1),
                                  "JG", "0", "9999", "", classText(-1, -1)});
            continue;
        }
        eachItem(ev, lnx::CATS, [&](TLnxObject* cat) {
            const int oldest = cat->integer(lnx::MIN), youngest = cat->integer(lnx::MAX);
            w.element("WERTUNG",
                      {ev->text(lnx::NUM), artOf(ev->text(lnx::TYPE)), std::to_string(ev->id() * 100 + cat->id()), "JG",
                       oldest > 0 ? years(oldest) : "0", youngest > 0 ? years(youngest) : "9999",
                       cat->has(lnx::SEX) ? sexLetter(cat->text(lnx::SEX)) : "",
                       cat->text(lnx::NAME).empty() ? classText(oldest, youngest) : cat->text(lnx::NAME)});
        });
    }
}

Fields Writer::clubFields(const TLnxObject* club) const {
    const std::string nation = club->text(lnx::NATION).empty() ? "GER" : club->text(lnx::NATION);
    const std::string region = club->text(lnx::LSC);
    const bool regionNumber = !region.empty() && region.size() <= 2 &&
                              std::all_of(region.begin(), region.end(), [](char c) { return c >= '0' && c <= '9'; });
    return {club->text(lnx::NAME), clubNumber(club->text(lnx::CODE)), regionNumber ? region : "0", nation};
}

// The class a result was ranked in: its own age group, else the first of its round.
std::string Writer::wertung(const TLnxObject* res) const {
    const TLnxObject* ev = event(res->integer(lnx::EID));
    if (!ev)
        return "0";
    int cid = res->integer(lnx::CID);
    if (cid <= 0)
        if (auto* cats = ev->findCollection(lnx::CATS); cats && cats->count() > 0)
            cid = cats->item(0)->id();
    return std::to_string(ev->id() * 100 + std::max(cid, 1));
}

DsvDocument Writer::definitions() {
    TVelDsvWriter w;
    header(w, DsvListType::Definitions);
    organisers(w, true);
    sessions(w, true);
    events(w, true, false);
    classes(w);
    const std::pair<store::FeeKind, const char*> fees[] = {{store::FeeKind::Club, "Meldegeldpauschale"},
                                                           {store::FeeKind::Swimmer, "Einzelmeldegeld"},
                                                           {store::FeeKind::Relay, "Staffelmeldegeld"}};
    bool anyFee = false;
    for (const auto& [kind, type] : fees)
        if (const core::Money m = m_main.fee(kind); m.units > 0) {
            w.element("MELDEGELD", {type, money(m.units / 100), ""});
            anyFee = true;
        }
    for (const TLnxObject* ev : m_events)
        if (const int cents = ev->integer(lnx::FEE); cents > 0) {
            w.element("MELDEGELD", {"Wkmeldegeld", money(cents), ev->text(lnx::NUM)});
            anyFee = true;
        }
    // The element must appear once at least: an invitation without fees says so.
    if (!anyFee)
        w.element("MELDEGELD", {"Einzelmeldegeld", "0,00", ""});
    m_report.events = static_cast<int>(m_events.size());
    return {{}, w.lines()};
}

DsvDocument Writer::entries(const TLnxObject* club) {
    TVelDsvWriter w;
    header(w, DsvListType::ClubEntries);
    sessions(w, false);
    events(w, false, true);
    w.element("VEREIN", clubFields(club));
    const LenexContact& own = m_opt.contact;
    if (const TLnxObject* c = club->findObject(lnx::CONTACT))
        w.element("ANSPRECHPARTNER",
                  {c->text(lnx::NAME), c->text(lnx::STREET), c->text(lnx::ZIP), c->text(lnx::PLACE),
                   clubFields(club)[3], c->text(lnx::PHONE), c->text(lnx::FAX), c->text(lnx::EMAIL)});
    else
        w.element("ANSPRECHPARTNER", {own.name, "", "", "", clubFields(club)[3], "", "", own.email});
    auto entryTime = [](const TLnxObject* en) {
        const core::SwimTime t = en->swimTime(lnx::TIME, 'A');
        return dsv::formatTime7(t >= core::kMaxTime ? 0 : t);
    };
    eachItem(club, lnx::PERSONS, [&](TLnxObject* p) {
        ++m_report.persons;
        w.element("PNMELDUNG", {fullName(p), p->text(lnx::LICENSE).empty() ? "0" : p->text(lnx::LICENSE),
                                std::to_string(p->id()), sexLetter(p->text(lnx::SEX)), p->text(lnx::YOB), "", "",
                                p->text(lnx::NATION).empty() ? clubFields(club)[3] : p->text(lnx::NATION), "", ""});
        eachItem(p, lnx::ENTRIES, [&](TLnxObject* en) {
            const TLnxObject* ev = event(en->integer(lnx::EID));
            if (!ev || (artOf(ev->text(lnx::TYPE)) != "V" && artOf(ev->text(lnx::TYPE)) != "E"))
                return;
            w.element("STARTPN", {std::to_string(p->id()), ev->text(lnx::NUM), entryTime(en)});
            ++m_report.entries;
        });
    });
    eachItem(club, lnx::RELAYS, [&](TLnxObject* r) {
        ++m_report.relays;
        const int id = relayId(r);
        const TLnxObject* cat = r->findObject(lnx::CAT);
        const int oldest = cat ? cat->integer(lnx::MIN) : -1, youngest = cat ? cat->integer(lnx::MAX) : -1;
        w.element("STMELDUNG", {r->text(lnx::NUM), std::to_string(id), "JG", oldest > 0 ? years(oldest) : "0",
                                youngest > 0 ? years(youngest) : "", ""});
        eachItem(r, lnx::ENTRIES, [&](TLnxObject* en) {
            const TLnxObject* ev = event(en->integer(lnx::EID));
            if (!ev || (artOf(ev->text(lnx::TYPE)) != "V" && artOf(ev->text(lnx::TYPE)) != "E"))
                return;
            w.element("STARTST", {std::to_string(id), ev->text(lnx::NUM), entryTime(en)});
            ++m_report.entries;
            eachItem(en, lnx::POSITIONS, [&](TLnxObject* pos) {
                if (pos->integer(lnx::PID) > 0)
                    w.element("STAFFELPERSON",
                              {std::to_string(id), ev->text(lnx::NUM), pos->text(lnx::PID), pos->text(lnx::NUM)});
            });
        });
    });
    return {club->text(lnx::NAME), w.lines()};
}

std::vector<std::pair<const TLnxObject*, const TLnxObject*>> Writer::results(const TLnxObject* onlyClub, bool relays) {
    struct Item {
        std::size_t eventIndex;
        int cid, rank;
        const TLnxObject* owner;
        const TLnxObject* res;
    };
    std::map<int, std::size_t> order;
    for (std::size_t i = 0; i < m_events.size(); ++i)
        order[m_events[i]->id()] = i;
    std::vector<Item> items;
    eachItem(&m_comp, lnx::CLUBS, [&](TLnxObject* club) {
        if (onlyClub && club != onlyClub)
            return;
        eachItem(club, relays ? lnx::RELAYS : lnx::PERSONS, [&](TLnxObject* who) {
            eachItem(who, lnx::RESULTS, [&](TLnxObject* res) {
                auto it = order.find(res->integer(lnx::EID));
                if (it == order.end())
                    return;
                const int rank = res->integer(lnx::RANK);
                items.push_back({it->second, res->integer(lnx::CID), rank > 0 ? rank : 1 << 30, who, res});
            });
        });
    });
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return std::tie(a.eventIndex, a.cid, a.rank) < std::tie(b.eventIndex, b.cid, b.rank);
    });
    std::vector<std::pair<const TLnxObject*, const TLnxObject*>> out;
    for (const auto& i : items)
        out.emplace_back(i.owner, i.res);
    return out;
}

void Writer::personResult(TVelDsvWriter& w, const TLnxObject* club, const TLnxObject* p, const TLnxObject* res,
                          bool meetList) {
    const TLnxObject* ev = event(res->integer(lnx::EID));
    const std::string number = ev->text(lnx::NUM), art = artOf(ev->text(lnx::TYPE));
    const std::string reason = reasonOf(res->text(lnx::CODE));
    const int rank = res->integer(lnx::RANK);
    const std::string place = reason.empty() && rank > 0 ? std::to_string(rank) : "0";
    const std::string time = dsv::formatTime7(res->swimTime(lnx::TIME, 'A'));
    const std::string vid = std::to_string(p->id());
    const std::string nation = p->text(lnx::NATION).empty() ? clubFields(club)[3] : p->text(lnx::NATION);
    const std::string comment = reason == "DS" ? res->text(lnx::COMMENT) : std::string();
    if (meetList)
        w.element("PNERGEBNIS", {number, art, wertung(res), place, reason, fullName(p),
                                 p->text(lnx::LICENSE).empty() ? "0" : p->text(lnx::LICENSE), vid,
                                 sexLetter(p->text(lnx::SEX)), p->text(lnx::YOB), "", club->text(lnx::NAME),
                                 clubNumber(club->text(lnx::CODE)), time, comment, "", nation, "", ""});
    else
        w.element("PERSONENERGEBNIS", {vid, number, art, wertung(res), place, time, reason, comment, ""});
    ++m_report.results;
    if (auto* splits = res->findCollection(lnx::SPLITS))
        for (std::size_t i = 0; i < splits->count(); ++i)
            if (auto* d = dynamic_cast<const TLnxDataElement*>(splits->child(i)))
                w.element("PNZWISCHENZEIT", {vid, number, art, d->attribute(TLnxAttribute::lxaDIS),
                                             dsv::formatTime7(parseLnxTime(d->value(), 'A'))});
    if (const auto [sign, t] = reactionOf(res->text(lnx::RT)); !t.empty())
        w.element("PNREAKTION", {vid, number, art, sign, t});
}

void Writer::relayResult(TVelDsvWriter& w, const TLnxObject* club, const TLnxObject* r, const TLnxObject* res,
                         bool meetList) {
    const TLnxObject* ev = event(res->integer(lnx::EID));
    const std::string number = ev->text(lnx::NUM), art = artOf(ev->text(lnx::TYPE));
    const std::string reason = reasonOf(res->text(lnx::CODE));
    const int rank = res->integer(lnx::RANK);
    const std::string place = reason.empty() && rank > 0 ? std::to_string(rank) : "0";
    const std::string time = dsv::formatTime7(res->swimTime(lnx::TIME, 'A'));
    const std::string vid = std::to_string(relayId(r));
    const std::string comment = reason == "DS" ? res->text(lnx::COMMENT) : std::string();
    if (meetList)
        w.element("STERGEBNIS", {number, art, wertung(res), place, reason, r->text(lnx::NUM), vid,
                                 club->text(lnx::NAME), clubNumber(club->text(lnx::CODE)), time, "", comment, ""});
    else
        w.element("STAFFELERGEBNIS", {vid, number, art, wertung(res), place, time, reason, "", comment, ""});
    ++m_report.results;
    eachItem(res, lnx::POSITIONS, [&](TLnxObject* pos) {
        auto p = m_personById.find(pos->integer(lnx::PID));
        if (p == m_personById.end())
            return;
        const TLnxObject* sw = p->second;
        w.element("STAFFELPERSON",
                  {vid, number, art, fullName(sw), sw->text(lnx::LICENSE).empty() ? "0" : sw->text(lnx::LICENSE),
                   pos->text(lnx::NUM), sexLetter(sw->text(lnx::SEX)), sw->text(lnx::YOB), "",
                   sw->text(lnx::NATION).empty() ? clubFields(club)[3] : sw->text(lnx::NATION), "", ""});
    });
    // Splits of a relay every 50 m; the leg swum at each is the one whose distance holds it.
    const int legs = std::max(1, ev->integer(lnx::DISCNT)), legDistance = ev->integer(lnx::DIS);
    if (auto* splits = res->findCollection(lnx::SPLITS))
        for (std::size_t i = 0; i < splits->count(); ++i)
            if (auto* d = dynamic_cast<const TLnxDataElement*>(splits->child(i))) {
                const int dist = parseLnxInt(d->attribute(TLnxAttribute::lxaDIS));
                const int leg = legDistance > 0 ? std::clamp((dist + legDistance - 1) / legDistance, 1, legs) : 1;
                w.element("STZWISCHENZEIT", {vid, number, art, std::to_string(leg), std::to_string(dist),
                                             dsv::formatTime7(parseLnxTime(d->value(), 'A'))});
            }
    eachItem(res, lnx::POSITIONS, [&](TLnxObject* pos) {
        if (const auto [sign, t] = reactionOf(pos->text(lnx::RT)); !t.empty())
            w.element("STABLOESE", {vid, number, art, pos->text(lnx::NUM), sign, t});
    });
}

DsvDocument Writer::meetResults() {
    TVelDsvWriter w;
    header(w, DsvListType::MeetResults);
    organisers(w, false);
    sessions(w, false);
    events(w, true, false);
    classes(w);
    std::map<const TLnxObject*, const TLnxObject*> clubOf;
    eachItem(&m_comp, lnx::CLUBS, [&](TLnxObject* club) {
        bool any = false;
        for (int kind : {lnx::PERSONS, lnx::RELAYS})
            eachItem(club, kind, [&](TLnxObject* who) {
                clubOf[who] = club;
                if (kind == lnx::PERSONS)
                    m_personById[who->id()] = who;
                auto* rs = who->findCollection(lnx::RESULTS);
                any = any || (rs && rs->count() > 0);
            });
        if (any) {
            w.element("VEREIN", clubFields(club));
            ++m_report.clubs;
        }
    });
    for (const auto& [p, res] : results(nullptr, false))
        personResult(w, clubOf[p], p, res, true);
    for (const auto& [r, res] : results(nullptr, true))
        relayResult(w, clubOf[r], r, res, true);
    m_report.events = static_cast<int>(m_events.size());
    return {{}, w.lines()};
}

DsvDocument Writer::clubResults(const TLnxObject* club) {
    TVelDsvWriter w;
    header(w, DsvListType::ClubResults);
    organisers(w, false);
    sessions(w, false);
    events(w, true, false);
    classes(w);
    w.element("VEREIN", clubFields(club));
    ++m_report.clubs;
    eachItem(club, lnx::PERSONS, [&](TLnxObject* p) { m_personById[p->id()] = p; });
    std::map<const TLnxObject*, bool> written;
    for (const auto& [p, res] : results(club, false)) {
        if (!written[p]) {
            written[p] = true;
            ++m_report.persons;
            w.element("PERSON", {fullName(p), p->text(lnx::LICENSE).empty() ? "0" : p->text(lnx::LICENSE),
                                 std::to_string(p->id()), sexLetter(p->text(lnx::SEX)), p->text(lnx::YOB), "",
                                 p->text(lnx::NATION).empty() ? clubFields(club)[3] : p->text(lnx::NATION), "", ""});
        }
        personResult(w, club, p, res, false);
    }
    for (const auto& [r, res] : results(club, true)) {
        if (!written[r]) {
            written[r] = true;
            ++m_report.relays;
            const TLnxObject* cat = r->findObject(lnx::CAT);
            const int oldest = cat ? cat->integer(lnx::MIN) : -1, youngest = cat ? cat->integer(lnx::MAX) : -1;
            w.element("STAFFEL", {r->text(lnx::NUM), std::to_string(relayId(r)), "JG", oldest > 0 ? years(oldest) : "0",
                                  youngest > 0 ? years(youngest) : ""});
        }
        relayResult(w, club, r, res, false);
    }
    return {club->text(lnx::NAME), w.lines()};
}

// A file name part from a club's name: letters and digits, umlauts folded, at most 16 characters.
std::string fileNamePart(const std::string& name) {
    std::string out;
    for (char c : core::foldName(name))
        if (std::isalnum(static_cast<unsigned char>(c)) && out.size() < 16)
            out += c;
    return out.empty() ? "Verein" : out;
}

} // namespace

Outcome<std::vector<DsvDocument>> buildDsvDocuments(store::MeetStore& store, const DsvExportOptions& options,
                                                    DsvExportReport& report) {
    if (options.format != 7)
        return makeError("format " + std::to_string(options.format) + " is not written; format 7 is", "--format");
    LenexExportOptions lo;
    lo.kind = options.kind == DsvExportKind::Definition ? LenexExportKind::Invitation
              : options.kind == DsvExportKind::Entries  ? LenexExportKind::Entries
                                                        : LenexExportKind::Results;
    lo.dialect = LenexDialect::Lenex3;
    lo.finalResultsOnly = true;
    lo.clubMask = options.clubMask;
    LenexExportReport lr;
    auto tree = buildLenexTree(store, lo, lr);
    if (!tree)
        return tree.error();
    report.warnings = lr.warnings;
    const TLnxObject* comp = nullptr;
    eachItem(tree.value().get(), lnx::COMPETITIONS, [&](TLnxObject* c) { comp = comp ? comp : c; });
    if (!comp)
        return makeError("the meet gives no competition to write");
    const store::MainData main = store.mainData();
    Writer w(*comp, main, options, report);
    std::vector<DsvDocument> docs;
    switch (options.kind) {
    case DsvExportKind::Definition: docs.push_back(w.definitions()); break;
    case DsvExportKind::Results: docs.push_back(w.meetResults()); break;
    case DsvExportKind::Entries:
    case DsvExportKind::ClubResults:
        eachItem(comp, lnx::CLUBS, [&](TLnxObject* club) {
            bool any = false;
            for (int kind : {lnx::PERSONS, lnx::RELAYS})
                eachItem(club, kind, [&](TLnxObject* who) {
                    auto* c = who->findCollection(options.kind == DsvExportKind::Entries ? lnx::ENTRIES : lnx::RESULTS);
                    any = any || (c && c->count() > 0);
                });
            if (any)
                docs.push_back(options.kind == DsvExportKind::Entries ? w.entries(club) : w.clubResults(club));
        });
        if (options.kind == DsvExportKind::Entries)
            report.clubs = static_cast<int>(docs.size());
        if (docs.empty())
            return makeError("no club has " +
                             std::string(options.kind == DsvExportKind::Entries ? "entries" : "results") + " to write");
        break;
    }
    return docs;
}

Outcome<DsvExportReport> exportDsv(store::MeetStore& store, const DsvExportOptions& options, const std::string& path) {
    DsvExportReport report;
    auto docs = buildDsvDocuments(store, options, report);
    if (!docs)
        return docs.error();
    const QFileInfo info(QString::fromStdString(path));
    const std::string base = info.dir().filePath(info.completeBaseName()).toStdString();
    const std::string ext = info.suffix().isEmpty() ? ".dsv7" : "." + info.suffix().toStdString();
    for (const auto& d : docs.value()) {
        TVelDsvWriter w;
        for (const auto& l : d.lines)
            w.raw(l);
        const std::string file = docs->size() > 1 ? base + "-" + fileNamePart(d.clubName) + ext : base + ext;
        auto saved = w.save(file, options.zip, false);
        if (!saved)
            return saved.error();
        report.files.push_back(saved.value());
    }
    return report;
}

} // namespace wavelo::exchange
