#pragma once
// The event cursor through which lists, calculations, exports and the timing console walk a
// selection of events and ask about each: its age groups, finals, heat designations, start time
// and records. A cursor of its own on `rennen`, apart from the data module's.

#include "meet/HeatDesignations.h"
#include "meet/SelectionText.h"
#include "store/engine/Database.h"
#include "store/engine/Table.h"

#include <QDate>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wavelo::core {
class IniFileBase;
} // namespace wavelo::core

namespace wavelo::meet {

struct AgeGroupRow {
    int code = 0;
    int gender = 0;
    int minJahr = 0, maxJahr = 99;
    int finals = 0, finalsEff = 0, finalOrder = 0, total = 0;
    int limite1 = 0;
};

struct RecordRow {
    int id = 0;
    int sort = 0;
    std::string type; // RTyp
    int time = 0;
    QDate date;
    std::string name, firstName, club, place;
    int yearOfBirth = 0;
};

class TRennTable {
public:
    // `meetingIni` (may be null) gives `Rennen`/`ERTypVorjahr`, the record type that never counts
    // as broken.
    TRennTable(store::Database& meet, const store::Database* base, const core::IniFileBase* meetingIni = nullptr);

    // Builds the selection list and goes before its first item.
    void select(std::string_view text, bool sorted = false, bool allWhenEmpty = false);
    // The next item whose event exists (with a sorted list: each event once); false at the end.
    bool next();
    int itemCount() const { return static_cast<int>(m_items.size()); }
    const std::vector<TEventListKey>& items() const { return m_items; }
    // Of the current item; -1 before the first.
    int stage() const { return m_current < 0 ? -1 : m_items[static_cast<size_t>(m_current)].stage; }
    int period() const { return m_current < 0 ? -1 : m_items[static_cast<size_t>(m_current)].period; }
    int position() const { return m_current < 0 ? -1 : m_items[static_cast<size_t>(m_current)].position; }
    // Positions the cursor on an event by number (outside any selection).
    bool gotoEvent(int number);

    // Event facts.
    int number() const;
    int rnId() const;
    int gender() const;
    QDate date() const;
    std::string disciplineText() const;
    std::string genderText() const;
    int legs() const;          // 1 when the discipline is missing
    int legDistance() const;   // metres
    int totalDistance() const; // 50 when the discipline is missing
    std::string strokeText() const;
    // "h:mm" of the event (stages -1 and 99) or of the further stage; empty for none.
    std::string startTimeText() const;

    // Heats.
    int highestHeat();         // run once per event
    int mainHeatCount() const; // HHeatCount of stage 99, 0 without
    std::string heatDesignations(int stage);

    // Age groups of the current event in code order.
    std::vector<AgeGroupRow> ageGroups() const;
    std::optional<AgeGroupRow> ageGroup(int code) const;
    bool anyFinals() const;
    bool anySemiFinals() const;
    int finalsCount(int stage) const;    // 9: scheme above 0; 50: above 1
    bool isOpenAgeGroup(int code) const; // true too when there is no such code
    bool containsAge(int age) const;
    std::string ageRangeText(int code, bool longForm) const; // empty when not found
    std::string ageTextFor(int age, int swimmerGender, bool longForm) const;
    std::string eventAgeText(bool longForm) const;
    // (text, code) of the age groups with Total and FinalsEff above 0.
    std::vector<std::pair<std::string, int>> rankedAgeGroupChoices() const;

    // Records of an age group of the current event, in record order.
    std::vector<RecordRow> records(int code) const;
    bool hasRecord(int code, std::string_view type) const;
    int recordTime(int code, std::string_view type) const; // 0 when none
    // The name of the first record type that `time` equals or beats; empty when none.
    std::string brokenRecordName(int code, int time) const;

private:
    void loadEvent(int number);
    store::Database& m_db;
    const store::Database* m_base;
    std::string m_lastYearType;
    EventStructureView m_view;
    std::vector<TEventListKey> m_items;
    int m_current = -1;
    bool m_sorted = false;
    std::vector<int> m_visited;
    store::Table m_renn;
    std::optional<int> m_highestHeat;
};

} // namespace wavelo::meet
