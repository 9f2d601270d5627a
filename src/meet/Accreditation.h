#pragma once
// Accreditation of the persons of a meet: zones (areas a card opens: pool deck, call room, press)
// and person types (athlete, coach, official, press ...), each type with the zones it opens. A
// person is a meet swimmer record with a type (`AcType`) and, when it differs from the type's,
// its own zones (`AcZones`). The tables `acZone` and `acType` are created the first time they
// are written.

#include "core/Outcome.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::meet {

struct AccessZone {
    std::string id;   // up to 6 characters, kept in upper case
    std::string name; // Bezeichnung, up to 30 characters
    bool operator==(const AccessZone&) const = default;
};

struct AccessType {
    std::string id, name;
    std::vector<std::string> zones; // zone ids
    bool operator==(const AccessType&) const = default;
};

struct AccreditedPerson {
    std::int64_t swId = 0;
    std::string name, firstName, birthdate, club, type;
    std::vector<std::string> zones; // the person's own, else the type's
    bool ownZones = false;
};

// Items of a zone list: separated by ",", ";" or blanks, upper case, each once.
std::vector<std::string> zoneItems(const std::string& text);
std::string zoneText(const std::vector<std::string>& zones);

class Accreditation {
public:
    explicit Accreditation(store::MeetStore& store);

    // Both lists in id order; empty while the tables do not exist.
    Outcome<std::vector<AccessZone>> zones() const;
    Outcome<std::vector<AccessType>> types() const;

    // Replace the whole list in one transaction. Ids must be 1 to 6 characters, unique, without
    // blanks, commas or semicolons; names up to 30 characters; a type's zones must exist. An error
    // names the row and leaves the stored list as it was. A zone that goes away also leaves the
    // types and persons that held it.
    Status saveZones(const std::vector<AccessZone>& zones);
    Status saveTypes(const std::vector<AccessType>& types);

    // The meet's persons with a type (types empty: all), by name; zones resolved.
    Outcome<std::vector<AccreditedPerson>> persons(const std::vector<std::string>& types = {}) const;
    // Gives a meet swimmer a type (empty: no accreditation) and own zones (empty: the type's).
    Status setPerson(std::int64_t swId, const std::string& type, const std::vector<std::string>& zones = {});

private:
    Status ensureTables();
    store::MeetStore& m_store;
};

} // namespace wavelo::meet
