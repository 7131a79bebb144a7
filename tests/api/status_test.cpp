// MStatus as plug-ins use it: comparisons through either name of its codes, and the
// status-checking macros.
#include <gtest/gtest.h>

#include <maya/MStatus.h>
#include <maya/MString.h>

namespace {

// Codes stand on either side of the operators, as each order can need its own overload. Two
// different failures are compared as well, since a check for mere failure would not notice them
// being mixed up.
TEST(StatusTest, ComparesWithItsCodesUnderEitherName) {
  const MStatus ok;
  const MStatus failed(MS::kFailure);
  const MStatus missing(MStatus::kNotFound);
  EXPECT_TRUE(ok == MStatus::kSuccess);
  EXPECT_TRUE(ok == MS::kSuccess);
  EXPECT_TRUE(MStatus::kSuccess == ok);
  EXPECT_FALSE(ok != MS::kSuccess);
  EXPECT_FALSE(failed == MStatus::kSuccess);
  EXPECT_TRUE(failed != MStatus::kSuccess);
  EXPECT_TRUE(MS::kFailure == failed);
  EXPECT_TRUE(missing == MS::kNotFound);
  EXPECT_FALSE(missing == MStatus::kFailure);
  EXPECT_TRUE(failed != missing);
  EXPECT_TRUE(static_cast<bool>(ok));
  EXPECT_FALSE(static_cast<bool>(failed));
  EXPECT_EQ(missing.statusCode(), MStatus::kNotFound);
  EXPECT_EQ(MString("Not Found"), missing.errorString());
}

// reachedEnd is left untouched when the macro returns early, which lets the test tell that from
// running to the end.
MStatus returnsIt(MStatus in, bool& reachedEnd) {
  CHECK_MSTATUS_AND_RETURN_IT(in);
  reachedEnd = true;
  return MS::kSuccess;
}

// Covers the macro form for functions that do not return an MStatus: -1 can only come from the
// macro.
int returnsValue(MStatus in) {
  CHECK_MSTATUS_AND_RETURN(in, -1);
  return 1;
}

TEST(StatusTest, CheckingMacrosReturnOnFailureAndNameThePlace) {
  bool reached = false;
  EXPECT_EQ(returnsIt(MS::kInvalidParameter, reached), MS::kInvalidParameter);
  EXPECT_FALSE(reached);
  EXPECT_EQ(returnsIt(MS::kSuccess, reached), MS::kSuccess);
  EXPECT_TRUE(reached);
  EXPECT_EQ(returnsValue(MS::kFailure), -1);
  EXPECT_EQ(returnsValue(MS::kSuccess), 1);
  EXPECT_TRUE(MFAIL(MStatus(MS::kFailure)));
  EXPECT_FALSE(MFAIL(MStatus()));

  testing::internal::CaptureStderr();
  CHECK_MSTATUS(MStatus(MS::kNotImplemented));
  CHECK_MSTATUS(MStatus());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("status_test.cpp:"), std::string::npos) << err;
  EXPECT_NE(err.find("Not Implemented"), std::string::npos) << err;
  // The first newline being the last character means exactly one line was printed. Empty output
  // would also pass, as both sides become npos, but the two searches above rule that out.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line for the one failure: " << err;
}

}  // namespace
