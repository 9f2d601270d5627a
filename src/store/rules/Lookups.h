#pragma once
// Lookups of the base data used throughout: discipline texts and codes by id, club names by code.
// Each works on a database that may be absent (no base open): then the "not found" value is given.

#include "core/values/SwimCodes.h"
#include "store/engine/Database.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wavelo::store {

struct DisciplineCodes {
    int factor = -1;
    int distance = -1;
    int stroke = -1;
};

// "??" when the discipline is not in the catalogue.
std::string disciplineTextById(const Database* base, int id, char distanceUnit);
// The catalogue row behind that text; nothing when the discipline is not in the catalogue.
std::optional<core::DisciplineText> disciplineById(const Database* base, int id);
// 0 when absent.
int disciplineFactor(const Database* base, int id);
// All -1 when absent.
DisciplineCodes disciplineCodes(const Database* base, int id);
// Name60 and Name30 by club code; "??" when the club is not found.
std::string clubLongName(const Database* base, const std::string& code);
std::string clubShortName(const Database* base, const std::string& code);
// Name30 of the club whose code equals `code` in any case; nothing when there is none.
std::optional<std::string> clubShortNameAnyCase(const Database* base, const std::string& code);
// Every discipline of the catalogue with its text, by factor, stroke, distance and id.
std::vector<std::pair<int, std::string>> disciplineCatalogue(const Database* base, char distanceUnit);
// The club's nation; empty when the club is not found.
std::string clubNation(const Database* base, const std::string& code);

} // namespace wavelo::store
