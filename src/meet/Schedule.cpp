/*
 * Estimates, for each chosen period, how long every event and placed stage takes and when it
 * starts, and can write heat counts, minutes and start times back. computeSchedule walks the event
 * tree of each period in tree order. For each level-1 node it picks which heats of meldung count,
 * and stageTime sums one duration per heat, taken from the slowest entry time in that heat. The
 * pause between heats is added and the total rounded up to whole minutes. A running minute
 * counter, starting at the period's start, gives each item its estimated start. All writes of one
 * call share one transaction, which is committed only after every period has gone through.
 */
#include "meet/Schedule.h"

#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "meet/EventStructure.h"
#include "meet/QueryRows.h"
#include "meet/TRennTable.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QTime>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;

namespace {

// Accepts a stored time with or without milliseconds; when neither format parses, the result is an
// invalid QTime, which callers treat as no time.
QTime timeOf(const store::Value& v) {
    const QString s = QString::fromStdString(v.toText());
    QTime t = QTime::fromString(s, "HH:mm:ss.zzz");
    return t.isValid() ? t : QTime::fromString(s, "HH:mm:ss");
}

// Hours wrap past midnight: 1510 minutes gives 25:10, shown as "01:10".
std::string clockText(int minutes) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", (minutes / 60) % 24, minutes % 60);
    return buf;
}

// Adds zero seconds so the start is stored in the same "hh:mm:ss" form that timeOf reads back.
std::string storedTime(int minutes) { return clockText(minutes) + ":00"; }

} // namespace

// Collects one duration in seconds per heat in start-list order, then keeps either the trailing or
// the leading heats, as chosen by `last`.
StageTime stageTime(const store::Database& db, int number, int stage, int n, bool last,
                    int secondsPerHeatWithoutTimes) {
    // A final stage reads every RecType from Final through FinalC, so the A, B and further finals
    // count together; any other stage reads only its own RecType.
    const int upper = stage == core::stage::Final ? core::stage::FinalC : stage;
    std::vector<int> durations;
    int curRound = 0, curHeat = 0, maxTime = 0;
    bool open = false;
    auto close = [&] {
        if (!open)
            return;
        // The slowest entry time of the heat, converted to hundredths and cut to whole seconds, is
        // the heat's length; a heat with no usable time takes the per-heat default.
        durations.push_back(maxTime > 0 ? maxTime / 100 : secondsPerHeatWithoutTimes);
        open = false;
    };
    for (const auto& r :
         rows(db,
              "SELECT RecType, Lauf, RiZeit FROM meldung WHERE Nummer = ?1 AND RecType BETWEEN ?2 AND ?3 "
              "AND Lauf >= 0 ORDER BY RecType, Lauf, Bahn",
              {p(number), p(stage), p(upper)})) {
        const int round = intOf(r[0]), heat = intOf(r[1]), ri = intOf(r[2]);
        // Rows arrive sorted by RecType, Lauf, Bahn, so a change of round or heat number closes
        // the previous heat and opens a new one.
        if (!open || round != curRound || heat != curHeat) {
            close();
            open = true;
            curRound = round;
            curHeat = heat;
            maxTime = 0;
        }
        // Only entry times above 0 and below kMaxTime count; others leave the heat at its default.
        if (ri > 0 && ri < core::kMaxTime)
            maxTime = std::max(maxTime, core::toHundredths(ri));
    }
    close();
    const int c = static_cast<int>(durations.size());
    StageTime out;
    // With c = 5 heats and n = 2, `last` keeps the last two heats (indices 3 and 4), otherwise the
    // first three; n = 0 with last = false keeps all five.
    if (last) {
        out.heats = std::min(n, c);
        for (int i = c - out.heats; i < c; ++i)
            out.seconds += durations[static_cast<size_t>(i)];
    } else {
        out.heats = std::max(0, c - n);
        for (int i = 0; i < out.heats; ++i)
            out.seconds += durations[static_cast<size_t>(i)];
    }
    return out;
}

// Rounds to the nearest multiple of r, with exact halves going to the even multiple. For r = 5: 12
// gives 10 and 13 gives 15. For r = 4: 6 gives 8 (q = 1 is odd) and 10 gives 8 (q = 2 is even). An
// r below 1 is treated as 1.
int roundToMultiple(int minutes, int r) {
    if (r < 1)
        r = 1;
    const int q = minutes / r, rest = minutes % r;
    int k = q;
    if (2 * rest > r || (2 * rest == r && q % 2 != 0))
        k = q + 1;
    return k * r;
}

std::vector<int> periodNumbers(std::string_view text) {
    std::vector<int> out;
    std::string item;
    // Empty items from repeated separators are skipped, so "1,,3" gives {1, 3}.
    auto flush = [&] {
        if (item.empty())
            return;
        bool digits = std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Items of six or more characters also give -1, which keeps std::stoi below 100000 so it
        // cannot overflow.
        out.push_back(digits && item.size() < 6 ? std::stoi(item) : -1);
        item.clear();
    };
    for (char c : text) {
        if (c == ',' || c == ';' || c == ' ' || c == '\t')
            flush();
        else
            item += c;
    }
    flush();
    return out;
}

// 125 minutes gives "2:05"; hours are not wrapped, unlike clockText.
std::string hoursMinutes(int minutes) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", minutes / 60, minutes % 60);
    return buf;
}

Outcome<std::vector<SchedulePeriod>> computeSchedule(store::MeetStore& store, const ScheduleOptions& o) {
    if (store.openMeetNumber() < 0 || !store.meet().dbMeeting())
        return Error{"no meet is open", "schedule", ""};
    store::Database& db = *store.meet().dbMeeting();
    // Start times are written only in write mode, only when asked, and only while the RnTexte lock
    // is off; otherwise stored starts are only read.
    const bool setStart = o.write && o.setEventStart && !store.mainData().isLocked(store::MeetLock::RnTexte);
    const int roundTo = std::max(1, o.roundMinutes);
    // Seconds per 50 m for a heat without entry times, from the Special section of the meet
    // settings, 45 by default.
    const int per50 = store.meetingIni() ? store.meetingIni()->readInteger("Special", "timeFor50m", 45) : 45;

    EventStructure structure(store);
    auto tree = structure.loadTree();
    if (!tree)
        return tree.error();
    TRennTable rt(db, store.base().dbStamm(), store.meetingIni());

    std::vector<SchedulePeriod> out;
    std::optional<store::Transaction> tx;
    // The transaction is opened only when writing, so a read-only call leaves the database
    // untouched.
    if (o.write) {
        tx.emplace(db);
        if (!tx->status())
            return tx->status().error();
    }
    for (int number : periodNumbers(o.periods)) {
        const auto pr = rows(db, "SELECT Datum, Zeit, Titel FROM abschnitte WHERE Nummer = ?1", {p(number)});
        // A period number with no abschnitte row, including the -1 from an unreadable item, adds
        // no period to the result.
        if (pr.empty())
            continue;
        SchedulePeriod period;
        period.number = number;
        period.date = pr[0][0].toText();
        period.title = pr[0][2].toText();
        const QTime start = timeOf(pr[0][1]);
        // The period start is rounded to the nearest minute: 09:14:40 is 33,280,000 ms, plus
        // 30,000 and divided by 60,000 gives 555, which is 09:15. Without a valid start, counting
        // begins at 00:00.
        int t = start.isValid() ? (start.msecsSinceStartOfDay() + 30000) / 60000 : 0;
        period.startText = clockText(t);
        for (const auto& node : *tree) {
            if (node.level != 1 || node.period != number)
                continue;
            if (!rt.gotoEvent(node.event))
                continue;
            const int rnId = rt.rnId();
            // The distance in 50 m lengths, held between 1 and 30: a 200 m event gives 4, so with
            // 45 s per 50 m an untimed heat lasts 180 s.
            const int segments = std::clamp(rt.totalDistance() / 50, 1, 30);
            const int heatWithoutTimes = per50 * segments;
            const auto hh = rows(db,
                                 "SELECT HHeatCount FROM rennenX WHERE \"RN-ID\" = ?1 AND RecType = " +
                                     detail::sqlStage(core::stage::Prelim),
                                 {p(rnId)});
            const int mainHeats = hh.empty() ? 0 : intOf(hh[0][0]);
            StageTime st;
            // Stage -1 is the event item itself. Its heats are those left after the main heats
            // that are counted separately, or all of them when CheckFinal is set.
            const bool onEvent = node.stage == -1;
            if (node.stage == core::stage::Final || node.stage == core::stage::Semi) {
                st = stageTime(db, node.event, node.stage, 0, false, heatWithoutTimes);
            } else if (node.stage == core::stage::Prelim) {
                st = stageTime(db, node.event, core::stage::Prelim, mainHeats, true, heatWithoutTimes);
            } else {
                const auto cf = rows(db, "SELECT CheckFinal FROM rennen WHERE Nummer = ?1", {p(node.event)});
                const bool checkFinal = !cf.empty() && intOf(cf[0][0]) != 0;
                st =
                    stageTime(db, node.event, core::stage::Prelim, checkFinal ? 0 : mainHeats, false, heatWithoutTimes);
            }
            // Three heats of 120, 130 and 140 s with a 30 s pause give 390 + 60 = 450 s, rounded
            // up to 8 minutes; no heats give 0.
            const int seconds = st.heats >= 1 ? st.seconds + o.pauseSeconds * (st.heats - 1) : 0;
            const int minutes = (seconds + 59) / 60;
            // The event item is keyed by Nummer in rennen, a further stage by RN-ID and RecType in
            // rennenX, and the SQL placeholders are numbered after the key's parameters.
            const std::string where = onEvent ? "rennen" : "rennenX";
            const std::string key = onEvent ? "Nummer = ?1" : "\"RN-ID\" = ?1 AND RecType = ?2";
            std::vector<store::Param> keyParams =
                onEvent ? std::vector<store::Param>{p(node.event)} : std::vector<store::Param>{p(rnId), p(node.stage)};
            auto params = keyParams;
            params.push_back(p(st.heats));
            params.push_back(p(minutes));
            const std::string n1 = "?" + std::to_string(keyParams.size() + 1);
            const std::string n2 = "?" + std::to_string(keyParams.size() + 2);
            std::string sql = "UPDATE " + where + " SET Lauefe = " + n1 + ", ZeitSumme = " + n2;
            if (setStart) {
                // The stored start is the running estimate rounded to roundMinutes, while t itself
                // stays unrounded so rounding never adds up along the period.
                params.push_back(p(storedTime(roundToMultiple(t, roundTo))));
                sql += ", Zeit = ?" + std::to_string(keyParams.size() + 3);
            }
            if (o.write)
                if (auto s = db.exec(sql + " WHERE " + key, params); !s)
                    return s.error();

            ScheduleRow row;
            row.period = number;
            row.event = node.event;
            row.stage = node.stage;
            row.discipline = rt.disciplineText();
            row.gender = rt.genderText();
            row.ages = rt.eventAgeText(false);
            row.heats = st.heats;
            row.minutes = minutes;
            row.durationText = hoursMinutes(minutes);
            row.estimatedStart = clockText(t);
            // Read after the update, so in write mode this sees the values just written.
            const auto z = rows(db, "SELECT Zeit FROM " + where + " WHERE " + key, keyParams);
            const QTime zt = z.empty() ? QTime() : timeOf(z[0][0]);
            // A start just written is shown as computed, midnight included; a stored 00:00 that
            // was not computed here means no start time.
            if (setStart)
                row.startText = clockText(roundToMultiple(t, roundTo));
            else if (zt.isValid() && zt != QTime(0, 0))
                row.startText = clockText(zt.hour() * 60 + zt.minute());
            period.totalHeats += st.heats;
            period.totalMinutes += minutes;
            period.rows.push_back(std::move(row));
            // The next item starts where this one ends.
            t += minutes;
        }
        period.totalText = hoursMinutes(period.totalMinutes);
        out.push_back(std::move(period));
    }
    // Reached only when every period went through; an earlier error returns without committing.
    if (tx)
        if (auto s = tx->commit(); !s)
            return s.error();
    return out;
}

} // namespace wavelo::meet
