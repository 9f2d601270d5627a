#pragma once
// Reads a Lenex 3.0 document (attributes, LENEX version="3.0") into the element tree of the
// dialect, so that one import path serves both:
//
//   MEETS/MEET -> COMPETITIONS/COMPETITION      SESSIONS/SESSION -> PERIODS/PERIOD
//   EVENTS/EVENT (SWIMSTYLE) -> EVENT           AGEGROUPS/AGEGROUP -> CATS/CAT
//   CLUBS/CLUB -> CLUB                          ATHLETES/ATHLETE -> PERSONS/PERSON
//   RELAYS/RELAY -> RELAYS/RELAY                ENTRIES, RESULTS, RELAYPOSITIONS -> ENTRIES, RESULTS, POSITIONS
//
// Lenient in content: unknown elements and attributes are ignored (a warning names each unknown
// element once), missing attributes read as absent, "NT" is no time, dates may carry a time part.
// Strict in form: a document that is not well-formed XML (a broken tag, a file cut off) or nests
// deeper than kLnxMaxDepth is refused whole, with the line and column, and yields no root.

#include "exchange/LnxElement.h"

#include <memory>
#include <string>

namespace wavelo::exchange {

class TLenex;

class Lenex3Reader {
public:
    explicit Lenex3Reader(TLenex& doc) : m_doc(doc) {}
    // `bytes` without BOM. Returns the LENEX root, or null with an error recorded.
    std::unique_ptr<TLnxObject> read(const std::string& bytes, std::string& declaration);

private:
    TLenex& m_doc;
};

// "00:01:02.34" -> swim time; "NT" and unreadable text -> 0. Hours fold into minutes (capped).
core::SwimTime parseLenex3Time(const char* text);

} // namespace wavelo::exchange
