/*
 * The FIPS 140-3 reference: opens a PKCS#12 file the way a product whose libcrypto is OpenSSL 3.5
 * with only the fips and base providers (default properties fips=yes) opens it, and prints the
 * answer quorvel -fips140-3 must give, also as the exit code:
 *   0  PKCS12_parse succeeds and yields a private key and a certificate;
 *   1  it fails, and the same file with the same password opens with the default and legacy
 *      providers instead (checked in a second run of this program): only the module stands in
 *      the way, so converting the file helps;
 *   2  anything else: it does not open even without FIPS restrictions (wrong password, damaged
 *      file, a key or certificate missing, an algorithm no provider has), whatever the module
 *      would also lack.
 * The errors of the FIPS run go to standard error, for the table's reasons.
 *
 *   fips-open CONFIG FILE PASSWORD     CONFIG makes the FIPS-only process (openssl-fips-only.cnf)
 *   fips-open --unrestricted FILE PASSWORD
 *
 * Built by scripts/fips-reference.sh against its own OpenSSL; never part of the product.
 */
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static int open_file(const char *path, const char *password)
{
    FILE *file = fopen(path, "rb");
    PKCS12 *p12 = NULL;
    EVP_PKEY *key = NULL;
    X509 *certificate = NULL;
    STACK_OF(X509) *chain = NULL;
    int opened = 0;

    if (file == NULL)
        return 0;
    p12 = d2i_PKCS12_fp(file, NULL);
    fclose(file);
    if (p12 != NULL && PKCS12_parse(p12, password, &key, &certificate, &chain) == 1)
        opened = key != NULL && certificate != NULL;
    EVP_PKEY_free(key);
    X509_free(certificate);
    OSSL_STACK_OF_X509_free(chain);
    PKCS12_free(p12);
    return opened;
}

/* The errors of the FIPS run, for the table's reasons. */
static void print_queue(void)
{
    unsigned long code;
    const char *data = NULL;
    int flags = 0;
    char text[256];

    while ((code = ERR_get_error_all(NULL, NULL, NULL, &data, &flags)) != 0) {
        ERR_error_string_n(code, text, sizeof(text));
        fprintf(stderr, "%s%s%s\n", text, (flags & ERR_TXT_STRING) && data != NULL ? ": " : "",
                (flags & ERR_TXT_STRING) && data != NULL ? data : "");
    }
}

static int opens_unrestricted(const char *file, const char *password)
{
    int status = 0;
    pid_t child = fork();

    if (child == 0) {
        execl("/proc/self/exe", "fips-open", "--unrestricted", file, password, (char *)NULL);
        _exit(3);
    }
    if (child < 0 || waitpid(child, &status, 0) != child)
        return 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

static int answer(int result)
{
    printf("%d\n", result);
    return result;
}

int main(int argc, char **argv)
{
    EVP_MD *md5;

    if (argc != 4) {
        fprintf(stderr, "usage: fips-open CONFIG|--unrestricted FILE PASSWORD\n");
        return 3;
    }
    if (strcmp(argv[1], "--unrestricted") == 0) {
        if (OSSL_PROVIDER_load(NULL, "default") == NULL || OSSL_PROVIDER_load(NULL, "legacy") == NULL)
            return 3;
        return open_file(argv[2], argv[3]) ? 0 : 2;
    }
    /* The default library context itself is the FIPS-only one: PBMAC1's PBKDF2 runs there. */
    if (!OSSL_LIB_CTX_load_config(NULL, argv[1]) || !OSSL_PROVIDER_available(NULL, "fips")
        || OSSL_PROVIDER_available(NULL, "default")) {
        fprintf(stderr, "fips-open: %s does not make a FIPS-only process\n", argv[1]);
        return 3;
    }
    md5 = EVP_MD_fetch(NULL, "MD5", NULL);
    if (md5 != NULL) {
        EVP_MD_free(md5);
        fprintf(stderr, "fips-open: MD5 is available: the FIPS module is not in control\n");
        return 3;
    }
    ERR_clear_error();
    if (open_file(argv[2], argv[3]))
        return answer(0);
    print_queue();
    return answer(opens_unrestricted(argv[2], argv[3]) ? 1 : 2);
}
