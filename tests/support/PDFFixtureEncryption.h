#pragma once

// Fixture PDFs written anew by qpdf: encrypted, or packed as most producers write theirs. Tests that
// include this link qpdf (PkgConfig::QPDF).

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>

namespace pallowmere::testing {

struct PDFFixtureEncryption
{
    std::string userPassword; ///< "" opens without a password
    std::string ownerPassword = "owner";
    bool allowPrinting = true;
    bool allowCopying = true;
    /// 256 (AES, R6), 128 (AES, R4) or 40 (RC4, R2).
    int keyBits = 256;
};

// The fixture as qpdf writes it with a fixed ID, once `configure` has set its writer up.
template <typename Configure>
std::string rewrittenByQpdf(const std::string& pdf, Configure configure)
{
    QPDF qpdf;
    qpdf.setSuppressWarnings(true);
    qpdf.processMemoryFile("fixture", pdf.data(), pdf.size());
    QPDFWriter writer(qpdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    configure(writer);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

inline std::string encryptPdf(const std::string& pdf, const PDFFixtureEncryption& encryption)
{
    return rewrittenByQpdf(pdf, [&](QPDFWriter& writer) {
        const char* user = encryption.userPassword.c_str();
        const char* owner = encryption.ownerPassword.c_str();
        const auto print = encryption.allowPrinting ? qpdf_r3p_full : qpdf_r3p_none;
        if (encryption.keyBits == 40) {
            writer.setR2EncryptionParametersInsecure(user, owner, encryption.allowPrinting, true,
                                                     encryption.allowCopying, true);
        } else if (encryption.keyBits == 128) {
            writer.setR4EncryptionParametersInsecure(user, owner, true, encryption.allowCopying, true, true,
                                                     true, true, print, true, true);
        } else {
            writer.setR6EncryptionParameters(user, owner, true, encryption.allowCopying, true, true, true,
                                             true, print, true);
        }
    });
}

// The fixture written the way most producers write theirs: every stream compressed (the fonts'
// included), and with objectStreams the other objects packed in object streams.
inline std::string packedPdf(const std::string& pdf, bool objectStreams = true)
{
    return rewrittenByQpdf(pdf, [&](QPDFWriter& writer) {
        writer.setObjectStreamMode(objectStreams ? qpdf_o_generate : qpdf_o_disable);
        writer.setStreamDataMode(qpdf_s_compress);
    });
}

} // namespace pallowmere::testing
