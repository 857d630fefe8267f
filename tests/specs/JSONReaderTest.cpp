/*
 * Checks the strict JSON reader through JSONValue::parse. Each refused input must throw a
 * JSONParseError whose code names the reason and whose message begins with the byte offset of the
 * fault. Accepted input must read to the expected values, and numbers must keep their exact value.
 * Further tests cover the option that refuses a scalar at the top level and the nesting bound,
 * including input so deep that only an early depth check can stop it.
 */
#include "specs/JSONValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pallowmere {
namespace {

using Code = JSONParseError::Code;

// Each case pairs a text with the single error code the reader must report, so a right rejection
// for the wrong reason still fails.
TEST(JSONReader, RefusesBadInputWithItsReason)
{
    const struct
    {
        std::string text;
        Code code;
    } cases[] = {
        {"", Code::syntax},
        {"   ", Code::syntax},
        {"{} x", Code::syntax},
        {"{}{}", Code::syntax},
        {"[1,]", Code::syntax},
        {"{\"a\":1,}", Code::syntax},
        {"{\"a\" 1}", Code::syntax},
        {"{a:1}", Code::syntax},
        {"['a']", Code::syntax},
        {"NaN", Code::syntax},
        {"[Infinity]", Code::syntax},
        {"[-Infinity]", Code::syntax},
        {"[nan]", Code::syntax},
        {"tru", Code::syntax},
        {"nul", Code::syntax},
        {"\"abc", Code::syntax},
        {"[\"abc]", Code::syntax},
        {"{\"a\":1", Code::syntax},
        {"[1", Code::syntax},
        {"\"a\\q\"", Code::syntax},
        {"\"\\u12\"", Code::syntax},
        {"\"\\u12g4\"", Code::syntax},
        {"\"tab\there\"", Code::syntax},
        {std::string("\"nul\0\"", 6), Code::syntax},
        {"01", Code::syntax},
        {"-", Code::syntax},
        {"1.", Code::syntax},
        {".5", Code::syntax},
        {"+1", Code::syntax},
        {"1e", Code::syntax},
        {"0x10", Code::syntax},
        {"\"\xC3\"", Code::invalidUTF8},
        {"\"\xFF\"", Code::invalidUTF8},
        {"\"\x80\"", Code::invalidUTF8},
        {"\"\xC0\xAF\"", Code::invalidUTF8},         // overlong "/"
        {"\"\xE0\x80\xAF\"", Code::invalidUTF8},     // overlong
        {"\"\xED\xA0\x80\"", Code::invalidUTF8},     // encoded surrogate
        {"\"\xF4\x90\x80\x80\"", Code::invalidUTF8}, // above U+10FFFF
        {"\"\\ud800\"", Code::invalidUTF8},
        {"\"\\udc00\"", Code::invalidUTF8},
        {"\"\\ud800\\u0041\"", Code::invalidUTF8},
        {"\"\\ud800x\"", Code::invalidUTF8},
        {"[1e-200]", Code::numberOutOfRange},
        {"[1e300]", Code::numberOutOfRange},
        {"[1.7976931348623157e308]", Code::numberOutOfRange},
        {"[1e99999]", Code::numberOutOfRange},
        {"[1234567890123456789012345678901234567891]", Code::numberOutOfRange},
        {R"({"a":1,"a":2})", Code::duplicateKey},
        {R"({"a":1,"b":{"x":1,"x":1}})", Code::duplicateKey},
        {R"({"caf\u00e9":1,"cafe\u0301":2})", Code::duplicateKey},
        {"{\"\\u00e9\":1,\"\xC3\xA9\":2}", Code::duplicateKey},
        {"{\"K\":1,\"\xE2\x84\xAA\":2}", Code::duplicateKey}, // Kelvin sign is K
    };
    // Only JSONParseError is caught, so any other exception type escapes and fails the test. An
    // accepted text is reported through ADD_FAILURE rather than ending the loop, so every case
    // still runs.
    for (const auto& c : cases) {
        try {
            (void)JSONValue::parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const JSONParseError& error) {
            EXPECT_EQ(error.code(), c.code) << c.text << " -> " << error.what();
            EXPECT_NE(std::string(error.what()).find("Invalid JSON at byte"), std::string::npos);
        }
    }
}

TEST(JSONReader, ErrorsNameWhereTheFaultIs)
{
    try {
        (void)JSONValue::parse(R"({"a":1,"a":2})");
        FAIL();
    } catch (const JSONParseError& error) {
        // Offset 7 is where the second "a" key begins, because `{"a":1,` fills bytes 0 to 6. The
        // fault is placed at the repeated key, not at its value or at the end of the object.
        EXPECT_EQ(error.offset(), 7u);
        EXPECT_STREQ(error.what(), "Invalid JSON at byte 7: duplicate key \"a\".");
    }
}

TEST(JSONReader, AcceptsStrictJSON)
{
    EXPECT_EQ(JSONValue::parse(" \t\r\n{\"a\" : [ 1 , -0.5e1 , \"\\u00e9\\/\" ] } \n").canonicalString(),
              "{\"a\":[1,-5,\"\xC3\xA9/\"]}");
    // A surrogate-pair escape combines into a single four-byte UTF-8 sequence, while the lone or
    // broken surrogates above are refused as invalidUTF8.
    EXPECT_EQ(*JSONValue::parse(R"("\ud83d\ude00")").stringValue(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(*JSONValue::parse("\"\xF4\x8F\xBF\xBF\"").stringValue(), "\xF4\x8F\xBF\xBF");
    EXPECT_EQ(*JSONValue::parse(R"("\u0000")").stringValue(), std::string(1, '\0'));
    // A leading UTF-8 byte-order mark is skipped rather than refused.
    EXPECT_EQ(JSONValue::parse("\xEF\xBB\xBF{}").canonicalString(), "{}");
    // Distinct keys that only look alike stay distinct.
    EXPECT_EQ(JSONValue::parse(R"({"a":1,"A":2,"a ":3})").objectValue()->size(), 3u);
}

TEST(JSONReader, NumbersKeepTheirExactValue)
{
    const JSONValue value = JSONValue::parse(R"([9223372036854775807,-9223372036854775808,0.1,36.0,
        12345678901234567890123,2097152])");
    const JSONValue::Array& numbers = *value.arrayValue();
    // int64Value gives a value only for a whole number within int64 range. So 36.0 qualifies,
    // while the 23-digit integer at index 4 yields nothing yet keeps all its digits in canonical
    // text.
    EXPECT_EQ(numbers[0].numberValue()->int64Value(), INT64_MAX);
    EXPECT_EQ(numbers[1].numberValue()->int64Value(), INT64_MIN);
    EXPECT_EQ(numbers[2].numberValue()->doubleValue(), 0.1);
    EXPECT_EQ(numbers[3].numberValue()->int64Value(), 36);
    EXPECT_EQ(numbers[4].canonicalString(), "12345678901234567890123");
    EXPECT_FALSE(numbers[4].numberValue()->int64Value());
    EXPECT_EQ(numbers[5].numberValue()->int64Value(), 2097152);
}

TEST(JSONReader, ScalarTopLevelCanBeRefused)
{
    // The designated initializer leaves every other option at its default.
    const JSONParseOptions documentsOnly{.allowScalarTop = false};
    for (const char* text : {"1", "\"s\"", "true", "null"}) {
        EXPECT_NO_THROW((void)JSONValue::parse(text));
        try {
            (void)JSONValue::parse(text, documentsOnly);
            ADD_FAILURE() << text;
        } catch (const JSONParseError& error) {
            EXPECT_EQ(error.code(), Code::scalarTop);
        }
    }
    EXPECT_NO_THROW((void)JSONValue::parse("[]", documentsOnly));
}

TEST(JSONReader, NestingIsBounded)
{
    // nested(n) builds n opening brackets followed by n closing ones, so the depth equals n.
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    // The default bound is 512 levels: a depth of 512 is read and 513 is refused.
    EXPECT_NO_THROW((void)JSONValue::parse(nested(512)));
    EXPECT_THROW((void)JSONValue::parse(nested(513)), JSONParseError);
    EXPECT_NO_THROW((void)JSONValue::parse(nested(64), {.maxDepth = 64}));
    // With maxDepth 3, the object, array and inner object fit exactly; the extra empty array in
    // the next case makes a fourth level.
    EXPECT_NO_THROW((void)JSONValue::parse(R"({"a":[{"b":1}]})", {.maxDepth = 3}));
    EXPECT_THROW((void)JSONValue::parse(R"({"a":[{"b":[]}]})", {.maxDepth = 3}), JSONParseError);

    // Far deeper than any stack could recurse: refused at the bound, before the stack is at risk.
    const std::string hostile = std::string(1'000'000, '[') + std::string(1'000'000, '{');
    // Offset 512 is the first bracket past the bound. It shows the reader stops there instead of
    // reading on through the two-million-byte input.
    try {
        (void)JSONValue::parse(hostile);
        FAIL();
    } catch (const JSONParseError& error) {
        EXPECT_EQ(error.code(), Code::tooDeep);
        EXPECT_EQ(error.offset(), 512u);
    }
}

} // namespace
} // namespace pallowmere
