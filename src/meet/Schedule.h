#pragma once
// The time schedule estimate: how long every event and further stage of the chosen periods takes,
// from the seeded heats and their entry times, and when each one starts. Heat counts, durations
// and (optionally) start times are stored in `rennen` and `rennenX`; the rows returned are what
// the printed schedule shows.

#include "core/Outcome.h"

#include <string>
#include <string_view>
#include <vector>

namespace wavelo::store {
class Database;
class MeetStore;
} // namespace wavelo::store

namespace wavelo::meet {

struct ScheduleOptions {
    int pauseSeconds = 30;      // edtBreak: pause between two heats
    bool setEventStart = false; // chkSetEventStart (ignored while event titles are locked)
    int roundMinutes = 5;       // edtRoundTime, at least 1
    std::string periods;        // EAbsNumbs: period numbers separated by ',', ';' or blanks
    bool write = true;          // false: only compute (readers such as the live results site)
};

// One item of a period: an event (its preliminaries), or a further stage placed in the period.
struct ScheduleRow {
    int period = 0;
    int event = 0;
    int stage = -1;             // -1 the event, 99 main heats, 9 final(s), 50 semi-finals
    std::string discipline;     // discipline text
    std::string gender;         // gender text
    std::string ages;           // age range text of the event
    int heats = 0;              // Lauefe written
    int minutes = 0;            // ZeitSumme written
    std::string startText;      // "hh:mm" of the record's start time; empty when it has none
    std::string durationText;   // "h:mm" of `minutes`
    std::string estimatedStart; // "hh:mm": the period's start plus the items before
};

struct SchedulePeriod {
    int number = 0;
    std::string title;
    std::string date;      // "YYYY-MM-DD" as stored
    std::string startText; // "hh:mm"
    std::vector<ScheduleRow> rows;
    int totalHeats = 0;
    int totalMinutes = 0;
    std::string totalText; // "h:mm"
};

struct StageTime {
    int heats = 0;
    int seconds = 0;
};

// Heats of stage `stage` of event `number` in start-list order (stage 9 covers 9, 10, 20 and 30).
// A heat is a run of rows with the same round and heat number, so an A and a B final both seeded
// as heat 1 are two heats. `last`: the last min(n, c) heats; else the first c - n.
// `secondsPerHeatWithoutTimes` is used for a heat in which no row has an entry time.
StageTime stageTime(const store::Database& db, int number, int stage, int n, bool last, int secondsPerHeatWithoutTimes);

// round(minutes / r) * r with halves to the even multiple.
int roundToMultiple(int minutes, int r);
// "1, 3;4" -> {1, 3, 4}; an item that is not a number gives -1.
std::vector<int> periodNumbers(std::string_view text);
// "h:mm".
std::string hoursMinutes(int minutes);

// Computes, stores (one transaction; not with `write` off) and returns the periods of `options.periods` in the given
// order; a number that matches no period gives nothing.
Outcome<std::vector<SchedulePeriod>> computeSchedule(store::MeetStore& store, const ScheduleOptions& options);

} // namespace wavelo::meet
