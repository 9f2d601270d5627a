#pragma once
// Master data from a registration service: the file is fetched over HTTPS and its clubs and
// registered swimmers go into the base database.
//
// The service takes the user name and password as query parameters, so the address with them is
// a secret: it is only ever put on the wire, never into a message, a log or a setting. The
// password is not stored; callers get it from the user (or the environment) each time.

#include "core/Outcome.h"
#include "exchange/Lenex.h"

#include <functional>
#include <string>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::exchange {

struct RegistrationRequest {
    std::string address; // the service's address without credentials, https://
    std::string user;
    std::string password;
    int timeoutMs = 60000;
    std::int64_t maxBytes = 256LL * 1024 * 1024;
};

// Plain http is refused except to this machine (tests run a local server). The error names the
// address without credentials.
Status checkRegistrationAddress(const std::string& address);

// Downloads into `directory` as "swimreg.lxf"; returns the file's path. Failure: text G140 with
// the reason.
Outcome<std::string> downloadRegistrationFile(const RegistrationRequest& request, const std::string& directory);

struct RegistrationReport {
    int clubsNew = 0, clubsExisting = 0;
    int swimmersNew = 0, swimmersExisting = 0;
    int personsSkipped = 0; // without an "NPA" or "WPA" group
};

// Every CLUB of the document into the base `klub` table keyed by CODE, and every PERSON with the
// group "NPA" or "WPA" into the base swimmer register; one transaction.
Outcome<RegistrationReport> importRegistration(store::MeetStore& store, TLenex& doc,
                                               const std::function<void(const std::string&)>& progress = {});

} // namespace wavelo::exchange
