// Lenex 3.0 from the export's element tree: the same content, as attributes, with Lenex 3.0 names
// and value sets (rounds, statuses, strokes, swim times "HH:MM:SS.hh", reaction times "+12").

#include "exchange/LenexExport.h"

#include <pugixml.hpp>

#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace wavelo::exchange {

namespace {

// Calls fn for each item in the parent's collection of the given kind, in stored order; a null
// parent or a missing collection calls nothing, and null items or items whose kind differs from
// the collection's item kind are skipped.
template <typename Fn> void each(const TLnxAbstractObject* parent, int collectionKind, Fn fn) {
    auto* c = parent ? parent->findCollection(collectionKind) : nullptr;
    if (!c)
        return;
    for (std::size_t i = 0; i < c->count(); ++i)
        if (auto* o = c->item(i); o && o->kind() == c->itemKind())
            fn(o);
}

// Times up to 10 are written as "NT"; otherwise the 'V' text drops its first four characters, so
// "V00h01:02.34" becomes "01:02.34", and "00:" in front gives "00:01:02.34".
std::string swimTime3(core::SwimTime t) {
    if (t <= 10)
        return "NT";
    const std::string v = formatLnxTime(t, 'V'); // "V00h01:02.34"
    return "00:" + v.substr(4);
}

// Eight characters ABCDEFGH become "ABCD-EF-GH"; any other length yields an empty string, which
// attr() then leaves unwritten.
std::string date3(const std::string& yyyymmdd) {
    if (yyyymmdd.size() != 8)
        return {};
    return yyyymmdd.substr(0, 4) + "-" + yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2);
}

// "0930" becomes "09:30"; anything not exactly four characters becomes empty and is omitted.
std::string daytime3(const std::string& hhnn) {
    return hhnn.size() == 4 ? hhnn.substr(0, 2) + ":" + hhnn.substr(2) : "";
}

// "+00.12" -> "+12", "-00.03" -> "-3", zero -> "0".
std::string reaction3(const std::string& rt) {
    // A leading sign is required; every digit after it counts and other characters are skipped, so
    // "+00.12" reads digits 0,0,1,2 and gives 12; no sign or no digit yields an empty string, so
    // no attribute is written.
    if (rt.size() < 2 || (rt[0] != '+' && rt[0] != '-'))
        return {};
    int hundredths = 0;
    bool seen = false;
    for (char c : rt.substr(1))
        if (c >= '0' && c <= '9') {
            hundredths = hundredths * 10 + (c - '0');
            seen = true;
        }
    if (!seen)
        return {};
    return hundredths == 0 ? "0" : std::string(1, rt[0]) + std::to_string(hundredths);
}

// Only the five codes listed map to Lenex 3.0 strokes; anything else, empty included, becomes
// "UNKNOWN", which event() completes with a name and a swimstyleid.
std::string stroke3(const std::string& s) {
    if (s == "FR")
        return "FREE";
    if (s == "BU")
        return "FLY";
    if (s == "BA")
        return "BACK";
    if (s == "BR")
        return "BREAST";
    if (s == "IM")
        return "MEDLEY";
    return "UNKNOWN";
}

// Any type not listed, empty included, falls back to "TIM".
std::string round3(const std::string& t) {
    if (t == "SOF")
        return "SOP"; // swim-off after the heats
    if (t == "PRE" || t == "SEM" || t == "FIN" || t == "SOS")
        return t;
    return "TIM";
}

// An empty code means no status and writes no attribute; every non-empty code that is not EX, DNS
// or DNF is written as "DSQ".
std::string status3(const std::string& code) {
    if (code == "EX")
        return "EXH";
    if (code == "DNS" || code == "DNF")
        return code;
    if (code.empty())
        return {};
    return "DSQ";
}

// Empty values are never written, so callers may pass absent fields freely; a required attribute
// left out this way is reported later by missingRequired().
void attr(pugi::xml_node n, const char* name, const std::string& value) {
    if (!value.empty())
        n.append_attribute(name) = value.c_str();
}

// A value as the tree holds it after pruning, which drops "0" as empty: rows handed over without
// the tree are written the same.
void kept(pugi::xml_node n, const char* name, const std::string& value) {
    // "0" is treated like an empty value and not written.
    if (value != "0")
        attr(n, name, value);
}

// Writes one document in either of two modes: build() walks the whole tree after prepass() has
// numbered results and gathered heats and places, while head(), streamClub() and tail() write the
// meet club by club; m_nextResult, m_heats and m_places are shared by both paths of rows().
class Writer {
public:
    // m_year turns the birth years of age groups and relay categories into ages; m_ageDate and
    // m_ageRule feed the AGEDATE element.
    Writer(int ageYear, std::string ageDate, int ageRule)
        : m_year(ageYear), m_ageDate(std::move(ageDate)), m_ageRule(ageRule) {}

    // Set for the file export writes: this program as CONSTRUCTOR, sessions dated.
    void setFrame(const Lenex3Frame* frame) { m_frame = frame; }

    // The document written while the export reads the meet: `head` writes everything but the
    // clubs and the sessions' events (the frame holds no clubs yet); each club is written as it
    // comes, its results numbered and their heats and places noted on the way; `tail` writes the
    // events once every club is in, since Lenex 3.0 keeps heats and rankings with the event.
    void head(pugi::xml_document& doc, const TLnxObject& root) {
        // Streaming has no prepass, so rows() must number results and record heats and places
        // itself as each club is written.
        m_streaming = true;
        header(doc, root);
        // Only the first competition is taken; later ones are not written in this mode.
        const TLnxObject* comp = nullptr;
        each(&root, lnx::COMPETITIONS, [&](const TLnxObject* c) {
            if (!comp)
                comp = c;
        });
        // Without a competition only the header is written, and m_comp stays null so tail() writes
        // nothing more.
        if (!comp)
            return;
        m_comp = comp;
        auto meets = m_lenex.append_child("MEETS");
        auto m = meetHead(meets, comp);
        // The SESSIONS node is kept for tail(); being appended now, it still precedes CLUBS in the
        // document even though its events are filled last.
        m_sessions = m.append_child("SESSIONS");
        // Without a CLUBS collection m_clubs stays null and every streamClub() call writes
        // nothing.
        if (comp->findCollection(lnx::CLUBS))
            m_clubs = m.append_child("CLUBS");
    }
    void streamClub(const TLnxObject& c, const Lenex3Rows* rows, const std::vector<Lenex3Athlete>* athletes) {
        // The plain rows are visible only for this one club and are cleared afterwards, so a later
        // club never reads pointers from an earlier call.
        m_plain = rows;
        m_plainAthletes = athletes;
        if (m_clubs)
            club(m_clubs, &c);
        m_plain = nullptr;
        m_plainAthletes = nullptr;
    }
    void tail() {
        // Runs after every club, when m_heats and m_places hold all results, because event()
        // writes heats and rankings from them.
        if (m_comp)
            sessions(m_sessions, m_comp);
    }

    // Builds and serializes without the required-attribute check that finishDocument() applies,
    // and without a frame, so sessions are not dated from the meet.
    std::string run(const TLnxObject& root) {
        pugi::xml_document doc;
        build(doc, root);
        std::ostringstream out;
        doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
        return out.str();
    }

    void build(pugi::xml_document& doc, const TLnxObject& root) {
        // Must come first: meet() writes sessions and their events, which read m_heats and
        // m_places, before the clubs whose results fill them, and rows() reads the ids assigned
        // here.
        prepass(root);
        header(doc, root);
        const auto* comps = root.findCollection(lnx::COMPETITIONS);
        // MEETS is written only when the collection has items; each() may still skip items of
        // another kind, leaving an empty MEETS.
        if (comps && comps->count() > 0) {
            auto meets = m_lenex.append_child("MEETS");
            each(&root, lnx::COMPETITIONS, [&](const TLnxObject* comp) { meet(meets, comp); });
        }
        if (const auto* lists = root.findCollection(lnx::RECORDLISTS); lists && lists->count() > 0) {
            auto rls = m_lenex.append_child("RECORDLISTS");
            each(&root, lnx::RECORDLISTS, [&](const TLnxObject* rl) { recordList(rls, rl); });
        }
    }

private:
    void header(pugi::xml_document& doc, const TLnxObject& root) {
        // The declaration is appended before LENEX so it heads the saved document.
        auto decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        m_lenex = doc.append_child("LENEX");
        m_lenex.append_attribute("version") = "3.0";
        // CONSTRUCTOR is written only when the tree has one; its contact always comes from the
        // tree, even when a frame supplies name, registration and version.
        if (const TLnxObject* c = root.findObject(lnx::CONSTRUCTOR)) {
            auto n = m_lenex.append_child("CONSTRUCTOR");
            if (m_frame) {
                // Strict readers check the maker: this program, its version and who registered it.
                attr(n, "name", "Wavelo Meet");
                attr(n, "registration", m_frame->registration);
                attr(n, "version", WAVELO_VERSION);
            } else {
                attr(n, "name", c->text(lnx::NAME));
                attr(n, "version", c->text(lnx::VERSION));
            }
            contact(n, c->findObject(lnx::CONTACT));
        }
    }

    // Result ids, heats per EVENT and the places of each EVENT's results, gathered before the
    // events are written because Lenex 3.0 keeps heats and rankings with the event.
    void prepass(const TLnxObject& root) {
        // Ids start at 1 and follow tree order: club by club, persons before relays, each
        // swimmer's results in order, so rows() later writes the same ids the rankings refer to.
        int next = 0;
        each(&root, lnx::COMPETITIONS, [&](const TLnxObject* comp) {
            each(comp, lnx::CLUBS, [&](const TLnxObject* club) {
                // The same visitor serves persons and relays, as both hold RESULTS and ENTRIES.
                auto swimmer = [&](const TLnxObject* who) {
                    each(who, lnx::RESULTS, [&](const TLnxObject* r) {
                        const int id = ++next;
                        m_resultIds[r] = id;
                        // Heats go into a set per event id, so each heat is listed once and in
                        // ascending order whether it appears in one row or many.
                        if (r->integer(lnx::HEAT) > 0)
                            m_heats[r->integer(lnx::EID)].insert(r->integer(lnx::HEAT));
                        const int rank = r->integer(lnx::RANK);
                        // A place is kept only for a positive rank, with the result's CID used
                        // later to pick its age group.
                        if (rank > 0)
                            m_places[r->integer(lnx::EID)].push_back({r->integer(lnx::CID), rank, id});
                    });
                    each(who, lnx::ENTRIES, [&](const TLnxObject* e) {
                        // Entries add heats too, so an event seeded but not yet swum still gets
                        // its HEATS.
                        if (e->integer(lnx::HEAT) > 0)
                            m_heats[e->integer(lnx::EID)].insert(e->integer(lnx::HEAT));
                    });
                };
                each(club, lnx::PERSONS, swimmer);
                each(club, lnx::RELAYS, swimmer);
            });
        });
    }

    // Event 7, heat 3 gives heat id 703; ids stay distinct only while heat numbers stay below 100.
    static int heatId(int eid, int heat) { return eid * 100 + heat; }

    void recordPerson(pugi::xml_node parent, const TLnxObject* p) {
        auto a = parent.append_child("ATHLETE");
        attr(a, "lastname", p->text(lnx::NAME));
        attr(a, "firstname", p->text(lnx::FNAME));
        // A missing full birth date falls back to the birth year as the first of January, e.g. YOB
        // 1990 gives "1990-01-01"; with neither, no birthdate is written.
        std::string birth = date3(p->text(lnx::BIRTHDATE));
        if (birth.empty() && p->integer(lnx::YOB) > 0)
            birth = std::to_string(p->integer(lnx::YOB)) + "-01-01";
        attr(a, "birthdate", birth);
        attr(a, "nation", p->text(lnx::NATION));
        if (!p->text(lnx::CODE).empty())
            attr(a.append_child("CLUB"), "code", p->text(lnx::CODE));
    }

    void recordList(pugi::xml_node parent, const TLnxObject* rl) {
        auto x = parent.append_child("RECORDLIST");
        const std::string pm = rl->text(lnx::PM);
        // A PM of "y" or "Y" means yards and gives SCY; otherwise a PL of 50 gives LCM and any
        // other length SCM.
        attr(x, "course", pm == "y" || pm == "Y" ? "SCY" : rl->integer(lnx::PL) == 50 ? "LCM" : "SCM");
        const std::string sex = rl->text(lnx::SEX);
        // Only "M" and "F" pass through; any other value, empty included, becomes "X".
        attr(x, "gender", sex == "M" || sex == "F" ? sex : "X");
        // An empty name falls back to the list's type.
        attr(x, "name", rl->text(lnx::NAME).empty() ? rl->text(lnx::TYPE) : rl->text(lnx::NAME));
        attr(x, "type", rl->text(lnx::TYPE));
        attr(x, "updated", date3(rl->text(lnx::UPDATED)));
        // A bound is -1 only when its element is absent; a present MINAGE of 0 stays 0.
        const int amin = rl->find(lnx::MINAGE) ? rl->integer(lnx::MINAGE) : -1;
        const int amax = rl->find(lnx::MAXAGE) ? rl->integer(lnx::MAXAGE) : -1;
        // AGEGROUP is written when either bound is present, with the other written as -1.
        if (amin != -1 || amax != -1) {
            auto ag = x.append_child("AGEGROUP");
            ag.append_attribute("agemin") = amin;
            ag.append_attribute("agemax") = amax;
        }
        auto records = x.append_child("RECORDS");
        each(rl, lnx::RECORDS, [&](const TLnxObject* r) {
            auto rec = records.append_child("RECORD");
            attr(rec, "swimtime", swimTime3(r->swimTime(lnx::TIME, 'A')));
            attr(rec, "comment", r->text(lnx::COMMENT));
            auto style = rec.append_child("SWIMSTYLE");
            style.append_attribute("distance") = r->integer(lnx::DIS);
            // A DISCNT of 0 or an absent one still gives a relay count of 1.
            style.append_attribute("relaycount") = std::max(1, r->integer(lnx::DISCNT));
            style.append_attribute("stroke") = stroke3(r->text(lnx::STR)).c_str();
            attr(style, "name", r->text(lnx::NAME));
            if (const TLnxObject* p = r->findObject(lnx::PERSON))
                recordPerson(rec, p);
            if (const TLnxObject* t = r->findObject(lnx::RELAY)) {
                auto rel = rec.append_child("RELAY");
                attr(rel, "name", t->text(lnx::NAME));
                // The relay's CLUB is written only when it has a code or a nation, and then
                // repeats the relay name as the club name.
                if (!t->text(lnx::CODE).empty() || !t->text(lnx::NATION).empty()) {
                    auto club = rel.append_child("CLUB");
                    attr(club, "code", t->text(lnx::CODE));
                    attr(club, "nation", t->text(lnx::NATION));
                    attr(club, "name", t->text(lnx::NAME));
                }
                pugi::xml_node c;
                each(t, lnx::POSITIONS, [&](const TLnxObject* pos) {
                    // RELAYPOSITIONS is created with the first position, so a relay without
                    // positions gets none.
                    if (!c)
                        c = rel.append_child("RELAYPOSITIONS");
                    auto rp = c.append_child("RELAYPOSITION");
                    attr(rp, "number", pos->text(lnx::NUM));
                    if (const TLnxObject* p = pos->findObject(lnx::PERSON))
                        recordPerson(rp, p);
                });
            }
            if (const TLnxObject* m = r->findObject(lnx::MEETINFO)) {
                auto mi = rec.append_child("MEETINFO");
                attr(mi, "date", date3(m->text(lnx::DATE)));
                attr(mi, "name", m->text(lnx::NAME));
                attr(mi, "city", m->text(lnx::PLACE));
                attr(mi, "state", m->text(lnx::STATE));
                attr(mi, "nation", m->text(lnx::NATION));
                if (!m->text(lnx::POOLNAME).empty())
                    attr(mi.append_child("POOL"), "name", m->text(lnx::POOLNAME));
            }
            if (auto* splits = r->findCollection(lnx::SPLITS)) {
                auto sp = rec.append_child("SPLITS");
                for (std::size_t i = 0; i < splits->count(); ++i)
                    if (auto* d = dynamic_cast<const TLnxDataElement*>(splits->child(i))) {
                        auto one = sp.append_child("SPLIT");
                        attr(one, "distance", d->attribute(TLnxAttribute::lxaDIS));
                        attr(one, "swimtime", swimTime3(parseLnxTime(d->value(), 'A')));
                    }
            }
        });
    }

    void contact(pugi::xml_node parent, const TLnxObject* c) {
        if (!c)
            return;
        auto n = parent.append_child("CONTACT");
        std::string name = c->text(lnx::FNAME);
        // First and last name join with one space; with no first name the last name stands alone,
        // and with neither the name is empty and omitted.
        name += (name.empty() ? "" : " ") + c->text(lnx::NAME);
        attr(n, "name", name);
        attr(n, "street", c->text(lnx::STREET));
        attr(n, "street2", c->text(lnx::STREET2));
        attr(n, "zip", c->text(lnx::ZIP));
        attr(n, "city", c->text(lnx::PLACE));
        attr(n, "state", c->text(lnx::STATE));
        attr(n, "phone", c->text(lnx::PHONE));
        attr(n, "mobile", c->text(lnx::MOBILE));
        attr(n, "fax", c->text(lnx::FAX));
        attr(n, "email", c->text(lnx::EMAIL));
        attr(n, "internet", c->text(lnx::INTERNET));
    }

    // Writes sessions before clubs in one pass, which is why build() runs prepass() before this.
    void meet(pugi::xml_node meets, const TLnxObject* comp) {
        auto m = meetHead(meets, comp);
        sessions(m.append_child("SESSIONS"), comp);
        if (comp->findCollection(lnx::CLUBS)) {
            auto cs = m.append_child("CLUBS");
            each(comp, lnx::CLUBS, [&](const TLnxObject* c) { club(cs, c); });
        }
    }

    pugi::xml_node meetHead(pugi::xml_node meets, const TLnxObject* comp) {
        auto m = meets.append_child("MEET");
        attr(m, "name", comp->text(lnx::NAME));
        attr(m, "city", comp->text(lnx::PLACE));
        attr(m, "nation", comp->text(lnx::NATION));
        const int pl = comp->integer(lnx::PL);
        const std::string pm = comp->text(lnx::PM);
        // PM "y" with PL 25 gives SCY and with any other length no course; otherwise 50 gives LCM
        // and every other length, absent included, SCM.
        attr(m, "course", pm == "y" ? (pl == 25 ? "SCY" : "") : pl == 50 ? "LCM" : "SCM");
        const std::string ti = comp->text(lnx::TI);
        // Only M3 and M1 map to manual timing; any other value, absent included, is written as
        // AUTOMATIC.
        attr(m, "timing", ti == "M3" ? "MANUAL3" : ti == "M1" ? "MANUAL1" : "AUTOMATIC");
        attr(m, "organizer", comp->text(lnx::ORGANIZER));
        attr(m, "state", comp->text(lnx::STATE));
        attr(m, "deadline", date3(comp->text(lnx::DEADLINE)));
        // A type is written only for MASTERS; other meet types leave it out.
        if (comp->text(lnx::TYPE) == "MASTERS")
            attr(m, "type", "MASTERS");
        // maxentries is written only when positive.
        if (const int maxEntries = comp->integer(lnx::MAXIENTRIES); maxEntries > 0)
            attr(m, "maxentries", std::to_string(maxEntries));
        // AGEDATE appears only with a non-empty age date; rule 0 gives type YEAR and every other
        // rule DATE.
        if (!m_ageDate.empty()) {
            auto a = m.append_child("AGEDATE");
            attr(a, "value", m_ageDate);
            attr(a, "type", m_ageRule == 0 ? "YEAR" : "DATE");
        }
        auto pool = m.append_child("POOL");
        attr(pool, "name", comp->text(lnx::POOLNAME));
        attr(pool, "lanemin", comp->text(lnx::LANEMIN));
        attr(pool, "lanemax", comp->text(lnx::LANEMAX));
        if (const TLnxObject* pt = comp->findObject(lnx::POINTTABLE)) {
            auto x = m.append_child("POINTTABLE");
            attr(x, "name", pt->text(lnx::NAME));
            attr(x, "version", pt->text(lnx::VERSION));
        }
        pugi::xml_node fees;
        // Fees are the competition's direct FEE data children; FEES is created with the first one,
        // and the type PERSON is renamed ATHLETE.
        for (std::size_t i = 0; i < comp->count(); ++i) {
            auto* d = dynamic_cast<const TLnxDataElement*>(comp->child(i));
            if (!d || d->kind() != lnx::FEE)
                continue;
            if (!fees)
                fees = m.append_child("FEES");
            auto f = fees.append_child("FEE");
            const std::string type = d->attribute(TLnxAttribute::lxaTYPE);
            attr(f, "type", type == "PERSON" ? "ATHLETE" : type);
            attr(f, "currency", d->attribute(TLnxAttribute::lxaCURRENCY));
            attr(f, "value", d->value());
        }
        contact(m, comp->findObject(lnx::CONTACT));
        return m;
    }

    void sessions(pugi::xml_node sessions, const TLnxObject* comp) {
        // Each PERIOD becomes a SESSION with its events in stored order.
        each(comp, lnx::PERIODS, [&](const TLnxObject* p) {
            auto s = sessions.append_child("SESSION");
            attr(s, "number", p->text(lnx::NUM));
            std::string date = date3(p->text(lnx::DATE));
            // Only with a frame, that is in lenex3Document() and the stream, does an undated
            // session take the meet date; run() leaves it undated.
            if (date.empty() && m_frame)
                date = m_frame->meetDate; // a session without its own date is on the meet's date
            attr(s, "date", date);
            attr(s, "daytime", daytime3(p->text(lnx::TIME)));
            auto events = s.append_child("EVENTS");
            each(p, lnx::EVENTS, [&](const TLnxObject* e) { event(events, e); });
        });
    }

    void event(pugi::xml_node events, const TLnxObject* e) {
        auto n = events.append_child("EVENT");
        // The element's own id is the eventid, the same number results, entries, heats and places
        // use as EID.
        const int eid = e->id();
        attr(n, "eventid", std::to_string(eid));
        attr(n, "number", e->text(lnx::NUM));
        const int legs = std::max(1, e->integer(lnx::DISCNT));
        const std::string sex = e->text(lnx::SEX);
        // An empty sex gives "X" for a relay event (more than one leg) and no gender for an
        // individual one.
        attr(n, "gender", !sex.empty() ? sex : legs > 1 ? "X" : "");
        attr(n, "round", round3(e->text(lnx::TYPE)));
        // preveventid is written only for a positive PEID.
        if (e->integer(lnx::PEID) > 0)
            attr(n, "preveventid", e->text(lnx::PEID));
        attr(n, "daytime", daytime3(e->text(lnx::TIME)));
        auto style = n.append_child("SWIMSTYLE");
        attr(style, "distance", e->text(lnx::DIS));
        attr(style, "relaycount", std::to_string(legs));
        const std::string stroke = stroke3(e->text(lnx::STR));
        attr(style, "stroke", stroke);
        // Lenex 3.0 wants a name for an unknown stroke, so "?" stands in when the event has none,
        // and the STR element's ID attribute, if any, becomes swimstyleid.
        if (stroke == "UNKNOWN") {
            attr(style, "name", e->text(lnx::NAME).empty() ? "?" : e->text(lnx::NAME));
            if (auto* d = dynamic_cast<const TLnxDataElement*>(e->find(lnx::STR));
                d && d->hasAttribute(TLnxAttribute::lxaID))
                attr(style, "swimstyleid", d->attribute(TLnxAttribute::lxaID));
        }
        // An event FEE is written only when it is a data element.
        if (auto* fee = dynamic_cast<const TLnxDataElement*>(e->find(lnx::FEE))) {
            auto f = n.append_child("FEE");
            attr(f, "currency", fee->attribute(TLnxAttribute::lxaCURRENCY));
            attr(f, "value", fee->value());
        }
        const auto places = m_places.find(eid);
        pugi::xml_node groups;
        std::vector<std::pair<int, pugi::xml_node>> written;
        // Age group years become ages: m_year minus MIN, the earliest birth year allowed, is the
        // oldest age, so MIN sets agemax and MAX sets agemin; with m_year Y and MIN Y-30, agemax
        // is 30, and a zero or absent year gives -1.
        each(e, lnx::CATS, [&](const TLnxObject* cat) {
            if (!groups)
                groups = n.append_child("AGEGROUPS");
            auto g = groups.append_child("AGEGROUP");
            attr(g, "agegroupid", std::to_string(cat->id()));
            const int minYear = cat->integer(lnx::MIN), maxYear = cat->integer(lnx::MAX);
            attr(g, "agemax", std::to_string(minYear > 0 ? m_year - minYear : -1));
            attr(g, "agemin", std::to_string(maxYear > 0 ? m_year - maxYear : -1));
            attr(g, "gender", cat->text(lnx::SEX));
            // Each category's id is kept with its node so the rankings below can be matched to it
            // by CID.
            written.emplace_back(cat->id(), g);
        });
        if (places != m_places.end()) {
            // Places without categories get one group, id "1" and ages -1, recorded with id 0.
            if (written.empty()) {
                // An open event: one age group holds the places.
                groups = n.append_child("AGEGROUPS");
                auto g = groups.append_child("AGEGROUP");
                attr(g, "agegroupid", "1");
                attr(g, "agemax", "-1");
                attr(g, "agemin", "-1");
                written.emplace_back(0, g);
            }
            for (auto& [id, g] : written) {
                pugi::xml_node rankings;
                for (const auto& p : places->second) {
                    // With a single group every place of the event goes into it whatever its CID;
                    // with several, a place goes only to the group whose category id equals its
                    // CID.
                    if (written.size() > 1 && p.cid != id)
                        continue;
                    // RANKINGS is created only for a group that receives a place.
                    if (!rankings)
                        rankings = g.append_child("RANKINGS");
                    auto r = rankings.append_child("RANKING");
                    attr(r, "place", std::to_string(p.rank));
                    attr(r, "resultid", std::to_string(p.resultId));
                }
            }
        }
        if (auto h = m_heats.find(eid); h != m_heats.end()) {
            // Heats come from the sorted set, numbered through heatId() so they match the heatid
            // written on results and entries.
            auto heats = n.append_child("HEATS");
            for (int heat : h->second) {
                auto x = heats.append_child("HEAT");
                attr(x, "heatid", std::to_string(heatId(eid, heat)));
                attr(x, "number", std::to_string(heat));
            }
        }
    }

    void club(pugi::xml_node clubs, const TLnxObject* c) {
        auto n = clubs.append_child("CLUB");
        // A club known only by its code is named by it (Lenex 3.0 requires a name).
        attr(n, "name", !c->text(lnx::NAME).empty() ? c->text(lnx::NAME) : c->text(lnx::CODE));
        attr(n, "code", c->text(lnx::CODE));
        attr(n, "nation", c->text(lnx::NATION));
        attr(n, "region", c->text(lnx::LSC));
        const std::string type = c->text(lnx::TYPE);
        // Only NT and LT map to team types; other club types write no type.
        attr(n, "type", type == "NT" ? "NATIONALTEAM" : type == "LT" ? "REGIONALTEAM" : "");
        contact(n, c->findObject(lnx::CONTACT));
        pugi::xml_node athletes;
        // ATHLETES is created with the first athlete; athleteid is always written, an id of 0
        // included, while kept() drops "0" from the text fields.
        auto athlete = [&](std::int64_t id, const std::string& last, const std::string& first,
                           const std::string& gender, const std::string& birth, const std::string& nation,
                           const std::string& licence) {
            if (!athletes)
                athletes = n.append_child("ATHLETES");
            auto a = athletes.append_child("ATHLETE");
            attr(a, "athleteid", std::to_string(id));
            kept(a, "lastname", last);
            kept(a, "firstname", first);
            kept(a, "gender", gender);
            attr(a, "birthdate", birth);
            kept(a, "nation", nation);
            kept(a, "license", licence);
            return a;
        };
        // When plain athletes are handed over they replace the tree's PERSONS for this whole club,
        // each bringing its own rows.
        if (m_plainAthletes) {
            for (const Lenex3Athlete& p : *m_plainAthletes)
                plainRows(athlete(p.id, p.lastName, p.firstName, p.gender, p.birthDate, p.nation, p.licence), p.rows);
        } else {
            each(c, lnx::PERSONS, [&](const TLnxObject* p) {
                std::string birth = date3(p->text(lnx::BIRTHDATE));
                // A missing full birth date falls back to the birth year as the first of January.
                if (birth.empty() && p->integer(lnx::YOB) > 0)
                    birth = std::to_string(p->integer(lnx::YOB)) + "-01-01";
                // rows() may still take this person's rows from m_plain instead of the tree.
                rows(athlete(p->id(), p->text(lnx::NAME), p->text(lnx::FNAME), p->text(lnx::SEX), birth,
                             p->text(lnx::NATION), p->text(lnx::LICENSE)),
                     p);
            });
        }
        pugi::xml_node relays;
        each(c, lnx::RELAYS, [&](const TLnxObject* r) {
            if (!relays)
                relays = n.append_child("RELAYS");
            auto x = relays.append_child("RELAY");
            attr(x, "number", r->text(lnx::NUM));
            // A relay without sex is written as mixed, "X".
            attr(x, "gender", r->text(lnx::SEX).empty() ? "X" : r->text(lnx::SEX));
            attr(x, "name", r->text(lnx::NAME));
            int agemin = -1, agemax = -1, totalmin = -1;
            // A category with a positive MIN year sets agemax; otherwise a positive MAX year is
            // read as a sum of ages and sets agetotalmin; agemin and agetotalmax always stay -1.
            if (const TLnxObject* cat = r->findObject(lnx::CAT)) {
                const int minYear = cat->integer(lnx::MIN), maxYear = cat->integer(lnx::MAX);
                if (minYear > 0)
                    agemax = m_year - minYear;
                else if (maxYear > 0)
                    totalmin = m_year - maxYear; // a sum of ages
            }
            // All four age attributes are always written, with -1 for no limit, since RELAY
            // requires them.
            attr(x, "agemin", std::to_string(agemin));
            attr(x, "agemax", std::to_string(agemax));
            attr(x, "agetotalmin", std::to_string(totalmin));
            attr(x, "agetotalmax", "-1");
            rows(x, r);
        });
    }

    // The rows handed over without a tree: the same elements and attributes as from the tree.
    void plainRows(pugi::xml_node who, const std::vector<Lenex3Row>& rows) {
        // Results are written in a first pass and entries in a second, so RESULTS precedes ENTRIES
        // while each keeps the rows' order.
        pugi::xml_node results, entries;
        auto heatAndLane = [&](pugi::xml_node x, const Lenex3Row& r) {
            // A heat counts only when flagged and positive; it is recorded in m_heats here because
            // these rows are never seen by prepass().
            if (r.hasHeat && r.heat > 0) {
                attr(x, "heatid", std::to_string(heatId(r.eventId, r.heat)));
                kept(x, "lane", std::to_string(r.lane));
                m_heats[r.eventId].insert(r.heat);
            }
        };
        auto positions = [&](pugi::xml_node parent, const Lenex3Row& r) {
            pugi::xml_node c;
            for (const auto& pos : r.positions) {
                if (!c)
                    c = parent.append_child("RELAYPOSITIONS");
                auto x = c.append_child("RELAYPOSITION");
                attr(x, "number", std::to_string(pos.number));
                // An athlete of 0 becomes an empty string and is omitted.
                kept(x, "athleteid", pos.athlete != 0 ? std::to_string(pos.athlete) : std::string());
                attr(x, "reactiontime", reaction3(pos.reaction));
            }
        };
        for (const Lenex3Row& r : rows) {
            if (!r.result)
                continue;
            if (!results)
                results = who.append_child("RESULTS");
            auto x = results.append_child("RESULT");
            // The counter is the one rows() uses while streaming, so ids stay unique across clubs
            // and across plain and tree rows.
            const int id = ++m_nextResult;
            if (r.rank > 0)
                m_places[r.eventId].push_back({r.hasAgeGroup ? r.ageGroup : 0, r.rank, id});
            attr(x, "resultid", std::to_string(id));
            kept(x, "eventid", std::to_string(r.eventId));
            heatAndLane(x, r);
            attr(x, "swimtime", swimTime3(parseLnxTime(r.time, 'A')));
            attr(x, "status", status3(r.status));
            // Points of 0 are not written.
            attr(x, "points", r.points != 0 ? std::to_string(r.points) : std::string());
            attr(x, "reactiontime", reaction3(r.reaction));
            kept(x, "comment", r.comment);
            if (!r.splits.empty()) {
                auto s = x.append_child("SPLITS");
                for (const auto& [distance, time] : r.splits) {
                    auto sp = s.append_child("SPLIT");
                    attr(sp, "distance", std::to_string(distance));
                    attr(sp, "swimtime", swimTime3(parseLnxTime(time, 'A')));
                }
            }
            positions(x, r);
        }
        for (const Lenex3Row& r : rows) {
            if (r.result)
                continue;
            if (!entries)
                entries = who.append_child("ENTRIES");
            auto x = entries.append_child("ENTRY");
            kept(x, "eventid", std::to_string(r.eventId));
            attr(x, "entrytime", swimTime3(parseLnxTime(r.time, 'A')));
            kept(x, "agegroupid", r.hasAgeGroup ? std::to_string(r.ageGroup) : std::string());
            heatAndLane(x, r);
            positions(x, r);
        }
    }

    void rows(pugi::xml_node who, const TLnxObject* p) {
        // m_plain is set only inside streamClub(); a person or relay found there takes its plain
        // rows and the tree's rows are not written.
        if (m_plain)
            if (auto it = m_plain->find(p); it != m_plain->end()) {
                plainRows(who, it->second);
                return;
            }
        pugi::xml_node results;
        each(p, lnx::RESULTS, [&](const TLnxObject* r) {
            if (!results)
                results = who.append_child("RESULTS");
            auto x = results.append_child("RESULT");
            int id = 0;
            // Streaming numbers results in writing order and records heats and places at once; the
            // whole-tree path reads the id prepass() assigned to this object.
            if (m_streaming) {
                id = ++m_nextResult;
                if (r->integer(lnx::HEAT) > 0)
                    m_heats[r->integer(lnx::EID)].insert(r->integer(lnx::HEAT));
                if (const int rank = r->integer(lnx::RANK); rank > 0)
                    m_places[r->integer(lnx::EID)].push_back({r->integer(lnx::CID), rank, id});
            } else {
                id = m_resultIds[r];
            }
            attr(x, "resultid", std::to_string(id));
            attr(x, "eventid", r->text(lnx::EID));
            // heatid and lane are written only for a positive heat; the lane is copied as its
            // text.
            if (r->integer(lnx::HEAT) > 0) {
                attr(x, "heatid", std::to_string(heatId(r->integer(lnx::EID), r->integer(lnx::HEAT))));
                attr(x, "lane", r->text(lnx::LANE));
            }
            attr(x, "swimtime", swimTime3(r->swimTime(lnx::TIME, 'A')));
            attr(x, "status", status3(r->text(lnx::CODE)));
            attr(x, "points", r->text(lnx::POINTS));
            attr(x, "reactiontime", reaction3(r->text(lnx::RT)));
            attr(x, "comment", r->text(lnx::COMMENT));
            if (auto* splits = r->findCollection(lnx::SPLITS)) {
                auto s = x.append_child("SPLITS");
                for (std::size_t i = 0; i < splits->count(); ++i)
                    if (auto* d = dynamic_cast<const TLnxDataElement*>(splits->child(i))) {
                        auto sp = s.append_child("SPLIT");
                        attr(sp, "distance", d->attribute(TLnxAttribute::lxaDIS));
                        attr(sp, "swimtime", swimTime3(parseLnxTime(d->value(), 'A')));
                    }
            }
            positions(x, r);
        });
        pugi::xml_node entries;
        each(p, lnx::ENTRIES, [&](const TLnxObject* e) {
            if (!entries)
                entries = who.append_child("ENTRIES");
            auto x = entries.append_child("ENTRY");
            // Only streaming records entry heats here; in build() prepass() already did.
            if (m_streaming && e->integer(lnx::HEAT) > 0)
                m_heats[e->integer(lnx::EID)].insert(e->integer(lnx::HEAT));
            attr(x, "eventid", e->text(lnx::EID));
            attr(x, "entrytime", swimTime3(e->swimTime(lnx::TIME, 'A')));
            attr(x, "agegroupid", e->text(lnx::CID));
            if (e->integer(lnx::HEAT) > 0) {
                attr(x, "heatid", std::to_string(heatId(e->integer(lnx::EID), e->integer(lnx::HEAT))));
                attr(x, "lane", e->text(lnx::LANE));
            }
            positions(x, e);
        });
    }

    // Positions under a result or entry become RELAYPOSITIONS, created with the first one, with
    // athleteid taken from the position's PID.
    void positions(pugi::xml_node parent, const TLnxObject* o) {
        pugi::xml_node c;
        each(o, lnx::POSITIONS, [&](const TLnxObject* pos) {
            if (!c)
                c = parent.append_child("RELAYPOSITIONS");
            auto x = c.append_child("RELAYPOSITION");
            attr(x, "number", pos->text(lnx::NUM));
            attr(x, "athleteid", pos->text(lnx::PID));
            attr(x, "reactiontime", reaction3(pos->text(lnx::RT)));
        });
    }

    // A ranked result: the age group id it belongs to (0 where none is given), its place and its
    // result id.
    struct Place {
        int cid, rank, resultId;
    };
    // Not owned; when set it must outlive the writer.
    const Lenex3Frame* m_frame = nullptr;
    // Not owned and valid only during one streamClub() call.
    const Lenex3Rows* m_plain = nullptr;
    const std::vector<Lenex3Athlete>* m_plainAthletes = nullptr;
    // Selects how rows() gets result ids; set by head() only.
    bool m_streaming = false;
    // Numbers results written while streaming; prepass() keeps its own counter.
    int m_nextResult = 0;
    // The competition streamed, read again by tail().
    const TLnxObject* m_comp = nullptr;
    // Nodes into the document handed to head() or build(), valid only while that document lives.
    pugi::xml_node m_lenex, m_sessions, m_clubs;
    int m_year;
    std::string m_ageDate;
    int m_ageRule;
    // Keyed by object address, so lookups hold only for the tree that prepass() walked.
    std::unordered_map<const TLnxObject*, int> m_resultIds;
    // Event id to its heats, ordered so HEATS list ascending.
    std::map<int, std::set<int>> m_heats;
    // Event id to its places in the order results were met.
    std::map<int, std::vector<Place>> m_places;
};

} // namespace

// Writes the whole tree without a frame and without checking required attributes.
std::string lenex3Text(const TLnxObject& root, int ageYear, const std::string& ageDate, int ageRule) {
    return Writer(ageYear, ageDate, ageRule).run(root);
}

namespace {

// Attributes the Lenex 3.0 documentation marks required, for the elements this export writes.
// Looked up by the element's own name without a copy: a large meet's document has 100,000 elements.
const std::map<std::string, std::vector<const char*>, std::less<>>& requiredAttributes() {
    // Built once on first use; std::less<> lets find() take a string_view, so no string is made
    // per element looked up.
    static const std::map<std::string, std::vector<const char*>, std::less<>> required = {
        {"LENEX", {"version"}},
        {"CONSTRUCTOR", {"name", "version"}},
        {"MEET", {"name", "city", "nation"}},
        {"AGEDATE", {"type", "value"}},
        {"FEE", {"value"}},
        {"SESSION", {"number", "date"}},
        {"EVENT", {"eventid", "number"}},
        {"SWIMSTYLE", {"distance", "relaycount", "stroke"}},
        {"AGEGROUP", {"agegroupid", "agemax", "agemin"}},
        {"RANKING", {"place", "resultid"}},
        {"HEAT", {"heatid", "number"}},
        {"CLUB", {"name"}},
        {"ATHLETE", {"athleteid", "birthdate", "firstname", "gender", "lastname"}},
        {"RELAY", {"agemax", "agemin", "agetotalmax", "agetotalmin", "gender", "number"}},
        {"RESULT", {"resultid", "swimtime"}},
        {"SPLIT", {"distance", "swimtime"}},
        {"ENTRY", {"eventid"}},
        {"RELAYPOSITION", {"number"}},
    };
    return required;
}

// "ATHLETE 12 (Muster)", "SESSION 2", "MEET": the element as a user can find it again.
std::string describe(pugi::xml_node n) {
    // The first of the listed attributes present names the element, then a lastname or, except for
    // MEET, a name in brackets: an ATHLETE with athleteid 12 and lastname "Muster" gives "ATHLETE
    // 12 (Muster)".
    std::string what = n.name();
    for (const char* id : {"athleteid", "number", "eventid", "resultid", "agegroupid", "code"})
        if (auto a = n.attribute(id)) {
            what += std::string(" ") + a.value();
            break;
        }
    if (auto a = n.attribute("lastname"))
        what += std::string(" (") + a.value() + ")";
    else if (auto b = n.attribute("name"); b && std::string(n.name()) != "MEET")
        what += std::string(" (") + b.value() + ")";
    return what;
}

void missingRequired(pugi::xml_node n, std::vector<std::string>& out) {
    // Visits element children recursively, so every element below the node is checked, each in
    // document order.
    for (auto c : n.children()) {
        if (c.type() != pugi::node_element)
            continue;
        const std::string_view name = c.name();
        if (auto it = requiredAttributes().find(name); it != requiredAttributes().end())
            for (const char* a : it->second)
                if (!*c.attribute(a).value())
                    out.push_back(describe(c) + ": " + a);
        // The maker's contact needs an e-mail address.
        if (name == "CONTACT" && std::string_view(n.name()) == "CONSTRUCTOR" && !c.attribute("email"))
            out.push_back("CONSTRUCTOR CONTACT: email");
        missingRequired(c, out);
    }
}

} // namespace

namespace {

// pugixml's output appended to a string: the document is written once, not copied out of a stream.
struct StringWriter : pugi::xml_writer {
    // Collects every chunk pugixml writes, in order.
    std::string text;
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
};

Outcome<std::string> finishDocument(const pugi::xml_document& doc) {
    std::vector<std::string> missing;
    missingRequired(doc, missing);
    // Any missing attribute fails the whole export; the message lists the first ten and counts the
    // rest, so 13 missing give ten names and "and 3 more".
    if (!missing.empty()) {
        std::string list;
        for (std::size_t i = 0; i < missing.size() && i < 10; ++i)
            list += (i ? "; " : "") + missing[i];
        if (missing.size() > 10)
            list += "; and " + std::to_string(missing.size() - 10) + " more";
        return makeError("Lenex 3.0 requires what the meet does not give: " + list +
                             " (nothing was written; fill these in the meet and export again)",
                         "Lenex 3.0 export");
    }
    // Serialization happens only after the check passes, with two-space indent and UTF-8.
    StringWriter out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return std::move(out.text);
}

} // namespace

// With a frame set, CONSTRUCTOR names this program and undated sessions take the meet date; the
// frame is used only during build().
Outcome<std::string> lenex3Document(const TLnxObject& root, int ageYear, const std::string& ageDate, int ageRule,
                                    const Lenex3Frame& frame) {
    Writer w(ageYear, ageDate, ageRule);
    w.setFrame(&frame);
    pugi::xml_document doc;
    w.build(doc, root);
    return finishDocument(doc);
}

// Holds the frame by value with the writer pointing at it; as Impl lives behind a unique_ptr, that
// address stays fixed for the stream's life, as do the document's nodes the writer keeps.
struct Lenex3Stream::Impl {
    Impl(int ageYear, std::string ageDate, int ageRule, Lenex3Frame f)
        : frame(std::move(f)), writer(ageYear, std::move(ageDate), ageRule) {
        writer.setFrame(&frame);
    }
    Lenex3Frame frame;
    Writer writer;
    pugi::xml_document doc;
};

Lenex3Stream::Lenex3Stream(int ageYear, std::string ageDate, int ageRule, Lenex3Frame frame)
    : m(std::make_unique<Impl>(ageYear, std::move(ageDate), ageRule, std::move(frame))) {}
Lenex3Stream::~Lenex3Stream() = default;

// Must precede club() and finish(): it sets the nodes they write into; without a CLUBS collection
// club() writes nothing.
void Lenex3Stream::begin(const TLnxObject& root) { m->writer.head(m->doc, root); }
void Lenex3Stream::club(const TLnxObject& club, const Lenex3Rows* rows, const std::vector<Lenex3Athlete>* athletes) {
    m->writer.streamClub(club, rows, athletes);
}
// Writes the sessions and their events now that all clubs are in, then checks required attributes
// and serializes.
Outcome<std::string> Lenex3Stream::finish() {
    m->writer.tail();
    return finishDocument(m->doc);
}

} // namespace wavelo::exchange
