#pragma once

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace pallowmere {

// Reads a command line of "--name N" pairs into the counts named. False for an unknown name, a name
// without a value, a value that is not a whole number or a count below 1.
inline bool readCounts(int argc, char** argv, std::initializer_list<std::pair<const char*, int*>> counts)
{
    if (argc % 2 == 0) {
        return false;
    }
    for (int index = 1; index + 1 < argc; index += 2) {
        int* target = nullptr;
        for (const auto& [name, count] : counts) {
            target = std::strcmp(argv[index], name) == 0 ? count : target;
        }
        const char* value = argv[index + 1];
        if (target == nullptr ||
            std::from_chars(value, value + std::strlen(value), *target).ec != std::errc()) {
            return false;
        }
    }
    for (const auto& [name, count] : counts) {
        if (*count < 1) {
            return false;
        }
    }
    return true;
}

} // namespace pallowmere
