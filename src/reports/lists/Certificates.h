#pragma once
// Certificates: layouts (".dip" files: text items placed in millimetres with size, font, alignment
// and style, their texts carrying the entry template placeholders), the certificates of the placed
// swimmers of events and age groups or of chosen events of one swimmer, one page each, and the
// same data as a tab-separated mail-merge file.

#include "meet/EntryTemplate.h"
#include "reports/lists/ListFrame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wavelo::reports {

struct DiplomItem {
    int x = 0, y = 0; // mm from the left and top page edge
    int size = 10;    // points
    std::string text; // with placeholders; never holds ';'
    std::string font; // empty: the layout's standard font
    int align = 0;    // 0 left of the position, 1 centred on it, 2 right of it
    bool bold = false, italic = false, underline = false;
    bool operator==(const DiplomItem&) const = default;
};

struct DiplomLayout {
    std::string title;
    std::string stdFont = "Arial";
    std::vector<DiplomItem> items;
    // One item is exactly "@RELAY_NAMES@": the relay swimmers as a block.
    bool hasRelayNames() const;
    // Items whose own font is the new standard font lose it.
    void setStandardFont(const std::string& font);
};

// The placeholders in the order the templates replace them ("@NAME@" ... "@RELAY_NAMES@").
std::vector<std::string> diplomPlaceholders();
// The values of a template in placeholder order (the mail-merge columns).
std::vector<std::string> templateValueList(const meet::EntryTemplateValues& v);
// Fixed values for the editor's preview.
meet::EntryTemplateValues diplomSampleValues();
// The editor's list line of an item: "x, y   text", language text G11 for an empty text.
std::string diplomItemListText(const DiplomItem& item);

// Reads a layout. `name` names the file in messages. Lines that are neither a section, a key=value
// line, a comment nor empty, and a "count" that is not a number are errors naming the line; items
// with an empty text are dropped, missing item keys are skipped.
Outcome<DiplomLayout> parseDiplomLayout(const std::string& text, const std::string& name);
Outcome<DiplomLayout> loadDiplomLayout(const std::string& path);
// The file text: HEADER (title, standard font, other keys of `keep`), OUTPUT (count and the items
// with a text as t<position>, ';' removed from texts), then the other sections of `keep`.
std::string serializeDiplomLayout(const DiplomLayout& layout, const std::string& keep = {});
// Writes the file in one step (the old file stays whole when writing fails); an empty title
// becomes language text G12.
Status saveDiplomLayout(DiplomLayout layout, const std::string& path);
// Layout files ("*.dip") of the directories, title and path, sorted by title.
std::vector<std::pair<std::string, std::string>> listDiplomLayouts(const std::vector<std::string>& dirs);

// The layout the program offers when there is none yet: event, age group, name, club, place and
// time centred on an A4 page, the relay swimmers under them.
DiplomLayout exampleDiplomLayout();
// Writes it as "example.dip" into `dir` unless the directory already holds a layout.
Status writeExampleDiplomLayout(const std::string& dir);

// Items that lie off a page of the given size (mm): an error naming the layout, item and position.
Status checkDiplomLayout(const DiplomLayout& layout, const std::string& name, int pageWidthMm, int pageHeightMm);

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
