#pragma once

#include "specs/JSONValue.h"

#include <vector>

namespace pallowmere {

// Where the spec library keeps the user's spec documents between launches. The store knows nothing of
// specs: it returns the documents exactly as stored and writes back whatever list it is given.
class SpecCustomizationStore
{
public:
    virtual ~SpecCustomizationStore() = default;

    // The stored documents in stored order; empty when nothing was ever saved. Throws
    // SpecCustomizationStoreError (readFailed).
    virtual std::vector<JSONValue> load() = 0;

    // Replaces everything stored by the given documents, whole. Throws SpecCustomizationStoreError
    // (writeFailed) and then leaves what was stored before unchanged.
    virtual void save(const std::vector<JSONValue>& documents) = 0;

protected:
    SpecCustomizationStore() = default;
    SpecCustomizationStore(const SpecCustomizationStore&) = default;
    SpecCustomizationStore& operator=(const SpecCustomizationStore&) = default;
};

} // namespace pallowmere
