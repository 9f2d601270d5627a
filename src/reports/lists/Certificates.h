#pragma once
// Certificates: layouts (".dip" files: text items placed in millimetres with size, font, alignment
// and style, their texts carrying the entry template placeholders), the certificates of the placed
// swimmers of events and age groups or of chosen events of one swimmer, one page each, and the
// same data as a tab-separated mail-merge file.

#include "meet/EntryTemplate.h"
#include "reports/lists/DiplomLayout.h"
#include "reports/lists/ListFrame.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wavelo::reports {

// The placeholders in the order the templates replace them ("@NAME@" ... "@RELAY_NAMES@").
std::vector<std::string> diplomPlaceholders();
// The values of a template in placeholder order (the mail-merge columns).
std::vector<std::string> templateValueList(const meet::EntryTemplateValues& v);
// Fixed values for the editor's preview.
meet::EntryTemplateValues diplomSampleValues();
// One certificate: the template values, the relay legs' names (empty for individuals) and which
// leg it is for (0 the team or the individual swimmer).
struct CertificateData {
    meet::EntryTemplateValues values;
    std::vector<std::string> legNames;
    int leg = 0;
    std::string progress; // the swimmer's name or the discipline, for the progress window
};

// One certificate page (paged targets: every item placed; HTML: the items as lines).
void printCertificate(TVelReport& r, const DiplomLayout& layout, const CertificateData& data);

struct CertificateOptions {
    int katFrom = 0, katTo = 99;     // edtKatVon, edtKatBis
    int rankFrom = 1, rankTo = 999;  // edtRangVon, edtRangBis
    bool onePerRelaySwimmer = false; // chkOnePerStSwimer
};

// An event entered by a swimmer, as the swimmer's certificate dialog lists it.
struct SwimmerEventLine {
    int event = 0;
    std::string discipline, rank, time;
};

class Certificates : public EventListFrame {
public:
    Certificates(store::MeetStore& store, DiplomLayout layout, std::string layoutName, CertificateOptions options);

    // The certificates of the placed swimmers of the selected events; none is an error (M411).
    Outcome<std::vector<CertificateData>> byRanking(const std::string& selection);
    // One swimmer's events (rows with Lauf above -2, one line per event) ...
    Outcome<std::vector<SwimmerEventLine>> swimmerEvents(std::int64_t swId);
    // ... and the certificates of the chosen ones.
    Outcome<std::vector<CertificateData>> forSwimmer(std::int64_t swId, const std::vector<int>& events);

    void setupRanking(TVelReport& report, const std::string& selection);
    void setupSwimmer(TVelReport& report, std::int64_t swId, const std::vector<int>& events);
    // The mail-merge file: the placeholder names, then one line per certificate (TAB, CR LF).
    static Status writeMailMerge(const std::vector<CertificateData>& data, const std::string& path);
    int produced() const { return m_produced; }

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}

private:
    void setupCommon(TVelReport& report, std::function<Outcome<std::vector<CertificateData>>()> read);
    CertificateData dataFor(const EventInfo& e, const std::string& catText, std::int64_t swId, int round, int katCode,
                            const std::string& rank, const std::string& time, int points, int leg);
    DiplomLayout m_layout;
    std::string m_layoutName;
    CertificateOptions m_certOptions;
    std::vector<CertificateData> m_data;
    int m_produced = 0;
};

} // namespace wavelo::reports
