#pragma once

namespace pallowmere::spectest {

// Numbers as a JSON document may write them, with the plain text a Decimal and the canonical JSON
// writer both give back.
struct WrittenNumber
{
    const char* written;
    const char* plain;
};

inline constexpr WrittenNumber writtenNumbers[] = {
    {"1", "1"},
    {"1.5", "1.5"},
    {"0", "0"},
    {"-2", "-2"},
    {"0.25", "0.25"},
    {"2097152", "2097152"},
    {"1e-7", "0.0000001"},
    {"1.50", "1.5"},
    {"36.0", "36"},
    {"1E2", "100"},
    {"-0.5", "-0.5"},
    {"0.0", "0"},
    {"-0", "0"},
    {"-0.0e5", "0"},
    {"120", "120"},
    {"1.2e+1", "12"},
    {"123.456e-2", "1.23456"},
    {"0.000", "0"},
    {"595.28", "595.28"},
    {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
    {"1.000000000000000000000000000000000000000000", "1"},
};

} // namespace pallowmere::spectest
