/*
 * Reads and writes the fixed-width records of the federation's transfer sets, and turns an entries
 * set into swimmers and entries for the import. SschvDisk::open reads the four required files, and
 * staffel.mel when present, into memory. fromFiles checks every size and every licence record
 * before it parses the meet line of id.dat and the club, team leader and contact of adressen.dat.
 * The reader is then walked with firstSwimmer/nextSwimmer, and within each swimmer with
 * firstEntry/nextEntry. Individuals come first, from lizenz.dat and their 23 slots of melden.dat;
 * relay teams follow from staffel.mel, with one entry each.
 */
#include "exchange/SschvDisk.h"

#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "exchange/ContactFields.h"
#include "exchange/EntryDiskTransfer.h"
#include "store/base/BaseData.h"
#include "store/data/DmoBase.h"
#include "store/data/DmoMeet.h"
#include "store/engine/Database.h"
#include "store/engine/Table.h"
#include "store/lifecycle/MeetStore.h"

#include <cctype>

namespace wavelo::exchange {

namespace sschv {

// Writes the id.dat header field by field at fixed widths, with the signature at its own length.
// The reader's seek(83) depends on this order: the 19 characters of the entries signature and the
// 64 of the creator come before the meet name.
void writeHeader(TVelBinFile& f, const std::string& signature, const std::string& creator, const std::string& meetName,
                 const QDate& date, char course, const std::string& freeText, const Contact& contact) {
    f.writeText(signature, signature.size());
    f.writeText(creator, 64);
    f.writeText(meetName, 60);
    // An invalid date is written as an empty text in its 10-character field.
    f.writeText(date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")).toStdString() : std::string(), 10);
    f.writeText(std::string(1, course), 1);
    f.writeText(freeText, 30);
    f.writeText(contact.name, 30);
    f.writeText(contact.street, 30);
    f.writeText(contact.place, 30);
    f.writeText(contact.phone, 13);
}

// Splits at the first dash: "D-12345" gives {"D", "12345"}. A code with no dash, such as "3000",
// is all number with an empty country part. joinPostalCode is the reverse, used on reading.
std::pair<std::string, std::string> splitPostalCode(const std::string& stored) {
    const auto dash = stored.find('-');
    if (dash == std::string::npos)
        return {std::string(), stored};
    return {stored.substr(0, dash), stored.substr(dash + 1)};
}

// Trims both parts and leaves out an empty or "CH" country. ("CH", "3000") gives "3000" and ("D",
// "12345") gives "D-12345", so a Swiss code is kept without a prefix.
std::string joinPostalCode(const std::string& country, const std::string& number) {
    const std::string c = trimBlanks(country), n = trimBlanks(number);
    if (!c.empty() && c != "CH")
        return c + "-" + n;
    return n;
}

// Reads two digits at 0, two at 3 and four at 6, and never looks at the separators: "07.03.1998"
// gives 7 March 1998. A part that is short or not all digits, as in "7.3.1998", gives an invalid
// QDate. QDate itself rejects digits that name no day, such as "31.02.2001".
QDate readDate(const std::string& text) {
    auto num = [&](std::size_t at, std::size_t len) {
        if (text.size() < at + len)
            return -1;
        int v = 0;
        for (std::size_t i = at; i < at + len; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i])))
                return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const int d = num(0, 2), m = num(3, 2), y = num(6, 4);
    if (d < 0 || m < 0 || y < 0)
        return {};
    return QDate(y, m, d);
}

} // namespace sschv

namespace {

std::string trimmed(const std::string& s) { return trimBlanks(s); }

// The cast to unsigned char keeps bytes above 0x7F from reaching std::toupper as negative values.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Bytes of one swimmer's melden.dat record: 23 slots of 10 bytes, 230 in all, so swimmer i starts
// at byte i * 230.
constexpr std::size_t kMeldenRecord = sschv::kSlots * sschv::kEntrySlot;

// ASCII control characters: 0x00 to 0x1F and DEL.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// What makes a lizenz.dat record unreadable, or empty when it reads: a control character in a text
// field (trailing NULs and blanks count as padding), no surname, or a birth date written in full
// that is no day of the calendar. Such bytes are no licence record at all (another file, a disk
// read wrongly), so the set is refused rather than turned into swimmers.
std::string badLicenceRecord(std::string_view r) {
    struct Field {
        std::size_t at, size;
        const char* name;
    };
    // Byte offsets within the 56-byte record. Bytes 3 and 4, read as the licence number by
    // loadSwimmer, are not checked here.
    static const Field fields[] = {
        {0, 3, "region"}, {5, 20, "surname"}, {25, 20, "first name"}, {45, 10, "birth date"}, {55, 1, "gender"}};
    for (const auto& f : fields) {
        std::string_view v = r.substr(f.at, f.size);
        // Only trailing NULs and blanks are stripped, so a short name padded with NULs passes
        // while a NUL inside it is refused.
        while (!v.empty() && (v.back() == '\0' || v.back() == ' '))
            v.remove_suffix(1);
        for (std::size_t i = 0; i < v.size(); ++i)
            if (isControl(v[i])) {
                char code[8];
                std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(v[i]));
                return std::string("the ") + f.name + " holds the control character " + code + " at byte " +
                       std::to_string(f.at + i + 1);
            }
        // After the trim, a surname of blanks only has no character left, which refuses the
        // record.
        if (std::string_view(f.name) == "surname" && v.find_first_not_of(' ') == std::string_view::npos)
            return "the surname is empty";
    }
    // Only a birth date with digits at positions 0-1, 3-4 and 6-9 is checked against the calendar.
    // A blank or otherwise shaped date passes here and only draws a warning in loadSwimmer. For
    // example, "30.02.1999" is refused, while "1999" followed by blanks is not.
    const std::string_view birth = r.substr(45, 10);
    const auto digits = [&](std::size_t at, std::size_t n) {
        for (std::size_t i = at; i < at + n; ++i)
            if (birth[i] < '0' || birth[i] > '9')
                return false;
        return true;
    };
    if (digits(0, 2) && digits(3, 2) && digits(6, 4)) {
        const QDate d = sschv::readDate(std::string(birth));
        // Years outside 1900 to 2100 are refused as well. "01.01.0019" is a valid QDate but fails
        // here.
        if (!d.isValid() || d.year() < 1900 || d.year() > 2100)
            return "the birth date \"" + std::string(birth) + "\" is no day of the calendar";
    }
    return {};
}

} // namespace

// Stops at the first required file that fails to read. staffel.mel is read only when
// findTransferFile finds it, so a set without relays still opens. All checks are left to
// fromFiles, which works on the same name-to-bytes map.
Outcome<std::unique_ptr<TMeldDisk>> SschvDisk::open(const EntryDiskParams& params) {
    std::map<std::string, std::string> files;
    for (const char* name : {"id.dat", "lizenz.dat", "adressen.dat", "melden.dat"}) {
        auto bytes = readTransferFile(params.directory, name);
        if (!bytes)
            return bytes.error();
        files[name] = std::move(bytes.value());
    }
    if (!findTransferFile(params.directory, "staffel.mel").empty()) {
        auto staffel = readTransferFile(params.directory, "staffel.mel");
        if (!staffel)
            return staffel.error();
        files["staffel.mel"] = std::move(staffel.value());
    }
    return fromFiles(files, params);
}

Outcome<std::unique_ptr<TMeldDisk>> SschvDisk::fromFiles(const std::map<std::string, std::string>& files,
                                                         const EntryDiskParams& params) {
    auto disk = std::make_unique<SschvDisk>();
    disk->m_dir = params.directory;
    // Looks a file up by its lower-case name and turns a missing one into an error naming the
    // directory.
    auto file = [&](const char* name) -> Outcome<std::string> {
        auto it = files.find(name);
        if (it == files.end())
            return makeError(std::string("the file ") + name + " is missing", params.directory);
        return it->second;
    };
    auto id = file("id.dat");
    if (!id)
        return id.error();
    auto lizenz = file("lizenz.dat");
    if (!lizenz)
        return lizenz.error();
    auto adressen = file("adressen.dat");
    if (!adressen)
        return adressen.error();
    auto melden = file("melden.dat");
    if (!melden)
        return melden.error();
    const std::string idPath = params.directory + "/id.dat";
    // rfind from position 0 tests only whether id.dat begins with the entries signature.
    if (id->rfind(sschv::kEntries, 0) != 0)
        return makeError(std::string("id.dat does not begin with ") + sschv::kEntries, idPath);
    // lizenz.dat must hold whole 56-byte records: 168 bytes are three swimmers, and 170 bytes are
    // refused.
    if (lizenz->size() % sschv::kLicence != 0)
        return makeError("lizenz.dat holds " + std::to_string(lizenz->size()) + " bytes, no whole number of " +
                             std::to_string(sschv::kLicence) + "-byte records (a record is cut short)",
                         params.directory + "/lizenz.dat");
    disk->m_swimmers = lizenz->size() / sschv::kLicence;
    // Every record is checked before any is used, so one bad record refuses the whole set. The
    // error gives the record's number and byte range; record 2, for example, spans bytes 57 to
    // 112.
    for (std::size_t i = 0; i < disk->m_swimmers; ++i)
        if (const std::string bad =
                badLicenceRecord(std::string_view(*lizenz).substr(i * sschv::kLicence, sschv::kLicence));
            !bad.empty())
            return makeError("record " + std::to_string(i + 1) + " (bytes " + std::to_string(i * sschv::kLicence + 1) +
                                 " to " + std::to_string((i + 1) * sschv::kLicence) + "): " + bad +
                                 "; the set is not read",
                             params.directory + "/lizenz.dat");
    // melden.dat needs one 230-byte record per swimmer: three swimmers need at least 690 bytes.
    // Extra bytes are allowed.
    if (melden->size() < disk->m_swimmers * kMeldenRecord)
        return makeError("melden.dat holds " + std::to_string(melden->size()) + " bytes where the " +
                             std::to_string(disk->m_swimmers) + " swimmers of lizenz.dat need " +
                             std::to_string(disk->m_swimmers * kMeldenRecord),
                         params.directory + "/melden.dat");
    // 364 is the sum of the fields read below: club name 60, code 4, club address 76, team leader
    // 122 and contact 102.
    if (adressen->size() < sschv::kAddresses)
        return makeError("adressen.dat holds " + std::to_string(adressen->size()) + " bytes where a record has " +
                             std::to_string(sschv::kAddresses),
                         params.directory + "/adressen.dat");
    // staffel.mel, when given, must hold whole 44-byte records. Its record count becomes the
    // number of relay teams that follow the swimmers.
    if (files.count("staffel.mel")) {
        auto staffel = file("staffel.mel");
        if (staffel->size() % sschv::kRelayEntry != 0)
            return makeError("staffel.mel holds " + std::to_string(staffel->size()) +
                                 " bytes, no whole number of 44-byte records (a record is cut short)",
                             params.directory + "/staffel.mel");
        disk->m_staffel = std::move(staffel.value());
        disk->m_relays = disk->m_staffel.size() / sschv::kRelayEntry;
    }

    // seek(83) skips the 19-character entries signature and the 64-character creator that
    // writeHeader puts first.
    TVelBinFile h(std::move(id.value()), true);
    h.seek(83);
    const std::string meetName = trimmed(h.readText(60));
    const std::string date = trimmed(h.readText(10));
    const std::string course = h.readText(1);
    const std::string freeText = trimmed(h.readText(30));
    // m_info holds two lines: the meet name, then the date, the course text and the free text.
    // Course digit "1" selects text S21; any other value selects S22.
    disk->m_info = meetName + "\n" + date + ", " + core::text(course == "1" ? "S21" : "S22") + "  /  " + freeText;

    TVelBinFile a(std::move(adressen.value()), true);
    disk->m_clubName = trimmed(a.readText(60));
    disk->m_clubCode = upper(trimmed(a.readText(4)));
    if (disk->m_clubCode.empty())
        return makeError("adressen.dat names no club code", params.directory + "/adressen.dat");
    // The file has room for 4 characters of the code: a longer code was cut when the set was
    // written. The club of that name whose code begins so is the club meant.
    if (params.meet && params.meet->store && disk->m_clubCode.size() == 4) {
        auto k = params.meet->store->base().dbStamm()->select(
            "SELECT KlubAbk FROM klub WHERE Name60 = ?1 AND upper(substr(KlubAbk, 1, 4)) = ?2 AND "
            "length(KlubAbk) > 4",
            {{"", store::Value(disk->m_clubName)}, {"", store::Value(disk->m_clubCode)}});
        // Only a single match replaces the code. With no match, or with several, the 4-character
        // code stays as read.
        if (k && k->rows.size() == 1)
            disk->m_clubCode = k->rows[0][0].toText();
    }
    // Each postal code is 8 bytes of country followed by 8 of number. The lambda reads from the
    // current position, so the calls below must stay in file order.
    auto postal = [&]() {
        const std::string country = a.readText(8);
        return sschv::joinPostalCode(country, a.readText(8));
    };
    EntryDiskAddress& main = disk->m_clubAddress;
    // The club address, team leader and contact follow in this order. The contact block has no
    // first-name field.
    main.name = trimmed(a.readText(20));
    main.street = trimmed(a.readText(20));
    main.postalCode = postal();
    main.place = trimmed(a.readText(20));
    Person& leader = disk->m_teamLeader;
    leader.surname = trimmed(a.readText(20));
    leader.firstName = trimmed(a.readText(20));
    leader.street = trimmed(a.readText(20));
    leader.postalCode = postal();
    leader.place = trimmed(a.readText(20));
    leader.phonePrivate = trimmed(a.readText(13));
    leader.phoneBusiness = trimmed(a.readText(13));
    Person& contact = disk->m_contact;
    contact.surname = trimmed(a.readText(20));
    contact.street = trimmed(a.readText(20));
    contact.postalCode = postal();
    contact.place = trimmed(a.readText(20));
    contact.phonePrivate = trimmed(a.readText(13));
    contact.phoneBusiness = trimmed(a.readText(13));

    disk->m_lizenz = std::move(lizenz.value());
    disk->m_melden = std::move(melden.value());
    // The region is taken from bytes 0 to 2 of the first licence record only. With no swimmers it
    // stays empty, and storeClubData then leaves the club's region alone.
    if (disk->m_lizenz.size() >= 3)
        disk->m_region = trimmed(TVelBinFile(disk->m_lizenz.substr(0, 3), true).readText(3));
    disk->m_meet = params.meet;
    return std::unique_ptr<TMeldDisk>(std::move(disk));
}

// Swimmers take indices 0 to m_swimmers - 1 and relays follow them. Each step loads an item only
// while one remains, so endOfSwimmers must be asked before the swimmer is read.
void SschvDisk::firstSwimmer() {
    m_index = 0;
    if (!endOfSwimmers())
        loadSwimmer();
}

void SschvDisk::nextSwimmer() {
    ++m_index;
    if (!endOfSwimmers())
        loadSwimmer();
}

// Example: 5 swimmers and 2 relays give indices 0 to 6, and index 7 is the end.
bool SschvDisk::endOfSwimmers() const { return m_index >= m_swimmers + m_relays; }

void SschvDisk::loadSwimmer() {
    Swimmer s;
    if (m_index < m_swimmers) {
        // The record is cut out of the whole lizenz.dat. The three region bytes are skipped, and
        // the licence number fills bytes 3 and 4.
        TVelBinFile f(m_lizenz.substr(m_index * sschv::kLicence, sschv::kLicence), true);
        f.readText(3);
        const int licence = f.readInt();
        s.surname = trimmed(f.readText(20));
        s.firstName = trimmed(f.readText(20));
        const std::string birth = f.readText(10);
        const std::string sex = f.readText(1);
        // A licence of 0 means none, so s.licence stays empty.
        if (licence != 0)
            s.licence = std::to_string(licence);
        // A birth date that does not read becomes a warning, not an error. badLicenceRecord
        // already refused every date that had the digit shape but no calendar day, so only dates
        // of another shape get here.
        s.birthDate = sschv::readDate(birth);
        if (!s.birthDate.isValid())
            m_warnings.push_back("lizenz.dat, record " + std::to_string(m_index + 1) + ": the birth date \"" +
                                 trimmed(birth) + "\" is no date dd.mm.yyyy");
        // "H" gives gender 0; any other letter, "D" included, gives 1.
        s.gender = sex == "H" ? 0 : 1;
        setSwimmer(std::move(s));
    } else {
        // Relay r is the team at index m_swimmers + r, read from its 44-byte record in
        // staffel.mel.
        const std::size_t r = m_index - m_swimmers;
        TVelBinFile f(m_staffel.substr(r * sschv::kRelayEntry, sschv::kRelayEntry), true);
        const std::string name = f.readText(30);
        const std::string sex = f.readText(1);
        s.relay = true;
        // The record's characters 21 to 30 are a first name only in form: a relay's name of more
        // than 20 characters goes on there, so the name is kept whole.
        s.surname = trimmed(name);
        s.firstName = name.size() > 20 ? trimmed(name.substr(20)) : std::string();
        // "D" gives 1 and "H" gives 0; any other letter, such as the "X" the writer uses, gives 2.
        s.gender = sex == "D" ? 1 : sex == "H" ? 0 : 2;
        setSwimmer(std::move(s));
        f.readInt(); // relay code, read with the entry
        // The reads follow the record's order: name, gender, relay code, then age.
        setAge(f.readInt());
    }
}

// Resets the slot counter and the relay flag and lets nextEntry find the first entry, so an entry
// is loaded before endOfEntries is asked.
void SschvDisk::firstEntry() {
    m_slot = 0;
    m_relayEntryDone = false;
    nextEntry();
}

// For a relay this is a two-step switch: the first call loads the one entry from staffel.mel, and
// the second marks the entries as done.
void SschvDisk::nextEntry() {
    if (m_index >= m_swimmers) {
        // A relay team has its one entry.
        if (m_slot == 0) {
            m_slot = 1;
            loadEntry();
        } else {
            m_relayEntryDone = true;
        }
        return;
    }
    // Tries slots from m_slot + 1 on and skips any slot whose time reads as 0 or less. When none
    // is left, m_slot ends at 24, which endOfEntries takes as the end.
    const std::size_t base = m_index * kMeldenRecord;
    while (++m_slot <= sschv::kSlots) {
        TVelBinFile f(m_melden.substr(base + (m_slot - 1) * sschv::kEntrySlot, sschv::kEntrySlot), false);
        // The first 8 bytes are the time text, kept raw so a blank slot can be told apart from one
        // that does not read.
        const std::string raw = f.bytes().substr(0, 8);
        const core::SwimTime t = f.readTime();
        if (t > 0) {
            loadEntry();
            return;
        }
        // A slot of blanks, zeros, dots and colons only, such as "00:00.00" or eight blanks, is
        // empty and passes silently. Anything else, such as "1:2x.40", draws a warning and gives
        // no entry.
        if (raw.find_first_not_of(" 0.:") != std::string::npos)
            m_warnings.push_back("melden.dat, swimmer " + std::to_string(m_index + 1) + " (" + m_swimmer.surname +
                                 "), slot " + std::to_string(m_slot) + ": the time \"" + trimmed(raw) +
                                 "\" does not read; no entry");
    }
}

bool SschvDisk::endOfEntries() const {
    if (m_index >= m_swimmers)
        return m_relayEntryDone;
    return m_slot > sschv::kSlots;
}

void SschvDisk::loadEntry() {
    // m_entry is reset first so that no event or time from the previous entry survives.
    m_entry = {};
    if (m_index >= m_swimmers) {
        const std::size_t r = m_index - m_swimmers;
        TVelBinFile f(m_staffel.substr(r * sschv::kRelayEntry, sschv::kRelayEntry), true);
        // seek(31) skips the 30-character name and the gender letter. The age that follows the
        // code is skipped as well.
        f.seek(31);
        const int code = f.readInt();
        f.readInt();
        m_entry.time = f.readTime();
        // A code outside 24 to 46 gives event -1 and a warning rather than an error, so the rest
        // of the disk still reads.
        if (code < sschv::kFirstRelayCode || code > sschv::kLastRelayCode) {
            m_warnings.push_back("staffel.mel, record " + std::to_string(r + 1) + " (" + m_swimmer.surname +
                                 "): relay code " + std::to_string(code) + " is none of 24 to 46; no entry");
            m_entry.event = -1;
            return;
        }
        // Without a meet, discipline 0 is passed and the choice is left to findEvent.
        m_entry.event = findEvent(m_meet ? m_meet->disciplineOfSschv(code) : 0, m_entry.time);
        return;
    }
    TVelBinFile f(m_melden.substr(m_index * kMeldenRecord + (m_slot - 1) * sschv::kEntrySlot, sschv::kEntrySlot),
                  false);
    // An individual slot holds the time first, then the event number.
    m_entry.time = f.readTime();
    const int number = f.readInt();
    // The number on disk is kept only when the meet has that event, the event's gender fits the
    // swimmer, and its discipline carries this slot's code. For example, number 12 in slot 4 must
    // be an event whose discipline has code 4. Otherwise the event is chosen by discipline and
    // time.
    if (number > 0 && m_meet)
        if (const auto* e = m_meet->event(number); e && core::genderFits(m_swimmer.gender, e->gender)) {
            auto d = m_meet->disciplines.find(e->diszipId);
            if (d != m_meet->disciplines.end() && d->second.sschv == m_slot) {
                m_entry.event = number;
                return;
            }
        }
    m_entry.event = findEvent(m_meet ? m_meet->disciplineOfSschv(m_slot) : 0, m_entry.time);
}

// Ensures the club has a figures record and writes the team leader and contact as meet addresses.
// It also fills in the region from lizenz.dat when the base club has none.
Status SschvDisk::storeClubData(store::MeetStore& store) {
    store::DmoMeet& meet = store.meet();
    if (auto st = store::ensureClubFigures(meet, m_clubCode); !st)
        return st;
    store::Table& stat = meet.tblStat();
    store::Table& adr = meet.tblMeAdr();
    auto fill = [&](const char* field, const std::string& name, const Person& p) -> Status {
        // An address already linked from the figures record is edited in place. Otherwise a new
        // one is inserted and its AD-ID linked afterwards, so storing the same disk twice updates
        // the addresses rather than adding more.
        const bool known = !stat.isNull(field) && adr.locate("AD-ID", {stat.value(field)});
        if (auto st = known ? adr.edit() : adr.insert(); !st)
            return st;
        // Values are cut to the column widths: name and street 40, postal code 15, place 30,
        // phones 20.
        adr.setString("Name", cutChars(name, 40));
        adr.setString("Strasse", cutChars(p.street, 40));
        adr.setString("PLZ", cutChars(p.postalCode, 15));
        adr.setString("Ort", cutChars(p.place, 30));
        adr.setString("TelefonP", cutChars(p.phonePrivate, 20));
        adr.setString("TelefonG", cutChars(p.phoneBusiness, 20));
        // post and applyUpdates must both succeed. If either fails, the pending change is dropped
        // and the error names the club.
        Status posted = adr.post();
        if (posted.ok())
            posted = adr.applyUpdates();
        if (!posted.ok()) {
            adr.cancelUpdates();
            return Error{posted.error().message, "address of club " + m_clubCode, posted.error().textId};
        }
        if (known)
            return Status::success();
        if (auto st = stat.edit(); !st)
            return st;
        stat.setValue(field, adr.value("AD-ID"));
        if (auto st = stat.post(); !st) {
            stat.cancel();
            return st;
        }
        return Status::success();
    };
    // The leader's name is surname, a blank, then first name, trimmed, so a missing first name
    // leaves no trailing blank.
    if (auto st = fill("MSChefAdr", trimBlanks(m_teamLeader.surname + " " + m_teamLeader.firstName), m_teamLeader); !st)
        return st;
    if (!stat.locate("KlubAbk", {store::Value(m_clubCode)}))
        return makeError("the club figures record is missing", m_clubCode);
    if (auto st = fill("KontaktAdr", m_contact.surname, m_contact); !st)
        return st;
    store::Table& klub = store.base().tblKlub();
    // The region is set only when the club's stored region is blank, so an existing region is
    // never overwritten.
    if (!m_region.empty() && klub.locate("KlubAbk", {store::Value(m_clubCode)}, true) &&
        trimBlanks(klub.asString("Region")).empty()) {
        if (auto st = klub.edit(); !st)
            return st;
        klub.setString("Region", m_region);
        if (auto st = klub.post(); !st) {
            klub.cancel();
            return st;
        }
    }
    return Status::success();
}

EntryDiskFormat sschvEntryDiskFormat() { return {"SSCHV Meldediskette", "ssch", 10, false, &SschvDisk::open}; }

} // namespace wavelo::exchange
