/*
 * Fetches a club and swimmer registration file from a web service over the network and loads it
 * into the base database. checkRegistrationAddress vets the bare address. downloadRegistrationFile
 * runs that check again before it adds the user name and password as query items, fetches the
 * answer in a local event loop under a size cap and a time-out, and saves it as swimreg.lxf.
 * importRegistration then takes a parsed TLenex document and writes clubs, their contact addresses
 * and the swimmers of the NPA and WPA groups inside one base-database transaction, counting the
 * work in a RegistrationReport.
 */
#include "exchange/RegistrationService.h"

#include "exchange/ContactFields.h"

#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "exchange/WebAddress.h"
#include "store/base/SwimmerRegister.h"
#include "store/data/DmoBase.h"
#include "store/engine/Database.h"
#include "store/engine/Table.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace wavelo::exchange {

namespace {

// The text G140 comes first and the reason follows, so callers get the fixed message with the
// cause in brackets. The address passed here is the bare one, without the query that holds the
// credentials.
Error downloadError(const std::string& address, const std::string& reason) {
    return Error{core::text("G140") + " " + reason, address, "G140"};
}

// Only "M" and the two female codes give a definite gender; any other value, the empty string
// included, gives core::Mixed. importRegistration reads core::Mixed as "not known" and tries a
// second field.
int genderOf(const std::string& code) {
    return code == "M" ? core::Men : code == "F" || code == "W" ? core::Women : core::Mixed;
}

// A person without a GROUPS collection is never registered. Only data elements are compared, so
// other children of the collection are passed over.
bool inRegisteredGroup(const TLnxObject* person) {
    auto* groups = person->findCollection(lnx::GROUPS);
    if (!groups)
        return false;
    for (std::size_t i = 0; i < groups->count(); ++i)
        if (auto* d = dynamic_cast<const TLnxDataElement*>(groups->child(i)))
            if (d->value() == "NPA" || d->value() == "WPA")
                return true;
    return false;
}

} // namespace

// Three stages: the address must parse in strict mode and have a host; it must not carry a query
// or user info, because the credentials are added later and must not be taken from the address;
// and safeTransport decides on the scheme and host.
Status checkRegistrationAddress(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return makeError("not a web address", address);
    // The error names the address with query and user info removed, so a password typed into the
    // address does not reach the message.
    if (url.hasQuery() || !url.userInfo().isEmpty())
        return makeError("the address must not carry a query or a user; name and password are sent by the program",
                         url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toStdString());
    if (safeTransport(url))
        return {};
    return makeError("only https addresses are accepted (the password travels with the request)", address);
}

// Returns the path of the saved file. Each call overwrites the same file name in `directory`, so
// the latest download replaces the earlier one.
Outcome<std::string> downloadRegistrationFile(const RegistrationRequest& request, const std::string& directory) {
    // The check runs before any credential goes into the URL, so a refused address is never
    // requested.
    if (auto st = checkRegistrationAddress(request.address); !st)
        return st.error();
    QUrl url(QString::fromStdString(request.address));
    QUrlQuery query;
    query.addQueryItem("username", QString::fromStdString(request.user));
    query.addQueryItem("password", QString::fromStdString(request.password));
    url.setQuery(query);

    QNetworkAccessManager manager;
    QNetworkRequest req(url);
    // Qt follows redirects under this policy but not from https to plain http, so the query with
    // the password does not leave over an unencrypted hop.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setTransferTimeout(request.timeoutMs);
    QNetworkReply* reply = manager.get(req);
    QByteArray body;
    bool tooLarge = false;
    QEventLoop loop;
    // Data is gathered as it arrives so the size cap holds during the transfer. With maxBytes 100
    // and a first chunk of 120 bytes, tooLarge is set and the reply is aborted without waiting for
    // the rest.
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        body += reply->readAll();
        if (body.size() > request.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop runs only while the reply is still open; exec() after finished has already fired
    // would wait for a quit that never comes.
    if (!reply->isFinished())
        loop.exec();
    // Collects bytes that came after the last readyRead handler ran.
    body += reply->readAll();
    // A status of 0 means no HTTP answer arrived, which selects the "no connection or time-out"
    // reason below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto netError = reply->error();
    // The reply's own texts can repeat the address with its query: give the reason only.
    const std::string reason = tooLarge ? "(the answer is larger than allowed)"
                               : netError != QNetworkReply::NoError
                                   ? (status ? "(HTTP " + std::to_string(status) + ")" : "(no connection or time-out)")
                                   : std::string();
    // tooLarge is tested first because abort() itself sets a network error: a capped download is
    // reported as too large, not as a lost connection. A reply with status 404 and an error gives
    // "(HTTP 404)".
    reply->deleteLater();
    // An empty answer counts as a failure even when HTTP reported success.
    if (!reason.empty())
        return downloadError(request.address, reason);
    if (body.isEmpty())
        return downloadError(request.address, "(empty answer)");

    // QSaveFile writes to a temporary file and commit() renames it, so an earlier swimreg.lxf is
    // replaced only by a complete new file.
    QDir().mkpath(QString::fromStdString(directory));
    const QString path = QDir(QString::fromStdString(directory)).filePath("swimreg.lxf");
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit())
        return makeError("cannot write the downloaded file", path.toStdString());
    // The file may hold personal data; it is made readable and writable by the owner only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path.toStdString();
}

// Preconditions are checked in order: the document must have parsed without errors, a competition
// must be selectable (the first one when none is selected), and the base database must be open. A
// competition without CLUBS is not an error and gives an all-zero report.
Outcome<RegistrationReport> importRegistration(store::MeetStore& store, TLenex& doc,
                                               const std::function<void(const std::string&)>& progress) {
    if (!doc.errors().empty())
        return makeError(core::textFmt("S43", joinLines(doc.errors())), doc.fileName(), "S43");
    if (!doc.competition() && !doc.selectCompetition(0))
        return makeError("No club list in the file", doc.fileName());
    store::Database* base = store.base().dbStamm();
    if (!base)
        return makeError("the base database is not open");
    auto* clubs = doc.competition()->findCollection(lnx::CLUBS);
    RegistrationReport report;
    if (!clubs)
        return report;

    // Every write of the club loop comes after the transaction is opened; each early return inside
    // the loop leaves before tx.commit() is reached.
    store::Transaction tx(*base);
    if (!tx.status())
        return tx.status().error();
    store::Table& klub = store.base().tblKlub();
    store::Table& adr = store.base().tblAdr();
    store::Table& sw = store.base().tblOrgSwim();
    // The swimmer table is switched to this index before findOrAddSwimmer looks up swimmers in it.
    if (auto st = sw.setIndex("Vereine"); !st)
        return st.error();
    int swimmerNo = 0;
    for (std::size_t i = 0; i < clubs->count(); ++i) {
        TLnxObject* club = clubs->item(i);
        if (!club)
            continue;
        // The count is 1-based for display: the first of 12 clubs shows "1 of 12".
        if (progress)
            progress("Importing Club " + std::to_string(i + 1) + " of " + std::to_string(clubs->count()));
        // A club whose code is empty after cutting to 6 characters is skipped together with all
        // its persons.
        const std::string code = cutChars(club->text(lnx::CODE), 6);
        if (code.empty())
            continue;
        const std::string where = "club " + code;
        const bool known = klub.locate("KlubAbk", {store::Value(code)}, true);
        // A known club is edited in place, a new one inserted; either way the fields below are
        // written, so an existing club's nation, region and names are overwritten by the file.
        if (auto st = known ? klub.edit() : klub.insert(); !st)
            return Error{st.error().message, where, st.error().textId};
        if (!known) {
            klub.setString("KlubAbk", code);
            klub.setInt("KlubType", 0);
        }
        // Picks the counter to raise: clubsExisting for a located club, clubsNew for an inserted
        // one.
        ++(known ? report.clubsExisting : report.clubsNew);
        klub.setString("Nation", cutChars(club->text(lnx::NATION), 3));
        klub.setString("Region", cutChars(club->text(lnx::LSC), 6));
        klub.setString("Name60", cutChars(club->text(lnx::NAME), 60));
        // Cutting to 30 characters can leave blanks at the end, which trimBlanks removes after the
        // cut.
        klub.setString("Name30", trimBlanks(cutChars(club->text(lnx::SHORTNAME), 30)));
        // AbkLang is stored without a length cut.
        klub.setString("AbkLang", club->text(lnx::LONGCODE));
        if (const TLnxObject* contact = club->findObject(lnx::CONTACT)) {
            // A new club has started its official address with it; the club's post applies the
            // address cursor's changes.
            if (known) {
                // The club's address is looked up through MainAdr; if MainAdr is empty or names no
                // row, a new address row is inserted and linked to the club before its fields are
                // filled.
                const bool found = !klub.isNull("MainAdr") && adr.locate("AD-ID", {klub.value("MainAdr")});
                if (auto st = found ? adr.edit() : adr.insert(); !st)
                    return Error{st.error().message, where, st.error().textId};
                if (!found)
                    klub.setValue("MainAdr", adr.value("AD-ID"));
            }
            fillAddress(adr, contact);
            // Only a known club posts the address cursor here; a new club's address goes in with
            // the club's own post below.
            if (known)
                if (auto st = adr.post(); !st)
                    return Error{st.error().message, where, st.error().textId};
        }
        // The edit or insert is cancelled before returning, so the cursor does not stay in edit
        // mode.
        if (auto st = klub.post(); !st) {
            klub.cancel();
            return Error{st.error().message, where, st.error().textId};
        }
        // The code is read back from the posted record and used as the club key of its swimmers.
        const std::string storedCode = klub.asString("KlubAbk");
        auto* persons = club->findCollection(lnx::PERSONS);
        for (std::size_t k = 0; persons && k < persons->count(); ++k) {
            TLnxObject* person = persons->item(k);
            if (!person)
                continue;
            // Persons outside NPA and WPA only raise personsSkipped and do not advance the swimmer
            // number shown in progress.
            if (!inRegisteredGroup(person)) {
                ++report.personsSkipped;
                continue;
            }
            if (progress)
                progress(core::textFmt("M22", ++swimmerNo));
            store::SwimmerKey key;
            key.klubAbk = storedCode;
            int gender = genderOf(person->text(lnx::GENDER));
            // GENDER is tried first; only when it gives no definite value is SEX consulted.
            if (gender == core::Mixed)
                gender = genderOf(person->text(lnx::SEX));
            key.gender = gender;
            const std::string family = person->text(lnx::NAME);
            // A SHORTNAME that contains the family name keeps only what stands before it:
            // SHORTNAME "Anna Berg" with NAME "Berg" gives "Anna". An empty SHORTNAME falls back
            // to FNAME.
            std::string first = person->text(lnx::SHORTNAME);
            if (first.empty())
                first = person->text(lnx::FNAME);
            else if (auto at = first.find(family); !family.empty() && at != std::string::npos)
                first = trimBlanks(first.substr(0, at));
            // Limits follow the swimmer register's fields: name 60, first name 30, nation 3,
            // licence 15 characters.
            key.name = cutChars(core::capitalizeName(family), 60);
            key.vorname = cutChars(core::capitalizeName(first), 30);
            key.birthdate = person->date(lnx::BIRTHDATE);
            key.nation = cutChars(person->text(lnx::NATION), 3);
            key.lizNum = cutChars(person->text(lnx::LICENSE), 15);
            // Fresh counters for each person; their values are added to the report's totals right
            // after the call.
            store::FindOrAddCounters counters;
            auto id = store::findOrAddSwimmer(sw, key, counters);
            // The error names swimmer and club, so the failing row can be found in the file.
            if (!id)
                return Error{id.error().message, "swimmer " + key.name + " of club " + storedCode, id.error().textId};
            report.swimmersNew += counters.newIndividuals;
            report.swimmersExisting += counters.updatedIndividuals;
        }
    }
    // Nothing written by the loop is committed before this point; a failed commit returns its
    // error.
    if (auto st = tx.commit(); !st)
        return st.error();
    // Both cursors are refreshed after the commit so they show the rows just stored.
    sw.refresh();
    klub.refresh();
    return report;
}

} // namespace wavelo::exchange
