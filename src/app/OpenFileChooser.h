#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pallowmere {

// What an open dialog is asked to show.
struct OpenFileRequest
{
    enum class Selection
    {
        oneFolder,
        oneFile,
        files,
    };

    Selection selection = Selection::oneFile;
    std::string title;
    std::string prompt;   // the confirming button
    std::string mimeType; // the only type offered; empty for a folder

    bool operator==(const OpenFileRequest&) const = default;
};

// Asks the user for folders or files to open; the application shows its open dialog behind it.
class OpenFileChooser
{
public:
    virtual ~OpenFileChooser() = default;

    // The chosen paths in the dialog's order; empty when the user cancelled.
    virtual std::vector<std::filesystem::path> chooseToOpen(const OpenFileRequest& request) = 0;
};

} // namespace pallowmere
