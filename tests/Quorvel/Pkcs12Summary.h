#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a PKCS#12 file holds and how it is protected, read with the OpenSSL API (the legacy
// algorithms included), in text that tests compare.
struct Pkcs12Summary
{
    bool opened = false;
    std::string problem;  // why it could not be read
    // Each X.509 certificate bag in file order: its DER, and its friendlyName and localKeyID as
    // "<type>:<hex bytes>" ("" when absent).
    std::vector<std::string> certificates;
    std::vector<std::string> certificateAttributes;
    // The first key's public key (DER) and its bag's attributes.
    std::string publicKey;
    std::string keyAttributes;
    // Each encryption in file order ("PBES2 AES-256-CBC hmacWithSHA256 salt 16 iterations 100000",
    // or the scheme's name) and the MAC ("SHA256 salt 16 iterations 100000").
    std::vector<std::string> encryptions;
    std::string mac;
};

// Reads the whole file with the password (UTF-8).
Pkcs12Summary SummarizePkcs12(const std::vector<std::uint8_t>& der, const std::string& password);
