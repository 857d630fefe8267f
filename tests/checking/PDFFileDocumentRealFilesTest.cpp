// Compares the facts of real PDFs shipped by Debian packages with what poppler-utils report about the
// same files. Files or tools that are not installed are skipped.

#include "checking/pdf/PDFDocument.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// posix_spawnp passes this environment to the child, and its PATH is where the program is looked
// up.
extern char** environ;

namespace pallowmere {
namespace {

// Each file that is not installed is skipped; the test is skipped when none of them is.
const std::vector<std::filesystem::path> realDocuments = {
    "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
    "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
    "/usr/share/doc/gnuplot/gnuplot.pdf",
};

// The standard output of a program run without a shell, or none when it cannot run.
std::optional<std::string> output(const std::string& program, const std::filesystem::path& file)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, and its copy of the read end is
    // closed.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string name = program;
    std::string path = file.string();
    std::vector<char*> arguments = {name.data(), path.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read sees end of file once the child exits; with it
    // open, the loop below would never end.
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    // Appends each chunk until end of file or a read error.
    for (ssize_t got = 0; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    // A failed spawn, a child ended by a signal or a nonzero exit status all give none; the short
    // circuit keeps waitpid from running when nothing was spawned.
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return text;
}

// Value of the first line starting with "name:", leading spaces dropped; empty when no line
// matches or nothing follows, so "Pages:   42" with "Pages" gives "42".
std::string field(const std::string& pdfinfo, const std::string& name)
{
    std::istringstream lines(pdfinfo);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + ":", 0) == 0) {
            const auto start = line.find_first_not_of(' ', name.size() + 1);
            return start == std::string::npos ? "" : line.substr(start);
        }
    }
    return "";
}

struct PopplerFont
{
    std::string name;
    bool type3;
    bool embedded;
};

// Skips pdffonts' two heading lines, then every line shorter than 88 characters.
std::vector<PopplerFont> popplerFonts(const std::string& pdffonts)
{
    std::vector<PopplerFont> fonts;
    std::istringstream lines(pdffonts);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (line.size() < 88) {
            continue;
        }
        // Fixed columns: name (37), type (18), encoding (17), then "emb".
        std::string name = line.substr(0, 36);
        // An all-space name has no last non-space, so npos + 1 wraps to 0 and the whole name is
        // erased.
        name.erase(name.find_last_not_of(' ') + 1);
        fonts.push_back({name, line.compare(37, 6, "Type 3") == 0, line.compare(72, 3, "yes") == 0});
    }
    return fonts;
}

TEST(PDFFileDocumentRealFilesTest, AgreeWithPopplerUtils)
{
    int compared = 0;
    for (const auto& file : realDocuments) {
        if (!std::filesystem::exists(file)) {
            continue;
        }
        const auto info = output("pdfinfo", file);
        const auto fontList = output("pdffonts", file);
        if (!info || !fontList) {
            GTEST_SKIP() << "poppler-utils are not installed";
        }
        SCOPED_TRACE(file.string());
        ++compared;
        auto opened = openPDF(file);
        // Any Encrypted value other than "no" is expected to open as owner-password only.
        ASSERT_EQ(opened.encryption, field(*info, "Encrypted") == "no"
                                         ? PDFEncryptionState::notEncrypted
                                         : PDFEncryptionState::ownerPasswordOnly);
        ASSERT_TRUE(opened.document);
        const PDFDocument& document = *opened.document;

        int pages = 0;
        const std::string pageText = field(*info, "Pages");
        // A page count that does not parse leaves pages at 0.
        std::from_chars(pageText.data(), pageText.data() + pageText.size(), pages);
        EXPECT_EQ(document.pageCount(), pages);
        EXPECT_EQ(document.obtainablePageCount(), pages);

        // "612 x 792 pts (letter)": the first page's size as displayed.
        auto first = document.page(0);
        ASSERT_TRUE(first);
        const auto metrics = first->metrics(1);
        std::ostringstream size;
        size << metrics.widthPt << " x " << metrics.heightPt << " pts";
        // A prefix match, since pdfinfo follows the size with a paper name.
        EXPECT_EQ(field(*info, "Page size").rfind(size.str(), 0), 0u) << size.str();
        EXPECT_EQ(std::to_string(metrics.rotation), field(*info, "Page rot"));
        for (int i = 0; i < pages; ++i) {
            EXPECT_TRUE(document.page(i)) << i;
        }

        const auto attributes = document.attributes();
        ASSERT_TRUE(attributes);
        // An absent attribute compares as empty, as does a field pdfinfo does not print.
        EXPECT_EQ(attributes->creator.value_or(""), field(*info, "Creator"));
        EXPECT_EQ(attributes->producer.value_or(""), field(*info, "Producer"));

        // pdffonts lists each font object and names Type 3 fonts "[none]"; the font scan lists each
        // combination once, Type 3 fonts under their resource key.
        std::set<std::pair<std::string, bool>> expected;
        int type3 = 0;
        for (const auto& font : popplerFonts(*fontList)) {
            if (font.type3) {
                ++type3;
            } else {
                expected.insert({font.name, font.embedded});
            }
        }
        std::set<std::pair<std::string, bool>> found;
        int foundType3 = 0;
        for (const auto& font : document.scanFonts({})) {
            // A font that is embedded but has no descriptor is counted as Type 3.
            if (font.isEmbedded && !font.hasFontDescriptor) {
                ++foundType3;
            } else {
                found.insert({font.baseFont, font.isEmbedded});
            }
        }
        // The sets drop duplicate name and embedding pairs, while Type 3 fonts are compared only
        // by how many there are.
        EXPECT_EQ(found, expected);
        EXPECT_EQ(foundType3, type3);
    }
    if (compared == 0) {
        GTEST_SKIP() << "no PDF of Debian's documentation packages is installed";
    }
}

} // namespace
} // namespace pallowmere
