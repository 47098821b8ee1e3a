#!/usr/bin/env bash
# Measures quorvel's -fips140-3 answers against OpenSSL 3.5's FIPS provider itself: writes a table
# of PKCS#12 files with the 3.5 command line (scripts/fips-reference.sh builds it), asks the
# reference program (a FIPS-only process: fips + base providers, fips=yes) and the tool about
# each, and prints one line a file: the case, both answers, the expected answer and why. Besides
# the written table, rows are generated for every curve the 3.5 command line offers (named, with
# explicit parameters, with compressed points) and every finite-field group; their expected answer
# is the reference's ("="). The tool is asked in its three forms (scripts/fips-reference/answer.py:
# the result line, -explain and -json must agree, and a refusal in the reason must be in the
# listing). Fails when an answer differs from the other or from the expected one, when the forms
# disagree, or when OpenSSL 3.5 does not
# verify a PBMAC1 MAC that Pkcs12Pbmac1::Set wrote (test_pkcs12_pbmac1 beside the tool), or does
# not open a copy that `quorvel /convert -fips140-3` made of a file refused for its protection.
#
#   scripts/fips140-3-compare.sh build/quorvel [table-file]
#
# The reference's answers: 0 when PKCS12_parse yields the key and the certificate; 1 when it
# fails and the same file opens with the default and legacy providers; 2 otherwise. See
# fips-reference/fips-open.c.
# An expected answer "0/2" is a known difference: the reference opens the file and the tool,
# whose OpenSSL 3.0 cannot decode that key type, answers 2 (not validated), never 0.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quorvel=$(readlink -f "${1:?usage: fips140-3-compare.sh QUORVEL [TABLE]}")
table=${2:+$(readlink -m "$2")}
prefix=$("$root/scripts/fips-reference.sh" | tail -n 1)
openssl="$prefix/bin/openssl"
reference="$prefix/bin/fips-open"
fips_config="$prefix/ssl/openssl-fips-only.cnf"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The command line of the reference build needs a configuration file, any will do.
: > empty.cnf
export OPENSSL_CONF="$work/empty.cnf"
jobs=$(nproc)

# --- keys and certificates ------------------------------------------------------------------
# key NAME GENPKEY-ARGS...: a key and a certificate for it (self-signed, or, for keys that
# cannot sign, issued by the RSA key).
key() {
  local name=$1
  shift
  "$openssl" genpkey "$@" -out "key-$name.pem" 2>/dev/null
  certify "$name"
}
# certify NAME: the certificate for key-NAME.pem.
certify() {
  local name=$1
  if ! "$openssl" req -x509 -new -key "key-$name.pem" -subj "/CN=$name" -days 30 -out "cert-$name.pem" 2>/dev/null; then
    "$openssl" pkey -in "key-$name.pem" -pubout -out "pub-$name.pem"
    "$openssl" x509 -new -subj "/CN=$name" -key key-rsa.pem -force_pubkey "pub-$name.pem" -days 30 \
      -out "cert-$name.pem" 2>/dev/null
  fi
}
key rsa -algorithm RSA -pkeyopt rsa_keygen_bits:2048
"$openssl" genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:2048 -out dsa-parameters.pem 2>/dev/null &
pids=()
for key_arguments in "rsa-pss -algorithm RSA-PSS -pkeyopt rsa_keygen_bits:2048" \
            "p256 -algorithm EC -pkeyopt ec_paramgen_curve:P-256" \
            "p384 -algorithm EC -pkeyopt ec_paramgen_curve:P-384" \
            "p521 -algorithm EC -pkeyopt ec_paramgen_curve:P-521" \
            "secp256k1 -algorithm EC -pkeyopt ec_paramgen_curve:secp256k1" \
            "brainpoolP256r1 -algorithm EC -pkeyopt ec_paramgen_curve:brainpoolP256r1" \
            "sm2 -algorithm SM2" "ed25519 -algorithm ED25519" "ed448 -algorithm ED448" \
            "x25519 -algorithm X25519" "x448 -algorithm X448" "dh -algorithm DH -pkeyopt group:ffdhe2048" \
            "ml-dsa-65 -algorithm ML-DSA-65" "ml-kem-768 -algorithm ML-KEM-768" \
            "slh-dsa -algorithm SLH-DSA-SHA2-128f"; do
  # shellcheck disable=SC2086
  key $key_arguments &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
wait
key dsa -paramfile dsa-parameters.pem

# Generated keys: every curve (named; explicit parameters; compressed points), every safe-prime
# group and the RFC 5114 groups (X9.42 keys), RSA and DSA variants. Each becomes a row whose
# expected answer is the reference's.
candidates=()
add_row() { candidates+=("$1|=|pw|$2|export $1 -- -pbmac1_pbkdf2 -macsaltlen 16"); }
ec_key() {
  local curve=$1
  key "ec-$curve" -algorithm EC -pkeyopt "ec_paramgen_curve:$curve" || return 0
  [ -s "key-ec-$curve.pem" ] || return 0
  "$openssl" ec -in "key-ec-$curve.pem" -param_enc explicit -out "key-ec-$curve-explicit.pem" 2>/dev/null &&
    certify "ec-$curve-explicit"
  "$openssl" ec -in "key-ec-$curve.pem" -conv_form compressed -out "key-ec-$curve-compressed.pem" 2>/dev/null &&
    certify "ec-$curve-compressed"
}
pids=()
for curve in $("$openssl" ecparam -list_curves | awk -F: '/:/ { gsub(/ /, "", $1); print $1 }'); do
  { ec_key "$curve" || true; } &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  for form in "" -explicit -compressed; do add_row "ec-$curve$form" "EC key on $curve${form:+ (${form#-})}"; done
done
for group in ffdhe2048 ffdhe3072 ffdhe4096 ffdhe6144 ffdhe8192 modp_1536 modp_2048 modp_3072 modp_4096 \
             modp_6144 modp_8192; do
  { key "dh-$group" -algorithm DH -pkeyopt "group:$group" || true; } &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  add_row "dh-$group" "DH key on $group"
done
for rfc5114 in 1 2 3; do
  ( "$openssl" genpkey -genparam -algorithm DHX -pkeyopt "dh_rfc5114:$rfc5114" -out "dhx-$rfc5114.pem" 2>/dev/null &&
      key "dhx-rfc5114-$rfc5114" -paramfile "dhx-$rfc5114.pem" || true ) &
  pids+=($!)
  add_row "dhx-rfc5114-$rfc5114" "X9.42 DH key on the RFC 5114 group $rfc5114"
done
"$openssl" genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -out dsa-1024-parameters.pem 2>/dev/null
for variant in "rsa-e3 -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -pkeyopt rsa_keygen_pubexp:3" \
               "rsa-1024 -algorithm RSA -pkeyopt rsa_keygen_bits:1024" \
               "rsa-4096 -algorithm RSA -pkeyopt rsa_keygen_bits:4096" \
               "rsa-pss-sha256 -algorithm RSA-PSS -pkeyopt rsa_keygen_bits:2048 -pkeyopt rsa_pss_keygen_md:sha256 -pkeyopt rsa_pss_keygen_mgf1_md:sha256 -pkeyopt rsa_pss_keygen_saltlen:32" \
               "dsa-1024 -paramfile dsa-1024-parameters.pem"; do
  # shellcheck disable=SC2086
  { key $variant || true; } &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  add_row "${variant%% *}" "${variant%% *} key"
done
wait
# Only what the 3.5 command line could make (a few curves take no key of their own).
generated=""
for row in "${candidates[@]}"; do
  name=${row%%|*}
  [ -s "key-$name.pem" ] && [ -s "cert-$name.pem" ] && generated+="$row"$'\n'
done

# --- the table ------------------------------------------------------------------------------
# NAME|EXPECTED|PASSWORD|WHY|HOW, where HOW is "export [KEY] -- ARGS" (pkcs12 -export with the
# password "pw"), "flip SOURCE OFFSET" (a copy of another case with one byte changed; OFFSET
# from the start, or negative from the end), or "count SOURCE VALUE" (a copy whose MacData
# iteration count is VALUE, re-encoded).
cases=$(cat <<'TABLE'
mac-classic-sha1|1|pw|classic MAC: its key comes from the PKCS#12 KDF, which the provider lacks|export -- -macalg sha1
mac-classic-sha224|1|pw|classic MAC: PKCS#12 KDF|export -- -macalg sha224
mac-classic-sha256|1|pw|classic MAC: PKCS#12 KDF (OpenSSL's default MAC)|export --
mac-classic-sha384|1|pw|classic MAC: PKCS#12 KDF|export -- -macalg sha384
mac-classic-sha512|1|pw|classic MAC: PKCS#12 KDF|export -- -macalg sha512
mac-classic-sha3-256|1|pw|classic MAC: PKCS#12 KDF (SHA3-256 itself is in the provider)|export -- -macalg sha3-256
mac-classic-md5|1|pw|classic MAC: MD5 is not in the provider, nor the PKCS#12 KDF|export -- -macalg md5
mac-classic-wrong-password|2|wrong|classic MAC, wrong password: opens nowhere, whatever the provider lacks|export --
mac-classic-damaged|2|pw|classic MAC with one byte of its value changed: opens nowhere|flip mac-classic-sha256 -20
mac-none-wrong-password|2|wrong|no MAC, wrong password: the AES-256 bags do not decrypt|export -- -nomac
mac-none-password|0|pw|no MAC: OpenSSL 3.5 reads the AES-256 bags with the password, nothing to verify|export -- -nomac
mac-none-empty-password|0|<empty>|no MAC, empty password: nothing to verify, AES-256 bags under PBKDF2|export -- -nomac -passout pass:
pbmac1-sha1|0|pw|PBMAC1 with HMAC-SHA1 and PBKDF2-HMAC-SHA1: both in the provider|export -- -pbmac1_pbkdf2 -macalg sha1 -macsaltlen 16
pbmac1-sha256|0|pw|PBMAC1 with HMAC-SHA256 and PBKDF2-HMAC-SHA256|export -- -pbmac1_pbkdf2 -macsaltlen 16
pbmac1-sha384|0|pw|PBMAC1 with HMAC-SHA384|export -- -pbmac1_pbkdf2 -macalg sha384 -macsaltlen 16
pbmac1-sha512|0|pw|PBMAC1 with HMAC-SHA512|export -- -pbmac1_pbkdf2 -macalg sha512 -macsaltlen 16
pbmac1-prf-sha224|0|pw|PBMAC1, PBKDF2 PRF HMAC-SHA224|export -- -pbmac1_pbkdf2 -pbmac1_pbkdf2_md sha224 -macsaltlen 16
pbmac1-prf-sha512-256|0|pw|PBMAC1, PBKDF2 PRF HMAC-SHA512/256|export -- -pbmac1_pbkdf2 -pbmac1_pbkdf2_md sha512-256 -macsaltlen 16
pbmac1-prf-sha3-256|0|pw|PBMAC1, PBKDF2 PRF HMAC-SHA3-256|export -- -pbmac1_pbkdf2 -pbmac1_pbkdf2_md sha3-256 -macsaltlen 16
pbmac1-prf-md5|1|pw|PBMAC1 whose PBKDF2 PRF is HMAC-MD5: MD5 is not in the provider|export -- -pbmac1_pbkdf2 -pbmac1_pbkdf2_md md5 -macsaltlen 16
pbmac1-wrong-password|2|wrong|PBMAC1 verified and not matching: wrong password|export -- -pbmac1_pbkdf2
pbmac1-content-changed|2|pw|PBMAC1 over a changed authenticated safe: the MAC does not match|flip pbmac1-sha256 200
pbmac1-macdata-count-changed|0|pw|PBMAC1 ignores the MacData's own count, so changing it changes nothing|flip pbmac1-sha256 -1
pbmac1-macdata-count-0|0|pw|PBMAC1 beside a MacData count of 0: ignored|count pbmac1-sha256 0
pbmac1-macdata-count-negative|0|pw|PBMAC1 beside a MacData count of -5: ignored|count pbmac1-sha256 -5
pbmac1-macdata-count-2^70|0|pw|PBMAC1 beside a MacData count of 2^70: ignored|count pbmac1-sha256 1180591620717411303424
pbmac1-damaged|2|pw|PBMAC1 with one byte of its value changed: opens nowhere|flip pbmac1-sha256 -27
pbmac1-iter-3000000|0|pw|3.5's command line at -iter 3000000: 9 million rounds of PBKDF2, within the limit|export -- -pbmac1_pbkdf2 -macsaltlen 16 -iter 3000000
pbmac1-salt-8|0|pw|PBMAC1 salt of 8 bytes (the CLI's default): the provider only clears its indicator|export -- -pbmac1_pbkdf2 -macsaltlen 8
pbmac1-salt-16|0|pw|PBMAC1 salt of 16 bytes: approved|export -- -pbmac1_pbkdf2 -macsaltlen 16
pbmac1-salt-64|0|pw|PBMAC1 salt of 64 bytes|export -- -pbmac1_pbkdf2 -macsaltlen 64
iterations-1|0|pw|PBKDF2 count 1 (MAC and bags): indicator cleared, not refused|export -- -pbmac1_pbkdf2 -macsaltlen 16 -iter 1
iterations-999|0|pw|PBKDF2 count 999: indicator cleared, not refused|export -- -pbmac1_pbkdf2 -macsaltlen 16 -iter 999
iterations-1000|0|pw|PBKDF2 count 1000: approved|export -- -pbmac1_pbkdf2 -macsaltlen 16 -iter 1000
iterations-2048|0|pw|PBKDF2 count 2048: approved|export -- -pbmac1_pbkdf2 -macsaltlen 16 -iter 2048
unencrypted-pbmac1|0|pw|no bag encrypted, PBMAC1|export -- -pbmac1_pbkdf2 -macsaltlen 16 -keypbe NONE -certpbe NONE
unencrypted-classic|1|pw|no bag encrypted, but a classic MAC: PKCS#12 KDF|export -- -keypbe NONE -certpbe NONE
pbes2-aes-128-cbc|0|pw|PBES2 AES-128-CBC, PBKDF2 key of 16 bytes|export -- -pbmac1_pbkdf2 -macsaltlen 16 -keypbe aes-128-cbc -certpbe aes-128-cbc
pbes2-aes-192-cbc|0|pw|PBES2 AES-192-CBC, PBKDF2 key of 24 bytes|export -- -pbmac1_pbkdf2 -macsaltlen 16 -keypbe aes-192-cbc -certpbe aes-192-cbc
pbes2-aes-256-cbc|0|pw|PBES2 AES-256-CBC, PBKDF2 key of 32 bytes|export -- -pbmac1_pbkdf2 -macsaltlen 16 -keypbe aes-256-cbc -certpbe aes-256-cbc
pbes2-aes-256-ofb|0|pw|PBES2 AES-256-OFB: in the provider|export -- -pbmac1_pbkdf2 -macsaltlen 16 -keypbe aes-256-ofb -certpbe aes-256-ofb
pbes2-aes-256-cfb|0|pw|PBES2 AES-256-CFB: in the provider|export -- -pbmac1_pbkdf2 -macsaltlen 16 -keypbe aes-256-cfb -certpbe aes-256-cfb
pbes2-des-ede3-cbc|0|pw|PBES2 three-key triple DES: the provider still decrypts it|export -- -pbmac1_pbkdf2 -macsaltlen 16 -keypbe des-ede3-cbc -certpbe des-ede3-cbc
pbes2-camellia-256-cbc|1|pw|PBES2 Camellia: not in the provider|export -- -pbmac1_pbkdf2 -macsaltlen 16 -keypbe camellia-256-cbc -certpbe camellia-256-cbc
pbes2-aria-256-cbc|1|pw|PBES2 ARIA: not in the provider|export -- -pbmac1_pbkdf2 -macsaltlen 16 -keypbe aria-256-cbc -certpbe aria-256-cbc
pbes2-sm4-cbc|1|pw|PBES2 SM4: not in the provider|export -- -pbmac1_pbkdf2 -macsaltlen 16 -keypbe sm4-cbc -certpbe sm4-cbc
pbes2-des-cbc|1|pw|PBES2 single DES: not in the provider|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe des-cbc -certpbe des-cbc
pbes2-bf-cbc|1|pw|PBES2 Blowfish: not in the provider|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe bf-cbc -certpbe bf-cbc
pbes2-cast5-cbc|1|pw|PBES2 CAST5: not in the provider|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe cast5-cbc -certpbe cast5-cbc
pbes2-seed-cbc|1|pw|PBES2 SEED: not in the provider|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe seed-cbc -certpbe seed-cbc
pbes2-idea-cbc|1|pw|PBES2 IDEA: not in the provider (OpenSSL 3.5's legacy provider has it)|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe idea-cbc -certpbe idea-cbc
pbes2-rc2-cbc|1|pw|PBES2 RC2: not in the provider|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe rc2-cbc -certpbe rc2-cbc
pbes2-rc4|1|pw|PBES2 RC4: not in the provider|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe rc4 -certpbe rc4
pbe-sha1-3des|1|pw|PKCS#12 PBE: its key comes from the PKCS#12 KDF|export -- -pbmac1_pbkdf2 -macsaltlen 16 -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES
pbe-sha1-2des|1|pw|PKCS#12 PBE: PKCS#12 KDF, two-key triple DES|export -- -pbmac1_pbkdf2 -macsaltlen 16 -keypbe PBE-SHA1-2DES -certpbe PBE-SHA1-2DES
pbe-sha1-rc2-40|1|pw|PKCS#12 PBE: PKCS#12 KDF, RC2|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe PBE-SHA1-RC2-40 -certpbe PBE-SHA1-RC2-40
pbe-sha1-rc2-128|1|pw|PKCS#12 PBE: PKCS#12 KDF, RC2|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe PBE-SHA1-RC2-128 -certpbe PBE-SHA1-RC2-128
pbe-sha1-rc4-40|1|pw|PKCS#12 PBE: PKCS#12 KDF, RC4|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe PBE-SHA1-RC4-40 -certpbe PBE-SHA1-RC4-40
pbe-sha1-rc4-128|1|pw|PKCS#12 PBE: PKCS#12 KDF, RC4|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe PBE-SHA1-RC4-128 -certpbe PBE-SHA1-RC4-128
pbe-md5-des|1|pw|PKCS#5 v1.5 PBE: its KDF, MD5 and DES are not in the provider|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe PBE-MD5-DES -certpbe PBE-MD5-DES
pbe-sha1-des|1|pw|PKCS#5 v1.5 PBE: its KDF and DES are not in the provider|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe PBE-SHA1-DES -certpbe PBE-SHA1-DES
pbe-sha1-rc2-64|1|pw|PKCS#5 v1.5 PBE: its KDF and RC2 are not in the provider|export -- -legacy -pbmac1_pbkdf2 -macsaltlen 16 -keypbe PBE-SHA1-RC2-64 -certpbe PBE-SHA1-RC2-64
key-rsa-pss|0|pw|RSA-PSS key: in the provider|export rsa-pss -- -pbmac1_pbkdf2 -macsaltlen 16
key-p256|0|pw|EC key on P-256|export p256 -- -pbmac1_pbkdf2 -macsaltlen 16
key-p384|0|pw|EC key on P-384|export p384 -- -pbmac1_pbkdf2 -macsaltlen 16
key-p521|0|pw|EC key on P-521|export p521 -- -pbmac1_pbkdf2 -macsaltlen 16
key-secp256k1|1|pw|EC key on secp256k1: no curve of the provider|export secp256k1 -- -pbmac1_pbkdf2 -macsaltlen 16
key-brainpoolP256r1|1|pw|EC key on brainpoolP256r1: no curve of the provider|export brainpoolP256r1 -- -pbmac1_pbkdf2 -macsaltlen 16
key-sm2|1|pw|SM2 key: not in the provider|export sm2 -- -pbmac1_pbkdf2 -macsaltlen 16
key-ed25519|0|pw|Ed25519 key: in the provider|export ed25519 -- -pbmac1_pbkdf2 -macsaltlen 16
key-ed448|0|pw|Ed448 key: in the provider|export ed448 -- -pbmac1_pbkdf2 -macsaltlen 16
key-x25519|1|pw|X25519 key: the provider's is fips=no, out of reach of fips=yes|export x25519 -- -pbmac1_pbkdf2 -macsaltlen 16
key-x448|1|pw|X448 key: fips=no in the provider|export x448 -- -pbmac1_pbkdf2 -macsaltlen 16
key-dsa|0|pw|DSA key: the provider still loads it|export dsa -- -pbmac1_pbkdf2 -macsaltlen 16
key-dh|0|pw|DH key (ffdhe2048)|export dh -- -pbmac1_pbkdf2 -macsaltlen 16
key-ml-dsa-65|0/2|pw|ML-DSA-65 key: the provider has it; OpenSSL 3.0 cannot decode it, so the tool answers 2|export ml-dsa-65 -- -pbmac1_pbkdf2 -macsaltlen 16
key-ml-kem-768|0/2|pw|ML-KEM-768 key: as ML-DSA|export ml-kem-768 -- -pbmac1_pbkdf2 -macsaltlen 16
key-slh-dsa|0/2|pw|SLH-DSA key: as ML-DSA|export slh-dsa -- -pbmac1_pbkdf2 -macsaltlen 16
TABLE
)
cases+=$'\n'"${generated%$'\n'}"

make_case() {
  local name=$1 how=$2 key=rsa
  read -r -a words <<<"$how"
  case ${words[0]} in
  export)
    if [ "${words[1]}" != "--" ]; then key=${words[1]}; words=("${words[@]:1}"); fi
    "$openssl" pkcs12 -export -in "cert-$key.pem" -inkey "key-$key.pem" -passout pass:pw -out "$name.p12" \
      "${words[@]:2}" 2>"$name.make-error"
    ;;
  count)
    python3 - "${words[1]}.p12" "$name.p12" "${words[2]}" <<'PY'
import sys


def read(data, at):
    """One DER element at `at`: (tag, header length, content length)."""
    tag, first = data[at], data[at + 1]
    if first < 0x80:
        return tag, 2, first
    size = first & 0x7F
    return tag, 2 + size, int.from_bytes(data[at + 2:at + 2 + size], "big")


def encode(tag, content):
    size = len(content)
    if size < 0x80:
        return bytes([tag, size]) + content
    length = size.to_bytes((size.bit_length() + 7) // 8, "big")
    return bytes([tag, 0x80 | len(length)]) + length + content


def children(data):
    at, found = 0, []
    while at < len(data):
        tag, header, size = read(data, at)
        found.append(data[at:at + header + size])
        at += header + size
    return found


data = open(sys.argv[1], "rb").read()
_, header, _ = read(data, 0)
pfx = children(data[header:])
_, mac_header, _ = read(pfx[-1], 0)
mac = children(pfx[-1][mac_header:])
value = int(sys.argv[3])
mac[-1] = encode(0x02, value.to_bytes((value.bit_length() + 8) // 8, "big", signed=True))
pfx[-1] = encode(0x30, b"".join(mac))
open(sys.argv[2], "wb").write(encode(0x30, b"".join(pfx)))
PY
    ;;
  flip)
    # After its source exists: flips are made in a second pass.
    python3 - "${words[1]}.p12" "$name.p12" "${words[2]}" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[int(sys.argv[3])] ^= 0x01
open(sys.argv[2], "wb").write(data)
PY
    ;;
  esac
}

pids=()
while IFS='|' read -r name expected password why how; do
  [[ $how == flip* || $how == count* ]] && continue
  make_case "$name" "$how" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done <<<"$cases"
wait
while IFS='|' read -r name expected password why how; do
  [[ $how == flip* || $how == count* ]] && make_case "$name" "$how"
done <<<"$cases"

# --- both answers -----------------------------------------------------------------------------
# Each case in the background: the reference's answer and the tool's (its three forms agreeing).
unset OPENSSL_CONF
answer() {
  local name=$1 password=$2
  "$reference" "$fips_config" "$name.p12" "$password" 2>/dev/null > "$name.ref" || true
  python3 "$root/scripts/fips-reference/answer.py" "$quorvel" "$name.p12" "$password" -fips140-3 \
    > "$name.tool" 2> "$name.forms" || true
}
pids=()
while IFS='|' read -r name expected password why how; do
  [ "$password" = "<empty>" ] && password=""
  answer "$name" "$password" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}" || true; pids=("${pids[@]:1}"); fi
done <<<"$cases"
wait
count=0
failures=0
output=$(mktemp)
printf '%-34s %-4s %-4s %-8s %s\n' case ref tool expected why > "$output"
while IFS='|' read -r name expected password why how; do
  ref=$(cat "$name.ref")
  tool=$(cat "$name.tool")
  count=$((count + 1))
  verdict=""
  if [ "$expected" = "0/2" ]; then
    [ "$ref" = 0 ] && [ "$tool" = 2 ] || verdict="  <-- differs"
  elif [ "$ref" != "$tool" ] || { [ "$expected" != "=" ] && [ "$ref" != "$expected" ]; }; then
    verdict="  <-- differs"
  fi
  if [ -s "$name.forms" ]; then
    verdict+="  <-- its answers disagree: $(cat "$name.forms")"
  fi
  [ -z "$verdict" ] || failures=$((failures + 1))
  printf '%-34s %-4s %-4s %-8s %s%s\n' "$name" "$ref" "$tool" "$expected" "$why" "$verdict" >> "$output"
done <<<"$cases"
cat "$output"
[ -z "$table" ] || cp "$output" "$table"
rm -f "$output"
echo "fips140-3-compare: $count files, $failures differing from the OpenSSL $(cut -d= -f2 "$prefix/VERSION") FIPS provider or from the table"

# Every file refused for its protection (not for its key) converted for FIPS 140-3, and the
# EdDSA and RSA-PSS files: the copy must open in the reference and answer 0 from the tool.
converted=0
while IFS='|' read -r name expected password why how; do
  # And the keys that the provider takes but older answers refused to convert (EdDSA, RSA-PSS).
  { [ "$expected" = 1 ] && [[ $name != key-* ]]; } || [[ $name =~ ^(key-ed25519|key-ed448|key-rsa-pss|rsa-pss-sha256)$ ]] ||
    continue
  # Not convertible: the password given is not the file's; Debian's OpenSSL 3.0 has no IDEA.
  case $name in mac-classic-wrong-password | pbes2-idea-cbc) continue ;; esac
  [ "$password" = "<empty>" ] && password=""
  copy="$name.converted.p12"
  answer=0
  printf '%s\n' "$password" | "$quorvel" /convert -fips140-3 -password-stdin "$name.p12" "$copy" >/dev/null 2>&1 ||
    answer=$?
  ref=$("$reference" "$fips_config" "$copy" "$password" 2>/dev/null || true)
  converted=$((converted + 1))
  if [ "$answer" != 0 ] || [ "$ref" != 0 ]; then
    echo "fips140-3-compare: /convert -fips140-3 $name: tool $answer, reference $ref on the copy  <-- differs"
    failures=$((failures + 1))
  fi
done <<<"$cases"
echo "fips140-3-compare: $converted refused files converted with /convert -fips140-3, each opened by the reference"

# The PBMAC1 MAC that the tool's code writes (for /convert), verified by OpenSSL 3.5 itself: the
# test program beside the tool does it once it is told where the reference is.
pbmac1_test="$(dirname "$quorvel")/test_pkcs12_pbmac1"
QUORVEL_FIPS_REFERENCE="$prefix" "$pbmac1_test" --gtest_filter='Pkcs12Pbmac1ReferenceTest.*' --gtest_brief=1 ||
  failures=$((failures + 1))
[ "$failures" -eq 0 ]
