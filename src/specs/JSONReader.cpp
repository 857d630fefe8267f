// The strict JSON reader behind JSONValue::parse.
#include "base/UnicodeText.h"
#include "specs/JSONValue.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace pallowmere {

namespace {

using Code = JSONParseError::Code;

// A single-use recursive-descent reader: position_ only moves forward through bytes_, and every
// fault throws JSONParseError with a byte offset, so no partial tree is returned. options_ is held
// by reference and must outlive the reader.
class Reader
{
public:
    Reader(std::string_view bytes, const JSONParseOptions& options)
        : bytes_(bytes)
        , options_(options)
    {}

    JSONValue readDocument()
    {
        // The byte order mark is skipped only at the very start; anywhere else its bytes are not
        // white space and fail.
        static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
        if (bytes_.substr(0, byteOrderMark.size()) == byteOrderMark) {
            position_ = byteOrderMark.size();
        }
        skipWhiteSpace();
        if (atEnd()) {
            // Empty or all-white-space input fails here, at the offset just past anything skipped.
            fail(Code::syntax, "the text holds no JSON value");
        }
        const std::size_t start = position_;
        JSONValue value = readValue(0);
        // This check runs only after the whole value has been read and reports the offset where
        // the value began, so a syntax error inside the value is reported instead of it.
        if (!options_.allowScalarTop && !value.isObject() && !value.isArray()) {
            failAt(Code::scalarTop, start, "the top level is neither an object nor an array");
        }
        skipWhiteSpace();
        if (!atEnd()) {
            // Anything after the value except white space, such as a second value or a stray
            // comma, fails at its first byte.
            fail(Code::syntax, "unexpected characters after the JSON value");
        }
        return value;
    }

private:
    [[noreturn]] void failAt(Code code, std::size_t offset, const std::string& what) const
    {
        // Example: failAt(Code::syntax, 7, "unterminated array") carries offset 7 and the text
        // "Invalid JSON at byte 7: unterminated array."
        throw JSONParseError(code, offset,
                             "Invalid JSON at byte " + std::to_string(offset) + ": " + what + ".");
    }

    [[noreturn]] void fail(Code code, const std::string& what) const { failAt(code, position_, what); }

    bool atEnd() const { return position_ >= bytes_.size(); }
    // There is no bounds check; callers test atEnd first.
    char peek() const { return bytes_[position_]; }

    void skipWhiteSpace()
    {
        while (!atEnd()) {
            const char c = peek();
            // Only the four JSON white-space bytes are skipped; a form feed or a non-breaking
            // space ends the run.
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                return;
            }
            ++position_;
        }
    }

    void expectLiteral(std::string_view literal)
    {
        // substr clips at the end, so a truncated literal such as "tru" fails like a misspelled
        // one; any text right after a complete literal is left to the caller's checks.
        if (bytes_.substr(position_, literal.size()) != literal) {
            fail(Code::syntax, "unexpected character");
        }
        position_ += literal.size();
    }

    JSONValue readValue(int depth)
    {
        if (atEnd()) {
            fail(Code::syntax, "the text ends where a value was expected");
        }
        // Only containers add depth: a top-level object or array is at depth 1, and scalars are
        // never checked against the limit.
        switch (peek()) {
        case '{':
            return readObject(depth + 1);
        case '[':
            return readArray(depth + 1);
        case '"':
            return JSONValue::string(readString());
        case 't':
            expectLiteral("true");
            return JSONValue::boolean(true);
        case 'f':
            expectLiteral("false");
            return JSONValue::boolean(false);
        case 'n':
            expectLiteral("null");
            return JSONValue::null();
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
                return readNumber();
            }
            // Also catches NaN, Infinity and single-quoted strings.
            fail(Code::syntax, "unexpected character where a value was expected");
        }
    }

    void enter(int depth) const
    {
        // With maxDepth 512, a container at depth 512 passes and the 513th nested bracket fails,
        // reported at that bracket because position_ has not yet moved past it.
        if (depth > options_.maxDepth) {
            fail(Code::tooDeep, "nesting deeper than " + std::to_string(options_.maxDepth) + " levels");
        }
    }

    JSONValue readObject(int depth)
    {
        enter(depth);
        ++position_; // {
        JSONValue::Object members;
        // Keys in canonical composition, so that equivalent spellings count as the same key.
        std::set<std::string, std::less<>> composedKeys;
        skipWhiteSpace();
        // The empty object returns before the loop, so the loop can demand a key at once; for the
        // same reason a trailing comma, as in {"a":1,}, fails for lacking a key.
        if (!atEnd() && peek() == '}') {
            ++position_;
            return JSONValue::object(std::move(members));
        }
        while (true) {
            skipWhiteSpace();
            if (atEnd() || peek() != '"') {
                fail(Code::syntax, "an object member must start with a string key");
            }
            const std::size_t keyStart = position_;
            std::string key = readString();
            // Duplicates are judged on the NFC form, but the key is stored as spelled; the error
            // points at the repeated key's opening quote.
            if (!composedKeys.insert(UnicodeText::nfc(key)).second) {
                failAt(Code::duplicateKey, keyStart, "duplicate key " + JSONValue::canonicalQuoted(key));
            }
            skipWhiteSpace();
            if (atEnd() || peek() != ':') {
                fail(Code::syntax, "expected ':' after an object key");
            }
            ++position_;
            skipWhiteSpace();
            JSONValue member = readValue(depth);
            // emplace cannot collide here, because byte-equal keys are also NFC-equal and were
            // refused above.
            members.emplace(std::move(key), std::move(member));
            skipWhiteSpace();
            if (atEnd()) {
                fail(Code::syntax, "unterminated object");
            }
            if (peek() == ',') {
                ++position_;
                continue;
            }
            if (peek() == '}') {
                ++position_;
                return JSONValue::object(std::move(members));
            }
            fail(Code::syntax, "expected ',' or '}' in an object");
        }
    }

    JSONValue readArray(int depth)
    {
        enter(depth);
        ++position_; // [
        JSONValue::Array elements;
        skipWhiteSpace();
        // After this empty case, a trailing comma as in [1,] sends readValue to ']', where it
        // fails.
        if (!atEnd() && peek() == ']') {
            ++position_;
            return JSONValue::array(std::move(elements));
        }
        while (true) {
            skipWhiteSpace();
            elements.push_back(readValue(depth));
            skipWhiteSpace();
            if (atEnd()) {
                fail(Code::syntax, "unterminated array");
            }
            if (peek() == ',') {
                ++position_;
                continue;
            }
            if (peek() == ']') {
                ++position_;
                return JSONValue::array(std::move(elements));
            }
            fail(Code::syntax, "expected ',' or ']' in an array");
        }
    }

    std::uint32_t readHexQuad()
    {
        if (bytes_.size() - position_ < 4) {
            fail(Code::syntax, "incomplete \\u escape");
        }
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = bytes_[position_ + static_cast<std::size_t>(k)];
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9') {
                digit = static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                fail(Code::syntax, "invalid \\u escape");
            }
            // Example: "00e9" yields 0xE9; upper- and lower-case hex digits are both accepted.
            value = value * 16 + digit;
        }
        position_ += 4;
        return value;
    }

    void readEscape(std::string& out)
    {
        const std::size_t escapeStart = position_;
        ++position_; // backslash
        if (atEnd()) {
            fail(Code::syntax, "unterminated string");
        }
        const char c = peek();
        ++position_;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out.push_back(c);
            return;
        case 'b':
            out.push_back('\b');
            return;
        case 'f':
            out.push_back('\f');
            return;
        case 'n':
            out.push_back('\n');
            return;
        case 'r':
            out.push_back('\r');
            return;
        case 't':
            out.push_back('\t');
            return;
        case 'u':
            break;
        default:
            failAt(Code::syntax, escapeStart, "invalid escape sequence");
        }
        std::uint32_t scalar = readHexQuad();
        // A low surrogate is valid only as the second half of a pair, which the high-surrogate
        // branch consumes itself, so one met first is an error.
        if (scalar >= 0xDC00 && scalar <= 0xDFFF) {
            failAt(Code::invalidUTF8, escapeStart,
                   "a low surrogate escape without a high surrogate before it");
        }
        if (scalar >= 0xD800 && scalar <= 0xDBFF) {
            if (bytes_.substr(position_, 2) != "\\u") {
                failAt(Code::invalidUTF8, escapeStart,
                       "a high surrogate escape without a low surrogate after it");
            }
            position_ += 2;
            const std::uint32_t low = readHexQuad();
            if (low < 0xDC00 || low > 0xDFFF) {
                failAt(Code::invalidUTF8, escapeStart,
                       "a high surrogate escape without a low surrogate after it");
            }
            // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            scalar = 0x10000 + ((scalar - 0xD800) << 10) + (low - 0xDC00);
        }
        UnicodeText::appendUTF8(out, scalar);
    }

    std::string readString()
    {
        const std::size_t start = position_;
        ++position_; // opening quote
        std::string out;
        while (true) {
            // Copy the longest run that needs no attention in one step.
            const std::size_t runStart = position_;
            while (!atEnd()) {
                const auto byte = static_cast<std::uint8_t>(peek());
                // Runs stop only at ASCII bytes, so a multi-byte UTF-8 sequence never straddles
                // two runs, and each run can be validated on its own.
                if (byte == '"' || byte == '\\' || byte < 0x20) {
                    break;
                }
                ++position_;
            }
            const std::string_view run = bytes_.substr(runStart, position_ - runStart);
            if (!UnicodeText::isValidUTF8(run)) {
                failAt(Code::invalidUTF8, runStart, "the string is not valid UTF-8");
            }
            out.append(run);
            if (atEnd()) {
                // An unterminated string is reported at its opening quote, not at the end of the
                // text.
                failAt(Code::syntax, start, "unterminated string");
            }
            const char c = peek();
            if (c == '"') {
                ++position_;
                return out;
            }
            if (c == '\\') {
                readEscape(out);
                continue;
            }
            // Any byte below 0x20 that reaches this point, raw tab and newline included, must be
            // written as an escape.
            fail(Code::syntax, "a control character inside a string must be escaped");
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Moves past a run of digits; false when there is none.
    bool skipDigits()
    {
        const std::size_t first = position_;
        while (!atEnd() && isDigit(peek())) {
            ++position_;
        }
        return position_ != first;
    }

    void skipIntegerPart()
    {
        // A 0 may only stand alone as the integer part: "0", "0.5" and "0e3" pass, "01" fails.
        if (!atEnd() && peek() == '0') {
            ++position_;
            if (!atEnd() && isDigit(peek())) {
                fail(Code::syntax, "a number must not have leading zeros");
            }
        } else if (!skipDigits()) {
            // Reached when a '-' is followed by no digit, as in "-x" or a lone "-" at the end.
            fail(Code::syntax, "a number needs digits");
        }
    }

    void skipFraction()
    {
        if (!atEnd() && peek() == '.') {
            ++position_;
            if (!skipDigits()) {
                fail(Code::syntax, "a number needs digits after its decimal point");
            }
        }
    }

    void skipExponent()
    {
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++position_;
            if (!atEnd() && (peek() == '+' || peek() == '-')) {
                ++position_;
            }
            if (!skipDigits()) {
                fail(Code::syntax, "a number needs digits in its exponent");
            }
        }
    }

    JSONValue readNumber()
    {
        const std::size_t start = position_;
        // There is no leading '+' or '.', since readValue sends only '-' and digits here.
        if (peek() == '-') {
            ++position_;
        }
        skipIntegerPart();
        skipFraction();
        skipExponent();
        const std::string_view token = bytes_.substr(start, position_ - start);
        // Any nullopt from Decimal::fromString on a token that passed the grammar is reported as
        // numberOutOfRange; the message shows at most 40 bytes of the token, then "...".
        std::optional<Decimal> value = Decimal::fromString(token);
        if (!value) {
            failAt(Code::numberOutOfRange, start,
                   "the number " + std::string(token.substr(0, 40)) + (token.size() > 40 ? "..." : "") +
                       " cannot be held exactly (at most 38 significant digits, exponent -128 to 127)");
        }
        return JSONValue::number(std::move(*value));
    }

    std::string_view bytes_;
    const JSONParseOptions& options_;
    std::size_t position_ = 0;
};

} // namespace

JSONValue JSONValue::parse(std::string_view bytes, const JSONParseOptions& options)
{
    // Each call builds a fresh Reader, so parses share no state; the options argument lives until
    // the end of this full expression, which outlasts the reader.
    return Reader(bytes, options).readDocument();
}

} // namespace pallowmere
