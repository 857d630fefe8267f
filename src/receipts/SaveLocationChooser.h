#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pallowmere {

// What a save dialog is asked to show.
struct SaveLocationRequest
{
    std::string title;
    std::string prompt;      // the confirming button
    std::string defaultName; // preset in the name field
    std::string mimeType;    // the only type offered
    bool allowsFolderCreation = true;

    bool operator==(const SaveLocationRequest&) const = default;
};

// Asks the user where to save a file; the application shows its save dialog behind it. The
// dialog must not add a suffix of its own: the name the user typed is the name used.
class SaveLocationChooser
{
public:
    virtual ~SaveLocationChooser() = default;

    // The chosen file path, or none when the user cancelled.
    virtual std::optional<std::filesystem::path> chooseSaveLocation(const SaveLocationRequest& request) = 0;
};

} // namespace pallowmere
