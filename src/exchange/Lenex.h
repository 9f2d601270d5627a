#pragma once
// The loaded Lenex document: root, messages, indexes and look-ups for the importers.
//
// Both the upper-case dialect (data as element text) and Lenex 3.0 (attributes) load into the same
// element tree; Lenex 3.0 is mapped onto the dialect's elements by Lenex3Reader, so the importers
// have one path.

#include "core/Outcome.h"
#include "exchange/LnxElement.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wavelo::exchange {

// Container modes of saveToFile: 0 plain ".lef", 1 ".lxf", 2 scrambled ".rxf", 3 scrambled ".lxf",
// 4 ".lxb".
enum class LnxContainer { Plain = 0, Zip = 1, ScrambledRxf = 2, ScrambledLxf = 3, Lxb = 4 };

// The message lines joined by line breaks, for the load-error text S43.
std::string joinLines(const std::vector<std::string>& lines);

class TLenex {
public:
    using Progress = std::function<void(int line)>;
    static constexpr const char* kWriteVersion = "01.03.0007";

    TLenex();
    ~TLenex();

    // Loads a file (plain or container). False when an error was recorded; indexes when sound.
    bool loadFromFile(const std::string& path, const Progress& progress = {});
    // Loads document bytes; `fileName` decides the container handling by its extension.
    bool loadFromBytes(std::string bytes, const std::string& fileName, const Progress& progress = {});
    void clear();
    // A tree another format's reader built (entries of DSV files and the like), with its messages;
    // indexed as a loaded document is.
    void adoptTree(std::unique_ptr<TLnxObject> root, const std::string& fileName,
                   const std::vector<std::string>& warnings = {});

    void buildIndex();
    bool selectCompetition(int index);

    TLnxObject* root() const { return m_root.get(); }
    const std::string& fileName() const { return m_fileName; }
    const std::string& processingInstruction() const { return m_pi; }
    const std::vector<std::string>& errors() const { return m_errors; }
    const std::vector<std::string>& warnings() const { return m_warnings; }
    bool scrambled() const { return m_scrambled; }
    bool isLenex3() const { return m_lenex3; }
    // "Line %d: %s", or "Line %d, column %d: %s" with a column; the bare message without a line.
    void addError(int line, const std::string& msg, int column = 0);
    void addWarning(int line, const std::string& msg);

    bool hasCompetitions() const;
    bool hasRecordLists() const;
    std::vector<TLnxObject*> competitions() const;

    // Look-ups in the selected competition (by the id text).
    TLnxObject* findPerson(int id) const;
    TLnxObject* findEvent(int id) const;
    TLnxObject* findCat(int eventId, int catId) const;
    int highestPersonId() const;

    TLnxObject* competition() const { return m_competition; }
    TLnxObject* pointTable() const { return m_pointTable; }
    QDate firstDate() const { return m_firstDate; }
    QDate lastDate() const { return m_lastDate; }
    int meetYear() const { return m_year; }
    const std::string& poolUnit() const { return m_poolUnit; }
    const std::map<std::string, std::string>& recordLists() const { return m_recordLists; }

    static std::string genderText(const TLnxAbstractObject& e);
    static std::string displayName(const TLnxAbstractObject& e, bool withGender = false);
    // NAME, VERSION and CONTACT of the maker, for the writers.
    static std::unique_ptr<TLnxObject> makeConstructor();

    // Writes `root` as a document in a container. Empty and "0" data elements are pruned first.
    static Status saveToFile(TLnxObject& root, const std::string& path, LnxContainer mode);
    // The document bytes (CR LF lines) in the first ISO-8859 code page of the dialect that holds
    // every text, labelled with it; UTF-8, labelled so, when none does.
    static std::string documentText(const TLnxObject& root);

private:
    struct CompIndex {
        std::map<std::string, TLnxObject*> persons, events, cats;
        int highestPerson = 0;
    };
    void parseDocument(std::string bytes, const Progress& progress);

    std::unique_ptr<TLnxObject> m_root;
    std::string m_fileName, m_pi;
    std::vector<std::string> m_errors, m_warnings;
    bool m_scrambled = false, m_lenex3 = false, m_indexed = false;
    std::map<const TLnxObject*, CompIndex> m_index;
    TLnxObject* m_competition = nullptr;
    TLnxObject* m_pointTable = nullptr;
    QDate m_firstDate, m_lastDate;
    int m_year = 0;
    std::string m_poolUnit = "m";
    std::map<std::string, std::string> m_recordLists;
};

} // namespace wavelo::exchange
