// Fixed-column record input: descriptor lists walked over records, field
// conversions, and the errors a user sees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/error.h"
#include "core/fixed_reader.h"

namespace {

using tarvo::InputError;
using tarvo::RecordFile;
using tarvo::Target;

// Fills in a throwaway name, record and column, because the conversions it serves are meant to
// succeed; a field that is refused throws InputError and fails the test that called it.
float real_of(std::string_view field, int decimals) { return tarvo::convert_real_field(field, decimals, "f", 1, 1); }

TEST(FixedFields, RealConversions) {
  struct Case {
    const char* field;
    int decimals;
    float expected;
  };
  // The decimals count applies just when the field has no point: "    125" with 2 gives 1.25, and
  // "   1.25" with 2 stays 1.25. An exponent is applied on top of that scaling.
  const Case cases[] = {
      {"      5", 2, 0.05f},       // no point: the digits scaled by 10^-d
      {"     5.", 2, 5.0f},        // a point reads as written
      {"    125", 2, 1.25f},
      {"   1.25", 2, 1.25f},
      {" -1.5E2", 2, -150.0f},
      {"1.5d+02", 0, 150.0f},      // D exponent
      {"  1.5-2", 0, 0.015f},      // bare sign exponent
      {"   25+1", 1, 25.0f},       // 2.5 times ten
      {" 1 2. 5", 1, 12.5f},       // blanks ignored wherever they stand
      {"       ", 3, 0.0f},        // blank field
      {"", 3, 0.0f},
      {"+.5", 0, 0.5f},
      {"0.1", 0, 0.1f},            // nearest single-precision value
      {"1e39", 0, INFINITY},       // beyond single precision
      {"1e-50", 0, 0.0f},
  };
  // EXPECT_EQ compares floats exactly, so a result one rounding step off fails. It does not tell
  // 0.0 from -0.0.
  for (const Case& c : cases) EXPECT_EQ(real_of(c.field, c.decimals), c.expected) << '"' << c.field << '"';
}

TEST(FixedFields, IntegerConversions) {
  struct Case {
    const char* field;
    std::int32_t expected;
  };
  // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int,
  // and the minus sign would be applied only after the literal.
  const Case cases[] = {{"   1 2", 12}, {"    -7", -7}, {"+3", 3}, {"      ", 0}, {"2147483647", 2147483647},
                        {"-2147483648", -2147483647 - 1}};
  for (const Case& c : cases)
    EXPECT_EQ(tarvo::convert_integer_field(c.field, "f", 1, 1), c.expected) << '"' << c.field << '"';
}

TEST(FixedFields, BadValuesNameFileRecordColumnAndField) {
  struct Case {
    bool integer;
    const char* field;
    const char* message;
  };
  // Text that is no integer at all is a bad value, while well-formed digits outside 32 bits are an
  // overflow: 2147483648 is one past the largest value. Reals differ, since a magnitude too large
  // converts to infinity without an error.
  const Case cases[] = {
      {false, "1.2.3", "in.txt:4:8: Bad value during floating point read: \"1.2.3\""},
      {false, "abc", "in.txt:4:8: Bad value during floating point read: \"abc\""},
      {false, "1.5E", "in.txt:4:8: Bad value during floating point read: \"1.5E\""},
      {false, "-", "in.txt:4:8: Bad value during floating point read: \"-\""},
      {true, "1.0", "in.txt:4:8: Bad value during integer read: \"1.0\""},
      {true, "12a", "in.txt:4:8: Bad value during integer read: \"12a\""},
      {true, "2147483648", "in.txt:4:8: Value overflowed during integer read: \"2147483648\""},
      {true, "-99999999999", "in.txt:4:8: Value overflowed during integer read: \"-99999999999\""},
  };
  for (const Case& c : cases) {
    try {
      if (c.integer) tarvo::convert_integer_field(c.field, "in.txt", 4, 8);
      else tarvo::convert_real_field(c.field, 2, "in.txt", 4, 8);
      // Reached only when the conversion returned normally; without it, a bad field that was
      // accepted would pass unnoticed.
      ADD_FAILURE() << "no error for " << c.field;
    } catch (const InputError& error) {
      EXPECT_EQ(error.message(), c.message);
    }
  }
}

TEST(FixedRecords, ListReversionFillsSixteenPerRecord) {
  std::string text;
  // Each record holds 16 fields of 7 columns, 48 in all, but only 40 values are asked for, so the
  // third record is used in part.
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 16; ++k) text += "  1.000";
    text += "\n";
  }
  text += "after\n";
  RecordFile file("m.txt", text);
  float values[40];
  std::memset(values, 0, sizeof values);
  // The list holds 16 fields, so it is walked again for the targets left over, each time on a new
  // record: 16 + 16 + 8 = 40.
  file.read("(16F7.3)", {std::span<float>(values)});
  for (float v : values) EXPECT_EQ(v, 1.0f);
  // The number is that of the record last read, not of the next one. The eight unread fields of
  // record 3 are dropped, so the next read starts at "after".
  EXPECT_EQ(file.record_number(), 3);
  char rest[5];
  file.read("(a5)", {Target::text(rest, 5)});
  EXPECT_EQ(std::string(rest, 5), "after");
}

TEST(FixedRecords, GroupRepeatAcrossRecords) {
  // "(a72,10(/i5))": a 72-column text record, then ten records of one integer.
  std::string text = "a title that is shorter than the field\n";
  // The numbers stand at the left of a five-column field that the record does not fill. The
  // missing columns are ignored like blanks and not taken as zeros, so "11" reads as 11, not
  // 11000.
  for (int k = 1; k <= 10; ++k) text += std::to_string(k * 11) + "\n";
  RecordFile file("c.txt", text);
  char title[72];
  std::int32_t values[10] = {};
  // The slash stands before i5 inside the group, so each repeat moves to a new record first: the
  // title comes from record 1 and the integers from records 2 to 11.
  file.read("(a72,10(/i5))", {Target::text(title, 72), std::span<std::int32_t>(values)});
  EXPECT_EQ(std::string(title, 38), "a title that is shorter than the field");
  EXPECT_EQ(std::string(title + 38, 34), std::string(34, ' '));  // blanks past the record's end
  for (int k = 0; k < 10; ++k) EXPECT_EQ(values[k], (k + 1) * 11);
}

TEST(FixedRecords, SkipsAndMixedFields) {
  // "(i5,f6.2,2x,a20)": integer in columns 1-5, real in 6-11, text in 14-33.
  RecordFile file("x.txt", "   42  1.25xxThe text field here...zz\n");
  std::int32_t n = 0;
  float v = 0;
  char t[20];
  // The 2x descriptor moves past columns 12 and 13 without using up a target, which is why four
  // descriptors serve three targets.
  file.read("(i5,f6.2,2x,a20)", {n, v, Target::text(t, 20)});
  EXPECT_EQ(n, 42);
  EXPECT_EQ(v, 1.25f);
  EXPECT_EQ(std::string(t, 20), "The text field here.");
}

TEST(FixedRecords, TextLengthRules) {
  RecordFile file("t.txt", "abcdefghij\nabc\n");
  char narrow[4];
  char wide[6];
  file.read("(a10)", {Target::text(narrow, 4)});  // wider field: rightmost characters
  EXPECT_EQ(std::string(narrow, 4), "ghij");
  file.read("(a3)", {Target::text(wide, 6)});  // narrower field: padded with blanks
  EXPECT_EQ(std::string(wide, 6), "abc   ");
}

TEST(FixedRecords, CommaEndsNumericFieldsButNotTextFields) {
  // Without the comma rule i5 would take the five columns "1,2.5" and fail. The comma ends the
  // field after "1", and the next field starts just behind it, whatever width was declared.
  RecordFile file("k.txt", "1,2.5,   7\na,b\n");
  std::int32_t a = 0, c = 0;
  float b = 0;
  file.read("(i5,f7.2,i5)", {a, b, c});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2.5f);
  EXPECT_EQ(c, 7);
  char t[3];
  file.read("(a3)", {Target::text(t, 3)});
  EXPECT_EQ(std::string(t, 3), "a,b");
}

// Skips repeated by nested groups carry the position far past any record; the
// fields there read as blanks (the fuzzer found the column count overflowing).
TEST(FixedRecords, SkipsFarPastTheRecordReadBlanks) {
  // The skips add 200 * 200 * 99999 = 3,999,960,000 columns, more than a signed 32-bit column
  // count can hold.
  RecordFile file("far.txt", "    5\n");
  // The 99 shows that the field was really converted: a blank field must store 0, not leave the
  // target alone.
  std::int32_t near = 0, far = 99;
  file.read("(i5,200(200(99999x)),i5)", {near, far});
  EXPECT_EQ(near, 5);
  EXPECT_EQ(far, 0);
}

TEST(FixedRecords, LineEndsAndShortRecords) {
  // Line feed, carriage return with line feed, a lone carriage return and a missing final line end
  // must all give the same two records. If the pair counted as two ends, the second read would
  // meet an empty record.
  for (const char* text : {"  1.5\n     7\n", "  1.5\r\n     7\r\n", "  1.5\r     7", "  1.5\n     7"}) {
    RecordFile file("e.txt", text);
    float v = 0;
    std::int32_t n = 0, missing = 99;
    file.read("(f5.1)", {v});
    file.read("(2i6)", {n, missing});  // the short record's missing columns read as blanks
    EXPECT_EQ(v, 1.5f);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(missing, 0);
  }
}

TEST(FixedRecords, StridedTargetsFillMatrixRows) {
  // A row of a 3x3 matrix stored first index fastest: elements 3 apart.
  RecordFile file("s.txt", "  1  2  3\n");
  std::int32_t matrix[9] = {};
  // Starting at element 1, three elements three apart are 1, 4 and 7, the second row of the
  // matrix.
  file.read("(3I3)", {Target::strided(&matrix[1], 3, 3)});
  EXPECT_EQ(matrix[1], 1);
  EXPECT_EQ(matrix[4], 2);
  EXPECT_EQ(matrix[7], 3);
}

TEST(FixedRecords, SlashAfterLastTargetStillMovesOn) {
  RecordFile file("s.txt", "1\nskipped\n3\n");
  std::int32_t a = 0, b = 0;
  // The slash is carried out although no target is left: it moves on to "skipped", and the next
  // read call then begins with the record after that.
  file.read("(i1/)", {a});
  file.read("(i1)", {b});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
}

TEST(FixedRecords, EndOfFileNamesTheRecordItNeeded) {
  RecordFile file("short.txt", "1\n2\n");
  std::int32_t values[3];
  try {
    // One field per record and three targets need three records. The third is missing, so the
    // message names record 3 and gives no column.
    file.read("(i5)", {std::span<std::int32_t>(values)});
    ADD_FAILURE() << "no end of file";
  } catch (const InputError& error) {
    EXPECT_EQ(error.message(), "short.txt:3: End of file");
  }
  // An empty text has no record at all. It must not pass for one blank record, which would read as
  // 0.
  RecordFile empty("empty.txt", "");
  std::int32_t n;
  EXPECT_THROW(empty.read("(i7)", {n}), InputError);
}

TEST(FixedRecords, DescriptorListsIgnoreBlanksAndCase) {
  RecordFile upper("u.txt", "label            12.5\n");
  RecordFile spaced("s.txt", "label            12.5\n");
  char l1[17], l2[17];
  float v1 = 0, v2 = 0;
  // The label field takes columns 1 to 17 and the number field 18 to 34. The record ends before
  // that, so the rest of the number field counts as blanks.
  upper.read("(A17,F17.0)", {Target::text(l1, 17), v1});
  spaced.read("(a17, f17.0)", {Target::text(l2, 17), v2});
  EXPECT_EQ(v1, 12.5f);
  EXPECT_EQ(v2, 12.5f);
  EXPECT_EQ(std::string(l1, 17), std::string(l2, 17));
}

TEST(FixedRecords, MultiRecordListWithGroupsAndReversion) {
  // "(a24/2f6.1,f7.1/3f6.2,/f6.3,/2f4.0,/i5,4f6.2)"
  std::string text =
      "Site name               \n"
      "  10.5  20.5  100.5\n"
      "  1.25  2.50  3.75\n"
      " 0.125\n"
      "  12  34\n"
      "    9  1.00  2.00  3.00  4.00\n";
  RecordFile file("site.txt", text);
  char name[24];
  float a[3], b[3], c, d[2], e[4];
  std::int32_t n = 0;
  // Targets and descriptors need not line up: the three elements of a are filled by 2f6.1 and then
  // f7.1. A comma next to a slash adds no extra record.
  file.read("(a24/2f6.1,f7.1/3f6.2,/f6.3,/2f4.0,/i5,4f6.2)",
            {Target::text(name, 24), std::span<float>(a), std::span<float>(b), c, std::span<float>(d), n,
             std::span<float>(e)});
  EXPECT_EQ(a[2], 100.5f);
  EXPECT_EQ(b[1], 2.5f);
  EXPECT_EQ(c, 0.125f);
  // f4.0 scales by nothing, so the digits "34" without a point stay 34.
  EXPECT_EQ(d[1], 34.0f);
  EXPECT_EQ(n, 9);
  EXPECT_EQ(e[3], 4.0f);
}

TEST(FixedRecords, MalformedDescriptorListsAreRefusedNotWalked) {
  // A zero repeat count would never use up the targets.
  // Empty groups, and groups repeated so often that walking them would take
  // ages without reading a field, are refused too.
  for (const char* format : {"(0F7.3)", "(i5", "i5)", "(2(i5)", "(q5)", "(f)", "(0(i5))", "(i5,())",
                             "(99999(99999(/)),i5)"}) {
    RecordFile file("d.txt", "1\n2\n");
    std::int32_t n;
    // A bad list is expected as std::logic_error, whereas bad data is caught as InputError
    // elsewhere in these tests. The nested slashes would ask for 99999 * 99999, nearly ten
    // billion, record moves.
    EXPECT_THROW(file.read(format, {n}), std::logic_error) << format;
  }
}

TEST(FixedRecords, OpenOldReportsMissingFileAndOpenWithoutStatusCreatesIt) {
  // mkdtemp writes the directory's final name over the X characters, so this has to be a writable
  // array.
  char directory[] = "/tmp/tarvo-reader-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  std::string missing = std::string(directory) + "/absent.txt";
  try {
    // The blanks added here must be trimmed from the name before the file is looked up, and the
    // message must show the name without them.
    RecordFile::open(missing + "   ", tarvo::OpenStatus::old);
    ADD_FAILURE() << "opened a missing file";
  } catch (const InputError& error) {
    EXPECT_EQ(error.message(), missing + ": File '" + missing + "' does not exist");
  }
  RecordFile created = RecordFile::open(missing, tarvo::OpenStatus::none);
  EXPECT_EQ(created.name(), missing);
  std::int32_t n;
  EXPECT_THROW(created.read("(i7)", {n}), InputError);  // the new file is empty
  // The file has to go first, since rmdir removes only an empty directory.
  std::remove(missing.c_str());
  rmdir(directory);
}

}  // namespace
