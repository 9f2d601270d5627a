#pragma once
// Lenex export of the open meet: the invitation (structure only), the entries (structure, clubs,
// swimmers, relays, entries with heats and lanes), the results (with splits, reaction times and
// the remaining entries) and the results-database variant. The document is built once as an
// element tree of the upper-case dialect and written either as that dialect or as Lenex 3.0.

#include "core/Outcome.h"
#include "exchange/LnxElement.h"

#include <QDate>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::exchange {

enum class LenexExportKind { Invitation, Entries, Results, ResultsDatabase };
enum class LenexDialect { Lenex3, Old };

struct LenexContact {
    std::string name, fname, street, street2, state, zip, place, phone, fax, email, internet;
};

struct LenexExportOptions {
    LenexExportKind kind = LenexExportKind::Entries;
    LenexDialect dialect = LenexDialect::Lenex3;
    bool zip = true;               // Lenex 3.0: ".lxf" (else ".lef"); the dialect always writes a container
    std::string clubMask;          // entries kind: mask over "nation,region,code"
    std::string events;            // selection text of the events; empty: every event
    bool finalResultsOnly = false; // results without the remaining entries
    bool cryptLxf = false;         // results in the scrambled ".lxf" (setting Special/CryptLXF)
    LenexContact contact;          // the organiser; the dialect needs its name (M318)
    std::string organizer, promoter;
    QDate deadline; // invitation
    // Called per club with M64 ": " and the club's short name; false cancels (nothing is written).
    std::function<bool(const std::string&)> progress;
};

struct LenexExportReport {
    std::string path; // the file written (its extension may have been forced)
    int events = 0, clubs = 0, persons = 0, relays = 0, entries = 0, results = 0;
    bool cancelled = false;
    std::vector<std::string> warnings;
};

// The dialect tree of the export; `report` gets counts and warnings. Fails with M318 when the
// dialect is asked for without an organiser contact name.
Outcome<std::unique_ptr<TLnxObject>> buildLenexTree(store::MeetStore& store, const LenexExportOptions& options,
                                                    LenexExportReport& report);

// Builds and writes (through a temporary file and a rename).
Outcome<LenexExportReport> exportLenex(store::MeetStore& store, const LenexExportOptions& options,
                                       const std::string& path);

// The Lenex 3.0 text of a dialect tree (UTF-8). `ageYear` is the year of the age-reference date,
// which turns the dialect's years of birth back into ages.
std::string lenex3Text(const TLnxObject& root, int ageYear, const std::string& ageDate, int ageRule);

// What a Lenex 3.0 file carries besides the tree: the CONSTRUCTOR's registration (the organiser)
// and the meet's date for sessions that have none.
struct Lenex3Frame {
    std::string registration;
    std::string meetDate; // "YYYY-MM-DD"
};
// The Lenex 3.0 file as export writes it: the CONSTRUCTOR names this program and its version, and
// no element lacks an attribute that Lenex 3.0 requires; what cannot be filled from the meet's data
// is refused with the element and field named.
Outcome<std::string> lenex3Document(const TLnxObject& root, int ageYear, const std::string& ageDate, int ageRule,
                                    const Lenex3Frame& frame);

// A result or entry of a swimmer or relay as the export hands it to the streamed writer: the
// values as the dialect tree would hold them, without the tree - a large meet's 20,000 rows are
// not first written into elements as text and read back. `hasOwn`: the round has its own result
// details (comment and reaction time are then written, empty or not).
struct Lenex3Row {
    struct Position {
        int number = 0;
        std::int64_t athlete = 0; // 0: none
        std::string reaction;     // dialect text ("+00.12"), or empty
    };
    bool result = false;
    int eventId = 0;
    bool hasAgeGroup = false;
    int ageGroup = 0;
    bool hasHeat = false;
    int heat = 0, lane = 0;
    std::string time;   // dialect text ("V00h01:02.34"); empty for none
    int rank = 0;       // results: -1 without a place
    std::string status; // results: "EX", "DNS", "DNF", "DQ" or empty
    int points = 0;     // results: 0 for none
    bool hasOwn = false;
    std::string comment, reaction;
    std::vector<std::pair<int, std::string>> splits; // distance, dialect time text
    bool hasPositions = false;                       // relays: positions were looked for
    std::vector<Position> positions;
};
// The rows of each swimmer and relay of a club, by its element.
using Lenex3Rows = std::unordered_map<const TLnxObject*, std::vector<Lenex3Row>>;
// A swimmer of a club handed to the streamed writer without an element, with its rows.
struct Lenex3Athlete {
    std::int64_t id = 0;
    std::string lastName, firstName, gender;
    std::string birthDate; // "YYYY-MM-DD" or empty
    std::string nation;    // only when it is not the club's
    std::string licence;
    std::vector<Lenex3Row> rows;
};

// The same Lenex 3.0 file written while the export reads the meet: the frame and events first
// (`begin`, a tree without clubs), then each club as soon as it is read, so the meet's rows are
// never all held as a tree; `finish` adds the events' heats and rankings and checks what Lenex 3.0
// requires, as lenex3Document does.
class Lenex3Stream {
public:
    Lenex3Stream(int ageYear, std::string ageDate, int ageRule, Lenex3Frame frame);
    ~Lenex3Stream();
    Lenex3Stream(const Lenex3Stream&) = delete;
    Lenex3Stream& operator=(const Lenex3Stream&) = delete;
    void begin(const TLnxObject& root);
    // `rows`: the results and entries of the club's relays (and swimmers) when the tree holds none;
    // `athletes`: the club's swimmers when the tree holds none.
    void club(const TLnxObject& club, const Lenex3Rows* rows = nullptr,
              const std::vector<Lenex3Athlete>* athletes = nullptr);
    Outcome<std::string> finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace wavelo::exchange
