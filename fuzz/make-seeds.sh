#!/usr/bin/env bash
# Makes the fuzz targets' seed corpora and the fixed files they need, with the openssl command
# line, Python's cryptography package and localedef; nothing is downloaded.
#   fuzz/make-seeds.sh [OUTPUT_FOLDER]     (default: build-fuzz/fuzz/seeds)
# OUTPUT_FOLDER/corpus/<target>/  one folder of seed inputs per fuzz target
# OUTPUT_FOLDER/data/             envelope-key.pem, machine.key, locales/ (QUORVEL_FUZZ_DATA)
# Keys that exist already are kept, so they stay those the seeds were made for; a folder made by
# this same script is left as it is.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$here/build-fuzz/fuzz/seeds"}
corpus="$out/corpus"
data="$out/data"
stamp="$out/made-by"
script_sum=$(sha256sum "$0" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$script_sum" ]; then
  echo "$out"
  exit 0
fi
mkdir -p "$corpus" "$data/locales"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 077

seed_dir() { mkdir -p "$corpus/$1"; echo "$corpus/$1"; }

# --- fixed files -------------------------------------------------------------------------------
[ -f "$data/envelope-key.pem" ] || openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 \
  -out "$data/envelope-key.pem" 2>/dev/null
[ -f "$data/machine.key" ] || openssl rand -out "$data/machine.key" 32
chmod 600 "$data/envelope-key.pem" "$data/machine.key"

make_locale() {
  [ -f "$data/locales/$1.$2/LC_CTYPE" ] && return 0
  # localedef warns about some source definitions and then exits with 1 although it wrote the locale.
  localedef -i "$1" -f "$2" "$data/locales/$1.$2" >/dev/null 2>&1 || true
  [ -f "$data/locales/$1.$2/LC_CTYPE" ] || { echo "localedef could not make $1.$2" >&2; exit 1; }
}
make_locale en_US ISO-8859-1
make_locale ja_JP EUC-JP
make_locale zh_CN GB18030

# --- keys and certificates ---------------------------------------------------------------------
openssl req -x509 -newkey rsa:1024 -nodes -keyout "$work/ca.key" -out "$work/ca.pem" -days 3650 \
  -subj "/CN=Quorvel Fuzz CA/O=Torvex" 2>/dev/null
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$work/rsa.key" 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/ec.key" 2>/dev/null
openssl genpkey -algorithm ED25519 -out "$work/ed25519.key" 2>/dev/null
for kind in rsa ec ed25519; do
  openssl req -new -key "$work/$kind.key" -subj "/CN=quorvel-$kind.example/O=Torvex/C=DE" \
    -addext "subjectAltName=DNS:quorvel-$kind.example" -out "$work/$kind.csr" 2>/dev/null
  openssl x509 -req -in "$work/$kind.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -set_serial 7 -days 365 \
    -copy_extensions copy -out "$work/$kind.pem" 2>/dev/null
done
openssl req -x509 -key "$work/rsa.key" -subj "/CN=self signed/emailAddress=ops@example.org" -days 30 \
  -out "$work/self.pem" 2>/dev/null

dir=$(seed_dir fuzz_certificate_der)
pem=$(seed_dir fuzz_certificate_pem)
for name in ca rsa ec ed25519 self; do
  openssl x509 -in "$work/$name.pem" -outform DER -out "$dir/$name.der"
  cp "$work/$name.pem" "$pem/$name.pem"
done
cat "$work/rsa.pem" "$work/ca.pem" > "$pem/chain.pem"
printf 'text before the block\n' | cat - "$work/ec.pem" > "$pem/leading-text.pem"

dir=$(seed_dir fuzz_signing_request)
for kind in rsa ec ed25519; do
  openssl req -in "$work/$kind.csr" -outform DER -out "$dir/$kind.der"
done
openssl req -new -key "$work/rsa.key" -subj "/CN=with attributes" -addext "keyUsage=digitalSignature" \
  -passin pass: -outform DER -out "$dir/attributes.der" 2>/dev/null

# --- PKCS#12 containers ------------------------------------------------------------------------
# Inputs: [password length][password][DER], for the listing too.
pfx_dir=$(seed_dir fuzz_pkcs12)
fips_dir=$(seed_dir fuzz_pkcs12_fips)
report_dir=$(seed_dir fuzz_container_report)
pfx() {
  local name=$1 password=$2 key=$3 cert=$4; shift 4
  openssl pkcs12 -export -inkey "$work/$key" -in "$work/$cert" -passout "pass:$password" -out "$work/$name.p12" "$@"
  python3 - "$work/$name.p12" "$password" "$pfx_dir/$name" "$fips_dir/$name" "$report_dir/$name" <<'PY'
import sys
der, password = open(sys.argv[1], "rb").read(), sys.argv[2].encode()
framed = bytes([len(password)]) + password + der
for target in sys.argv[3:6]:
    open(target, "wb").write(framed)
PY
}
pfx aes-sha256 secret rsa.key rsa.pem -keypbe AES-256-CBC -certpbe AES-256-CBC -macalg SHA256 -iter 1 -nomaciter
pfx aes-default secret ec.key ec.pem
pfx 3des-sha1 secret rsa.key rsa.pem -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -macalg SHA1 -iter 1 -nomaciter
pfx rc2-legacy secret rsa.key rsa.pem -legacy -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-RC2-40 -iter 1 -nomaciter
pfx chain secret rsa.key rsa.pem -certfile "$work/ca.pem" -iter 1 -nomaciter
pfx no-mac secret ec.key ec.pem -nomac -iter 1
pfx plain-bags secret ed25519.key ed25519.pem -keypbe NONE -certpbe NONE -nomac
pfx plain-bags-mac secret rsa.key rsa.pem -keypbe NONE -certpbe NONE -macalg SHA512 -nomaciter
pfx md5-mac secret rsa.key rsa.pem -macalg MD5 -iter 1 -nomaciter
pfx empty-password "" ec.key ec.pem -iter 1 -nomaciter
pfx non-ascii "pässwörd" rsa.key rsa.pem -iter 1 -nomaciter
pfx aes128-sha384 secret ec.key ec.pem -keypbe AES-128-CBC -certpbe AES-128-CBC -macalg SHA384 -iter 1 -nomaciter

# --- key envelopes -----------------------------------------------------------------------------
# [4-byte big-endian L][L bytes sealed key][16 bytes IV][AES-256-CTR ciphertext]
dir=$(seed_dir fuzz_key_envelope)
openssl pkey -in "$data/envelope-key.pem" -pubout -out "$work/envelope-public.pem"
hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }
envelope() {
  local name=$1 plain=$2
  openssl rand -out "$work/session.key" 32
  openssl rand -out "$work/iv" 16
  openssl pkeyutl -encrypt -pubin -inkey "$work/envelope-public.pem" -in "$work/session.key" -out "$work/sealed"
  openssl enc -aes-256-ctr -K "$(hex "$work/session.key")" -iv "$(hex "$work/iv")" \
    -in "$plain" -out "$work/cipher"
  python3 - "$work/sealed" "$work/iv" "$work/cipher" "$dir/$name" <<'PY'
import sys
sealed, iv, cipher = (open(p, "rb").read() for p in sys.argv[1:4])
open(sys.argv[4], "wb").write(len(sealed).to_bytes(4, "big") + sealed + iv + cipher)
PY
}
: > "$work/empty"; printf 'x' > "$work/one"; head -c 300 "$work/ca.pem" > "$work/text"
envelope empty "$work/empty"
envelope one-byte "$work/one"
envelope text "$work/text"

# --- data-protection blobs ---------------------------------------------------------------------
# [entropy length][entropy]["TVDP"][1][12-byte nonce][16-byte tag][ciphertext]
python3 - "$data/machine.key" "$(seed_dir fuzz_data_protection)" <<'PY'
import os, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
key, folder = open(sys.argv[1], "rb").read(), sys.argv[2]
cases = {"empty": (b"", b""), "password": (b"", "pässwort".encode("utf-16-le")),
         "entropy": (bytes(range(14)), b"secret text"), "long": (b"e" * 40, os.urandom(500))}
for name, (entropy, plain) in cases.items():
    nonce = os.urandom(12)
    sealed = AESGCM(key).encrypt(nonce, plain, entropy or None)
    blob = b"TVDP\x01" + nonce + sealed[-16:] + sealed[:-16]
    open(os.path.join(folder, name), "wb").write(bytes([len(entropy)]) + entropy + blob)
PY

# --- registry store files ----------------------------------------------------------------------
python3 - "$(seed_dir fuzz_registry_file)" <<'PY'
import os, sys
folder = sys.argv[1]
v5 = ("Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Torvex]\r\n"
      "\"NUVCertFile\"=\"C:\\\\certs\\\\tls.pfx\"\r\n"
      "\"NUVCertPass\"=\"QUJD\"\r\n"
      "\"NUVToolVer\"=dword:00000002\r\n"
      "@=\"default \\\"quoted\\\"\"\r\n"
      "; a comment\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Torvex\\Sub]\r\n"
      "\"Binary\"=hex:01,02,ff,\\\r\n  10,20\r\n"
      "\"Expand\"=hex(2):25,00,54,00,00,00\r\n"
      "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
      "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\r\n")
v4 = ("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\TORVEX]\n\"nuvcertfile\"=\"/etc/torvex/tls.pfx\"\n"
      "\"NUVCertPass\"=hex:41,42,43\n")
files = {
    "v5-utf8.reg": v5.encode("utf-8"),
    "v5-utf8-bom.reg": b"\xef\xbb\xbf" + v5.encode("utf-8"),
    "v5-utf16.reg": b"\xff\xfe" + v5.encode("utf-16-le"),
    "v4.reg": v4.encode("utf-8"),
    "unicode-names.reg": ("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Software\\Torvex\\Ключ]\n"
                          "\"Größe\"=\"日本語 😀\"\n").encode("utf-8"),
    "deletion.reg": b"Windows Registry Editor Version 5.00\n[-HKEY_LOCAL_MACHINE\\Software\\Old]\n",
    "header-only.reg": b"REGEDIT4\n",
}
for name, data in files.items():
    open(os.path.join(folder, name), "wb").write(data)
PY

# --- configuration files -----------------------------------------------------------------------
dir=$(seed_dir fuzz_configuration_file)
printf '# settings\nTorvex.Application.LogRolloverHours=12\nTorvex.Library.Diagnostics.EnabledNamespaces=RegistryStore;DataProtection\n' > "$dir/both.conf"
printf '\xef\xbb\xbf  Key = Value with = sign \r\n\n#x\nTorvex.Application.LogRolloverHours = -3\n' > "$dir/bom-blanks.conf"
printf 'Torvex.Application.LogRolloverHours=twelve\n' > "$dir/bad-number.conf"
printf 'Name=Grüße 日本\n=missing key\n' > "$dir/utf8-and-error.conf"
printf 'no separator here\n' > "$dir/malformed.conf"

# --- Base64 ------------------------------------------------------------------------------------
dir=$(seed_dir fuzz_base64)
printf '' > "$dir/empty"
printf 'QQ==' > "$dir/one"
printf 'QUI=' > "$dir/two"
printf 'QUJD' > "$dir/three"
base64 -w0 "$work/ca.key" > "$dir/long"
printf 'QU=D' > "$dir/bad-padding"
printf 'QUJD\nQUJD' > "$dir/line-break"

# --- text --------------------------------------------------------------------------------------
python3 - "$(seed_dir fuzz_text_utf8)" "$(seed_dir fuzz_text_locale)" <<'PY'
import os, sys
utf8_dir, locale_dir = sys.argv[1:3]
samples = {"ascii": "C:\\certs\\tls.pfx", "latin": "Grüße, café", "cjk": "証明書の検証", "emoji": "key 🔑 ok",
           "mixed": "Ключ 密钥 κλειδί"}
for name, text in samples.items():
    open(os.path.join(utf8_dir, name), "wb").write(text.encode("utf-8"))
invalid = {"overlong": b"\xc0\xaf\xe0\x80\xaf", "surrogate": b"\xed\xa0\x80\xed\xbf\xbf", "truncated": b"ab\xe6\x97",
           "above-max": b"\xf4\x90\x80\x80", "lone-continuation": b"\x80\xbf x", "nul": b"a\x00b"}
for name, data in invalid.items():
    open(os.path.join(utf8_dir, name), "wb").write(data)
# Locale seeds: [locale index][text]; 0 C, 1 C.UTF-8, 2 ISO-8859-1, 3 EUC-JP, 4 GB18030.
locales = [(0, "utf-8"), (1, "utf-8"), (2, "latin-1"), (3, "euc_jp"), (4, "gb18030")]
texts = {"latin": "Grüße, café", "cjk": "証明書の検証", "hanzi": "证书 😀"}
for index, codec in locales:
    for name, text in texts.items():
        try:
            data = text.encode(codec)
        except UnicodeEncodeError:
            continue
        open(os.path.join(locale_dir, "%d-%s" % (index, name)), "wb").write(bytes([index]) + data)
    open(os.path.join(locale_dir, "%d-invalid" % index), "wb").write(bytes([index]) + b"\xa4\xff\x80\x8e")
# A wide character that the C library drops when it writes Latin-1 (U+E0036, as the bytes of one wchar_t).
open(os.path.join(locale_dir, "2-dropped-character"), "wb").write(bytes([2]) + (0xE0036).to_bytes(4, "little"))
PY

echo "$script_sum" > "$stamp"
echo "$out"
