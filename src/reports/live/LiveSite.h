#pragma once
// The live results site: a folder of static pages any web server or storage bucket can serve -
// an overview of the sessions and events with their state, a page per event and round with the
// start list and the results, the schedule with estimated start times, and a JSON file per event
// and one for the meet for other programs. Nothing runs on the server: a page refreshes itself
// with a few lines of script, and reads without it.
//
// Each file is written through a temporary file and a rename, so a reader never sees half a page.
// A publisher remembers what it wrote: publishing again rewrites only the files whose content
// changed, and recomposes only the events whose rows changed, so it can follow a running meet.

#include "core/Outcome.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wavelo::store {
class Database;
class MeetStore;
} // namespace wavelo::store

namespace wavelo::reports {

struct LiveSiteOptions {
    std::string directory;
    int refreshSeconds = 30; // how often an open page reloads itself; 0: never
};

struct LiveSiteSummary {
    std::vector<std::string> written; // file names (in the folder) rewritten by this run
    int unchanged = 0;                // files whose content was already there
};

// Round codes as they appear in file names: "heats", "semi", "final", "final-a", ...
std::string liveRoundSlug(int round);
// "event-007-heats.html", "event-007.json".
std::string livePageName(int event, int round);
std::string liveJsonName(int event);

// Hashes of a table's rows, per value of its first column and over all of them.
struct LiveDigest {
    std::map<int, std::uint64_t> byKey;
    std::uint64_t all = 0;
};

// A composed file with the hash of its content, so an unchanged file costs no hashing.
struct LiveFile {
    std::string name, content;
    std::uint64_t hash = 0;
};

class LiveSite {
public:
    LiveSite(store::MeetStore& store, LiveSiteOptions options);
    ~LiveSite();
    LiveSite(const LiveSite&) = delete;
    LiveSite& operator=(const LiveSite&) = delete;

    // Composes the site and writes what changed. The folder is created when missing; a folder that
    // cannot be written is an error before any file is touched.
    Outcome<LiveSiteSummary> publish();

    // Whether the meet may have changed since the last look: this program's own writes and those
    // of any other program on the meet file. Cheap enough to ask twice a second.
    bool meetChanged();

    const LiveSiteOptions& options() const { return m_options; }

private:
    struct EventFiles {
        std::uint64_t digest = 0;
        std::string state;                               // scheduled, seeded, running, ranked
        std::vector<std::pair<int, std::string>> rounds; // round code and its state
        std::vector<LiveFile> files;
    };
    struct Tracker;
    struct ScheduleCache;
    std::pair<std::uint64_t, std::int64_t> version() const;

    store::MeetStore& m_store;
    LiveSiteOptions m_options;
    std::pair<std::uint64_t, std::int64_t> m_seen{0, -2};
    struct CachedDigest {
        bool valid = false;
        const store::Database* db = nullptr;
        std::uint64_t serial = 0; // the table's change serial when digested
        std::int64_t other = -1;  // the meet file's data version then (other programs' commits)
        LiveDigest digest;
    };
    std::map<std::string, CachedDigest> m_digests; // by query
    std::unique_ptr<Tracker> m_tracker;            // the event rows this connection changed
    std::unique_ptr<ScheduleCache> m_schedule;
    std::uint64_t m_sharedDigest = 0;
    std::map<int, EventFiles> m_events;             // composed pages by event number
    std::map<std::string, std::uint64_t> m_written; // file name and the hash of what is there
};

} // namespace wavelo::reports
