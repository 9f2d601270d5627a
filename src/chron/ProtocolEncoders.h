#pragma once
// The bytes each of the ALGE, Longines, Colorado, Daktronics and Dolphin systems would send for a
// list of timing records (what `timing simulate` plays to a driver). Records of a kind the
// protocol cannot express are left out; each function's comment says which.

#include "chron/LineRec.h"
#include "core/Outcome.h"

#include <string>
#include <vector>

namespace wavelo::chron {

// New heats and times; splits as n-th before the finish, n from the lane's final lap.
std::string encodeTl6000(const std::vector<TLineRec>& records);
// Event lines at each new heat, ranking-list lines for the new heats, times (splits as "T " lines).
std::string encodeAlgeS4(const std::vector<TLineRec>& records);
// Separators, "ID:", "T:", "START", touch pad and start block lines.
std::string encodeSwim2000(const std::vector<TLineRec>& records);
// Running-time lines for the new heats and lane lines for the times, in either field order.
std::string encodeColoradoScb(const std::vector<TLineRec>& records, bool laneFirst);
// One race-result answer per heat (lanes 1..10, lane 0 as lane 10).
std::string encodeColoradoS5(const std::vector<TLineRec>& records);
// Event/heat lines, lap lines, lane lines and three empty lines per summary.
std::string encodeDaktronics(const std::vector<TLineRec>& records);
// The scoreboard channel stream: event and heat on channel 12, lanes running at the start, their
// times when they touch.
std::string encodeColoradoCts(const std::vector<TLineRec>& records);
// One race file; every time read by three watches alike. Several heats are an error.
Outcome<std::string> encodeDolphin(const std::vector<TLineRec>& records);

} // namespace wavelo::chron
