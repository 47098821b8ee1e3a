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

    // Every bag in file order, those inside safe contents bags right after their bag.
    struct Bag
    {
        int part = 0;   // the authenticated safe's part it is in, from 0
        int depth = 0;  // 0 in a part, 1 inside a safe contents bag, ...
        std::string type;  // the bag type's short name ("certBag", "pkcs8ShroudedKeyBag", ...)
        // A key bag's PKCS#8 encoding (decrypted); a safe contents bag's nothing (its bags
        // follow); any other bag's DER (certificates, CRLs, secrets and the like).
        std::string value;
        // The shrouded key bag's encryption, described as `encryptions` are.
        std::string protection;
        // Each attribute's DER, sorted: bag attributes are a SET, which has no order.
        std::vector<std::string> attributes;
    };
    std::vector<Bag> bags;
    // Each part of the authenticated safe: "data", or "encrypted" and the encryption's description.
    std::vector<std::string> parts;
};

// Reads the whole file with the password (UTF-8).
Pkcs12Summary SummarizePkcs12(const std::vector<std::uint8_t>& der, const std::string& password);
