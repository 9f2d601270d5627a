/*
 * Implements the Lenex element tree and the text forms of its values. A Lenex tag maps to an
 * integer kind through kTags, and the kind decides the element's class. Object kinds become
 * TLnxObject, collection kinds become TLnxCollection, and all other kinds become TLnxDataElement
 * holding a text value. Objects own their children as unique_ptrs and give typed access to the
 * data children (text, integer, date, swim time), creating them on write. write() turns a subtree
 * into indented lines, one start tag, one end tag or one data element per line. markError() raises
 * an element's error level and marks every ancestor with at least level 2.
 */
#include "exchange/LnxElement.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace wavelo::exchange {

namespace {
const char* const kTags[kLnxKindCount] = {"LENEX",
                                          "CONTACT",
                                          "CONSTRUCTOR",
                                          "MEETINFO",
                                          "POINTTABLE",
                                          "CAT",
                                          "CLUB",
                                          "COMPETITION",
                                          "ENTRY",
                                          "EVENT",
                                          "JUDGE",
                                          "PERIOD",
                                          "PERSON",
                                          "POSITION",
                                          "RECORD",
                                          "RECORDLIST",
                                          "RELAY",
                                          "RESULT",
                                          "TEAM",
                                          "SPLIT",
                                          "GROUP",
                                          "CATS",
                                          "CLUBS",
                                          "COMPETITIONS",
                                          "ENTRIES",
                                          "EVENTS",
                                          "JUDGES",
                                          "PERIODS",
                                          "PERSONS",
                                          "POSITIONS",
                                          "RECORDS",
                                          "RECORDLISTS",
                                          "RELAYS",
                                          "RESULTS",
                                          "TEAMS",
                                          "SPLITS",
                                          "GROUPS",
                                          "BIRTHDATE",
                                          "CID",
                                          "CODE",
                                          "COMMENT",
                                          "DATE",
                                          "DEADLINE",
                                          "DIS",
                                          "DISCNT",
                                          "EID",
                                          "EMAIL",
                                          "FAX",
                                          "FEE",
                                          "FNAME",
                                          "HEAT",
                                          "INTERNET",
                                          "LANE",
                                          "LANEMAX",
                                          "LANEMIN",
                                          "LCT",
                                          "LICENSE",
                                          "LSC",
                                          "MAX",
                                          "MAXAGE",
                                          "MIN",
                                          "MINAGE",
                                          "MOBILE",
                                          "NAME",
                                          "NATION",
                                          "NUM",
                                          "ORGANIZER",
                                          "PEID",
                                          "PHONE",
                                          "PID",
                                          "PLACE",
                                          "PL",
                                          "PM",
                                          "POINTS",
                                          "POOLNAME",
                                          "PROMOTER",
                                          "RANK",
                                          "REGISTRATION",
                                          "RT",
                                          "DBID",
                                          "SCT",
                                          "SEX",
                                          "SID",
                                          "STR",
                                          "STATE",
                                          "STREET",
                                          "STREET2",
                                          "TI",
                                          "TIME",
                                          "TYPE",
                                          "UPDATED",
                                          "VERSION",
                                          "YOB",
                                          "ZIP",
                                          "GENDER",
                                          "PHONE2",
                                          "MEDICAL-EXPIRY",
                                          "SIN",
                                          "SHORTNAME",
                                          "LONGCODE",
                                          "MAXIENTRIES",
                                          "MAXRENTRIES",
                                          "MAXIRENTRIES",
                                          "ETMFROM",
                                          "ETMCORRECTTO",
                                          "STDSFROM",
                                          "STDSTO",
                                          "STDSREACHED",
                                          "CALCAGETYPE",
                                          "???"};
// Pins the table to the enum at the points the collection offset and the end depend on.
static_assert(lnx::CALCAGETYPE == 108 && lnx::UNKNOWN == 109 && lnx::GROUPS == 36 && lnx::BIRTHDATE == 37);

const char* const kAttrs[] = {"currency", "dis", "id", "nation", "type", "???"};

// Only the last two decimal digits are kept: 5 gives "05" and 123 gives "23".
std::string twoDigits(int v) {
    std::string s(2, '0');
    s[0] = static_cast<char>('0' + (v / 10) % 10);
    s[1] = static_cast<char>('0' + v % 10);
    return s;
}
} // namespace

const char* lnxTagName(int kind) { return kind >= 0 && kind < kLnxKindCount ? kTags[kind] : kTags[lnx::UNKNOWN]; }

int lnxKindOf(std::string_view tag) {
    for (int i = 0; i < lnx::UNKNOWN; ++i)
        if (tag == kTags[i])
            return i;
    return lnx::UNKNOWN;
}

TLnxAttribute lnxAttributeOf(std::string_view name) {
    // Attribute names are matched without regard to case, so "ID" and "id" both give lxaID.
    std::string low(name);
    for (char& c : low)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < 5; ++i)
        if (low == kAttrs[i])
            return static_cast<TLnxAttribute>(i);
    return TLnxAttribute::lxaUnknown;
}

const char* lnxAttributeName(TLnxAttribute a) { return kAttrs[static_cast<int>(a)]; }

// ---- value forms ----

std::string formatLnxTime(core::SwimTime t, char prefix) {
    // Negative times are written as zero.
    if (t < 0)
        t = 0;
    // Minutes are capped at 59. A time of an hour or more is written as 59:59.99. For example, t =
    // 754000 gives minutes 1, seconds 75 % 60 = 15, tenths 4 and hundredths 0, which is written as
    // the prefix followed by "00h01:15.40".
    int minutes = std::min(t / 600000, 59);
    int seconds = (t / 10000) % 60;
    int tenths = (t / 1000) % 10;
    int hundredths = (t / 10) % 10;
    if (t / 600000 > 59)
        seconds = 59, tenths = 9, hundredths = 9;
    std::string s(1, prefix);
    s += "00h" + twoDigits(minutes) + ":" + twoDigits(seconds) + "." + char('0' + tenths) + char('0' + hundredths);
    return s;
}

core::SwimTime parseLnxTime(std::string_view text, char prefix) {
    if (text.empty())
        return core::kNoTime;
    // Prefix 'A' accepts any first letter. Any other prefix must match the text's first letter, in
    // either case, or the time is kNoTime.
    if (prefix != 'A' && std::toupper(static_cast<unsigned char>(text[0])) != prefix)
        return core::kNoTime;
    if (text.size() < 5)
        return core::kNoTime;
    // Skips the prefix letter and "00h" and parses the eight characters "MM:SS.TH" that
    // formatLnxTime() writes after them.
    return core::parseTime(text.substr(4, 8));
}

std::string formatLnxDate(const QDate& d) {
    if (!d.isValid())
        return {};
    // An invalid date is written as empty text, which pruneEmpty() later drops.
    return d.toString("yyyyMMdd").toStdString();
}

QDate parseLnxDate(std::string_view text) {
    // Reads "yyyyMMdd" from the first eight characters. A shorter text, or a date that does not
    // exist such as "20230231", gives an invalid QDate.
    if (text.size() < 8)
        return {};
    int y = parseLnxInt(text.substr(0, 4)), m = parseLnxInt(text.substr(4, 2)), d = parseLnxInt(text.substr(6, 2));
    QDate date(y, m, d);
    return date.isValid() ? date : QDate();
}

int parseLnxInt(std::string_view text) {
    // Surrounding whitespace and one leading '+' are allowed. Any other character, an empty text,
    // or a value outside int range gives 0, so a missing element reads as 0.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size())
        return 0;
    return v;
}

std::string lnxEscape(std::string_view text) {
    // Escapes the four characters that could end a value or a tag early. All other bytes are
    // copied unchanged.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// ---- elements ----

void TLnxAbstractElement::markError(std::uint8_t level) {
    // The element itself keeps the highest level it was given. Every ancestor is raised to at
    // least 2, so a parent shows that something below it is wrong.
    if (m_errorLevel < level)
        m_errorLevel = level;
    for (TLnxAbstractElement* p = m_parent; p; p = p->parent())
        if (p->m_errorLevel < 2)
            p->m_errorLevel = 2;
}

const TLnxAbstractElement::Attributes& TLnxAbstractElement::attributes() const {
    // Elements without attributes hold no list. They share this empty one instead.
    static const Attributes none;
    return m_attrs ? *m_attrs : none;
}

std::string TLnxAbstractElement::attribute(TLnxAttribute a) const {
    for (const auto& [k, v] : attributes())
        if (k == a)
            return v;
    return {};
}

bool TLnxAbstractElement::hasAttribute(TLnxAttribute a) const {
    const Attributes& list = attributes();
    return std::any_of(list.begin(), list.end(), [a](const auto& p) { return p.first == a; });
}

void TLnxAbstractElement::setAttribute(TLnxAttribute a, std::string value) {
    // The list is created on the first set. An attribute that is already there is overwritten in
    // place and keeps its position, so attribute order follows first insertion.
    if (!m_attrs)
        m_attrs = std::make_unique<Attributes>();
    for (auto& [k, v] : *m_attrs)
        if (k == a) {
            v = std::move(value);
            return;
        }
    m_attrs->emplace_back(a, std::move(value));
}

void TLnxAbstractElement::removeAttribute(TLnxAttribute a) {
    if (m_attrs)
        m_attrs->erase(std::remove_if(m_attrs->begin(), m_attrs->end(), [a](const auto& p) { return p.first == a; }),
                       m_attrs->end());
}

std::string TLnxAbstractElement::startTag() const {
    std::string list;
    // Each attribute is written as name="escaped value" followed by a blank. The trailing blank is
    // then trimmed, so an element without attributes gives a bare "<TAG>".
    for (const auto& [k, v] : attributes())
        list += std::string(lnxAttributeName(k)) + "=\"" + lnxEscape(v) + "\" ";
    while (!list.empty() && list.back() == ' ')
        list.pop_back();
    return list.empty() ? "<" + std::string(tag()) + ">" : "<" + std::string(tag()) + " " + list + ">";
}

void TLnxDataElement::write(std::vector<std::string>& lines, int indent) const {
    lines.push_back(std::string(indent, ' ') + startTag() + lnxEscape(m_value) + "</" + tag() + ">");
}

// The first child of that kind, in child order.
TLnxAbstractElement* TLnxAbstractObject::find(int kind) const {
    for (const auto& c : m_children)
        if (c->kind() == kind)
            return c.get();
    return nullptr;
}

TLnxDataElement* TLnxAbstractObject::findData(int kind, bool create) {
    auto* e = find(kind);
    // Creation happens only when no child of that kind exists. A non-data child of the kind gives
    // null rather than a second element of the same kind.
    if (e && e->isData())
        return static_cast<TLnxDataElement*>(e);
    if (!create || e)
        return nullptr;
    return static_cast<TLnxDataElement*>(append(std::make_unique<TLnxDataElement>(kind)));
}

TLnxObject* TLnxAbstractObject::findObject(int kind) const {
    auto* e = find(kind);
    return e && !e->isData() && !e->isCollection() ? static_cast<TLnxObject*>(e) : nullptr;
}

TLnxCollection* TLnxAbstractObject::findCollection(int kind) const {
    auto* e = find(kind);
    return e && e->isCollection() ? static_cast<TLnxCollection*>(e) : nullptr;
}

TLnxDataElement* TLnxAbstractObject::findByAttribute(int kind, TLnxAttribute a, const std::string& value, bool create) {
    // Looks only at data children of that kind whose attribute equals value. With create, a new
    // data element carrying that attribute is appended.
    for (const auto& c : m_children)
        if (c->kind() == kind && c->isData() && c->attribute(a) == value)
            return static_cast<TLnxDataElement*>(c.get());
    if (!create)
        return nullptr;
    auto e = std::make_unique<TLnxDataElement>(kind);
    e->setAttribute(a, value);
    return static_cast<TLnxDataElement*>(append(std::move(e)));
}

std::string TLnxAbstractObject::text(int kind) const {
    auto* e = find(kind);
    // Empty when the child is missing or is not a data element. integer(), date() and swimTime()
    // build on this, so a missing child reads as 0, an invalid date or kNoTime.
    return e && e->isData() ? static_cast<const TLnxDataElement*>(e)->value() : std::string();
}
int TLnxAbstractObject::integer(int kind) const { return parseLnxInt(text(kind)); }
QDate TLnxAbstractObject::date(int kind) const { return parseLnxDate(text(kind)); }
core::SwimTime TLnxAbstractObject::swimTime(int kind, char prefix) const { return parseLnxTime(text(kind), prefix); }

void TLnxAbstractObject::setText(int kind, const std::string& v) { findData(kind, true)->setValue(v); }
void TLnxAbstractObject::setInteger(int kind, std::int64_t v) { setText(kind, std::to_string(v)); }
void TLnxAbstractObject::setMoney(int kind, double amount) {
    // Amounts are stored in hundredths. For example, 12.5 is written as "1250".
    setText(kind, std::to_string(static_cast<std::int64_t>(std::nearbyint(amount * 100.0))));
}
void TLnxAbstractObject::setDate(int kind, const QDate& d) { setText(kind, formatLnxDate(d)); }
void TLnxAbstractObject::setSwimTime(int kind, core::SwimTime t, char prefix) {
    // A zero time is written as empty text rather than a formatted zero.
    setText(kind, t ? formatLnxTime(t, prefix) : std::string());
}

TLnxAbstractElement* TLnxAbstractObject::append(std::unique_ptr<TLnxAbstractElement> e) {
    // The parent is set before the move, so markError() can walk up from the new child.
    e->setParent(this);
    m_children.push_back(std::move(e));
    return m_children.back().get();
}

void TLnxAbstractObject::remove(std::size_t i) {
    // An out-of-range index is ignored.
    if (i < m_children.size())
        m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
}

void TLnxAbstractObject::remove(const TLnxAbstractElement* e) {
    // Removes only the first child that is e. Destroying its unique_ptr frees e and its subtree.
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == e)
            return remove(i);
}

void TLnxAbstractObject::removeKind(int kind) {
    // Removes only the first child of that kind.
    if (auto* e = find(kind))
        remove(e);
}

void TLnxAbstractObject::pruneEmpty() {
    // Drops data elements whose value is empty or "0" at every depth. Objects and collections are
    // always kept, even when they end up empty. Children are moved directly, bypassing
    // TLnxCollection::append()'s check, which is why their kinds are not checked again.
    std::vector<std::unique_ptr<TLnxAbstractElement>> kept;
    for (auto& c : m_children) {
        if (c->isData()) {
            const auto& v = static_cast<TLnxDataElement*>(c.get())->value();
            if (v.empty() || v == "0")
                continue;
        } else {
            static_cast<TLnxAbstractObject*>(c.get())->pruneEmpty();
        }
        kept.push_back(std::move(c));
    }
    m_children = std::move(kept);
}

TLnxObject* TLnxAbstractObject::addObject(int kind, int id) {
    auto o = std::make_unique<TLnxObject>(kind);
    o->setId(id);
    return static_cast<TLnxObject*>(append(std::move(o)));
}

TLnxCollection* TLnxAbstractObject::addCollection(int kind) {
    return static_cast<TLnxCollection*>(append(std::make_unique<TLnxCollection>(kind)));
}

TLnxCollection* TLnxAbstractObject::collection(int kind, bool create) {
    auto* c = findCollection(kind);
    // An existing collection is returned as it is. A new one is added only with create.
    return c || !create ? c : addCollection(kind);
}

void TLnxAbstractObject::writeChildren(std::vector<std::string>& lines, int indent) const {
    for (const auto& c : m_children)
        c->write(lines, indent + 1);
}

void TLnxObject::write(std::vector<std::string>& lines, int indent) const {
    // The id attribute mirrors the numeric id: written when set, dropped otherwise.
    auto* self = const_cast<TLnxObject*>(this);
    if (m_id)
        self->setAttribute(TLnxAttribute::lxaID, std::to_string(m_id));
    else
        self->removeAttribute(TLnxAttribute::lxaID);
    lines.push_back(std::string(indent, ' ') + startTag());
    writeChildren(lines, indent);
    lines.push_back(std::string(indent, ' ') + "</" + tag() + ">");
}

// The item kind is the collection's kind minus 16, so CLUBS (22) holds CLUB (6). A kind that is
// not a collection kind throws LnxError.
TLnxCollection::TLnxCollection(int kind, int line) : TLnxAbstractObject(kind, line), m_itemKind(kind - 16) {
    if (!isCollectionKind(kind))
        throw LnxError("Invalid Lenex collection type!");
}

TLnxAbstractElement* TLnxCollection::append(std::unique_ptr<TLnxAbstractElement> e) {
    // A collection of data kinds takes only data elements, and any other collection takes only
    // non-data elements. A mismatch throws LnxError and the element is discarded.
    bool dataItems = isDataKind(m_itemKind);
    if (e->isData() != dataItems)
        throw LnxError("Not allowed for this collection!");
    return TLnxAbstractObject::append(std::move(e));
}

TLnxObject* TLnxCollection::addItem(int id) {
    auto o = std::make_unique<TLnxObject>(m_itemKind);
    o->setId(id);
    return static_cast<TLnxObject*>(append(std::move(o)));
}

TLnxDataElement* TLnxCollection::addDataItem(std::string value) {
    return static_cast<TLnxDataElement*>(append(std::make_unique<TLnxDataElement>(m_itemKind, std::move(value))));
}

TLnxAbstractElement* TLnxCollection::findItem(TLnxAttribute a, const std::string& value) const {
    for (const auto& c : children())
        if (c->attribute(a) == value)
            return c.get();
    return nullptr;
}

TLnxObject* TLnxCollection::item(std::size_t i) const {
    auto* e = child(i);
    // Null for a data item, and also for a collection child. Callers such as forEachItem check for
    // null.
    return e->isData() || e->isCollection() ? nullptr : static_cast<TLnxObject*>(e);
}

void TLnxCollection::write(std::vector<std::string>& lines, int indent) const {
    lines.push_back(std::string(indent, ' ') + startTag());
    writeChildren(lines, indent);
    lines.push_back(std::string(indent, ' ') + "</" + tag() + ">");
}

std::unique_ptr<TLnxAbstractElement> makeLnxElement(int kind, int line) {
    // The kind decides the class. Every kind that is neither an object nor a collection, UNKNOWN
    // included, becomes a data element with an empty value.
    if (isObjectKind(kind))
        return std::make_unique<TLnxObject>(kind, line);
    if (isCollectionKind(kind))
        return std::make_unique<TLnxCollection>(kind, line);
    return std::make_unique<TLnxDataElement>(kind, std::string(), line);
}

} // namespace wavelo::exchange
