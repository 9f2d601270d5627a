#pragma once
// The federation's score form of a club team: one page per team with the club, the team, the round,
// place and pool, one line per slot of the competition's programme (discipline, member, licence,
// and on the result form the time, the points and the running sum with the subtotal before the
// second period), the total and the referee's report box.
//
// The blank form names the members and their licences only, so the officials fill in times and
// points by hand. The form's fixed texts are the federation's own, in its languages, and are not
// translated.

#include "core/Outcome.h"
#include "reports/TVelReport.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::reports {

struct TeamFormOptions {
    bool results = false;               // the result form; otherwise the blank form
    std::vector<std::int64_t> teams;    // VM-IDs; empty: every team
    std::string place, pool;            // edtOrt, edtBad
    std::array<std::string, 3> referee; // edtSchiri1..3: name and address lines
    std::string refereePhone;           // edtSchiriTel
    std::string round;                  // CBTeamType
};

struct TeamFormLine {
    int slot = 0, event = 0;
    std::string discipline; // "100 m Freistil/Libre"; empty when the meet has no such event
    std::int64_t member = 0;
    bool entered = false; // the member has an entry in the slot's event
    std::string name, licence;
    std::string time, points; // result form only
    std::int64_t heatPoints = 0;
};

struct TeamFormPage {
    std::int64_t vmId = 0;
    std::string club, clubName;
    int gender = 0, teamNumber = 0;
    std::vector<TeamFormLine> lines; // slots 1 to the programme's slot count
    int secondPeriodSlot = 0;
    std::int64_t subtotal = 0, total = 0; // result form: heat points before the second period, and all
};

// The rounds the form offers for a competition type (CBTeamType); empty for type 2.
std::vector<std::string> teamFormRounds(int type);
// "Form. 3.7.%d:  Vereinsmeisterschaften / Championat des Clubs" with 4 - type inserted.
std::string teamFormTitle(int type);
std::string teamCompetitionName(int type);

// The pages of the chosen teams in table order (club, gender, team number). Errors: the meet is no
// team competition, it has no teams, or a chosen VM-ID names no team.
Outcome<std::vector<TeamFormPage>> readTeamForms(store::MeetStore& store, const TeamFormOptions& options);

class TeamForm {
public:
    TeamForm(store::MeetStore& store, TeamFormOptions options);
    void setup(TVelReport& report);
    const std::vector<TeamFormPage>& pages() const { return m_pages; }

private:
    void printPage(TVelReport& r, const TeamFormPage& page);
    store::MeetStore& m_store;
    TeamFormOptions m_options;
    std::vector<TeamFormPage> m_pages;
    int m_type = 0;
    std::string m_date, m_pointsTitle;
};

} // namespace wavelo::reports
