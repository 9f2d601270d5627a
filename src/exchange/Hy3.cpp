/*
 * Turns a .hy3 entries file, given directly or as the only .hy3 inside a zip archive, into
 * SDIF-style records that m_sdif adopts, so that Hy3Source can hand them to the common entries
 * import. read first splits the bytes into 130-column records, drops lines of another width and
 * warns on checksum mismatches. It then walks the records in order: B1 and B2 give meet data and
 * course, and C1 opens a team that the following D1, E1, F1 and F3 records belong to. D1 registers
 * a swimmer by number for later E1 and F3 records, which become individual entries, relay entries
 * and relay legs. Inside read, only a missing A1 is an error; everything else is a warning naming
 * file and line.
 */
#include "exchange/Hy3.h"

#include "core/settings/SafeFile.h"
#include "core/values/SwimTime.h"
#include "exchange/SafeZip.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <map>
#include <set>

namespace wavelo::exchange {

namespace {

// Each record is 130 columns: 128 of contents and two checksum digits.
constexpr int kWidth = 130;

// Trims blanks only; tabs and other white space stay.
std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

// "41.94" seconds (or "114.87") as a swim time; 0 when none or not a number.
core::SwimTime secondsTime(const std::string& text) {
    const std::string t = trimmed(text);
    const auto dot = t.find('.');
    const std::string whole = t.substr(0, dot), frac = dot == std::string::npos ? "" : t.substr(dot + 1);
    auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The whole part must have 1 to 5 digits and the fraction at most 2. A single fraction digit
    // counts tenths, so "41.9" gives 4100 + 90 = 4190 hundredths, and "41." gives 4100.
    if (whole.empty() || whole.size() > 5 || !digits(whole) || frac.size() > 2 || !digits(frac))
        return 0;
    const int hundredths = std::stoi(whole) * 100 + (frac.empty() ? 0 : std::stoi(frac) * (frac.size() == 1 ? 10 : 1));
    // Zero, and times of an hour (360000 hundredths) or more, count as no time.
    if (hundredths <= 0 || hundredths >= 360000)
        return 0;
    return core::fromHundredths(hundredths);
}

// A blank result tells the caller the stroke letter is outside A to E.
char strokeDigit(char hy3) {
    switch (hy3) {
    case 'A': return '1';
    case 'B': return '2';
    case 'C': return '3';
    case 'D': return '4';
    case 'E': return '5';
    default: return ' ';
    }
}

// M and B give men; F, W and G give women; any other letter gives mixed, "X".
std::string sexOfEvent(char c) {
    switch (c) {
    case 'M':
    case 'B': return "M";
    case 'F':
    case 'W':
    case 'G': return "F";
    default: return "X";
    }
}

// Four characters: the low age, or "UN" when it is 0, then the high age, or "OV" when it is 0 or
// 99 and above. So 11 to 12 gives "1112", 0 to 10 gives "UN10" and 15 to 0 gives "15OV". The low
// age is capped at 99 so it stays two digits.
std::string ageCode(int lo, int hi) {
    char buf[8];
    std::string a = "UN", b = "OV";
    if (lo > 0) {
        std::snprintf(buf, sizeof buf, "%02d", std::min(lo, 99));
        a = buf;
    }
    if (hi > 0 && hi < 99) {
        std::snprintf(buf, sizeof buf, "%02d", hi);
        b = buf;
    }
    return a + b;
}

// A swimmer from a D1 record, kept by swimmer number so that later E1 and F3 records reuse its
// name, ID, sex and birth date. An age of -1 means none was given.
struct Athlete {
    std::string name, id, sex;
    QDate birth;
    int age = -1;
    bool written = false; // its D3 follows its first D0
};

} // namespace

// Sums the bytes at even offsets (odd columns counting from one) once and those at odd offsets
// twice, divides by 21 and adds 205. It then writes the ones digit before the tens digit: sums of
// 4000 and 4100 give (8200 + 4000) / 21 + 205 = 785, which is written "58".
std::string hy3Checksum(std::string_view first128) {
    long odd = 0, even = 0;
    for (std::size_t i = 0; i < 128 && i < first128.size(); ++i)
        (i % 2 == 0 ? odd : even) += static_cast<unsigned char>(first128[i]);
    const long result = (2 * even + odd) / 21 + 205;
    return std::string{static_cast<char>('0' + result % 10), static_cast<char>('0' + (result / 10) % 10)};
}

bool Hy3Reader::loadFromFile(const std::string& path) {
    auto bytes = core::readWholeFile(path);
    const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    // A failed read is recorded in m_sdif as an error with no records, so errors() and fileName()
    // report it like any other failure.
    if (!bytes) {
        m_sdif.adopt(name, {}, {}, {}, {}, {}, {name + ": the file can not be read"});
        return false;
    }
    return loadFromBytes(std::move(bytes.value()), path);
}

bool Hy3Reader::loadFromBytes(std::string bytes, const std::string& fileName) {
    // The counters count D1, E1 and F1 records as they are met, including the entries that are
    // skipped later.
    m_swimmers = m_entries = m_badChecksums = 0;
    const QFileInfo info(QString::fromStdString(fileName));
    std::string name = info.fileName().toStdString();
    if (info.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
        auto zip = SafeZip::open(std::move(bytes));
        if (!zip) {
            m_sdif.adopt(name, {}, {}, {}, {}, {}, {name + ": " + zip.error().message});
            return false;
        }
        const auto found = zip->entriesWithSuffix(".hy3");
        // An archive with no .hy3, or with several, is refused rather than one of them being
        // picked.
        if (found.size() != 1) {
            m_sdif.adopt(name, {}, {}, {}, {}, {},
                         {name + ": the archive holds " + std::to_string(found.size()) +
                          " Hy-Tek entries files (.hy3) where one is expected"});
            return false;
        }
        auto inner = zip->read(found[0].name);
        if (!inner) {
            m_sdif.adopt(name, {}, {}, {}, {}, {}, {name + ": " + inner.error().message});
            return false;
        }
        // Messages then name the file as, say, "entries.zip/meet.hy3".
        name += "/" + found[0].name;
        bytes = std::move(inner.value());
    }
    read(bytes, name);
    return m_sdif.errors().empty();
}

void Hy3Reader::read(const std::string& bytes, const std::string& name) {
    std::vector<std::string> warnings, errors;
    auto at = [&](int line) { return name + ", line " + std::to_string(line) + ": "; };
    std::vector<std::pair<FixedRecord, int>> lines;
    std::size_t start = 0;
    // number counts every physical line, blank ones included, so messages give the line as an
    // editor shows it. lastNumber and lastWidth keep the last non-blank line for the cut-off check
    // after the walk.
    int number = 0;
    int lastNumber = 0;
    std::size_t lastWidth = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string l = bytes.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        // Blank lines and a lone Ctrl-Z (0x1A) are skipped without a warning and never count as
        // the last record.
        if (l.empty() || l == "\x1a")
            continue;
        l = singleByteLine(l);
        lastNumber = number;
        lastWidth = l.size();
        const std::string code = l.substr(0, 2);
        // A line of the wrong width is dropped but still counts as the last record, so a short
        // final line is also reported as a cut-off file.
        if (static_cast<int>(l.size()) != kWidth) {
            warnings.push_back(at(number) + code + " record of " + std::to_string(l.size()) +
                               " columns where 130 are expected; skipped");
            continue;
        }
        // A mismatch only warns and adds to m_badChecksums; the record is kept.
        if (const std::string sum = hy3Checksum(l.substr(0, 128)); sum != l.substr(128, 2)) {
            ++m_badChecksums;
            warnings.push_back(at(number) + code + " record: its checksum columns hold \"" +
                               fromWindows1252(l.substr(128, 2)) + "\" where its contents give \"" + sum +
                               "\" (the record was changed after it was written); read as it stands");
        }
        lines.emplace_back(FixedRecord(l, kWidth), number);
    }
    // The test applies to the first record of the right width, since lines of other widths were
    // dropped above.
    if (lines.empty() || lines[0].first.code() != "A1") {
        errors.push_back(name + ": not a Hy-Tek entries file (the first record is no A1)");
        m_sdif.adopt(name, {}, {}, {}, {}, std::move(warnings), std::move(errors));
        return;
    }

    // Columns here and below count from one, both in the .hy3 records read and in the SDIF-style
    // records written.
    TSDifRecord header;
    header.setText(1, 3, "A01");
    header.setText(4, 8, "V3");
    header.setText(12, 2, "01");
    header.setText(44, 20, lines[0].first.text(30, 15));
    header.setText(64, 10, lines[0].first.text(45, 14));
    TSDifRecord meet;
    std::vector<SdifLine> records;
    std::vector<SdifTeam> teams;
    std::map<int, Athlete> athletes;
    std::string lsc, team;
    // c1 is the index of the current team's C11 record in records. It is an index rather than a
    // reference because later push_back calls can move the elements.
    std::size_t c1 = 0;
    bool inTeam = false, skipTeam = false;
    // Stays 'S' until a B2 names Y, L or S. It is used for any seed time whose own course column
    // is blank.
    char course = 'S';
    std::string relayLetter, relayTeam, relayLsc;
    // Codes outside this set are warned about and skipped. Codes in it with no branch below (C3,
    // D2, G1 and others) are passed over silently inside a team.
    static const std::set<std::string> known = {"A1", "B1", "B2", "C1", "C2", "C3", "C4", "C5", "C6",
                                                "C7", "C8", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
                                                "D8", "E1", "E2", "F1", "F2", "F3", "G1", "H1", "H2"};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const FixedRecord& r = lines[i].first;
        const int line = lines[i].second;
        const std::string code = r.code();
        if (!known.count(code)) {
            warnings.push_back(at(line) + "record code \"" + fromWindows1252(code) + "\" is not known; skipped");
            continue;
        }
        if (code == "B1") {
            meet.setText(1, 3, "B11");
            meet.setText(12, 30, r.text(3, 45));
            meet.setText(86, 20, r.text(48, 45));
            // Each B1 date is copied raw, column 93 to 122 and column 101 to 130, and only when it
            // reads as a date.
            for (int col : {93, 101})
                if (!sdifDateReads(r.raw(col, 8)))
                    warnings.push_back(at(line) + "B1 date \"" + r.text(col, 8) + "\" in column " +
                                       std::to_string(col) + " does not read; left out");
                else
                    meet.setText(col == 93 ? 122 : 130, 8, r.raw(col, 8));
        } else if (code == "B2") {
            const char c = r.raw(99, 1)[0];
            if (c == 'Y' || c == 'L' || c == 'S')
                course = c;
        } else if (code == "C1") {
            // A team code of up to five characters: its first four go to columns 14 to 17 of C11,
            // and a fifth goes to column 150.
            team = trimmed(r.raw(3, 5));
            lsc = r.text(54, 2);
            // An empty code skips, with a warning, every record up to the next C1. B1 and B2 are
            // tested before that and still apply.
            skipTeam = team.empty();
            inTeam = !skipTeam;
            if (skipTeam) {
                warnings.push_back(at(line) + "C1 record without team code; skipped with the records of its team");
                continue;
            }
            TSDifRecord c;
            c.setText(1, 3, "C11");
            c.setText(12, 2, lsc);
            c.setText(14, 4, team.substr(0, std::min<std::size_t>(4, team.size())));
            if (team.size() > 4)
                c.setText(150, 1, team.substr(4, 1));
            c.setText(18, 30, r.text(8, 30));
            c.setText(48, 16, r.text(38, 16));
            records.push_back({c, line});
            c1 = records.size() - 1;
            teams.push_back({team, r.text(8, 30), line});
        } else if (skipTeam || !inTeam) {
            if (code != "B1" && code != "B2")
                warnings.push_back(at(line) + code + " record outside a team; skipped");
            continue;
        } else if (code == "C2") {
            // C2 adds further fields to the C11 record made by this team's C1.
            TSDifRecord& c = records[c1].rec;
            c.setText(64, 22, r.text(3, 30));
            c.setText(86, 22, r.text(33, 30));
            c.setText(108, 20, r.text(63, 30));
            c.setText(128, 2, r.text(93, 2));
            c.setText(130, 10, r.text(95, 10));
            c.setText(140, 3, r.text(105, 3));
        } else if (code == "D1") {
            // A later D1 with the same swimmer number replaces the earlier one, including its
            // written flag, so a second D3 can follow.
            ++m_swimmers;
            Athlete a;
            const std::string last = r.text(9, 20), first = r.text(29, 20), middle = r.text(69, 1);
            // Gives "Last, First M", with the one-letter middle appended only when present.
            a.name = last + ", " + first + (middle.empty() ? "" : " " + middle);
            a.id = r.text(70, 14);
            // Any sex other than M is read as F.
            a.sex = r.text(3, 1) == "M" ? "M" : "F";
            if (!sdifDateReads(r.raw(89, 8)))
                warnings.push_back(at(line) + "D1 birth date \"" + r.text(89, 8) + "\" does not read; left out");
            else
                a.birth = r.date(89);
            // The age is kept only when its two columns hold digits; otherwise it stays -1 and the
            // D01 gets no age.
            if (r.text(98, 2).find_first_not_of("0123456789") == std::string::npos && !r.text(98, 2).empty())
                a.age = r.integer(98, 2);
            athletes[r.integer(4, 5)] = a;
        } else if (code == "E1") {
            // Counted before the lookup, so an E1 skipped for an unknown swimmer still counts.
            ++m_entries;
            auto it = athletes.find(r.integer(4, 5));
            if (it == athletes.end()) {
                warnings.push_back(at(line) + "E1 names swimmer " + r.text(4, 5) +
                                   ", whom no D1 before it has; skipped");
                continue;
            }
            Athlete& a = it->second;
            const char stroke = strokeDigit(r.raw(22, 1)[0]);
            // An entry of another stroke (diving) is named and skipped; its swimmer is still made.
            if (stroke == ' ')
                warnings.push_back(at(line) + "E1 stroke \"" + r.text(22, 1) +
                                   "\" is none of A to E; the entry is skipped");
            // The seed time comes from columns 44 to 50 with its course in 51. When that holds no
            // time, it comes from 53 to 59 with its course in 60.
            core::SwimTime seed = secondsTime(r.raw(44, 7));
            char seedCourse = r.raw(51, 1)[0];
            if (!core::hasTime(seed)) {
                seed = secondsTime(r.raw(53, 7));
                seedCourse = r.raw(60, 1)[0];
            }
            TSDifRecord d;
            d.setText(1, 3, "D01");
            d.setText(12, 28, a.name);
            d.setText(40, 12, a.id);
            d.setDate(56, a.birth);
            if (a.age >= 0)
                d.setInt(64, 2, a.age);
            d.setText(66, 1, a.sex);
            d.setText(67, 1, sexOfEvent(r.raw(15, 1)[0]));
            d.setInt(68, 4, r.integer(16, 6));
            d.setText(72, 1, std::string(1, stroke));
            d.setRight(73, 4, r.text(39, 4));
            const int lo = r.integer(23, 3), hi = r.integer(26, 3);
            // A high age of 99 or more becomes "OV" through ageCode.
            d.setText(77, 4, ageCode(lo, hi >= 99 ? 99 : hi));
            if (core::hasTime(seed))
                d.setTime(89, seed);
            else
                d.setRight(89, 8, "NT");
            d.setText(97, 1, std::string(1, seedCourse == ' ' ? course : seedCourse));
            records.push_back({d, line});
            // Each swimmer gets one D3 carrying its ID, right after its first D01. Later entries
            // of that swimmer add only D01 records.
            if (!a.written) {
                a.written = true;
                TSDifRecord d3;
                d3.setText(1, 2, "D3");
                d3.setText(3, 14, a.id);
                records.push_back({d3, line});
            }
        } else if (code == "F1") {
            ++m_entries;
            const char stroke = r.raw(22, 1)[0];
            // A rejected F1 clears relayLetter, so the F3 records after it add no legs to the
            // previous relay.
            if (stroke != 'A' && stroke != 'E') {
                warnings.push_back(at(line) + "F1 stroke \"" + r.text(22, 1) +
                                   "\" is neither A (free relay) nor E (medley relay); skipped");
                relayLetter.clear();
                continue;
            }
            // A blank relay letter becomes "A".
            relayLetter = r.text(8, 1).empty() ? "A" : r.text(8, 1);
            core::SwimTime seed = secondsTime(r.raw(44, 7));
            char seedCourse = r.raw(51, 1)[0];
            if (!core::hasTime(seed)) {
                seed = secondsTime(r.raw(53, 7));
                seedCourse = r.raw(60, 1)[0];
            }
            TSDifRecord e;
            e.setText(1, 3, "E01");
            e.setText(12, 1, relayLetter);
            // The relay takes lsc and the team code of the current C1.
            e.setText(13, 2, lsc);
            e.setText(15, 4, team.substr(0, std::min<std::size_t>(4, team.size())));
            e.setText(21, 1, sexOfEvent(r.raw(15, 1)[0]));
            e.setInt(22, 4, r.integer(16, 6));
            // A free relay (A) becomes stroke 6 and a medley relay (E) becomes stroke 7.
            e.setText(26, 1, stroke == 'E' ? "7" : "6");
            e.setRight(27, 4, r.text(39, 4));
            const int lo = r.integer(23, 3), hi = r.integer(26, 3);
            e.setText(31, 4, ageCode(lo, hi >= 99 ? 99 : hi));
            if (core::hasTime(seed))
                e.setTime(46, seed);
            else
                e.setRight(46, 8, "NT");
            e.setText(54, 1, std::string(1, seedCourse == ' ' ? course : seedCourse));
            records.push_back({e, line});
        } else if (code == "F3") {
            if (relayLetter.empty())
                continue;
            // Eight slots of 13 columns: sex, swimmer number, five letters of the name, round, leg.
            for (int slot = 0; slot < 8; ++slot) {
                // Slot 0 starts at column 3 and slot 2 at column 29, so slot 2's swimmer number is
                // in columns 30 to 34 and its leg in column 41.
                const int col = 3 + 13 * slot;
                const int id = r.integer(col + 1, 5);
                const std::string leg = r.text(col + 12, 1);
                // A number of 0 or less marks an empty slot, which is passed over without a
                // warning.
                if (id <= 0)
                    continue;
                auto it = athletes.find(id);
                if (it == athletes.end()) {
                    warnings.push_back(at(line) + "F3 names swimmer " + std::to_string(id) +
                                       ", whom no D1 before it has; that leg is skipped");
                    continue;
                }
                if (leg.size() != 1 || leg[0] < '1' || leg[0] > '4')
                    continue; // alternates swim no leg
                const Athlete& a = it->second;
                TSDifRecord f;
                f.setText(1, 3, "F01");
                f.setText(16, 2, lsc);
                f.setText(18, 4, team.substr(0, std::min<std::size_t>(4, team.size())));
                f.setText(22, 1, relayLetter);
                f.setText(23, 28, a.name);
                f.setText(51, 12, a.id);
                f.setDate(66, a.birth);
                f.setText(76, 1, a.sex);
                f.setText(77, 1, leg);
                records.push_back({f, line});
            }
        }
    }
    m_sdif.adopt(name, header, meet, std::move(records), std::move(teams), std::move(warnings), std::move(errors));
    // The format has no closing record, so only a last record cut short shows a file cut off.
    if (static_cast<int>(lastWidth) < kWidth)
        m_sdif.endEarly(lastNumber, "a record of " + std::to_string(lastWidth) + " of 130 columns");
}

Outcome<LenexImportReport> importHy3File(store::MeetStore& store, const std::string& path,
                                         const LenexImportOptions& options) {
    Hy3Reader reader;
    if (!reader.loadFromFile(path))
        return makeError(joinLines(reader.errors()), reader.fileName());
    Hy3Source source(reader, store, options.createEvents);
    LenexImportOptions o = options;
    // createEvents turns createAgeGroups on as well; the caller's other options pass unchanged.
    o.createAgeGroups = o.createAgeGroups || o.createEvents;
    return importEntries(store, source, o);
}

} // namespace wavelo::exchange
