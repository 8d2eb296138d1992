// Decides whether 2305843008139952128 is a perfect number, by trial division.
#include "perfect.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Output is buffered, so a full disk or a closed pipe shows up only when the
// buffer is written out: flush and look.
bool outputFailed() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) {
        return false;
    }
    const int error = errno;
    std::cerr << "perfect: cannot write standard output: " << std::strerror(error) << std::endl;
    return true;
}

}  // namespace

int main() {
    const InfInt candidate(std::string("2305843008139952128"));
    std::printf("Check %s...\n", candidate.toString().c_str());
    // Checked before the long search, so that nobody waits for a result that
    // cannot be shown.
    if (outputFailed()) {
        return 1;
    }
    const bool perfect = isPerfect(candidate);
    std::printf("%d\n", perfect ? 1 : 0);
    return outputFailed() ? 1 : 0;
}
