/*
 * Reads a 19-digit value, prints it back and takes its root.
 */
#include <bigint/InfInt.hpp>
#include <gtest/gtest.h>
TEST(Smoke, Candidate) {
  InfInt n(std::string("2305843008139952128"));
  EXPECT_EQ(n.toString(), "2305843008139952128");
  EXPECT_EQ(n.intSqrt().toString(), "1518500249");
}
