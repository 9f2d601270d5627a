#pragma once
// The Lenex element tree shared by every Lenex reader and writer.
//
// The vocabulary is one ordered table of 110 tags; an element's kind is its position (0..108),
// 109 ("???") stands for any other tag. Kinds 0..18 are objects (children, optional numeric id),
// 21..36 collections whose item kind is the collection kind minus 16, the rest data elements
// (a text value). Values are text; the typed accessors convert.
//
// Swim times are written with a role prefix: "E" entry, "I" invalid (result with a status),
// "L" limit, "V" valid, then "00h" and "mm:ss.th": 1:02.34 valid is "V00h01:02.34".

#include "core/values/SwimTime.h"

#include <QDate>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wavelo::exchange {

namespace lnx {
enum Kind : std::uint8_t {
    LENEX = 0,
    CONTACT,
    CONSTRUCTOR,
    MEETINFO,
    POINTTABLE,
    CAT,
    CLUB,
    COMPETITION,
    ENTRY,
    EVENT,
    JUDGE,
    PERIOD,
    PERSON,
    POSITION,
    RECORD,
    RECORDLIST,
    RELAY,
    RESULT,
    TEAM,
    SPLIT,
    GROUP,
    CATS,
    CLUBS,
    COMPETITIONS,
    ENTRIES,
    EVENTS,
    JUDGES,
    PERIODS,
    PERSONS,
    POSITIONS,
    RECORDS,
    RECORDLISTS,
    RELAYS,
    RESULTS,
    TEAMS,
    SPLITS,
    GROUPS,
    BIRTHDATE,
    CID,
    CODE,
    COMMENT,
    DATE,
    DEADLINE,
    DIS,
    DISCNT,
    EID,
    EMAIL,
    FAX,
    FEE,
    FNAME,
    HEAT,
    INTERNET,
    LANE,
    LANEMAX,
    LANEMIN,
    LCT,
    LICENSE,
    LSC,
    MAX,
    MAXAGE,
    MIN,
    MINAGE,
    MOBILE,
    NAME,
    NATION,
    NUM,
    ORGANIZER,
    PEID,
    PHONE,
    PID,
    PLACE,
    PL,
    PM,
    POINTS,
    POOLNAME,
    PROMOTER,
    RANK,
    REGISTRATION,
    RT,
    DBID,
    SCT,
    SEX,
    SID,
    STR,
    STATE,
    STREET,
    STREET2,
    TI,
    TIME,
    TYPE,
    UPDATED,
    VERSION,
    YOB,
    ZIP,
    GENDER,
    PHONE2,
    MEDICAL_EXPIRY,
    SIN,
    SHORTNAME,
    LONGCODE,
    MAXIENTRIES,
    MAXRENTRIES,
    MAXIRENTRIES,
    ETMFROM,
    ETMCORRECTTO,
    STDSFROM,
    STDSTO,
    STDSREACHED,
    CALCAGETYPE,
    UNKNOWN
};
} // namespace lnx

constexpr int kLnxKindCount = 110;
const char* lnxTagName(int kind);
int lnxKindOf(std::string_view tag); // exact, case-sensitive; lnx::UNKNOWN when not listed
constexpr bool isObjectKind(int k) { return k >= 0 && k <= 18; }
constexpr bool isCollectionKind(int k) { return k >= 21 && k <= 36; }
constexpr bool isDataKind(int k) { return !isObjectKind(k) && !isCollectionKind(k) && k != lnx::UNKNOWN; }

enum class TLnxAttribute : std::uint8_t { lxaCURRENCY, lxaDIS, lxaID, lxaNATION, lxaTYPE, lxaUnknown };
TLnxAttribute lnxAttributeOf(std::string_view name); // after lower-casing
const char* lnxAttributeName(TLnxAttribute a);

// Programming errors of tree building (wrong collection use).
class LnxError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Object flags set by indexing.
namespace lnxflag {
constexpr std::uint8_t HasEntries = 1, HasResults = 2, IndivEntries = 4, RelayEntries = 8, IndivResults = 16,
                       RelayResults = 32;
}

// Swim time forms.
std::string formatLnxTime(core::SwimTime t, char prefix);
// `prefix` 'A' accepts every prefix; another letter gives 0 for values with a different prefix.
core::SwimTime parseLnxTime(std::string_view text, char prefix);
std::string formatLnxDate(const QDate& d); // "yyyymmdd", empty for the zero date
QDate parseLnxDate(std::string_view text);
int parseLnxInt(std::string_view text); // 0 when not a number

class TLnxAbstractObject;

// No reader builds, and no walker meets, a tree deeper than this: real documents nest about ten
// levels, and a limit keeps a crafted file from exhausting the stack of any recursive walk.
inline constexpr int kLnxMaxDepth = 256;

class TLnxAbstractElement {
public:
    explicit TLnxAbstractElement(int kind, int line = 0) : m_kind(static_cast<std::uint8_t>(kind)), m_line(line) {}
    virtual ~TLnxAbstractElement() = default;
    TLnxAbstractElement(const TLnxAbstractElement&) = delete;
    TLnxAbstractElement& operator=(const TLnxAbstractElement&) = delete;

    int kind() const { return m_kind; }
    const char* tag() const { return lnxTagName(m_kind); }
    int line() const { return m_line; }
    void setLine(int l) { m_line = l; }
    TLnxAbstractObject* parent() const { return m_parent; }
    void setParent(TLnxAbstractObject* p) { m_parent = p; }
    std::uint8_t errorLevel() const { return m_errorLevel; }
    // Raises this element to `level` and every ancestor below 2 to 2.
    void markError(std::uint8_t level);

    virtual bool isData() const { return false; }
    virtual bool isCollection() const { return false; }
    virtual void write(std::vector<std::string>& lines, int indent) const = 0;

    using Attributes = std::vector<std::pair<TLnxAttribute, std::string>>;
    const Attributes& attributes() const;
    std::string attribute(TLnxAttribute a) const;
    bool hasAttribute(TLnxAttribute a) const;
    void setAttribute(TLnxAttribute a, std::string value);
    void removeAttribute(TLnxAttribute a);

protected:
    std::string startTag() const;

private:
    std::uint8_t m_kind;
    std::uint8_t m_errorLevel = 0;
    int m_line = 0;
    TLnxAbstractObject* m_parent = nullptr;
    // Few elements carry attributes, and a large import holds millions of elements: the list
    // costs a pointer until the first one is set.
    std::unique_ptr<Attributes> m_attrs;
};

class TLnxDataElement : public TLnxAbstractElement {
public:
    explicit TLnxDataElement(int kind, std::string value = {}, int line = 0)
        : TLnxAbstractElement(kind, line), m_value(std::move(value)) {}
    bool isData() const override { return true; }
    const std::string& value() const { return m_value; }
    void setValue(std::string v) { m_value = std::move(v); }
    void write(std::vector<std::string>& lines, int indent) const override;

private:
    std::string m_value;
};

class TLnxObject;
class TLnxCollection;

class TLnxAbstractObject : public TLnxAbstractElement {
public:
    using TLnxAbstractElement::TLnxAbstractElement;

    const std::vector<std::unique_ptr<TLnxAbstractElement>>& children() const { return m_children; }
    std::size_t count() const { return m_children.size(); }
    TLnxAbstractElement* child(std::size_t i) const { return m_children[i].get(); }

    TLnxAbstractElement* find(int kind) const;
    TLnxDataElement* findData(int kind, bool create = false);
    TLnxObject* findObject(int kind) const;
    TLnxCollection* findCollection(int kind) const;
    bool has(int kind) const { return find(kind) != nullptr; }
    // The child of `kind` whose attribute `a` equals `value`, optionally created with it.
    TLnxDataElement* findByAttribute(int kind, TLnxAttribute a, const std::string& value, bool create = false);

    std::string text(int kind) const;
    int integer(int kind) const;
    QDate date(int kind) const;
    core::SwimTime swimTime(int kind, char prefix) const;

    void setText(int kind, const std::string& v);
    void setInteger(int kind, std::int64_t v);
    void setMoney(int kind, double amount); // hundredths, half to even
    void setDate(int kind, const QDate& d);
    void setSwimTime(int kind, core::SwimTime t, char prefix);

    virtual TLnxAbstractElement* append(std::unique_ptr<TLnxAbstractElement> e);
    void remove(std::size_t i);
    void remove(const TLnxAbstractElement* e);
    void removeKind(int kind);
    // Drops data elements whose value is empty or "0", recursively (they are never written).
    void pruneEmpty();

    // Convenience creation.
    TLnxObject* addObject(int kind, int id = 0);
    TLnxCollection* addCollection(int kind);
    TLnxCollection* collection(int kind, bool create);

protected:
    void writeChildren(std::vector<std::string>& lines, int indent) const;

private:
    std::vector<std::unique_ptr<TLnxAbstractElement>> m_children;
};

class TLnxObject : public TLnxAbstractObject {
public:
    explicit TLnxObject(int kind, int line = 0) : TLnxAbstractObject(kind, line) {}
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    std::uint8_t flags() const { return m_flags; }
    void setFlags(std::uint8_t f) { m_flags = f; }
    void write(std::vector<std::string>& lines, int indent) const override;

private:
    int m_id = 0;
    std::uint8_t m_flags = 0;
};

class TLnxCollection : public TLnxAbstractObject {
public:
    explicit TLnxCollection(int kind, int line = 0);
    bool isCollection() const override { return true; }
    int itemKind() const { return m_itemKind; }
    TLnxAbstractElement* append(std::unique_ptr<TLnxAbstractElement> e) override;
    TLnxObject* addItem(int id = 0);
    TLnxDataElement* addDataItem(std::string value);
    TLnxAbstractElement* findItem(TLnxAttribute a, const std::string& value) const;
    TLnxObject* item(std::size_t i) const;
    void write(std::vector<std::string>& lines, int indent) const override;

private:
    int m_itemKind;
};

// An element of `kind` of the right class.
std::unique_ptr<TLnxAbstractElement> makeLnxElement(int kind, int line = 0);

// Markup escaping for values written into a document.
std::string lnxEscape(std::string_view text);

} // namespace wavelo::exchange
