#pragma once
// What the record rules need to know about the open meet and the configuration: the age date and
// age rule for swimmer ages, the distance unit of discipline texts, the name style, and the meet's
// own record types. The main data fill it when a meet is loaded; it holds neutral values otherwise.

#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"

#include <QDate>
#include <vector>

namespace wavelo::store {

struct RuleContext {
    QDate ageDate = QDate::currentDate();
    int ageRule = 0;
    char distanceUnit = 'm';
    core::NameStyle nameStyle;
    std::vector<core::RecordType> recordTypes; // the meet's additions and renames
};

// The one context of the running program (one open meet at a time).
RuleContext& ruleContext();

} // namespace wavelo::store
