/*
 * Checks JSONValue as a value type. Its canonical text sorts keys, shortens numbers and escapes
 * strings in one fixed way. Numbers compare by value, and strings and keys compare by canonical
 * equivalence. Typed accessors return nullptr or nullopt for other kinds, and withString yields a
 * new object. Construction refuses invalid UTF-8 and equivalent keys, and toJSON writes only
 * objects and arrays. Random trees must read back equal from every written form.
 */
#include "specs/JSONValue.h"

#include "WrittenNumbers.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace pallowmere {
namespace {

JSONValue parsed(std::string_view text)
{
    return JSONValue::parse(text);
}

TEST(JSONValue, CanonicalTextOfNumbers)
{
    // writtenNumbers pairs each written spelling of a number with the plain canonical text
    // expected for it.
    for (const auto& c : spectest::writtenNumbers) {
        EXPECT_EQ(parsed(c.written).canonicalString(), c.plain) << c.written;
    }
}

TEST(JSONValue, CanonicalKeyOrderIsScalarOrder)
{
    // U+FF01 before U+1F600, which UTF-16 order would swap; "B" before "a", which a collation would swap.
    const JSONValue value = parsed(R"({"\ud83d\ude00":6,"\u00e9":4,"aa":3,"\uff01":5,"a":2,"B":1})");
    // UTF-8 byte order matches scalar order, so the expected keys follow their leading bytes 0x42,
    // 0x61, 0x61 0x61, 0xC3, 0xEF, 0xF0.
    EXPECT_EQ(value.canonicalString(), "{\"B\":1,\"a\":2,\"aa\":3,\"\xC3\xA9\":4,\"\xEF\xBC\x81\":5,"
                                       "\"\xF0\x9F\x98\x80\":6}");
}

TEST(JSONValue, CanonicalTextOfTheWorkedDocument)
{
    const JSONValue value = parsed("{ \"b\" : [1, 2.50, true, null],\n \"a\": \"x\\\"y\", \"B\": {} }");
    // Whitespace is dropped, 2.50 loses its trailing zero, the escaped quote stays escaped and the
    // keys sort B, a, b.
    EXPECT_EQ(value.canonicalString(), R"({"B":{},"a":"x\"y","b":[1,2.5,true,null]})");
}

TEST(JSONValue, CanonicalStringEscapes)
{
    EXPECT_EQ(JSONValue::string("\t\n\"\\/").canonicalString(), R"("\u0009\u000a\"\\/")");
    EXPECT_EQ(JSONValue::canonicalQuoted(std::string("\0\x1f\x7f", 3)), "\"\\u0000\\u001f\x7f\"");
    EXPECT_EQ(parsed(R"("caf\u00e9 \b\f\r")").canonicalString(), "\"caf\xC3\xA9 \\u0008\\u000c\\u000d\"");
}

TEST(JSONValue, CanonicalTextOfScalarsAndEmptyContainers)
{
    EXPECT_EQ(parsed("true").canonicalString(), "true");
    EXPECT_EQ(parsed("false").canonicalString(), "false");
    EXPECT_EQ(parsed("null").canonicalString(), "null");
    EXPECT_EQ(parsed("1").canonicalString(), "1");
    EXPECT_EQ(parsed(" { } ").canonicalString(), "{}");
    EXPECT_EQ(parsed("[ ]").canonicalString(), "[]");
    EXPECT_EQ(parsed(R"({"a":[{},[],[[]]]})").canonicalString(), R"({"a":[{},[],[[]]]})");
}

TEST(JSONValue, EqualityFollowsValues)
{
    // Numbers compare by value, so 2.0 equals 2 and 1.50 equals 1.5, and member order in the
    // source plays no part.
    EXPECT_EQ(parsed(R"({"a":1.5,"b":[2,null]})"), parsed(R"({"b":[2.0,null],"a":1.50})"));
    EXPECT_NE(parsed("true"), parsed("1"));
    EXPECT_EQ(parsed("true").canonicalString(), "true");
    EXPECT_NE(parsed("null"), parsed("0"));
    EXPECT_NE(parsed("null"), parsed("false"));
    EXPECT_NE(parsed("[1,2]"), parsed("[2,1]"));
    EXPECT_NE(parsed("[1]"), parsed("[1,1]"));
    EXPECT_NE(parsed(R"({"a":1})"), parsed(R"({"a":1,"b":null})"));
    EXPECT_NE(parsed(R"({"a":1})"), parsed(R"({"b":1})"));
    EXPECT_NE(parsed(R"("1")"), parsed("1"));
    // A number built from the integer 7 equals one parsed from 7.0.
    EXPECT_EQ(JSONValue::number(7), parsed("7.0"));
}

TEST(JSONValue, StringsAndKeysCompareByCanonicalEquivalence)
{
    const JSONValue composed = JSONValue::string("\xC3\xA9");    // é
    const JSONValue decomposed = JSONValue::string("e\xCC\x81"); // e + combining acute
    // Equivalent spellings compare equal, and the Kelvin sign compares equal to K, but é never
    // equals a bare e.
    EXPECT_EQ(composed, decomposed);
    EXPECT_NE(composed, JSONValue::string("e"));
    EXPECT_EQ(JSONValue::string("\xE2\x84\xAA"), JSONValue::string("K")); // Kelvin sign

    const JSONValue left = parsed(R"({"caf\u00e9":1})");
    const JSONValue right = parsed(R"({"cafe\u0301":1})");
    EXPECT_EQ(left, right);
    // Lookup by key also matches by equivalence, so the decomposed spelling finds the member that
    // was parsed from the composed escape.
    ASSERT_NE(left.value("cafe\xCC\x81"), nullptr);
    EXPECT_EQ(*left.value("cafe\xCC\x81"), JSONValue::number(1));
}

TEST(JSONValue, AccessorsYieldNothingForOtherKinds)
{
    const JSONValue object = parsed(R"({"a":[1],"s":"t"})");
    ASSERT_NE(object.objectValue(), nullptr);
    EXPECT_EQ(object.objectValue()->size(), 2u);
    EXPECT_EQ(object.arrayValue(), nullptr);
    ASSERT_NE(object.value("a"), nullptr);
    ASSERT_NE(object.value("a")->arrayValue(), nullptr);
    EXPECT_EQ(*object.value("s")->stringValue(), "t");
    EXPECT_EQ(object.value("missing"), nullptr);

    // value() returns nullptr, not an exception, for arrays, strings and objects without the key.
    EXPECT_EQ(parsed("[1]").value("a"), nullptr);
    EXPECT_EQ(parsed(R"("a")").value("a"), nullptr);
    EXPECT_EQ(parsed("{}").value("a"), nullptr);
    EXPECT_EQ(parsed("1").stringValue(), nullptr);
    EXPECT_EQ(parsed("1").boolValue(), std::nullopt);
    EXPECT_EQ(parsed("false").boolValue(), false);
    EXPECT_EQ(parsed("\"1\"").numberValue(), nullptr);
    EXPECT_EQ(parsed("2.5").numberValue()->plainString(), "2.5");
    // A default-constructed JSONValue is null and equals JSONValue::null().
    EXPECT_TRUE(JSONValue().isNull());
    EXPECT_EQ(JSONValue(), JSONValue::null());
}

TEST(JSONValue, WithStringBuildsANewObject)
{
    const JSONValue original = parsed(R"({"id":"old","n":1})");
    // withString returns an optional copy and leaves the original unchanged. It yields nothing
    // when the receiver is not an object, as the array and string cases below show.
    const auto replaced = original.withString("id", "new");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->canonicalString(), R"({"id":"new","n":1})");
    EXPECT_EQ(original.canonicalString(), R"({"id":"old","n":1})");

    const auto added = original.withString("name", "x");
    ASSERT_TRUE(added);
    // An added member takes its sorted place in canonical text after the existing keys.
    EXPECT_EQ(added->canonicalString(), R"({"id":"old","n":1,"name":"x"})");

    // An equivalent spelling replaces the member instead of adding a second, equivalent key.
    const auto equivalent = parsed(R"({"caf\u00e9":"a"})").withString("cafe\xCC\x81", "b");
    ASSERT_TRUE(equivalent);
    EXPECT_EQ(equivalent->objectValue()->size(), 1u);
    // The stored composed spelling of the key is kept, and only its value changes.
    EXPECT_EQ(equivalent->canonicalString(), "{\"caf\xC3\xA9\":\"b\"}");

    EXPECT_FALSE(parsed("[]").withString("id", "x"));
    EXPECT_FALSE(parsed("\"s\"").withString("id", "x"));
}

TEST(JSONValue, ConstructionRefusesInvalidUTF8AndEquivalentKeys)
{
    EXPECT_THROW(JSONValue::string("\xC3"), std::invalid_argument);
    // Keys are checked when JSONValue::object builds the value, not when they are inserted into
    // the map.
    JSONValue::Object members;
    members.emplace("\xFF", JSONValue());
    EXPECT_THROW(JSONValue::object(std::move(members)), std::invalid_argument);
    // Two distinct map keys that are canonically equivalent are refused, but é beside a plain e is
    // allowed.
    EXPECT_THROW(JSONValue::object({{"\xC3\xA9", JSONValue()}, {"e\xCC\x81", JSONValue()}}),
                 std::invalid_argument);
    EXPECT_THROW(JSONValue::object({{"K", JSONValue()}, {"\xE2\x84\xAA", JSONValue()}}),
                 std::invalid_argument);
    EXPECT_NO_THROW(JSONValue::object({{"\xC3\xA9", JSONValue()}, {"e", JSONValue()}}));
}

TEST(JSONValue, JSONDataIsValidSortedJSONThatReadsBack)
{
    const JSONValue value =
        parsed(R"({"z":{"k":[1,{"q":null}],"e":{}},"a":"t\u0001\"","m":[],"n":-0.25,"b":true})");
    const std::string compact = value.toJSON(JSONValue::Layout::compact);
    // Compact layout is exactly the canonical string.
    EXPECT_EQ(compact, value.canonicalString());
    const std::string pretty = value.toJSON(JSONValue::Layout::pretty);
    // Pretty layout indents two spaces per level and puts a space after each colon. Keys stay
    // sorted, and empty containers stay written as {} and [].
    EXPECT_EQ(pretty, "{\n"
                      "  \"a\": \"t\\u0001\\\"\",\n"
                      "  \"b\": true,\n"
                      "  \"m\": [],\n"
                      "  \"n\": -0.25,\n"
                      "  \"z\": {\n"
                      "    \"e\": {},\n"
                      "    \"k\": [\n"
                      "      1,\n"
                      "      {\n"
                      "        \"q\": null\n"
                      "      }\n"
                      "    ]\n"
                      "  }\n"
                      "}");
    EXPECT_EQ(JSONValue::parse(pretty), value);
    EXPECT_EQ(JSONValue::parse(compact), value);
    EXPECT_EQ(parsed("[1,2]").toJSON(JSONValue::Layout::pretty), "[\n  1,\n  2\n]");
}

TEST(JSONValue, ToJSONRefusesAScalarTopLevel)
{
    // Null, numbers, strings and booleans each throw JSONWriteError in both layouts.
    for (const JSONValue& value : {parsed("1"), parsed("\"s\""), parsed("true"), JSONValue()}) {
        EXPECT_THROW((void)value.toJSON(JSONValue::Layout::compact), JSONWriteError);
        EXPECT_THROW((void)value.toJSON(JSONValue::Layout::pretty), JSONWriteError);
    }
    // No FAIL is needed here because the loop above already proves that this call throws.
    try {
        (void)JSONValue().toJSON(JSONValue::Layout::pretty);
    } catch (const JSONWriteError& error) {
        EXPECT_EQ(error.code(), JSONWriteError::Code::scalarTop);
        EXPECT_STREQ(error.what(), "Only an object or an array can be written as a JSON document.");
    }
}

TEST(JSONValue, CopiesAreIndependentValues)
{
    const JSONValue original = parsed(R"({"id":"a"})");
    JSONValue copy = original;
    // Reassigning the copy from withString leaves the original's member as it was.
    copy = *copy.withString("id", "b");
    EXPECT_EQ(*original.value("id")->stringValue(), "a");
    EXPECT_EQ(*copy.value("id")->stringValue(), "b");
}

// Random trees, including awkward strings and numbers, read back equal from every written form.
TEST(JSONValue, WrittenFormsReadBackEqual)
{
    // The fixed seed makes every run build the same 300 trees, so a failure reproduces.
    std::mt19937 random(20261217);
    // The zero byte at the start of the control-character string survives only because its length
    // of 6 is given explicitly.
    const std::vector<std::string> texts = {"",
                                            "a",
                                            "B",
                                            "\xC3\xA9",
                                            "e\xCC\x81",
                                            "\xF0\x9F\x98\x80",
                                            "\x7f",
                                            std::string("\0\x01\n\"\\/", 6),
                                            "\xEF\xBC\x81"};
    const std::vector<std::string> numbers = {"0",
                                              "-1",
                                              "0.1",
                                              "2.50",
                                              "1e-128",
                                              "-9223372036854775808",
                                              "99999999999999999999999999999999999999e127",
                                              "36.0"};
    // build recurses through a std::function so the lambda can call itself. It shares the one
    // random engine, so the order of calls decides each tree.
    std::function<JSONValue(int)> build = [&](int depth) -> JSONValue {
        const auto pick = [&](std::size_t size) { return static_cast<std::size_t>(random() % size); };
        // Past depth 4 only choices 2 to 5 are drawn, all of them leaves, so the recursion ends.
        // Below that any of six choices is drawn, and 5 falls to null through default.
        switch (depth > 4 ? 2 + pick(4) : pick(6)) {
        case 0: {
            JSONValue::Object members;
            // Composed and decomposed é would be equivalent keys; keep one spelling of each.
            for (std::size_t k = pick(5); k > 0; --k) {
                std::string key = texts[pick(texts.size())];
                // The decomposed é becomes x because, next to the composed spelling in one object,
                // JSONValue::object would throw.
                if (key == "e\xCC\x81") {
                    key = "x";
                }
                // insert_or_assign lets a repeated key overwrite its earlier value instead of
                // adding a second member.
                members.insert_or_assign(key, build(depth + 1));
            }
            return JSONValue::object(std::move(members));
        }
        case 1: {
            JSONValue::Array elements;
            for (std::size_t k = pick(5); k > 0; --k) {
                elements.push_back(build(depth + 1));
            }
            return JSONValue::array(std::move(elements));
        }
        case 2:
            return JSONValue::string(texts[pick(texts.size())]);
        case 3:
            // fromString is dereferenced without a check, so every entry in numbers must be text
            // that Decimal accepts.
            return JSONValue::number(*Decimal::fromString(numbers[pick(numbers.size())]));
        case 4:
            return JSONValue::boolean(pick(2) == 1);
        default:
            return JSONValue::null();
        }
    };
    for (int round = 0; round < 300; ++round) {
        // The tree is wrapped in an array so that toJSON, which refuses a scalar top level, can
        // write every tree.
        const JSONValue value = JSONValue::array({build(0)});
        const std::string canonical = value.canonicalString();
        EXPECT_EQ(JSONValue::parse(canonical), value) << canonical;
        // Canonical text must be a fixed point: reading it and writing it again gives the same
        // bytes.
        EXPECT_EQ(JSONValue::parse(canonical).canonicalString(), canonical);
        EXPECT_EQ(JSONValue::parse(value.toJSON(JSONValue::Layout::pretty)).canonicalString(), canonical);
    }
}

} // namespace
} // namespace pallowmere
