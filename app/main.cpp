// Decides whether 2305843008139952128 is a perfect number, by trial division.
#include "perfect.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main() {
    const InfInt candidate(std::string("2305843008139952128"));
    std::printf("Check %s...\n", candidate.toString().c_str());
    const bool perfect = isPerfect(candidate);
    std::printf("%d\n", perfect ? 1 : 0);

    // Output is buffered: a full disk or a closed pipe shows up only here.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno;
        std::cerr << "perfect: cannot write standard output: " << std::strerror(error) << std::endl;
        return 1;
    }
    return 0;
}
