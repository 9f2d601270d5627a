/*
 * Converts a Lenex 3.0 document, where values sit in attributes, into the dialect's element tree
 * so the importers read one shape. Lenex3Reader::read parses the bytes with pugixml, refuses the
 * whole input when it is not well-formed, warns once per unknown element name and stops when
 * nesting is too deep. It then hands each MEET and the RECORDLISTS to a Mapper, which builds
 * TLnxObject nodes field by field. Mapper keeps state within one read: event() fills the
 * heat-number and ranking maps that entries() and results() read later, so meet() maps the
 * sessions before the clubs. A final pass gives every node without a line the line of its nearest
 * ancestor.
 */
#include "exchange/Lenex3Reader.h"

#include "exchange/Lenex.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string_view>

namespace wavelo::exchange {

namespace {

// Turns the byte offsets pugixml reports into line and column numbers, using the sorted offsets of
// every '\n' in the raw bytes.
class LineMap {
public:
    explicit LineMap(const std::string& b) {
        for (std::size_t i = 0; i < b.size(); ++i)
            if (b[i] == '\n')
                m_newlines.push_back(i);
    }
    int line(std::ptrdiff_t offset) const {
        if (offset < 0)
            return 0;
        return 1 + static_cast<int>(
                       std::lower_bound(m_newlines.begin(), m_newlines.end(), static_cast<std::size_t>(offset)) -
                       m_newlines.begin());
    }
    // 1-based, counted in bytes.
    int column(std::ptrdiff_t offset) const {
        if (offset < 0)
            return 0;
        const int l = line(offset);
        const std::size_t start = l > 1 ? m_newlines[static_cast<std::size_t>(l - 2)] + 1 : 0;
        return 1 + static_cast<int>(static_cast<std::size_t>(offset) - start);
    }

private:
    std::vector<std::size_t> m_newlines;
};

std::string dateText(const char* iso) {
    // "2025-12-08" or "2025-12-08T10:00:00" -> "20251208"
    std::string s(iso);
    // Only the length and the dash positions are checked. Shorter or differently shaped text
    // yields an empty string, which every caller treats as "no date".
    if (s.size() < 10 || s[4] != '-' || s[7] != '-')
        return {};
    return s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2);
}

// "10:30" becomes "1030". Anything after the minutes, such as seconds, is dropped. Text under five
// characters or without ':' at index 2 yields an empty string.
std::string dayTime(const char* hhmm) {
    std::string s(hhmm);
    if (s.size() < 5 || s[2] != ':')
        return {};
    return s.substr(0, 2) + s.substr(3, 2);
}

// Anything but "M" or "F", the empty string included, becomes "X". athlete() and event()'s age
// groups skip an empty gender before calling this, but relay(), event() and recordLists() do not,
// so a missing gender there is stored as "X".
std::string sexOf(const char* g) {
    std::string s(g);
    if (s == "M" || s == "F")
        return s;
    return "X";
}

// Unknown or empty strokes map to "XX". MEDLEY and IMRELAY both become "IM".
std::string strokeOf(const char* s) {
    std::string v(s);
    if (v == "FREE")
        return "FR";
    if (v == "FLY")
        return "BU";
    if (v == "BACK")
        return "BA";
    if (v == "BREAST")
        return "BR";
    if (v == "MEDLEY" || v == "IMRELAY")
        return "IM";
    return "XX";
}

// Unknown or missing rounds fall back to "TIM".
std::string roundOf(const char* r) {
    std::string v(r);
    if (v == "PRE" || v == "SEM" || v == "FIN")
        return v;
    // The dialect calls the swim-off after the heats SOF and the one after the semi-finals SOS.
    if (v == "SOP")
        return "SOF";
    // SOQ is folded into SOS as well.
    if (v == "SOS" || v == "SOQ")
        return "SOS";
    return "TIM";
}

// Builds dialect nodes from Lenex 3.0 nodes while a document is read. Besides the target TLenex
// for messages and the line map, it carries the meet's reference year and two id maps filled by
// event() and consumed by heatAndLane() and results().
class Mapper {
public:
    Mapper(TLenex& doc, const LineMap& lines) : m_doc(doc), m_lines(lines) {}

    int line(const pugi::xml_node& n) const { return m_lines.line(n.offset_debug()); }
    // Warnings carry the line of the offending element, so the user can find it in the file.
    void warn(const pugi::xml_node& n, const std::string& msg) { m_doc.addWarning(line(n), msg); }

    // Copies attribute `attr` as the data element `kind` when present and not empty.
    void copy(TLnxAbstractObject* to, int kind, const pugi::xml_node& n, const char* attr) {
        // pugixml gives an empty value for a missing attribute or a null node, so copying from an
        // absent child element is a harmless no-op.
        const char* v = n.attribute(attr).value();
        if (*v)
            to->setText(kind, v);
    }

    // The id passed on is 0 unless the caller parsed one (persons, events, age groups, relays).
    TLnxObject* add(TLnxCollection* c, const pugi::xml_node& n, int id = 0) {
        TLnxObject* o = c->addItem(id);
        o->setLine(line(n));
        return o;
    }

    void contact(TLnxAbstractObject* to, const pugi::xml_node& n) {
        // Without a CONTACT child nothing is added. Lenex's "city" lands in the dialect's PLACE.
        auto c = n.child("CONTACT");
        if (!c)
            return;
        TLnxObject* o = to->addObject(lnx::CONTACT);
        o->setLine(line(c));
        copy(o, lnx::NAME, c, "name");
        copy(o, lnx::STREET, c, "street");
        copy(o, lnx::STREET2, c, "street2");
        copy(o, lnx::STATE, c, "state");
        copy(o, lnx::ZIP, c, "zip");
        copy(o, lnx::PLACE, c, "city");
        copy(o, lnx::PHONE, c, "phone");
        copy(o, lnx::FAX, c, "fax");
        copy(o, lnx::EMAIL, c, "email");
        copy(o, lnx::INTERNET, c, "internet");
        copy(o, lnx::MOBILE, c, "mobile");
    }

    // The dialect names a heat by its number; Lenex 3.0 by an id of the event's HEATS.
    void heatAndLane(TLnxObject* o, const pugi::xml_node& n) {
        // A heatid of 0 sets no HEAT. Because event() stores only non-zero heat ids, the number
        // can come only from an event mapped earlier in the same read. Unknown ids are warned
        // about and the lane is still copied.
        const int id = parseLnxInt(n.attribute("heatid").value());
        if (id) {
            const auto it = m_heatNumbers.find(id);
            if (it != m_heatNumbers.end())
                o->setInteger(lnx::HEAT, it->second);
            else
                warn(n, "heatid " + std::to_string(id) + " names no HEAT of the events");
        }
        copy(o, lnx::LANE, n, "lane");
    }

    // "+65" (hundredths) as the dialect's "+00.65".
    void reaction(TLnxObject* o, const pugi::xml_node& n) {
        const std::string v = n.attribute("reactiontime").value();
        if (v.empty())
            return;
        // A missing sign counts as '+'; the sign character itself is stripped before the digit
        // check.
        const char sign = v[0] == '-' ? '-' : '+';
        const std::string digits = v[0] == '-' || v[0] == '+' ? v.substr(1) : v;
        // At most three digits are accepted, so the largest value, 999, prints as "+09.99"; "-5"
        // prints as "-00.05". Anything else is warned about and RT stays unset.
        if (digits.empty() || digits.size() > 3 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            warn(n, "reactiontime '" + v + "' is not a number of hundredths");
            return;
        }
        // The digits were checked to be 1 to 3 decimal digits, so stoi cannot throw here.
        const int h = std::stoi(digits);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%c%02d.%02d", sign, h / 100, h % 100);
        o->setText(lnx::RT, buf);
    }

    void positions(TLnxObject* to, const pugi::xml_node& n) {
        auto rp = n.child("RELAYPOSITIONS");
        if (!rp)
            return;
        // The POSITIONS collection is created even when RELAYPOSITIONS has no RELAYPOSITION
        // children.
        TLnxCollection* c = to->addCollection(lnx::POSITIONS);
        for (auto p : rp.children("RELAYPOSITION")) {
            TLnxObject* o = add(c, p);
            copy(o, lnx::NUM, p, "number");
            copy(o, lnx::PID, p, "athleteid");
            reaction(o, p);
        }
    }

    void entries(TLnxObject* to, const pugi::xml_node& n) {
        auto es = n.child("ENTRIES");
        if (!es)
            return;
        TLnxCollection* c = to->addCollection(lnx::ENTRIES);
        for (auto e : es.children("ENTRY")) {
            // The event id is what ties an entry to an event, so an entry without one is dropped
            // rather than kept dangling.
            if (!*e.attribute("eventid").value()) {
                warn(e, "ENTRY without eventid skipped !");
                continue;
            }
            TLnxObject* o = add(c, e);
            copy(o, lnx::EID, e, "eventid");
            copy(o, lnx::CID, e, "agegroupid");
            // The entry time is always set, even when entrytime is missing or malformed, in which
            // case it gets whatever parseLenex3Time returns for bad text.
            o->setSwimTime(lnx::TIME, parseLenex3Time(e.attribute("entrytime").value()), 'E');
            heatAndLane(o, e);
            positions(o, e);
        }
    }

    void results(TLnxObject* to, const pugi::xml_node& n) {
        auto rs = n.child("RESULTS");
        if (!rs)
            return;
        TLnxCollection* c = to->addCollection(lnx::RESULTS);
        for (auto r : rs.children("RESULT")) {
            if (!*r.attribute("eventid").value()) {
                warn(r, "RESULT without eventid skipped !");
                continue;
            }
            TLnxObject* o = add(c, r);
            copy(o, lnx::EID, r, "eventid");
            copy(o, lnx::CID, r, "agegroupid");
            copy(o, lnx::POINTS, r, "points");
            // A result with a status keeps the status text in CODE, and its time is written with
            // 'I' instead of 'V'.
            bool withStatus = *r.attribute("status").value() != 0;
            if (withStatus)
                o->setText(lnx::CODE, r.attribute("status").value());
            o->setSwimTime(lnx::TIME, parseLenex3Time(r.attribute("swimtime").value()), withStatus ? 'I' : 'V');
            if (auto sp = r.child("SPLITS")) {
                TLnxCollection* splits = o->addCollection(lnx::SPLITS);
                for (auto s : sp.children("SPLIT")) {
                    // Each split becomes a data item holding the formatted time, with its distance
                    // as the dialect's DIS attribute and its own line.
                    auto* d = splits->addDataItem(formatLnxTime(parseLenex3Time(s.attribute("swimtime").value()), 'V'));
                    d->setAttribute(TLnxAttribute::lxaDIS, s.attribute("distance").value());
                    d->setLine(line(s));
                }
            }
            copy(o, lnx::COMMENT, r, "comment");
            reaction(o, r);
            heatAndLane(o, r);
            // Places come from the age groups' RANKINGS read by event(), keyed by resultid. Only
            // non-zero ids were stored, so a result whose id parses to 0 gets no RANK.
            if (const auto place = m_places.find(parseLnxInt(r.attribute("resultid").value())); place != m_places.end())
                o->setInteger(lnx::RANK, place->second);
            positions(o, r);
        }
    }

    void athlete(TLnxCollection* persons, const pugi::xml_node& a) {
        // An athlete without an id is still added, with id 0, after the warning.
        int id = parseLnxInt(a.attribute("athleteid").value());
        if (!id)
            warn(a, "ATHLETE without athleteid !");
        TLnxObject* p = add(persons, a, id);
        std::string last = a.attribute("lastname").value();
        std::string prefix = a.attribute("nameprefix").value();
        // A name prefix is put in front of the last name, so "van" and "Dijk" give "van Dijk"; a
        // prefix with no last name gives a trailing space.
        if (!prefix.empty())
            last = prefix + " " + last;
        if (!last.empty())
            p->setText(lnx::NAME, last);
        copy(p, lnx::FNAME, a, "firstname");
        if (*a.attribute("gender").value())
            p->setText(lnx::SEX, sexOf(a.attribute("gender").value()));
        std::string bd = dateText(a.attribute("birthdate").value());
        // A valid birthdate fills both the full date and the year of birth, taken from its first
        // four characters.
        if (!bd.empty()) {
            p->setText(lnx::BIRTHDATE, bd);
            p->setText(lnx::YOB, bd.substr(0, 4));
        }
        copy(p, lnx::NATION, a, "nation");
        copy(p, lnx::LICENSE, a, "license");
        // Results are added before entries.
        results(p, a);
        entries(p, a);
    }

    void relay(TLnxCollection* relays, const pugi::xml_node& r) {
        // Relays get ids 1, 2, 3 and so on in the order they are read, counted across all clubs
        // and meets of the document.
        TLnxObject* o = add(relays, r, ++m_relayIds);
        copy(o, lnx::NUM, r, "number");
        o->setText(lnx::SEX, sexOf(r.attribute("gender").value()));
        copy(o, lnx::NAME, r, "name");
        // The dialect keeps a relay's age group as years of birth.
        int amin = r.attribute("agemin").as_int(-1), amax = r.attribute("agemax").as_int(-1);
        // With m_year 2025, agemin 12 and agemax 14 give MIN 2011 and MAX 2013. A bound that is
        // missing or 0 becomes -1, and without a reference year no CAT is added at all.
        if (m_year && (amin > 0 || amax > 0)) {
            TLnxObject* cat = o->addObject(lnx::CAT);
            cat->setInteger(lnx::MIN, amax > 0 ? m_year - amax : -1);
            cat->setInteger(lnx::MAX, amin > 0 ? m_year - amin : -1);
        }
        results(o, r);
        entries(o, r);
    }

    void club(TLnxCollection* clubs, const pugi::xml_node& c) {
        TLnxObject* o = add(clubs, c);
        copy(o, lnx::NAME, c, "name");
        copy(o, lnx::CODE, c, "code");
        copy(o, lnx::NATION, c, "nation");
        copy(o, lnx::LSC, c, "region");
        std::string type = c.attribute("type").value();
        // Any other or missing type, CLUB included, is stored as "CL".
        if (type == "NATIONALTEAM")
            o->setText(lnx::TYPE, "NT");
        else if (type == "REGIONALTEAM")
            o->setText(lnx::TYPE, "LT");
        else
            o->setText(lnx::TYPE, "CL");
        contact(o, c);
        // ATHLETES and RELAYS produce their collections only when present, unlike PERIODS and
        // CLUBS in meet(), which are always added.
        if (auto as = c.child("ATHLETES")) {
            TLnxCollection* persons = o->addCollection(lnx::PERSONS);
            for (auto a : as.children("ATHLETE"))
                athlete(persons, a);
        }
        if (auto rs = c.child("RELAYS")) {
            TLnxCollection* relays = o->addCollection(lnx::RELAYS);
            for (auto r : rs.children("RELAY"))
                relay(relays, r);
        }
    }

    void event(TLnxCollection* events, const pugi::xml_node& e) {
        int id = parseLnxInt(e.attribute("eventid").value());
        // An event without an id is still added with id 0, but its heats and age groups can then
        // match nothing by event id.
        if (!id)
            warn(e, "EVENT without eventid !");
        TLnxObject* o = add(events, e, id);
        copy(o, lnx::NUM, e, "number");
        auto style = e.child("SWIMSTYLE");
        // After the warning the event is still mapped: the copies from the null style are no-ops
        // and the stroke becomes "XX".
        if (!style)
            warn(e, "EVENT without SWIMSTYLE !");
        copy(o, lnx::DIS, style, "distance");
        o->setText(lnx::STR, strokeOf(style.attribute("stroke").value()));
        copy(o, lnx::NAME, style, "name");
        copy(o, lnx::PEID, e, "preveventid");
        copy(o, lnx::DISCNT, style, "relaycount");
        o->setText(lnx::SEX, sexOf(e.attribute("gender").value()));
        o->setText(lnx::TYPE, roundOf(e.attribute("round").value()));
        std::string t = dayTime(e.attribute("daytime").value());
        if (!t.empty())
            o->setText(lnx::TIME, t);
        // Heat ids are recorded here for every heat with a non-zero id, so that entries and
        // results read later in the clubs can turn heatid into the heat number.
        for (auto h : e.child("HEATS").children("HEAT"))
            if (const int hid = parseLnxInt(h.attribute("heatid").value()))
                m_heatNumbers[hid] = parseLnxInt(h.attribute("number").value());
        if (auto ags = e.child("AGEGROUPS")) {
            TLnxCollection* cats = o->addCollection(lnx::CATS);
            for (auto ag : ags.children("AGEGROUP")) {
                TLnxObject* cat = add(cats, ag, parseLnxInt(ag.attribute("agegroupid").value()));
                // The dialect bounds an age group by years of birth: MIN from the highest age.
                const int agemin = ag.attribute("agemin").as_int(-1), agemax = ag.attribute("agemax").as_int(-1);
                // A bound counts when it is 0 or more, unlike relay(), which needs more than 0.
                // With m_year 2025, agemin 10 and agemax 11 give MIN 2014 and MAX 2015, and an
                // open agemax of -1 leaves MIN at -1.
                cat->setInteger(lnx::MIN, agemax >= 0 && m_year ? m_year - agemax : -1);
                cat->setInteger(lnx::MAX, agemin >= 0 && m_year ? m_year - agemin : -1);
                if (*ag.attribute("gender").value())
                    cat->setText(lnx::SEX, sexOf(ag.attribute("gender").value()));
                copy(cat, lnx::NAME, ag, "name");
                // Rankings are stored by resultid for results() to read when the clubs are mapped.
                for (auto rk : ag.child("RANKINGS").children("RANKING"))
                    if (const int rid = parseLnxInt(rk.attribute("resultid").value()))
                        m_places[rid] = parseLnxInt(rk.attribute("place").value());
            }
        }
    }

    // A record holder or a relay leg: the dialect's PERSON with the club code.
    void recordPerson(TLnxObject* to, const pugi::xml_node& a) {
        TLnxObject* p = to->addObject(lnx::PERSON);
        p->setLine(line(a));
        std::string last = a.attribute("lastname").value();
        const std::string prefix = a.attribute("nameprefix").value();
        if (!prefix.empty())
            last = prefix + " " + last;
        if (!last.empty())
            p->setText(lnx::NAME, last);
        copy(p, lnx::FNAME, a, "firstname");
        const std::string bd = dateText(a.attribute("birthdate").value());
        if (!bd.empty()) {
            p->setText(lnx::BIRTHDATE, bd);
            p->setText(lnx::YOB, bd.substr(0, 4));
        }
        copy(p, lnx::NATION, a, "nation");
        // The club code comes from the athlete's CLUB child and stays unset without one.
        copy(p, lnx::CODE, a.child("CLUB"), "code");
    }

    // RECORDLISTS: one RECORDLIST per type, gender, course and age group, as the dialect holds them.
    void recordLists(TLnxObject* root, const pugi::xml_node& rls) {
        TLnxCollection* lists = root->addCollection(lnx::RECORDLISTS);
        for (auto rl : rls.children("RECORDLIST")) {
            TLnxObject* o = add(lists, rl);
            const std::string course = rl.attribute("course").value();
            // Any course starting with "LC" means a 50 m pool; every other course, a missing one
            // included, means 25. Only "SCY" switches the unit to yards.
            o->setText(lnx::PL, course.rfind("LC", 0) == 0 ? "50" : "25");
            o->setText(lnx::PM, course == "SCY" ? "y" : "m");
            o->setText(lnx::SEX, sexOf(rl.attribute("gender").value()));
            const auto ag = rl.child("AGEGROUP");
            // Unlike event age groups, these stay ages, not years of birth; -1 stands for a
            // missing AGEGROUP or bound.
            o->setInteger(lnx::MINAGE, ag ? ag.attribute("agemin").as_int(-1) : -1);
            o->setInteger(lnx::MAXAGE, ag ? ag.attribute("agemax").as_int(-1) : -1);
            copy(o, lnx::TYPE, rl, "type");
            copy(o, lnx::NAME, rl, "name");
            const std::string updated = dateText(rl.attribute("updated").value());
            if (!updated.empty())
                o->setText(lnx::UPDATED, updated);
            TLnxCollection* records = o->addCollection(lnx::RECORDS);
            for (auto r : rl.child("RECORDS").children("RECORD")) {
                const auto style = r.child("SWIMSTYLE");
                if (!style) {
                    // A record without its style cannot be placed in the list, so it is dropped
                    // with a warning.
                    warn(r, "RECORD without SWIMSTYLE skipped !");
                    continue;
                }
                TLnxObject* x = add(records, r);
                // A missing relaycount counts as 1, an individual record, and then DISCNT is left
                // unset.
                const int legs = style.attribute("relaycount").as_int(1);
                if (legs != 1)
                    x->setInteger(lnx::DISCNT, legs);
                copy(x, lnx::DIS, style, "distance");
                x->setText(lnx::STR, strokeOf(style.attribute("stroke").value()));
                copy(x, lnx::NAME, style, "name");
                x->setSwimTime(lnx::TIME, parseLenex3Time(r.attribute("swimtime").value()), 'V');
                copy(x, lnx::COMMENT, r, "comment");
                if (auto sp = r.child("SPLITS")) {
                    TLnxCollection* splits = x->addCollection(lnx::SPLITS);
                    for (auto sv : sp.children("SPLIT")) {
                        auto* d =
                            splits->addDataItem(formatLnxTime(parseLenex3Time(sv.attribute("swimtime").value()), 'V'));
                        d->setAttribute(TLnxAttribute::lxaDIS, sv.attribute("distance").value());
                        d->setLine(line(sv));
                    }
                }
                if (auto mi = r.child("MEETINFO")) {
                    TLnxObject* m = x->addObject(lnx::MEETINFO);
                    m->setLine(line(mi));
                    const std::string d = dateText(mi.attribute("date").value());
                    if (!d.empty())
                        m->setText(lnx::DATE, d);
                    copy(m, lnx::NAME, mi, "name");
                    copy(m, lnx::PLACE, mi, "city");
                    copy(m, lnx::STATE, mi, "state");
                    copy(m, lnx::NATION, mi, "nation");
                    copy(m, lnx::POOLNAME, mi.child("POOL"), "name");
                }
                if (auto a = r.child("ATHLETE"))
                    recordPerson(x, a);
                // A relay record keeps the club's code and nation and, for each leg, the swimmer
                // as a PERSON under the position.
                if (auto rel = r.child("RELAY")) {
                    TLnxObject* t = x->addObject(lnx::RELAY);
                    t->setLine(line(rel));
                    copy(t, lnx::NAME, rel, "name");
                    copy(t, lnx::CODE, rel.child("CLUB"), "code");
                    copy(t, lnx::NATION, rel.child("CLUB"), "nation");
                    if (auto rp = rel.child("RELAYPOSITIONS")) {
                        TLnxCollection* c = t->addCollection(lnx::POSITIONS);
                        for (auto pos : rp.children("RELAYPOSITION")) {
                            TLnxObject* po = add(c, pos);
                            copy(po, lnx::NUM, pos, "number");
                            if (auto pa = pos.child("ATHLETE"))
                                recordPerson(po, pa);
                        }
                    }
                }
            }
        }
    }

    void meet(TLnxCollection* comps, const pugi::xml_node& m) {
        TLnxObject* o = add(comps, m);
        copy(o, lnx::NAME, m, "name");
        copy(o, lnx::NATION, m, "nation");
        copy(o, lnx::ORGANIZER, m, "organizer");
        copy(o, lnx::PLACE, m, "city");
        std::string course = m.attribute("course").value();
        // Same course rule as recordLists(): "LC" prefix gives 50, anything else 25, and only
        // "SCY" gives yards.
        o->setText(lnx::PL, course.rfind("LC", 0) == 0 ? "50" : "25");
        o->setText(lnx::PM, course == "SCY" ? "y" : "m");
        if (auto pool = m.child("POOL"))
            copy(o, lnx::POOLNAME, pool, "name");
        if (auto pt = m.child("POINTTABLE")) {
            TLnxObject* x = o->addObject(lnx::POINTTABLE);
            x->setLine(line(pt));
            copy(x, lnx::NAME, pt, "name");
            copy(x, lnx::VERSION, pt, "version");
        }
        std::string timing = m.attribute("timing").value();
        // "MANUAL1" is tested first because it also starts with "MANUAL". Other MANUAL timings
        // become "M3", and every other value, a missing one included, becomes "A".
        o->setText(lnx::TI, timing.rfind("MANUAL1", 0) == 0 ? "M1" : timing.rfind("MANUAL", 0) == 0 ? "M3" : "A");
        contact(o, m);
        std::string deadline = dateText(m.attribute("deadline").value());
        if (!deadline.empty())
            o->setText(lnx::DEADLINE, deadline);
        // The reference year is reset for each meet. It comes from AGEDATE, or else from the first
        // session that has a date. It is set before that session's events are mapped, so their age
        // groups can use it.
        m_year = 0;
        std::string ageDate = dateText(m.child("AGEDATE").attribute("value").value());
        if (!ageDate.empty())
            m_year = parseLnxInt(ageDate.substr(0, 4));
        TLnxCollection* periods = o->addCollection(lnx::PERIODS);
        for (auto s : m.child("SESSIONS").children("SESSION")) {
            TLnxObject* p = add(periods, s);
            copy(p, lnx::NUM, s, "number");
            std::string d = dateText(s.attribute("date").value());
            if (!d.empty()) {
                p->setText(lnx::DATE, d);
                if (!m_year)
                    m_year = parseLnxInt(d.substr(0, 4));
            }
            std::string t = dayTime(s.attribute("daytime").value());
            if (!t.empty())
                p->setText(lnx::TIME, t);
            TLnxCollection* events = p->addCollection(lnx::EVENTS);
            for (auto e : s.child("EVENTS").children("EVENT"))
                event(events, e);
        }
        // Clubs come after all sessions so that the heat and ranking maps are complete when
        // entries and results look them up.
        TLnxCollection* clubs = o->addCollection(lnx::CLUBS);
        for (auto c : m.child("CLUBS").children("CLUB"))
            club(clubs, c);
    }

private:
    TLenex& m_doc;
    const LineMap& m_lines;
    // Counter behind the relay ids. It is never reset, so the ids stay unique across every meet of
    // the read.
    int m_relayIds = 0;
    int m_year = 0;
    std::map<int, int> m_heatNumbers; // HEAT heatid -> number
    std::map<int, int> m_places;      // RESULT resultid -> place of the age group's RANKINGS
};

// Maps a pugixml failure to the text put into the load error. Statuses not listed here, such as
// file or memory failures, give "Broken markup".
std::string describe(pugi::xml_parse_status s) {
    switch (s) {
    case pugi::status_bad_start_element: return "Broken start tag";
    case pugi::status_bad_attribute: return "Broken attribute";
    case pugi::status_bad_end_element: return "Broken end tag";
    case pugi::status_end_element_mismatch: return "End tag does not match";
    case pugi::status_unrecognized_tag: return "Broken tag";
    case pugi::status_bad_comment: return "Broken comment";
    case pugi::status_bad_cdata: return "Broken CDATA";
    case pugi::status_bad_pcdata: return "Broken text";
    default: return "Broken markup";
    }
}

// The element names of Lenex 3.0 (elements and their lists), plus those later revisions added
// that real files carry; anything else is reported once, never fatal.
bool knownLenex3Element(std::string_view name) {
    // std::binary_search needs this list in ascending byte order, so a new name must be inserted
    // at its sorted place or look-ups near it fail.
    static const char* const names[] = {"AGEDATE",
                                        "AGEGROUP",
                                        "AGEGROUPS",
                                        "ATHLETE",
                                        "ATHLETES",
                                        "BANK",
                                        "CLUB",
                                        "CLUBS",
                                        "COACH",
                                        "COACHES",
                                        "CONSTRUCTOR",
                                        "CONTACT",
                                        "ENTRIES",
                                        "ENTRY",
                                        "EVENT",
                                        "EVENTS",
                                        "FACILITY",
                                        "FEE",
                                        "FEES",
                                        "HANDICAP",
                                        "HEAT",
                                        "HEATS",
                                        "JUDGE",
                                        "JUDGES",
                                        "LENEX",
                                        "MEET",
                                        "MEETINFO",
                                        "MEETS",
                                        "OFFICIAL",
                                        "OFFICIALS",
                                        "POINTTABLE",
                                        "POOL",
                                        "QUALIFY",
                                        "RANKING",
                                        "RANKINGS",
                                        "RECORD",
                                        "RECORDLIST",
                                        "RECORDLISTS",
                                        "RECORDS",
                                        "RELAY",
                                        "RELAYPOSITION",
                                        "RELAYPOSITIONS",
                                        "RELAYS",
                                        "RESULT",
                                        "RESULTS",
                                        "SESSION",
                                        "SESSIONS",
                                        "SPLIT",
                                        "SPLITS",
                                        "SWIMSTYLE",
                                        "TIMESTANDARD",
                                        "TIMESTANDARDLIST",
                                        "TIMESTANDARDLISTS",
                                        "TIMESTANDARDREF",
                                        "TIMESTANDARDREFS",
                                        "TIMESTANDARDS"};
    return std::binary_search(std::begin(names), std::end(names), name,
                              [](std::string_view a, std::string_view b) { return a < b; });
}

} // namespace

core::SwimTime parseLenex3Time(const char* text) {
    // HH:MM:SS.hh
    int h = 0, m = 0, s = 0, hh = 0;
    // Exactly eleven characters and four fields are required. "%2d" also accepts a sign or space,
    // so negative fields are rejected by the range check below.
    if (std::strlen(text) != 11 || std::sscanf(text, "%2d:%2d:%2d.%2d", &h, &m, &s, &hh) != 4)
        return core::kNoTime;
    if (h < 0 || m < 0 || m > 59 || s < 0 || s > 59 || hh < 0 || hh > 99)
        return core::kNoTime;
    // Hours are folded into minutes, and times of an hour or more become kMaxTime. "00:01:02.34"
    // gives 1 minute, 2 seconds and the hundredths digits 3 and 4, while "01:00:00.00" gives 60
    // minutes and so kMaxTime.
    int minutes = h * 60 + m;
    if (minutes > 59)
        return core::kMaxTime;
    return core::makeTime(minutes, s, hh / 10, hh % 10);
}

std::unique_ptr<TLnxObject> Lenex3Reader::read(const std::string& bytes, std::string& declaration) {
    pugi::xml_document doc;
    // The line map is built over the same bytes that are parsed, so pugixml's offsets index into
    // them directly.
    LineMap lines(bytes);
    // parse_declaration keeps the XML declaration as a node so that it can be copied out below.
    const unsigned options = pugi::parse_default | pugi::parse_declaration;
    // A document that is not well-formed is refused whole: a file cut off in the middle is still
    // well-formed up to the cut, and reading that far would import part of its entries.
    const pugi::xml_parse_result res = doc.load_buffer(bytes.data(), bytes.size(), options);
    if (!res) {
        // The offset is clamped to the buffer so that the line and column look-ups stay within the
        // bytes.
        std::ptrdiff_t at = std::min<std::ptrdiff_t>(res.offset, static_cast<std::ptrdiff_t>(bytes.size()));
        std::string what = describe(res.status);
        // When only whitespace follows the error position, the document ended with elements still
        // open, and the message points at the end of the file instead.
        if (bytes.find_first_not_of(" \t\r\n", static_cast<std::size_t>(at)) == std::string::npos) {
            at = static_cast<std::ptrdiff_t>(bytes.size());
            what = "the file ends before its elements are closed (is it cut off?)";
        }
        m_doc.addError(lines.line(at), what + "; the file is not well-formed XML and nothing was read from it !",
                       lines.column(at));
        return nullptr;
    }
    // Only the first declaration is used; it is rebuilt as "xml" followed by each attribute, for
    // example xml version="1.0" encoding="UTF-8".
    for (auto n : doc.children())
        if (n.type() == pugi::node_declaration) {
            declaration = "xml";
            for (auto a : n.attributes())
                declaration += std::string(" ") + a.name() + "=\"" + a.value() + "\"";
            break;
        }
    auto lenex = doc.child("LENEX");
    if (!lenex) {
        m_doc.addError(0, "No LENEX - File !");
        return nullptr;
    }
    {
        // Names already warned about are kept here so that each unknown element is reported only
        // once, however often it occurs.
        std::set<std::string> reported;
        struct Walker : pugi::xml_tree_walker {
            using pugi::xml_tree_walker::depth;
            std::function<void(pugi::xml_node&)> fn;
            // Returning true keeps the walk going after problems, so every unknown name is still
            // reported.
            bool for_each(pugi::xml_node& n) override {
                fn(n);
                return true;
            }
        } walker;
        bool tooDeep = false;
        walker.fn = [&](pugi::xml_node& n) {
            // Only the first element past the depth limit is reported; the flag then makes read
            // give up after the walk. Text and other non-element nodes count for depth too.
            if (walker.depth() >= kLnxMaxDepth && !tooDeep) {
                tooDeep = true;
                m_doc.addError(lines.line(n.offset_debug()),
                               "elements nested deeper than " + std::to_string(kLnxMaxDepth) + " levels !");
            }
            if (n.type() != pugi::node_element || knownLenex3Element(n.name()))
                return;
            if (reported.insert(n.name()).second)
                m_doc.addWarning(lines.line(n.offset_debug()),
                                 std::string("Element ") + n.name() + " is not part of Lenex 3.0 and is ignored");
        };
        lenex.traverse(walker);
        if (tooDeep)
            return nullptr;
    }
    // The root takes the line of the LENEX element, and its VERSION is copied even when empty.
    auto root = std::make_unique<TLnxObject>(lnx::LENEX, lines.line(lenex.offset_debug()));
    root->setText(lnx::VERSION, lenex.attribute("version").value());
    Mapper map(m_doc, lines);
    if (auto c = lenex.child("CONSTRUCTOR")) {
        TLnxObject* o = root->addObject(lnx::CONSTRUCTOR);
        o->setLine(map.line(c));
        map.copy(o, lnx::NAME, c, "name");
        map.copy(o, lnx::VERSION, c, "version");
        map.contact(o, c);
    }
    // COMPETITIONS is always added, so a document without MEETS yields an empty collection rather
    // than none.
    TLnxCollection* comps = root->addCollection(lnx::COMPETITIONS);
    for (auto m : lenex.child("MEETS").children("MEET"))
        map.meet(comps, m);
    if (auto rls = lenex.child("RECORDLISTS"))
        map.recordLists(root.get(), rls);
    // Values come from the attributes of their element and collections stand for its children:
    // each takes the line of the nearest element above it that has one, so every message and dump
    // names a line of the file.
    std::vector<std::pair<TLnxAbstractElement*, int>> todo{{root.get(), root->line()}};
    // An explicit stack instead of recursion. A node gets its inherited line before its children
    // are pushed, so they inherit the corrected line.
    while (!todo.empty()) {
        auto [e, inherited] = todo.back();
        todo.pop_back();
        if (e->line() <= 0)
            e->setLine(inherited);
        if (e->isData())
            continue;
        for (const auto& child : static_cast<TLnxAbstractObject*>(e)->children())
            todo.emplace_back(child.get(), e->line());
    }
    return root;
}

} // namespace wavelo::exchange
