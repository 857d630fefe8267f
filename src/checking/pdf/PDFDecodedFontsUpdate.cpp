#include "checking/pdf/PDFDecodedFontsUpdate.h"

#include "checking/pdf/PDFResourceWalk.h"

#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>

namespace pallowmere {

namespace {

// Where poppler looks for the last startxref.
constexpr std::size_t startXRefWindow = 1024;

// The offset after the last "startxref" of the file, when it points at an xref table or at the start
// of an object (an xref stream) inside the file.
std::optional<std::uint64_t> lastStartXRef(std::string_view bytes)
{
    const std::string_view tail = bytes.substr(bytes.size() - std::min(bytes.size(), startXRefWindow));
    const auto keyword = tail.rfind("startxref");
    if (keyword == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = tail.substr(keyword + 9);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\r' || rest.front() == '\n')) {
        rest.remove_prefix(1);
    }
    std::uint64_t offset = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), offset);
    if (error != std::errc() || end == rest.data() || offset >= bytes.size()) {
        return std::nullopt;
    }
    const std::string_view target = bytes.substr(static_cast<std::size_t>(offset));
    const bool table = target.substr(0, 4) == "xref";
    const bool object = target.front() >= '1' && target.front() <= '9';
    if (!table && !object) {
        return std::nullopt;
    }
    return offset;
}

// The decoded streams together stay under this; a file whose fonts inflate to more keeps them as stored.
constexpr std::size_t largestUpdate = 64 * 1024 * 1024;

// Collects decoded data up to what is left of the update's budget, and fails the decoding beyond it.
class BudgetedString final : public Pipeline
{
public:
    BudgetedString(std::string& data, std::size_t& budget)
        : Pipeline("decoded font stream", nullptr)
        , data_(data)
        , budget_(budget)
    {}

    void write(const unsigned char* buffer, std::size_t length) override
    {
        if (length > budget_) {
            throw std::length_error("the decoded fonts exceed their budget");
        }
        budget_ -= length;
        data_.append(reinterpret_cast<const char*>(buffer), length);
    }
    void finish() override {}

private:
    std::string& data_;
    std::size_t& budget_;
};

// The streams under their object ids, so that a font shared by many pages is decoded once.
using FontStreams = std::map<QPDFObjGen, QPDFObjectHandle>;

void addStream(QPDFObjectHandle stream, FontStreams& streams)
{
    if (stream.isStream() && stream.isIndirect()) {
        streams.emplace(stream.getObjGen(), stream);
    }
}

void addDescriptorStreams(QPDFObjectHandle font, FontStreams& streams)
{
    auto descriptor = PDFResourceWalk::dictionary(font, "/FontDescriptor");
    if (descriptor.isNull()) {
        return;
    }
    for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
        addStream(descriptor.getKey(key), streams);
    }
}

void addFontStreams(QPDFObjectHandle font, FontStreams& streams)
{
    if (!font.isDictionary()) {
        return;
    }
    addStream(font.getKey("/ToUnicode"), streams);
    addDescriptorStreams(font, streams);
    auto descendants = font.getKey("/DescendantFonts");
    if (descendants.isArray()) {
        for (auto descendant : descendants.aitems()) {
            if (descendant.isDictionary()) {
                addDescriptorStreams(descendant, streams);
            }
        }
    }
}

// The stream's dictionary without its filters and with the decoded length; none for a stream that is
// not filtered, whose data lives in another file, or that qpdf cannot decode completely.
std::optional<std::string> decodedObject(QPDFObjectHandle stream, std::size_t& budget)
{
    QPDFObjectHandle dictionary = stream.getDict();
    if (!dictionary.hasKey("/Filter") || dictionary.hasKey("/F")) {
        return std::nullopt;
    }
    std::string data;
    BudgetedString pipeline(data, budget);
    bool filtered = false;
    // A warning while decoding, the budget's end included, makes the caller give up the whole update.
    if (!stream.pipeStreamData(&pipeline, &filtered, 0, qpdf_dl_generalized) || !filtered) {
        return std::nullopt;
    }
    std::string object =
        std::to_string(stream.getObjectID()) + " " + std::to_string(stream.getGeneration()) + " obj\n<<";
    for (auto [key, value] : dictionary.ditems()) {
        if (key == "/Filter" || key == "/DecodeParms" || key == "/Length") {
            continue;
        }
        object += key + " " + value.unparse() + " ";
    }
    object += "/Length " + std::to_string(data.size()) + " >>\nstream\n";
    object += data;
    object += "\nendstream\nendobj\n";
    return object;
}

// The document catalog again without /OutputIntents. Poppler turns a single intent's profile into
// colour transforms for every page it reads, which page text never uses. None when there is none.
std::optional<std::string> catalogWithoutOutputIntents(QPDFObjectHandle root)
{
    if (!root.isDictionary() || !root.isIndirect() || !root.hasKey("/OutputIntents")) {
        return std::nullopt;
    }
    std::string object =
        std::to_string(root.getObjectID()) + " " + std::to_string(root.getGeneration()) + " obj\n<<";
    for (auto [key, value] : root.ditems()) {
        if (key != "/OutputIntents") {
            object += key + " " + value.unparse() + " ";
        }
    }
    object += ">>\nendobj\n";
    return object;
}

// Object number: offset in the file, generation.
using XRefEntries = std::map<int, std::pair<std::uint64_t, int>>;

// An xref table entry: always 20 bytes.
std::string offsetEntry(std::uint64_t offset, int generation)
{
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010llu %05d n\r\n", static_cast<unsigned long long>(offset),
                  generation);
    return std::string(entry, 20);
}

// The xref section of the update's objects, its trailer and the final startxref.
void appendXRefSection(std::string& update, std::size_t fileSize, const XRefEntries& entries,
                       QPDFObjectHandle trailer, std::uint64_t previous)
{
    const std::uint64_t xref = fileSize + update.size();
    update += "xref\n";
    for (auto it = entries.begin(); it != entries.end();) {
        auto end = it;
        int count = 0;
        while (end != entries.end() && end->first == it->first + count) {
            ++end;
            ++count;
        }
        update += std::to_string(it->first) + " " + std::to_string(count) + "\n";
        for (; it != end; ++it) {
            update += offsetEntry(it->second.first, it->second.second);
        }
    }
    const long long highest = entries.rbegin()->first;
    update += "trailer\n<< /Size " +
              std::to_string(std::max(trailer.getKey("/Size").getIntValue(), highest + 1)) + " /Root " +
              trailer.getKey("/Root").unparse();
    for (const char* key : {"/Info", "/ID"}) {
        if (trailer.hasKey(key)) {
            update += std::string(" ") + key + " " + trailer.getKey(key).unparse();
        }
    }
    update += " /Prev " + std::to_string(previous) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

} // namespace

std::optional<std::string> decodedFontsUpdate(QPDF& qpdf, std::string_view bytes,
                                              const std::vector<QPDFObjectHandle>& pages,
                                              const StopCheck& stop)
{
    try {
        if (bytes.substr(0, 5) != "%PDF-" || qpdf.isEncrypted() || qpdf.isLinearized() ||
            qpdf.anyWarnings()) {
            return std::nullopt;
        }
        const std::optional<std::uint64_t> previous = lastStartXRef(bytes);
        QPDFObjectHandle trailer = qpdf.getTrailer();
        QPDFObjectHandle root = trailer.getKey("/Root");
        QPDFObjectHandle size = trailer.getKey("/Size");
        if (!previous || !root.isIndirect() || !size.isInteger()) {
            return std::nullopt;
        }

        FontStreams streams;
        PDFResourceWalk::FormScanMemo memo;
        for (QPDFObjectHandle page : pages) {
            if (page.isNull()) {
                continue;
            }
            auto resources = PDFResourceWalk::inheritedResources(page);
            if (!resources.isNull() &&
                !PDFResourceWalk::forEachFont(
                    resources, memo, stop,
                    [&](const std::string&, QPDFObjectHandle font) { addFontStreams(font, streams); })) {
                return std::nullopt;
            }
        }

        // Offsets count from the file's first byte, the update starting on a line of its own.
        std::string update = "\n";
        std::size_t budget = largestUpdate;
        XRefEntries entries;
        for (const auto& [id, stream] : streams) {
            if (stop.stopRequested()) {
                return std::nullopt;
            }
            if (auto object = decodedObject(stream, budget)) {
                entries.emplace(id.getObj(), std::pair{bytes.size() + update.size(), id.getGen()});
                update += *object;
            }
        }
        if (auto catalog = catalogWithoutOutputIntents(root)) {
            entries.emplace(root.getObjectID(),
                            std::pair{bytes.size() + update.size(), root.getGeneration()});
            update += *catalog;
        }
        if (entries.empty() || qpdf.anyWarnings()) {
            return std::nullopt;
        }

        appendXRefSection(update, bytes.size(), entries, trailer, *previous);
        return update;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace pallowmere
