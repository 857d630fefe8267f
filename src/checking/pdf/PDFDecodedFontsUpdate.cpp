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

// Whether qpdf writes the name so that it reads back as the same name. qpdf 11 escapes every byte a
// name needs escaped except "#", which it writes as it is: "N#41" would read back as "NA".
bool nameReadsBack(const std::string& name)
{
    return name.find('#', 1) == std::string::npos;
}

// Whether qpdf's text of the object reads back as the same object: references stay references, and
// every key and name in the direct part reads as it was (strings and numbers always do).
bool readsBack(QPDFObjectHandle object)
{
    if (object.isIndirect()) {
        return true;
    }
    if (object.isArray()) {
        for (auto item : object.aitems()) {
            if (!readsBack(item)) {
                return false;
            }
        }
        return true;
    }
    if (object.isDictionary()) {
        for (auto [key, value] : object.ditems()) {
            if (!nameReadsBack(key) || !readsBack(value)) {
                return false;
            }
        }
        return true;
    }
    return !object.isName() || nameReadsBack(object.getName());
}

// The dictionary as qpdf writes it, or none when the text would not read back as the same dictionary.
std::optional<std::string> written(QPDFObjectHandle dictionary)
{
    try {
        if (readsBack(dictionary)) {
            return dictionary.unparse();
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::string objectHeader(QPDFObjectHandle object)
{
    return std::to_string(object.getObjectID()) + " " + std::to_string(object.getGeneration()) + " obj\n";
}

// The stream's dictionary without its filters and with the decoded length; none for a stream that is
// not filtered, whose data lives in another file, or whose dictionary qpdf cannot write as it reads.
// A stream qpdf cannot decode completely, or that inflates past the budget, throws: the update is then
// given up at once, rather than after the streams still to come were decoded.
std::optional<std::string> decodedObject(QPDFObjectHandle stream, std::size_t& budget)
{
    QPDFObjectHandle dictionary = stream.getDict().shallowCopy();
    if (!dictionary.hasKey("/Filter") || dictionary.hasKey("/F")) {
        return std::nullopt;
    }
    for (const char* key : {"/Filter", "/DecodeParms", "/Length"}) {
        dictionary.removeKey(key);
    }
    std::string data;
    BudgetedString pipeline(data, budget);
    bool filtered = false;
    QPDF* qpdf = stream.getOwningQPDF();
    const bool warnedBefore = qpdf == nullptr || qpdf->anyWarnings();
    // A failure, the budget's end included, gives up the update. It tells nothing of how the file's
    // objects read, so it leaves no warning behind (the decoder cut short complains too): a warning
    // would make the structure pass read the file again with one QPDF object, and decode it all again.
    if (!stream.pipeStreamData(&pipeline, &filtered, 0, qpdf_dl_generalized, true)) {
        if (!warnedBefore) {
            qpdf->getWarnings();
        }
        throw std::runtime_error("a font stream cannot be decoded");
    }
    if (!filtered) {
        return std::nullopt;
    }
    dictionary.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(data.size())));
    std::optional<std::string> text = written(dictionary);
    if (!text) {
        return std::nullopt;
    }
    std::string object = objectHeader(stream) + *text + "\nstream\n";
    object += data;
    object += "\nendstream\nendobj\n";
    return object;
}

// The document catalog again without /OutputIntents. Poppler turns a single intent's profile into
// colour transforms for every page it reads, which page text never uses. None when there is none, or
// when qpdf cannot write the catalog as it reads it.
std::optional<std::string> catalogWithoutOutputIntents(QPDFObjectHandle root)
{
    if (!root.isDictionary() || !root.isIndirect() || !root.hasKey("/OutputIntents")) {
        return std::nullopt;
    }
    QPDFObjectHandle catalog = root.shallowCopy();
    catalog.removeKey("/OutputIntents");
    std::optional<std::string> text = written(catalog);
    if (!text) {
        return std::nullopt;
    }
    return objectHeader(root) + *text + "\nendobj\n";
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

// The xref section of the update's objects, its trailer and the final startxref; false when qpdf
// cannot write the trailer as it reads it.
bool appendXRefSection(std::string& update, std::size_t fileSize, const XRefEntries& entries,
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
    QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
    dictionary.replaceKey(
        "/Size", QPDFObjectHandle::newInteger(std::max(trailer.getKey("/Size").getIntValue(), highest + 1)));
    for (const char* key : {"/Root", "/Info", "/ID"}) {
        if (trailer.hasKey(key)) {
            dictionary.replaceKey(key, trailer.getKey(key));
        }
    }
    dictionary.replaceKey("/Prev", QPDFObjectHandle::newInteger(static_cast<long long>(previous)));
    const std::optional<std::string> text = written(dictionary);
    if (!text) {
        return false;
    }
    update += "trailer\n" + *text + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return true;
}

} // namespace

std::optional<std::string> decodedFontsUpdate(QPDF& qpdf, std::string_view bytes,
                                              const std::vector<QPDFObjectHandle>& pages,
                                              const StopCheck& stop)
{
    DecodedFontsUpdate update(bytes);
    if (!update.addPages(qpdf, pages, stop)) {
        return std::nullopt;
    }
    return update.finish(qpdf);
}

DecodedFontsUpdate::DecodedFontsUpdate(std::string_view bytes)
    : bytes_(bytes)
    , previous_(lastStartXRef(bytes))
    , budget_(largestUpdate)
{}

bool DecodedFontsUpdate::admits(QPDF& qpdf) const
{
    if (bytes_.substr(0, 5) != "%PDF-" || !previous_ || qpdf.isEncrypted() || qpdf.isLinearized() ||
        qpdf.anyWarnings()) {
        return false;
    }
    QPDFObjectHandle trailer = qpdf.getTrailer();
    return trailer.getKey("/Root").isIndirect() && trailer.getKey("/Size").isInteger();
}

bool DecodedFontsUpdate::addPages(QPDF& qpdf, const std::vector<QPDFObjectHandle>& pages,
                                  const StopCheck& stop)
{
    try {
        if (failed_ || !admits(qpdf)) {
            failed_ = true;
            return false;
        }
        FontStreams streams;
        for (QPDFObjectHandle page : pages) {
            if (page.isNull()) {
                continue;
            }
            auto resources = PDFResourceWalk::inheritedResources(page);
            if (!resources.isNull() &&
                !PDFResourceWalk::forEachFont(
                    resources, memo_, stop,
                    [&](const std::string&, QPDFObjectHandle font) { addFontStreams(font, streams); })) {
                failed_ = true;
                return false;
            }
        }
        for (const auto& [id, stream] : streams) {
            if (stop.stopRequested()) {
                failed_ = true;
                return false;
            }
            if (objects_.count(id) == 0) {
                objects_.emplace(id, decodedObject(stream, budget_));
            }
        }
        return true;
    } catch (const std::exception&) {
        failed_ = true;
        return false;
    }
}

std::optional<std::string> DecodedFontsUpdate::finish(QPDF& qpdf)
{
    try {
        if (failed_ || qpdf.anyWarnings()) {
            return std::nullopt;
        }
        // Offsets count from the file's first byte, the update starting on a line of its own.
        std::string update = "\n";
        XRefEntries entries;
        for (auto& [id, object] : objects_) {
            if (object) {
                entries.emplace(id.getObj(), std::pair{bytes_.size() + update.size(), id.getGen()});
                update += *object;
                // The decoded fonts are held once, not twice, however large.
                object.reset();
            }
        }
        QPDFObjectHandle root = qpdf.getTrailer().getKey("/Root");
        if (auto catalog = catalogWithoutOutputIntents(root)) {
            entries.emplace(root.getObjectID(),
                            std::pair{bytes_.size() + update.size(), root.getGeneration()});
            update += *catalog;
        }
        if (entries.empty()) {
            return std::nullopt;
        }
        if (!appendXRefSection(update, bytes_.size(), entries, qpdf.getTrailer(), *previous_)) {
            return std::nullopt;
        }
        return update;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace pallowmere
