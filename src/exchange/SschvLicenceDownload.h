#pragma once
// The federation's club and licence exports fetched over HTTPS, one after the other, into memory.
// The addresses are settings (section "SUI", keys "Verein" and "Lizenz"); a user name and password,
// when the service asks for them, travel in the request's authorisation header only: never in the
// address, a message, a log or a setting.
//
// The fetch runs in the calling thread's event loop: a window stays responsive while it runs and
// the command line waits for it in a local loop.

#include "core/Outcome.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace wavelo::exchange {

struct SschvDownloadRequest {
    std::string clubsAddress;    // the zipped club export
    std::string licencesAddress; // the zipped licence export
    std::string user, password;  // both empty when the service is open
    int timeoutMs = 120000;      // without data for this long the fetch fails
    std::int64_t maxBytes = 64LL * 1024 * 1024;
};

struct SschvDownloaded {
    std::string clubs, licences; // the archives' bytes
};

// https, or http to this machine only (tests run a local server); no user or password in the
// address. The error names the address without them.
Status checkSschvAddress(const std::string& address);

class SschvLicenceDownload {
public:
    // Which file (0 clubs, 1 licences), bytes so far and the total (-1 when not told).
    using Progress = std::function<void(int file, std::int64_t got, std::int64_t total)>;
    // Called once: both archives, or G140 with the reason.
    using Done = std::function<void(Outcome<SschvDownloaded>)>;

    SschvLicenceDownload();
    ~SschvLicenceDownload();
    SschvLicenceDownload(const SschvLicenceDownload&) = delete;
    SschvLicenceDownload& operator=(const SschvLicenceDownload&) = delete;

    // Returns at once; `done` follows from the event loop (also for a refused address).
    void start(const SschvDownloadRequest& request, Progress progress, Done done);
    // Ends a running fetch; `done` is called with G140.
    void abort();
    bool running() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// The same, waiting in a local event loop (for the command line).
Outcome<SschvDownloaded> downloadSschvLicences(const SschvDownloadRequest& request,
                                               const SschvLicenceDownload::Progress& progress = {});

} // namespace wavelo::exchange
