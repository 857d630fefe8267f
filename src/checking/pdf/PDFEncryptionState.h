#pragma once

namespace pallowmere {

/// How a file's encryption lets us in.
enum class PDFEncryptionState
{
    notEncrypted,         ///< opens as a PDF and is not encrypted
    ownerPasswordOnly,    ///< encrypted, but opens without a password
    userPasswordRequired, ///< encrypted and stays locked without a password
    unreadable,           ///< cannot be opened as a PDF at all
};

} // namespace pallowmere
