/*
 * Checks ContentHash::sha256Hex on raw text against fixed digests, and checks that each digest is
 * written as exactly 64 lowercase hex digits. For a JSONValue the hash is taken of its
 * canonicalString. The tests show that this ignores layout, member order, escape choice and number
 * spelling, while any change to a value, a type or the set of members changes the hash. Non-ASCII
 * text enters the hash as its raw UTF-8 bytes.
 */
#include "specs/ContentHash.h"

#include "specs/JSONValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace pallowmere {
namespace {

TEST(ContentHash, Sha256OfKnownInputs)
{
    EXPECT_EQ(ContentHash::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ContentHash::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ContentHash::sha256Hex("{}"),
              "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
    // Parsing "{ }" and hashing the value gives the same digest as the text "{}", because the
    // canonical form drops whitespace.
    EXPECT_EQ(ContentHash::sha256Hex(JSONValue::parse("{ }")),
              "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
}

TEST(ContentHash, DigitsAreAlwaysSixtyFourLowerCaseHex)
{
    // The empty text's digest starts with 0xe3 0xb0 and "abc"'s holds 0x01: both need zero padding.
    for (const char* text : {"", "abc", "x", "{}"}) {
        const std::string hex = ContentHash::sha256Hex(text);
        EXPECT_EQ(hex.size(), 64u);
        EXPECT_TRUE(std::all_of(hex.begin(), hex.end(),
                                [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
    }
}

TEST(ContentHash, DocumentHashIgnoresLayoutButNotContent)
{
    const JSONValue document = JSONValue::parse(
        R"({"id":"x","rules":{"r":{"enabled":true,"maxBytes":2097152,"userModified":false,"w":1.50}},"n":"caf\u00e9"})");
    const std::string hash = ContentHash::sha256Hex(document);
    // Hashing a document is defined as hashing its canonical text; the other checks in this test
    // rely on this equality.
    EXPECT_EQ(hash, ContentHash::sha256Hex(document.canonicalString()));

    // Same content, other layout, member order, escapes and number spellings.
    const JSONValue reordered = JSONValue::parse(document.toJSON(JSONValue::Layout::pretty));
    EXPECT_EQ(ContentHash::sha256Hex(reordered), hash);
    const JSONValue respelled = JSONValue::parse("{\"n\": \"caf\xC3\xA9\", \"rules\": {\"r\": {\"w\": 1.5, "
                                                 "\"userModified\": false, \"maxBytes\": 2.097152e6, "
                                                 "\"enabled\": true}}, \"id\": \"\\u0078\"}");
    EXPECT_EQ(ContentHash::sha256Hex(respelled), hash);

    // Each line changes exactly one thing: userModified flipped, true replaced by the number 1, an
    // extra null member, é replaced by e, and maxBytes raised by one. "w" is 1.5 here, which
    // equals the original 1.50 in value.
    const char* changed[] = {
        R"({"id":"x","rules":{"r":{"enabled":true,"maxBytes":2097152,"userModified":true,"w":1.5}},"n":"café"})",
        R"({"id":"x","rules":{"r":{"enabled":1,"maxBytes":2097152,"userModified":false,"w":1.5}},"n":"café"})",
        R"({"id":"x","rules":{"r":{"enabled":true,"maxBytes":2097152,"userModified":false,"w":1.5,"extra":null}},"n":"café"})",
        R"({"id":"x","rules":{"r":{"enabled":true,"maxBytes":2097152,"userModified":false,"w":1.5}},"n":"cafe"})",
        R"({"id":"x","rules":{"r":{"enabled":true,"maxBytes":2097153,"userModified":false,"w":1.5}},"n":"café"})",
    };
    for (const char* text : changed) {
        EXPECT_NE(ContentHash::sha256Hex(JSONValue::parse(text)), hash) << text;
    }
}

TEST(ContentHash, NonASCIITextIsHashedAsItsUTF8Bytes)
{
    const JSONValue document = JSONValue::parse(R"({"s":"\u00e9"})");
    EXPECT_EQ(document.canonicalString(), "{\"s\":\"\xC3\xA9\"}");
    EXPECT_EQ(ContentHash::sha256Hex(document), ContentHash::sha256Hex("{\"s\":\"\xC3\xA9\"}"));
}

} // namespace
} // namespace pallowmere
