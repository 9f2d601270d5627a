#include "exchange/DbfEntries.h"

#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wavelo::exchange {

namespace {

const char* lnxStrokeOf(int stroke) {
    static const char* const codes[] = {"FR", "BU", "BA", "BR", "IM"};
    return stroke >= 0 && stroke < 5 ? codes[stroke] : "XX";
}

const char* sexOf(int g) { return g == 0 ? "M" : g == 1 ? "F" : "X"; }

} // namespace

DbfEntryTree::DbfEntryTree(store::MeetStore& store) : m_store(store) {
    m_ageDate = store.mainData().ageDate();
    m_ageRule = store.mainData().ageRule();
    m_refYear = m_ageDate.isValid() ? m_ageDate.year() : QDate::currentDate().year();
    if (!m_ageDate.isValid())
        m_ageDate = QDate(m_refYear, 12, 31);
    std::map<std::int64_t, std::tuple<int, int, int>> disc;
    if (auto d = store.base().dbStamm()->select(
            "SELECT ID, IFNULL(Faktor, 0), IFNULL(Distanz, 0), IFNULL(Lage, 0), IFNULL(Bezeichnung, '') FROM disziplin"))
        for (const auto& row : d->rows) {
            disc[row[0].toInt()] = {static_cast<int>(row[1].toInt()), static_cast<int>(row[2].toInt()),
                                    static_cast<int>(row[3].toInt())};
            m_discNames[row[0].toInt()] = row[4].toText();
        }
    if (auto ev = store.meet().dbMeeting()->select("SELECT Nummer, IFNULL(DiszipID, 0), IFNULL(Geschlecht, 0), "
                                                   "IFNULL(MinAlter, 0), IFNULL(MaxAlter, 0) FROM rennen ORDER BY "
                                                   "Nummer"))
        for (const auto& row : ev->rows) {
            DbfEvent e;
            e.number = static_cast<int>(row[0].toInt());
            e.discId = row[1].toInt();
            e.gender = static_cast<int>(row[2].toInt());
            e.minAge = static_cast<int>(row[3].toInt());
            e.maxAge = static_cast<int>(row[4].toInt());
            if (auto it = disc.find(e.discId); it != disc.end()) {
                std::tie(e.factor, e.distance, e.stroke) = it->second;
                e.discKnown = true;
                e.discName = m_discNames[e.discId];
            }
            m_events.push_back(e);
        }
    m_root = std::make_unique<TLnxObject>(lnx::LENEX, 1);
    TLnxObject* comp = m_root->addCollection(lnx::COMPETITIONS)->addItem();
    comp->setText(lnx::NAME, store.mainData().name());
    TLnxObject* period = comp->addCollection(lnx::PERIODS)->addItem();
    period->setInteger(lnx::NUM, 1);
    m_eventList = period->addCollection(lnx::EVENTS);
    comp->addCollection(lnx::CLUBS);
}

const DbfEvent* DbfEntryTree::event(int number) const {
    for (const auto& e : m_events)
        if (e.number == number)
            return &e;
    return nullptr;
}

const DbfEvent* DbfEntryTree::eventFor(std::int64_t discId, int gender, int age) const {
    for (const auto& e : m_events) {
        if (e.discId != discId || !core::genderFits(gender, e.gender))
            continue;
        if ((e.minAge > 0 && age < e.minAge) || (e.maxAge > 0 && age > e.maxAge))
            continue;
        return &e;
    }
    return nullptr;
}

std::string DbfEntryTree::disciplineName(std::int64_t discId) const {
    auto it = m_discNames.find(discId);
    return it == m_discNames.end() ? std::string() : it->second;
}

TLnxObject* DbfEntryTree::eventElement(int number) {
    if (auto it = m_eventElements.find(number); it != m_eventElements.end())
        return it->second;
    const DbfEvent* e = event(number);
    TLnxObject* ev = m_eventList->addItem(++m_nextEvent);
    ev->setInteger(lnx::NUM, number);
    // The meet's own discipline and gender, so the import takes the event as it is.
    ev->setInteger(lnx::DISCNT, core::relaySwimmers(e ? e->factor : 0));
    ev->setInteger(lnx::DIS, core::distanceMeters(e ? e->distance : 0));
    ev->setText(lnx::STR, lnxStrokeOf(e ? e->stroke : 0));
    ev->setText(lnx::SEX, sexOf(e ? e->gender : 2));
    ev->setText(lnx::TYPE, "TIM");
    m_eventElements[number] = ev;
    return ev;
}

TLnxObject* DbfEntryTree::club(const DbfClub& c) {
    if (m_club)
        return m_club;
    TLnxObject* comp = m_root->findCollection(lnx::COMPETITIONS)->item(0);
    m_club = comp->findCollection(lnx::CLUBS)->addItem();
    m_club->setLine(1);
    m_club->setText(lnx::CODE, c.code);
    m_club->setText(lnx::NAME, c.name);
    m_club->setText(lnx::TYPE, "CL");
    if (!c.contact.empty() || !c.street.empty() || !c.zip.empty() || !c.place.empty()) {
        TLnxObject* ct = m_club->addObject(lnx::CONTACT);
        ct->setText(lnx::NAME, c.contact);
        ct->setText(lnx::STREET, c.street);
        ct->setText(lnx::ZIP, c.zip);
        ct->setText(lnx::PLACE, c.place);
    }
    m_club->addCollection(lnx::PERSONS);
    m_club->addCollection(lnx::RELAYS);
    return m_club;
}

TLnxObject* DbfEntryTree::person(const std::string& surname, const std::string& firstName, int gender,
                                 const QDate& birth, const std::string& licence, int line) {
    TLnxObject* o = m_club->findCollection(lnx::PERSONS)->addItem(++m_nextPerson);
    o->setLine(line);
    o->setText(lnx::NAME, surname);
    o->setText(lnx::FNAME, firstName);
    o->setText(lnx::SEX, gender == 0 ? "M" : "F");
    if (!licence.empty())
        o->setText(lnx::LICENSE, licence);
    if (birth.isValid())
        o->setDate(lnx::BIRTHDATE, birth);
    return o;
}

TLnxObject* DbfEntryTree::relay(const std::string& name, int gender, int birthYear, int line) {
    TLnxObject* r = m_club->findCollection(lnx::RELAYS)->addItem(++m_nextRelay);
    r->setLine(line);
    r->setText(lnx::NAME, name);
    r->setText(lnx::SEX, sexOf(gender));
    TLnxObject* cat = r->addObject(lnx::CAT);
    cat->setInteger(lnx::MIN, birthYear);
    cat->setInteger(lnx::MAX, birthYear);
    return r;
}

TLnxObject* DbfEntryTree::entry(TLnxObject* owner, int number, core::SwimTime t, int line) {
    TLnxObject* en = owner->collection(lnx::ENTRIES, true)->addItem();
    en->setLine(line);
    en->setInteger(lnx::EID, eventElement(number)->id());
    if (core::hasTime(t))
        en->setSwimTime(lnx::TIME, t, 'E');
    return en;
}

void DbfEntryTree::invalid(const std::string& name, int birthYear, const std::string& what, core::SwimTime t) {
    std::string time = core::hasTime(t) && t < core::kMaxTime ? core::formatTime(t) : std::string();
    while (!time.empty() && time.front() == ' ')
        time.erase(time.begin());
    m_log.push_back(name + "\t" + (birthYear > 0 ? std::to_string(birthYear) : std::string()) + "\t" + what + "\t" +
                    time);
    ++m_skipped;
}

Status DbfDiskSource::toLenex(TLenex& doc) {
    DbfEntryTree tree(m_store);
    if (auto st = build(tree); !st)
        return st;
    m_log = tree.log();
    m_skipped = tree.skipped();
    doc.adoptTree(tree.take(), fileName());
    return Status::success();
}

Status DbfDiskSource::storeExtras(store::MeetStore& store, LenexImportReport& report) {
    (void)store;
    report.log.insert(report.log.begin(), m_log.begin(), m_log.end());
    report.skippedEntries += m_skipped;
    return Status::success();
}

Outcome<int> prepareTransferDir(const std::string& dir, bool clear) {
    QDir d(QString::fromStdString(dir));
    if (!d.exists() && !QDir().mkpath(d.absolutePath()))
        return makeError("the directory can not be created", dir, "G2");
    // The write test of the transfer step: a directory that takes no file is refused before anything.
    const QString probe = d.filePath(QStringLiteral("__mar-tide__test.$$"));
    QFile test(probe);
    if (!test.open(QIODevice::WriteOnly))
        return makeError(core::text("G24"), dir, "G24");
    test.close();
    QFile::remove(probe);
    const QFileInfoList files = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    if (clear)
        for (const auto& f : files)
            if (!QFile::remove(f.absoluteFilePath()))
                return makeError("the file " + f.fileName().toStdString() + " can not be deleted", dir, "G39");
    return static_cast<int>(files.size());
}

} // namespace wavelo::exchange
