#pragma once
// A desktop program's hold on the meet it shows. The timing console, the live site and scripts
// work beside a desktop on the same meet, but two desktops editing one meet would undo each other's
// work without either noticing; the second one is told and may look at the meet read-only.

#include <memory>
#include <string>

namespace wavelo::store {

class MeetClaim {
public:
    // The claim on meet `n` of `dataDir`, or nothing when another program holds it. The claim is a
    // lock on a small file beside the meet's directory; the system drops it when the program ends,
    // however it ends. Where the lock file cannot be made (a data directory that cannot be
    // written) the claim is granted: the meet opens read-only there anyway.
    static std::unique_ptr<MeetClaim> take(const std::string& dataDir, int n);
    ~MeetClaim();
    MeetClaim(const MeetClaim&) = delete;
    MeetClaim& operator=(const MeetClaim&) = delete;
    int meet() const { return m_meet; }

private:
    MeetClaim(int fd, int meet) : m_fd(fd), m_meet(meet) {}
    int m_fd;
    int m_meet;
};

} // namespace wavelo::store
