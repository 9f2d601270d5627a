#pragma once
// Swimmers and relay teams in the base register and the meet register: the save rules, the
// delete checks, copying between the registers and the helpers imports use.

#include "core/Outcome.h"
#include "store/engine/Table.h"

#include <QDate>
#include <functional>
#include <optional>
#include <string>

namespace wavelo::store {

class DmoBase;
class DmoMeet;

// Questions these operations ask; the program answers through its prompter, tests by script.
enum class Reply { Yes, No, Cancel };
struct SwimmerQuestions {
    std::function<bool(const std::string&)> yesNo;        // unset: no
    std::function<Reply(const std::string&)> yesNoCancel; // unset: cancel
    std::function<void(const std::string&)> status;       // progress texts, may be unset
};

struct SwimmerSaveOptions {
    bool yearOnly = false;    // only the year of birth is entered
    std::string relayAgeText; // the relay's age field as typed ("12", "-", "")
};

// Applies the save rules to the record in edit or insert state and posts it. Relay teams: licence
// and first name cleared, birth date from the age (99 when not a number), nation from the club.
// Individuals: gender 2 becomes 1, licence unique in the register (M137), nation from the club
// when empty. A club code that is given but not found is refused (M138). On failure the record
// stays in edit state.
Status saveSwimmer(Table& swimmers, const Database* base, const QDate& ageDate, const SwimmerSaveOptions& options = {});

// Deletes the current swimmer of the meet register after the checks: no entries; relay results
// naming the swimmer block the delete while their entry exists and are removed when it does not.
// A blocked delete gives G17. `confirm` (may be unset) is asked NameJgKlub and M139.
Status deleteMeetSwimmer(DmoMeet& meet, Table& swimmers, const std::function<bool(const std::string&)>& confirm = {});

// Copies the current base swimmer into the meet register; returns whether it was taken. The
// meet cursor is left on the meet swimmer.
Outcome<bool> copyBaseSwimmerToMeet(const Table& baseSwimmer, Table& meetSwimmers, const SwimmerQuestions& ask = {});

// ".LICENCE": the meet swimmer with that licence, or the base swimmer copied in. Returns the
// meet SW-ID; nullopt when nothing is found or the text names no licence.
Outcome<std::optional<std::int64_t>> takeSwimmerByLicence(const std::string& text, Table& meetSwimmers,
                                                          Table& baseSwimmers, const SwimmerQuestions& ask = {});

struct UpdateReport {
    int added = 0;
    int updated = 0;
    int skipped = 0;
    bool cancelled = false;
};
// Writes the individual meet swimmers with a licence into the base register (M218 on a
// difference: yes overwrite, no skip, cancel stop). One transaction; a cancel keeps what was done.
Outcome<UpdateReport> updateBaseFromMeet(Table& meetSwimmers, Table& baseSwimmers, const Database* base,
                                         const SwimmerQuestions& ask = {});

// Import helper: the cursor must be in the order of index `Vereine`. Counts into `counters`.
struct FindOrAddCounters {
    int newIndividuals = 0, updatedIndividuals = 0, newRelays = 0, updatedRelays = 0;
};
struct SwimmerKey {
    std::string klubAbk, name, vorname, nation, lizNum;
    int gender = 0;
    QDate birthdate;
    bool relay = false;
};
Outcome<std::int64_t> findOrAddSwimmer(Table& swimmers, const SwimmerKey& key, FindOrAddCounters& counters);

} // namespace wavelo::store
