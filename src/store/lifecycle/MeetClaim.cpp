/*
 * Holds an exclusive, non-blocking flock on a hidden file beside the meet's directory for as long
 * as the object lives; destruction closes the descriptor and so drops the lock.
 */
#include "store/lifecycle/MeetClaim.h"

#include "store/lifecycle/MeetStore.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace wavelo::store {

std::unique_ptr<MeetClaim> MeetClaim::take(const std::string& dataDir, int n) {
    // Beside the directory, not in it: a restore replaces the directory as a whole.
    const std::string path = dataDir + "/." + meetDirectoryName(n) + ".desktop";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return std::unique_ptr<MeetClaim>(new MeetClaim(-1, n));
    int r;
    // Only an interrupted call is retried; a lock already held elsewhere returns nothing at once.
    while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<MeetClaim>(new MeetClaim(fd, n));
}

MeetClaim::~MeetClaim() {
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace wavelo::store
