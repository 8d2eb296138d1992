// The perfect-number test by trial division over divisor pairs.
#pragma once

#include <bigint/InfInt.hpp>

// True when n equals the sum of its divisors other than itself.  Prints a
// progress line "<i> of <root>" on standard output for every trial divisor i
// that is a multiple of 1000000.  Values below 2 are not perfect.
bool isPerfect(InfInt n);
