#include "perfect.hpp"

#include <cstdio>

bool isPerfect(InfInt n) {
    InfInt divisorSum(1);
    InfInt i;
    const InfInt root = n.intSqrt();
    i = 2;
    // Every divisor pair d, n / d with d <= root is found at its smaller
    // member; the partner is added only when it is a different number.
    while (i < root + InfInt(1)) {
        if (i % InfInt(1000000) == InfInt(0)) {
            std::printf("%s of %s\n", i.toString().c_str(), root.toString().c_str());
        }
        if (n % i == InfInt(0)) {
            divisorSum += i;
            if (n / i != i) {
                divisorSum += n / i;
            }
        }
        i++;
    }
    // 1 is a divisor of every n, but a proper one only of values above 1.
    return InfInt(1) < n && n == divisorSum;
}
