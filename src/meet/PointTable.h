#pragma once
// Points tables: a swim (discipline, gender, age, time) to points and back.
//
// Families:
//   TRBFPointTable  base times from a ".len" file, with the formula the file names:
//                   DSV (cubic with the half-hundredth step), LIFESAVING (piecewise quadratic),
//                   WORLDAQUATICS (trunc(1000 (B/T)^3), as the federations' results files compute),
//                   IPS (the International Point Score formula over the file's base times);
//   TQQXTable       the built-in International Point Score tables by year.
//
// Every formula works on whole hundredths. Comparisons that decide a points value are made in
// integers: a double at 0.93 × base or at a half point can fall on either side of the boundary.

#include "core/Outcome.h"
#include "core/values/SwimTime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wavelo::meet {

// ---- formulas (base B and time T in hundredths) ----
int dsvPoints(std::int64_t base, std::int64_t time);           // capped at 9999; 0 without base or time
int lifesavingPoints(std::int64_t base, std::int64_t time);    // negative base: used inverted
int worldAquaticsPoints(std::int64_t base, std::int64_t time); // 0 without base or time
int ipsPoints(std::int64_t base, std::int64_t time);           // 0 below 0.93 × base
// The slowest time of the IPS formula that still earns `points` (1 to 1100), in hundredths; 0 outside.
std::int64_t ipsTimeForPoints(std::int64_t base, int points);

// A discipline in the codes of the discipline catalogue.
struct Discipline {
    int id = 0;
    int relayKind = 0;      // 0 individual, 1 "4 x", 2 "5 x", 3 "8 x", 4 "10 x", 5 "2 x", 6 "3 x", 7 "6 x"
    int distanceIndex = -1; // 25, 50, 100, ... by index
    int stroke = 0;         // 0 freestyle ... 6 free choice
};
// The key of a discipline in a points file: "100_fr", "4_100_me", "id_57"; empty when the distance
// or stroke is not known.
std::string disciplineKey(const Discipline& d);
// Reads "100 FR", "4x100 ME", "50 free", "200 medley" ...; nullopt when it names no discipline.
std::optional<Discipline> parseDisciplineText(const std::string& text);

enum class PointFormula { Dsv, LifeSaving, WorldAquatics, Ips };
std::string formulaName(PointFormula f); // "DSV", "LIFESAVING", "WORLDAQUATICS", "IPS"

class TPointTable {
public:
    virtual ~TPointTable() = default;
    // Called when the pool changes (0 25 m, 1 50 m, 2 25 yd).
    virtual void reload(int pool) { m_pool = pool; }
    virtual int pointsAnyGender(const Discipline&, core::SwimTime) const { return 0; }
    virtual int points(const Discipline&, int gender, core::SwimTime, int age) const { return 0; }
    // The slowest time that still earns the points; 0 when none does or the table cannot say.
    virtual core::SwimTime timeForPoints(const Discipline&, int gender, int points, int age) const { return 0; }
    virtual bool isIps() const { return false; }

    int pool() const { return m_pool; }
    std::string title = "?", info = "?", lenexName = "?", lenexVersion = "?";
    std::string course; // "LCM", "SCM" when the table says which pool its base times are for

protected:
    int m_pool = 1;
};

// Base times from a points file.
class TRBFPointTable : public TPointTable {
public:
    struct Section {
        std::string name;
        int gender = -1;                          // 0 men, 1 women, -1 any
        std::vector<std::pair<int, int>> ages;    // inclusive ranges; empty: all ages
        std::map<std::string, std::int64_t> base; // key -> base time in hundredths (negative: inverted)
        bool fits(int g, int age) const;
    };

    // Parses the text of a file; bad lines are skipped and reported in `warnings` with the file name
    // and line, the others kept. A text without sections gives a table without data whose title
    // says so.
    static std::unique_ptr<TRBFPointTable> parse(const std::string& text, const std::string& fileName,
                                                 const std::string& language = {});

    int pointsAnyGender(const Discipline&, core::SwimTime) const override;
    int points(const Discipline&, int gender, core::SwimTime, int age) const override;
    core::SwimTime timeForPoints(const Discipline&, int gender, int points, int age) const override;
    bool isIps() const override { return formula == PointFormula::Ips; }

    int pointsForBase(std::int64_t base, core::SwimTime time) const;
    // The base time (hundredths) for the swim; 0 when no section or key fits.
    std::int64_t baseFor(const Discipline&, int gender, int age) const;

    PointFormula formula = PointFormula::Dsv;
    std::string caption; // CbxTitle in the language, else CbxTitle, else Title, else the file name
    std::vector<Section> sections;
    std::map<std::string, std::int64_t> combined;
    std::vector<Error> warnings;
};

// The built-in International Point Score tables of one year (2001 to 2009).
class TQQXTable : public TPointTable {
public:
    explicit TQQXTable(int year, int pool = 1);
    void reload(int pool) override;
    int pointsAnyGender(const Discipline&, core::SwimTime) const override;
    int points(const Discipline&, int gender, core::SwimTime, int age) const override;
    core::SwimTime timeForPoints(const Discipline&, int gender, int points, int age) const override;
    bool isIps() const override { return true; }
    int year() const { return m_year; }
    // Base time (hundredths) of the discipline for gender 0/1 in the current pool; 0 when unknown.
    std::int64_t baseFor(const Discipline& d, int gender) const;

private:
    int m_year;
};

// ---- choosing a table ----

inline constexpr const char* kDefaultPointFile = "lenpunkte.len";
inline constexpr const char* kIpsPrefix = "@@+ips+@@";

struct PointTableChoice {
    std::string stored;  // what the meet keeps in PointFile
    std::string caption; // what a list shows
    bool shipped = false;
};
// The ".len" files of the definitions directory and the ones the program ships (a file of the
// directory wins over a shipped one of the same name), then the International Point Score years.
std::vector<PointTableChoice> pointTableChoices(const std::string& definitionsDir, const std::string& language = {});

// Refuses names that could reach outside the definitions directory: a stored name is a bare file
// name ("lenpunkte.len") or an International Point Score entry.
Status checkPointTableName(const std::string& stored);

// Opens the table a meet names. A name with a path is refused; a name that is not found gives a
// table without data ("<name> file not found or wrong data!"); bad lines of a file are reported in
// the table's warnings.
Outcome<std::unique_ptr<TPointTable>> openPointTable(const std::string& stored, const std::string& definitionsDir,
                                                     int pool, const std::string& language = {});

// The same, read once and shared while the file is unchanged (same size and time of change): points
// are worked out again after every heat, and reading the file each time cost more than the rest
// of saving the heat. Errors are not kept.
Outcome<std::shared_ptr<const TPointTable>> sharedPointTable(const std::string& stored,
                                                             const std::string& definitionsDir, int pool);

// The files the program ships (name -> text) and their installation into a definitions directory:
// files already there are left alone. Returns the names written.
const std::map<std::string, std::string>& shippedPointFiles();
std::vector<std::string> installShippedPointFiles(const std::string& definitionsDir);

} // namespace wavelo::meet
