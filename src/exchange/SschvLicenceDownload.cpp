/*
 * Validates the federation's export addresses and fetches the club archive, then the licence
 * archive, into memory with one asynchronous GET at a time. start loads the request and callbacks
 * into Impl, fetch sends the request for the file picked by `file`, readyRead gathers the body
 * against the byte cap, and finished either turns a failure into a reason for finish or stores the
 * body and moves from file 0 to file 1. finish wipes the password and calls `done` at most once.
 * downloadSschvLicences drives the same path from a local event loop.
 */
#include "exchange/SschvLicenceDownload.h"

#include "core/values/Texts.h"
#include "exchange/WebAddress.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

namespace wavelo::exchange {

namespace {

// Drops any user and password from the address so it can appear in an error message.
std::string shown(const std::string& address) {
    return QUrl(QString::fromStdString(address)).toString(QUrl::RemoveUserInfo).toStdString();
}

Error downloadError(const std::string& address, const std::string& reason) {
    return Error{core::text("G140") + " " + reason, shown(address), "G140"};
}

} // namespace

Status checkSschvAddress(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    // Tested before validity so an unset address points the user to the settings keys.
    if (address.empty())
        return makeError("no address of the federation's export (settings section SUI, keys Verein and Lizenz)");
    if (!url.isValid() || url.host().isEmpty())
        return makeError("not a web address", shown(address));
    if (!url.userInfo().isEmpty())
        return makeError("the address must not carry a user or password; they are asked for and sent by the program",
                         shown(address));
    // safeTransport decides which schemes pass; user info was refused above, so the address is
    // named as given.
    if (safeTransport(url))
        return {};
    return makeError("only https addresses are accepted", address);
}

// State shared by fetch, finished and finish; `file` is 0 for the club archive and 1 for the
// licence archive, and the QPointer `reply` becomes null once Qt deletes the reply.
struct SschvLicenceDownload::Impl {
    QNetworkAccessManager manager;
    SschvDownloadRequest request;
    Progress progress;
    Done done;
    QPointer<QNetworkReply> reply;
    QByteArray body;
    SschvDownloaded result;
    int file = 0;
    bool tooLarge = false, aborted = false, running = false;

    const std::string& address() const { return file == 0 ? request.clubsAddress : request.licencesAddress; }

    // `running` is cleared and `done` is moved out and nulled before the call, so the callback may
    // start a new fetch and a second finish reaches no callback.
    void finish(Outcome<SschvDownloaded> outcome) {
        running = false;
        // The request with the password goes as soon as it is no longer needed.
        request.password.assign(request.password.size(), '\0');
        request.password.clear();
        if (done) {
            Done d = std::move(done);
            done = nullptr;
            d(std::move(outcome));
        }
    }

    void fetch() {
        // The same Impl serves both files, so the body and the size flag start empty for each.
        body.clear();
        tooLarge = false;
        QNetworkRequest req(QUrl(QString::fromStdString(address())));
        const bool credentials = !request.user.empty() || !request.password.empty();
        // Credentials never follow a redirect to another host, and https never falls back to http.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, credentials
                                                                       ? QNetworkRequest::SameOriginRedirectPolicy
                                                                       : QNetworkRequest::NoLessSafeRedirectPolicy);
        req.setTransferTimeout(request.timeoutMs);
        if (credentials) {
            const QByteArray pair = QByteArray::fromStdString(request.user + ":" + request.password);
            req.setRawHeader("Authorization", "Basic " + pair.toBase64());
        }
        reply = manager.get(req);
        // The raw pointer is captured because `reply` is nulled in finished; connections use the
        // reply as context, so they end with it.
        QNetworkReply* r = reply;
        QObject::connect(r, &QNetworkReply::readyRead, r, [this, r] {
            body += r->readAll();
            // Checked on the gathered bytes; abort then leads to finished, which reports the size
            // rather than the network error.
            if (body.size() > request.maxBytes) {
                tooLarge = true;
                r->abort();
            }
        });
        QObject::connect(r, &QNetworkReply::downloadProgress, r, [this](qint64 got, qint64 total) {
            if (progress)
                progress(file, got, total);
        });
        QObject::connect(r, &QNetworkReply::finished, r, [this, r] { finished(r); });
    }

    void finished(QNetworkReply* r) {
        body += r->readAll();
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const auto error = r->error();
        const qint64 declared = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // Status, error and length are read before deleteLater releases the reply.
        r->deleteLater();
        reply = nullptr;
        // The reply's own texts may repeat the request: give the reason only.
        std::string reason;
        // The program's own aborts come first because an abort also sets a network error; a
        // declared length of 1000 with 600 bytes read gives "broken off after 600 of 1000 bytes".
        if (aborted)
            reason = "(stopped)";
        else if (tooLarge)
            reason = "(the answer is larger than allowed)";
        else if (status >= 300)
            reason = "(HTTP " + std::to_string(status) + ")";
        else if (declared > 0 && body.size() != declared)
            reason = "(broken off after " + std::to_string(body.size()) + " of " + std::to_string(declared) + " bytes)";
        else if (error != QNetworkReply::NoError)
            reason = "(no connection, broken off or time-out)";
        else if (body.isEmpty())
            reason = "(empty answer)";
        if (!reason.empty())
            return finish(downloadError(address(), reason));
        (file == 0 ? result.clubs : result.licences) = body.toStdString();
        body.clear();
        // The licence archive is fetched only after the club archive succeeded.
        if (file == 0) {
            file = 1;
            return fetch();
        }
        finish(std::move(result));
    }
};

SschvLicenceDownload::SschvLicenceDownload() : m(std::make_unique<Impl>()) {}

SschvLicenceDownload::~SschvLicenceDownload() {
    // Cleared first so a finished signal from the aborted reply reaches no caller being destroyed.
    m->done = nullptr;
    if (m->reply) {
        m->aborted = true;
        m->reply->abort();
    }
}

void SschvLicenceDownload::start(const SschvDownloadRequest& request, Progress progress, Done done) {
    // A call while a fetch runs does nothing, and its callbacks are never called.
    if (m->running)
        return;
    m->request = request;
    m->progress = std::move(progress);
    m->done = std::move(done);
    m->result = {};
    m->file = 0;
    m->aborted = false;
    m->running = true;
    // Both addresses are checked before any request, so a bad licence address fails before the
    // club archive is fetched.
    Status check = checkSschvAddress(request.clubsAddress);
    if (check)
        check = checkSschvAddress(request.licencesAddress);
    if (!check) {
        // Reported from the loop as any other failure, so a caller has one path.
        Error e{core::text("G140") + " " + check.error().message, check.error().where, "G140"};
        // Queued on the manager so `done` follows after start returns, as for any other failure.
        QMetaObject::invokeMethod(
            &m->manager, [impl = m.get(), e] { impl->finish(e); }, Qt::QueuedConnection);
        return;
    }
    m->fetch();
}

void SschvLicenceDownload::abort() {
    if (!m->running)
        return;
    // Makes finished report "(stopped)"; without a reply in flight only the flag is set.
    m->aborted = true;
    if (m->reply)
        m->reply->abort();
}

bool SschvLicenceDownload::running() const { return m->running; }

Outcome<SschvDownloaded> downloadSschvLicences(const SschvDownloadRequest& request,
                                               const SschvLicenceDownload::Progress& progress) {
    SschvLicenceDownload download;
    std::optional<Outcome<SschvDownloaded>> outcome;
    QEventLoop loop;
    download.start(request, progress, [&](Outcome<SschvDownloaded> o) {
        outcome.emplace(std::move(o));
        loop.quit();
    });
    // Skips the loop when `done` already ran, because a quit before exec does not end a later
    // exec.
    if (!outcome)
        loop.exec();
    return std::move(*outcome);
}

} // namespace wavelo::exchange
