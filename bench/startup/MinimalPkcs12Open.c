/* The least a program can do to open a PKCS#12 file with the system's libcrypto: set the library
 * up without its configuration file, decode the file and parse it with the password. The yardstick
 * for the tool's whole run. Usage: minimal-pkcs12-open FILE PASSWORD; exit code 0 when it opens. */
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        return 2;
    }
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, NULL);
    BIO* file = BIO_new_file(argv[1], "rb");
    if (file == NULL)
    {
        return 2;
    }
    PKCS12* container = d2i_PKCS12_bio(file, NULL);
    BIO_free(file);
    if (container == NULL)
    {
        return 2;
    }
    EVP_PKEY* key = NULL;
    X509* certificate = NULL;
    const int opened = PKCS12_parse(container, argv[2], &key, &certificate, NULL);
    const int complete = opened && key != NULL && certificate != NULL;
    EVP_PKEY_free(key);
    X509_free(certificate);
    PKCS12_free(container);
    return complete ? 0 : 1;
}
