#pragma once
// The frame shared by the event lists: the events of a selection text, the period title, the event
// title block and the "continued" line at the top of pages that carry an event on.

#include "reports/TVelReport.h"

#include <QDate>
#include <QTime>
#include <map>
#include <string>
#include <vector>

namespace wavelo::core {
class IniFileBase;
} // namespace wavelo::core

namespace wavelo::store {
class MeetStore;
class Database;
} // namespace wavelo::store

namespace wavelo::reports {

// The common list options (dialog "Weitere Einstellungen"); defaults as the dialog starts.
struct EventListOptions {
    // rgrAbkType: 0 club code, 1 long club code (the short name, then the code, when the club has
    // none), 2 region, 3 nation, 4 nation and club, 5 region and club
    int clubTextType = 0;
    int katFrom = 0, katTo = 99; // edtKatVon, edtKatBis
    bool startTime = true;       // ChkAnfangszeit
    bool infoLines = true;       // ChkInfoZeilen
    bool useFirstInfo = true;    // ChkUseFirstInfo
    bool periodTitles = false;   // ChkDoAbsTitel
    bool eventNewPage = false;   // ChkRennNewPage
    bool htmlTopLinks = true;    // chkHtmlTopLinks
    // start lists
    bool nullHeat = true;      // chkDoNullHeat
    int listType = 0;          // cbxListType 0..6
    std::string boldClubs;     // edtVereine
    bool fullHeatTitle = true; // chkFullHeatTitle
    bool doubleHeats = false;  // chkDoubleHeats: two heats share a slot ...
    int minSingleHeats = 0;    // edtMinSingleHeats: ... except the last n heats
    bool markWarnings = false; // chkMarkWarnings: "* " before swimmers with a warning
    int reserveCount = 0;      // EReserveCount: reserves under a final's start list
    // result lists
    int rankCount = 999;           // edtRgCount
    bool doForfait = false;        // chkDoForfait
    bool disqualifiedTimes = true; // ChkDisqPrintTime
    bool limitMissTimes = true;    // ChkNoLimitPrintTime
    std::string limitMissCode;     // ELimitMissedCode
    int pointsMode = 0;            // rgrLENPunkte: 0 none, 1 the winner only, 2 every result
    // ChkTwoCol: the result list in two text columns (without comments) when it prints no splits or
    // relay details. The dialog starts with it set (readListOptions); code that builds the options
    // itself gets the one-column list.
    bool twoColumns = false;
    bool resultComments = true; // comments and records under a line (the one-column list)
    int firstPage = 1;          // edtFirstPage
    // result details
    bool relayNames = false;       // chkStaffelNamen: start lists print the relay swimmers
    int individualSplits = 0;      // cbxESplit: splits of individual events from this distance (m); 0 none
    int relayDetails = 0;          // cbxSSplit: 0 none, 1 relay swimmers' names, 2 names and splits
    int splits100From = 0;         // cbx100ESplit: splits every 100 m from this distance (m) on; 0 every 50 m
    bool cumulativeSplits = false; // CbSplitType 1: split times instead of lap differences
    bool reactionTimes = false;    // ChkBlockOff: reaction times instead of points
    bool relayTakeOvers = false;   // ChkStAbloeseZeit: relay legs with take-over times instead of years
};

// The common list options as the meet keeps them (meeting.ini, section "Rennen", the controls'
// names as keys); missing keys give the dialog's defaults.
EventListOptions readListOptions(const core::IniFileBase& ini);
Status writeListOptions(core::IniFileBase& ini, const EventListOptions& o);

struct AgeGroupInfo {
    int code = 0;
    int minAge = 0, maxAge = 99, gender = 0;
    std::string shortTitle, winnerTitle, titleLines;
    int limit1 = 0;
    int mainHeat = 0;
    int finalOrder = 0;
    std::string ageText;
};

struct EventInfo {
    int number = 0, rnId = 0, period = 0;
    QDate date;
    QTime time;
    int gender = 0, disciplineId = 0, minAge = 0, maxAge = 99;
    bool relay = false;
    int segments = 1;            // 50 m segments
    int legs = 1, legMetres = 0; // swimmers of a relay (1 for individual events) and metres each
    std::string discipline, genderText, ageText;
    std::vector<AgeGroupInfo> ageGroups;
};

struct PeriodInfo {
    int number = 0;
    QDate date;
    QTime time;
    std::string title;
};

// Event number as printed: divided by the meet setting "PrintEventNrDiv" (numbers below the
// divisor stay whole).
int printedEventNumber(int number, int divisor);
std::string dateText(const QDate& d);
std::string timeText(const QTime& t);

class EventListFrame {
public:
    EventListFrame(store::MeetStore& store, EventListOptions options);
    virtual ~EventListFrame() = default;

    // Reads the selected events (selection order; each event once). An empty selection is every
    // event; a selection that names no existing event is an error naming the text.
    Status readEvents(const std::string& selection);
    const std::vector<EventInfo>& events() const { return m_events; }
    const EventListOptions& options() const { return m_options; }
    store::MeetStore& store() { return m_store; }
    const store::Database& db() const;

    // Installs the page head ("continued" line) and runs every event through printEvent.
    void attach(TVelReport& report, const std::string& headTextId);

protected:
    virtual Status prepare() { return {}; }
    // Lines the event's body wants on the same page as its title, tenths of a line.
    virtual int reservedLines(const EventInfo&) const { return 30; }
    virtual void printEvent(TVelReport& r, const EventInfo& e) = 0;

    void periodTitle(TVelReport& r, const EventInfo& e);
    void eventTitle(TVelReport& r, const EventInfo& e);
    // The record lines of an age group with a record time, under the event title.
    void recordLines(TVelReport& r, const EventInfo& e, int code);
    std::string eventTitleText(const EventInfo& e) const;
    // The club column by the club text type; `nation` is the swimmer's (the club's when empty).
    std::string clubText(const std::string& club, const std::string& nation) const;
    // Long club texts take more room: lists narrow their font for them.
    bool longClubText() const { return m_options.clubTextType == 1 || m_options.clubTextType >= 4; }
    std::string eventDateTime(const EventInfo& e) const;

    store::MeetStore& m_store;
    EventListOptions m_options;
    std::vector<EventInfo> m_events;
    std::vector<PeriodInfo> m_periods;
    const EventInfo* m_current = nullptr; // the event the page continues
    int m_divisor = 1;
    int m_lastPeriod = -1;

private:
    struct ClubTexts {
        std::string longCode, shortName, region, nation;
    };
    mutable std::map<std::string, ClubTexts> m_clubs; // base clubs, read on first use
};

} // namespace wavelo::reports
