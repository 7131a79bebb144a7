// MArgDatabase against a syntax with every argument kind: what parses, and the host's
// words for what does not.
#include <maya/MArgDatabase.h>

#include "api/api_internal.h"
#include "support/host_fixture.h"

namespace {

class ArgDatabase : public mqtest::HostTest {};

using mqhost::mel::Value;

MSyntax probeSyntax() {
  MSyntax s;
  s.enableQuery();
  s.enableEdit();
  s.addFlag("-b", "-bool", MSyntax::kBoolean);
  s.addFlag("-i", "-int", MSyntax::kLong);
  s.addFlag("-u", "-unsigned", MSyntax::kUnsigned);
  s.addFlag("-d", "-double", MSyntax::kDouble);
  s.addFlag("-s", "-string", MSyntax::kString);
  s.addFlag("-r", "-range", MSyntax::kLong, MSyntax::kLong);
  s.addFlag("-m", "-multi", MSyntax::kString);
  s.makeFlagMultiUse("-m");
  s.addFlag("-n", "-none");
  s.setObjectType(MSyntax::kStringObjects, 1, 2);
  return s;
}

struct Row {
  const char* name;
  std::vector<Value> args;
  const char* error;  // null: parses
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class ArgDatabaseTest : public mqtest::HostTest, public ::testing::WithParamInterface<Row> {};

TEST_P(ArgDatabaseTest, ParsesOrReportsInTheHostsWords) {
  const Row& row = GetParam();
  MStatus st;
  MArgDatabase db(probeSyntax(), mqhost::ArgAccess::make(row.args), &st);
  if (!row.error) {
    EXPECT_TRUE(st) << sink.transcript();
    EXPECT_TRUE(errors().empty()) << sink.transcript();
  } else {
    EXPECT_EQ(st, MS::kInvalidParameter);
    ASSERT_EQ(errors().size(), 1u) << sink.transcript();
    EXPECT_EQ(errors()[0], row.error);
  }
}

const Row kRows[] = {
    {"plain_object", {Value("cam")}, nullptr},
    {"every_kind", {Value("-b"), Value("on"), Value("-i"), Value(-3), Value("-u"), Value("7"), Value("-d"), Value(2),
                    Value("-s"), Value(4.5), Value("-r"), Value(1), Value(5), Value("cam")}, nullptr},
    {"long_names", {Value("-int"), Value(1), Value("-none"), Value("cam")}, nullptr},
    {"multi_use", {Value("-m"), Value("a"), Value("-m"), Value("b"), Value("cam")}, nullptr},
    {"array_object_expands", {Value(std::vector<std::string>{"a", "b"})}, nullptr},
    {"query_flags_take_no_args", {Value("-q"), Value("-s"), Value("cam")}, nullptr},
    {"unknown_flag", {Value("-zz"), Value("cam")}, "Invalid flag: -zz"},
    {"flag_after_objects", {Value("cam"), Value("-i")}, "Flags must come before objects: -i"},
    {"missing_argument_at_end", {Value("-i")}, "Missing argument for flag -i: expected int"},
    {"flag_where_argument_goes", {Value("-i"), Value("-n"), Value("cam")}, "Missing argument for flag -i: expected int"},
    {"text_for_int", {Value("-i"), Value("abc"), Value("cam")}, "Invalid argument for flag -i: 'abc' is not an int"},
    {"fraction_for_int", {Value("-i"), Value(1.5), Value("cam")}, "Invalid argument for flag -i: '1.5' is not an int"},
    {"negative_unsigned", {Value("-u"), Value(-1), Value("cam")},
     "Invalid argument for flag -u: '-1' is not an unsigned int"},
    {"bad_bool", {Value("-b"), Value("maybe"), Value("cam")}, "Invalid argument for flag -b: 'maybe' is not a bool"},
    // A literal past a double's range reads as infinity; no flag holds it.
    {"infinite_double", {Value("-d"), Value(1e308 * 10), Value("cam")}, "Invalid argument for flag -d: 'inf' is not a float"},
    {"array_for_string", {Value("-s"), Value(std::vector<int>{1}), Value("cam")},
     "Invalid argument for flag -s: an array is not a string"},
    {"second_use_of_single_flag", {Value("-n"), Value("-none"), Value("cam")}, "Flag -none may only be used once"},
    {"edit_and_query", {Value("-e"), Value("-q"), Value("cam")}, "Edit and query flags cannot be used together"},
    {"too_few_objects", {Value("-n")}, "Not enough objects or values."},
    {"too_many_objects", {Value("a"), Value("b"), Value("c")}, "Too many objects or values."},
};

INSTANTIATE_TEST_SUITE_P(Table, ArgDatabaseTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

TEST_F(ArgDatabase, ArgDatabaseGivesTypedValuesAndModes) {
  MStatus st;
  MArgDatabase db(probeSyntax(),
                  mqhost::ArgAccess::make({Value("-e"), Value("-b"), Value("off"), Value("-i"), Value("12"),
                                           Value("-u"), Value(7), Value("-d"), Value(3), Value("-s"), Value(2.5),
                                           Value("-r"), Value(4), Value(9), Value("-m"), Value("x"), Value("-m"),
                                           Value("y"), Value("persp"), Value("top")}),
                  &st);
  ASSERT_TRUE(st) << sink.transcript();
  EXPECT_TRUE(db.isEdit());
  EXPECT_FALSE(db.isQuery());
  bool b = true;
  int i = 0, r0 = 0, r1 = 0;
  unsigned int u = 0;
  double d = 0;
  MString s;
  EXPECT_TRUE(db.getFlagArgument("-b", 0, b));
  EXPECT_FALSE(b);
  EXPECT_TRUE(db.getFlagArgument("-int", 0, i));
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(db.getFlagArgument("-u", 0, u));
  EXPECT_EQ(u, 7u);
  EXPECT_TRUE(db.getFlagArgument("-d", 0, d));
  EXPECT_EQ(d, 3.0);
  EXPECT_TRUE(db.getFlagArgument("-s", 0, s));
  EXPECT_EQ(s, "2.5");
  EXPECT_TRUE(db.getFlagArgument("-r", 0, r0));
  EXPECT_TRUE(db.getFlagArgument("-r", 1, r1));
  EXPECT_EQ(r0 * 10 + r1, 49);
  EXPECT_FALSE(db.getFlagArgument("-r", 2, r1));
  EXPECT_FALSE(db.getFlagArgument("-n", 0, i));  // a flag that was not given
  ASSERT_EQ(db.numberOfFlagUses("-m"), 2u);
  MArgList second;
  EXPECT_TRUE(db.getFlagArgumentList("-multi", 1, second));
  EXPECT_EQ(second.asString(0), "y");
  MStringArray objs;
  db.getObjects(objs);
  ASSERT_EQ(objs.length(), 2u);
  EXPECT_EQ(objs[0], "persp");
  EXPECT_EQ(objs[1], "top");
}

// Lists are shared on copy: adding to one copy must leave the other as it was, and a list
// built an argument at a time must keep every argument.
TEST(ArgList, AddingToACopyLeavesTheOriginal) {
  MArgList original;
  for (int i = 0; i < 1000; ++i) original.addArg(i);
  MArgList copy = original;
  copy.addArg(MString("more"));
  original.addArg(2.5);
  ASSERT_EQ(original.length(), 1001u);
  ASSERT_EQ(copy.length(), 1001u);
  EXPECT_EQ(original.asInt(999), 999);
  EXPECT_EQ(original.asDouble(1000), 2.5);
  EXPECT_EQ(copy.asString(1000), "more");
  EXPECT_EQ(copy.asInt(0), 0);
}

}  // namespace
