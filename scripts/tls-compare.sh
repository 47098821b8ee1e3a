#!/usr/bin/env bash
# Measures the TLS judgement under FIPS 140-3 against real handshakes: makes a table of keys and
# certificate chains with OpenSSL 3.5's command line (scripts/fips-reference.sh builds it), starts
# the reference's `s_server` with each and connects its `s_client` with TLS 1.2 and with TLS 1.3,
# both in the FIPS-only configuration, over the loopback address of a private network namespace.
# The client trusts the top certificate of the chain (-CAfile) and stops at any verification
# error. Prints one line a case: both handshakes, the judgement's answer for each protocol
# version, who decided, what the handshake reported and why. Fails when an answer differs from
# its handshake.
#
#   scripts/tls-compare.sh build/tls_readiness_probe [table-file]
#   scripts/tls-compare.sh --quorvel build/quorvel [table-file]
#
# The first form asks the probe beside the tests, which prints the judgement per protocol
# version. The second asks `quorvel /validate -tls -fips140-3` about a PKCS#12 file made from the
# same key and chain; its exit code carries one answer for both versions, so a case matches when
# 0 goes with both handshakes completing and 1 with either failing.
#
# "decided by": "provider" when the FIPS provider lacks or refuses what the case needs;
# "default policy" when OpenSSL's default TLS settings decide (security level 2, the default
# groups and cipher list), not the provider; "certificate" for what fails under any standard
# (key and certificate apart, validity, key usage, the chain); "-" when the case serves.
# `unshare -n` makes the namespace (with `-r` when not run as root).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool_kind=probe
if [ "${1:-}" = --quorvel ]; then tool_kind=quorvel; shift; fi
tool=$(readlink -f "${1:?usage: tls-compare.sh [--quorvel] PROGRAM [TABLE]}")
table=${2:+$(readlink -m "$2")}

if [ -z "${QUORVEL_TLS_COMPARE_PREFIX:-}" ]; then
  # The reference first, outside the namespace: a first build fetches its source.
  prefix=$("$root/scripts/fips-reference.sh" | tail -n 1)
  arguments=("$tool")
  [ "$tool_kind" = probe ] || arguments=(--quorvel "$tool")
  [ -z "$table" ] || arguments+=("$table")
  # Without root, a user namespace of its own maps the caller to root for the network one.
  namespace=(-n)
  [ "$(id -u)" -eq 0 ] || namespace=(-r -n)
  exec unshare "${namespace[@]}" env QUORVEL_TLS_COMPARE_PREFIX="$prefix" "$root/scripts/tls-compare.sh" "${arguments[@]}"
fi
prefix=$QUORVEL_TLS_COMPARE_PREFIX
ip link set lo up
openssl="$prefix/bin/openssl"
fips_config="$prefix/ssl/openssl-fips-only.cnf"
work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
# The credentials are made outside FIPS mode (MD5 signatures, small keys); any configuration will do.
: > empty.cnf
export OPENSSL_CONF="$work/empty.cnf"
jobs=$(nproc)

# --- keys -------------------------------------------------------------------------------------
genkey() {
  local name=$1
  shift
  "$openssl" genpkey "$@" -out "key-$name.pem" 2>"key-$name.error"
  "$openssl" pkey -in "key-$name.pem" -pubout -out "pub-$name.pem"
}
dsa_key() {
  "$openssl" genpkey -genparam -algorithm DSA -pkeyopt "dsa_paramgen_bits:$2" -out "dsa-$2.params" 2>/dev/null
  genkey "$1" -paramfile "dsa-$2.params"
}
pids=()
while read -r name arguments; do
  if [[ $arguments == dsa:* ]]; then
    dsa_key "$name" "${arguments#dsa:}" &
  else
    # shellcheck disable=SC2086
    genkey "$name" $arguments &
  fi
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done <<'KEYS'
rsa512 -algorithm RSA -pkeyopt rsa_keygen_bits:512
rsa1024 -algorithm RSA -pkeyopt rsa_keygen_bits:1024
rsa2048 -algorithm RSA -pkeyopt rsa_keygen_bits:2048
rsa2048-other -algorithm RSA -pkeyopt rsa_keygen_bits:2048
rsa2048-e3 -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -pkeyopt rsa_keygen_pubexp:3
rsa3072 -algorithm RSA -pkeyopt rsa_keygen_bits:3072
rsa4096 -algorithm RSA -pkeyopt rsa_keygen_bits:4096
rsa-pss2048 -algorithm RSA-PSS -pkeyopt rsa_keygen_bits:2048
dsa1024 dsa:1024
dsa2048 dsa:2048
dsa3072 dsa:3072
p192 -algorithm EC -pkeyopt ec_paramgen_curve:P-192
p224 -algorithm EC -pkeyopt ec_paramgen_curve:P-224
p256 -algorithm EC -pkeyopt ec_paramgen_curve:P-256
p256-explicit -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -pkeyopt ec_param_enc:explicit
p384 -algorithm EC -pkeyopt ec_paramgen_curve:P-384
p521 -algorithm EC -pkeyopt ec_paramgen_curve:P-521
secp256k1 -algorithm EC -pkeyopt ec_paramgen_curve:secp256k1
brainpoolP256r1 -algorithm EC -pkeyopt ec_paramgen_curve:brainpoolP256r1
sect283k1 -algorithm EC -pkeyopt ec_paramgen_curve:sect283k1
ed25519 -algorithm ED25519
ed448 -algorithm ED448
x25519 -algorithm X25519
KEYS
wait

# --- certificates -----------------------------------------------------------------------------
stamp() { date -u -d "$1" +%Y%m%d%H%M%SZ; }
# certificate OUT SUBJECT KEY SIGNER DIGEST VALIDITY EXTENSIONS: SIGNER "self" or the name of a
# made certificate (its key is key-<the signer's key>.pem, noted in OUT's .key file); DIGEST "-"
# for EdDSA; VALIDITY now, expired or future; EXTENSIONS lines joined with ";".
certificate() {
  local out=$1 subject=$2 key=$3 signer=$4 digest=$5 validity=$6 extensions=$7
  local arguments=(-new -subj "/CN=$subject" -out "$out.pem")
  if [ "$signer" = self ]; then
    arguments+=(-key "key-$key.pem")
  else
    arguments+=(-force_pubkey "pub-$key.pem" -CA "$signer.pem" -CAkey "key-$(cat "$signer.key").pem")
  fi
  [ "$digest" = - ] || arguments+=("-$digest")
  case $validity in
  now) arguments+=(-days 30) ;;
  expired) arguments+=(-not_before "$(stamp '-60 days')" -not_after "$(stamp '-1 day')") ;;
  future) arguments+=(-not_before "$(stamp '+1 day')" -not_after "$(stamp '+30 days')") ;;
  esac
  tr ';' '\n' <<<"$extensions" > "$out.ext"
  arguments+=(-extfile "$out.ext")
  "$openssl" x509 "${arguments[@]}" 2>"$out.error"
  echo "$key" > "$out.key"
}
ca_extensions="basicConstraints=critical,CA:TRUE;keyUsage=critical,keyCertSign,cRLSign;subjectKeyIdentifier=hash"
sub_ca_extensions="$ca_extensions;authorityKeyIdentifier=keyid"
certificate root-rsa2048 "Test Root" rsa2048 self sha256 now "$ca_extensions"
certificate root-rsa1024 "Test Root RSA-1024" rsa1024 self sha256 now "$ca_extensions"
certificate root-p192 "Test Root P-192" p192 self sha256 now "$ca_extensions"
certificate root-ed25519 "Test Root Ed25519" ed25519 self - now "$ca_extensions"
certificate inter "Test Intermediate" p256 root-rsa2048 sha256 now "$sub_ca_extensions"
certificate inter-not-ca "Test Intermediate not CA" p256 root-rsa2048 sha256 now \
  "basicConstraints=critical,CA:FALSE;subjectKeyIdentifier=hash;authorityKeyIdentifier=keyid"
certificate inter-expired "Test Intermediate expired" p256 root-rsa2048 sha256 expired "$sub_ca_extensions"
certificate inter-sha1 "Test Intermediate SHA-1" p256 root-rsa2048 sha1 now "$sub_ca_extensions"

# --- the table --------------------------------------------------------------------------------
# NAME|DECIDED BY|KEY|CHAIN|DIGEST|VALIDITY|EXTENSIONS|SERVER KEY|WHY. CHAIN: "self" (a self-signed
# leaf), "root-..." (issued by that root, which the file holds), "inter..." (issued by that
# intermediate; the file holds it and the root), "inter-missing" (issued by "inter"; the file
# holds only the root). SERVER KEY: the key the server is given, when not the certificate's.
cases=$(cat <<'TABLE'
key-rsa-512|default policy|rsa512|self|sha256|now|||RSA-512: "ee key too small" at security level 2
key-rsa-1024|default policy|rsa1024|self|sha256|now|||RSA-1024: "ee key too small" at security level 2
key-rsa-2048|-|rsa2048|self|sha256|now|||RSA-2048 serves
key-rsa-2048-e3|-|rsa2048-e3|self|sha256|now|||RSA-2048 with public exponent 3 serves
key-rsa-3072|-|rsa3072|self|sha256|now|||RSA-3072 serves
key-rsa-4096|-|rsa4096|self|sha256|now|||RSA-4096 serves
key-rsa-pss-2048|-|rsa-pss2048|self|sha256|now|||RSA-PSS serves (rsa_pss_pss signatures, TLS 1.2 and 1.3)
key-dsa-1024|default policy|dsa1024|self|sha256|now|||DSA-1024: "ee key too small"
key-dsa-2048|default policy|dsa2048|self|sha256|now|||DSA-2048: no DSS suite in the default list, no DSA in TLS 1.3
key-dsa-3072|default policy|dsa3072|self|sha256|now|||DSA-3072: as DSA-2048 (the provider would not sign with DSA either)
key-p192|default policy|p192|self|sha256|now|||P-192: "ee key too small" (96 bits)
key-p224|provider|p224|self|sha256|now|||P-224: no TLS group of the provider for it
key-p256|-|p256|self|sha256|now|||P-256 serves
key-p256-explicit|-|p256-explicit|self|sha256|now|||P-256 with explicit parameters serves
key-p384|-|p384|self|sha384|now|||P-384 serves
key-p521|-|p521|self|sha512|now|||P-521 serves
key-secp256k1|provider|secp256k1|self|sha256|now|||secp256k1: not a curve of the provider
key-brainpoolP256r1|provider|brainpoolP256r1|self|sha256|now|||brainpoolP256r1: not a curve of the provider
key-sect283k1|provider|sect283k1|self|sha256|now|||K-283: a curve of the provider but none of its TLS groups
key-ed25519|-|ed25519|self|-|now|||Ed25519 serves
key-ed448|-|ed448|self|-|now|||Ed448 serves
key-x25519|provider|x25519|root-rsa2048|sha256|now|||X25519 cannot sign (and the provider's is fips=no)
leaf-md5|default policy|rsa2048|root-rsa2048|md5|now|||leaf signed with MD5: 39 bits, level 2 needs 112 (nor is MD5 in the provider)
leaf-sha1|default policy|rsa2048|root-rsa2048|sha1|now|||leaf signed with SHA-1: 63 bits, level 2 needs 112
leaf-sha224|-|rsa2048|root-rsa2048|sha224|now|||leaf signed with SHA-224 serves
leaf-sha512|-|rsa2048|root-rsa2048|sha512|now|||leaf signed with SHA-512 serves
leaf-sha3-256|-|rsa2048|root-rsa2048|sha3-256|now|||leaf signed with SHA3-256 serves
self-signed-md5|-|rsa2048|self|md5|now|||self-signed with MD5: the trust anchor's own signature is never checked
self-signed-sha1|-|rsa2048|self|sha1|now|||self-signed with SHA-1: as MD5
issuer-rsa-1024|default policy|rsa2048|root-rsa1024|sha256|now|||issuer key RSA-1024: "ca key too small"
issuer-p192|default policy|p256|root-p192|sha256|now|||issuer key P-192: "ca key too small"
issuer-ed25519|-|p256|root-ed25519|-|now|||leaf signed with Ed25519 serves
mismatched-key|certificate|rsa2048|self|sha256|now||rsa2048-other|the key is not the certificate's
expired|certificate|rsa2048|self|sha256|expired|||expired yesterday
not-yet-valid|certificate|rsa2048|self|sha256|future|||valid from tomorrow
ku-non-repudiation|certificate|rsa2048|root-rsa2048|sha256|now|keyUsage=critical,nonRepudiation||keyUsage nonRepudiation only
ku-key-encipherment-rsa|-|rsa2048|root-rsa2048|sha256|now|keyUsage=critical,keyEncipherment||RSA with keyEncipherment only: ECDHE-RSA
ku-key-agreement-rsa|-|rsa2048|root-rsa2048|sha256|now|keyUsage=critical,keyAgreement||RSA with keyAgreement only
ku-digital-signature-rsa|-|rsa2048|root-rsa2048|sha256|now|keyUsage=critical,digitalSignature||RSA with digitalSignature only
ku-digital-signature-ec|-|p256|root-rsa2048|sha256|now|keyUsage=critical,digitalSignature||EC with digitalSignature
ku-key-agreement-ec|certificate|p256|root-rsa2048|sha256|now|keyUsage=critical,keyAgreement||EC with keyAgreement only: TLS 1.3 only
ku-key-encipherment-ec|certificate|p256|root-rsa2048|sha256|now|keyUsage=critical,keyEncipherment||EC with keyEncipherment only: TLS 1.3 only
ku-key-agreement-ed25519|certificate|ed25519|root-rsa2048|sha256|now|keyUsage=critical,keyAgreement||Ed25519 with keyAgreement only: TLS 1.3 only
self-signed-ku-without-cert-sign|-|rsa2048|self|sha256|now|keyUsage=critical,digitalSignature,keyEncipherment||self-signed, keyUsage without keyCertSign
eku-server|-|rsa2048|root-rsa2048|sha256|now|extendedKeyUsage=serverAuth||extendedKeyUsage serverAuth
eku-server-client|-|rsa2048|root-rsa2048|sha256|now|extendedKeyUsage=serverAuth,clientAuth||extendedKeyUsage serverAuth and clientAuth
eku-client-only|certificate|rsa2048|root-rsa2048|sha256|now|extendedKeyUsage=clientAuth||extendedKeyUsage clientAuth only
eku-any-only|certificate|rsa2048|root-rsa2048|sha256|now|extendedKeyUsage=anyExtendedKeyUsage||anyExtendedKeyUsage only
with-intermediate|-|p384|inter|sha256|now|||leaf, intermediate and root in the file
missing-intermediate|certificate|p384|inter-missing|sha256|now|||the file lacks the intermediate
intermediate-not-ca|certificate|p384|inter-not-ca|sha256|now|||the intermediate is no CA (basicConstraints CA:FALSE)
intermediate-expired|certificate|p384|inter-expired|sha256|now|||the intermediate has expired
intermediate-sha1|default policy|p384|inter-sha1|sha256|now|||the intermediate is signed with SHA-1
TABLE
)

# make_case NAME KEY CHAIN DIGEST VALIDITY EXTENSIONS SERVER-KEY: NAME/key.pem (the server's key),
# NAME/leaf.pem, NAME/others.pem (what the file holds besides), NAME/chain.pem (both) and
# NAME/top.pem (what the client trusts).
make_case() {
  local name=$1 key=$2 chain=$3 digest=$4 validity=$5 extensions=$6 server_key=${7:-$2} signer top
  mkdir -p "$name"
  : > "$name/others.pem"
  case $chain in
  self) signer=self ;;
  root-*) signer=$chain; cat "$chain.pem" > "$name/others.pem" ;;
  inter-missing) signer=inter; cat root-rsa2048.pem > "$name/others.pem" ;;
  inter*) signer=$chain; cat "$chain.pem" root-rsa2048.pem > "$name/others.pem" ;;
  esac
  certificate "$name/leaf" server.example "$key" "$signer" "$digest" "$validity" "$extensions"
  cp "key-$server_key.pem" "$name/key.pem"
  cat "$name/leaf.pem" "$name/others.pem" > "$name/chain.pem"
  case $chain in
  self) top="$name/leaf.pem" ;;
  root-*) top="$chain.pem" ;;
  *) top="root-rsa2048.pem" ;;
  esac
  cp "$top" "$name/top.pem"
}

# handshakes NAME PORT: "pass|fail pass|fail" for TLS 1.2 and 1.3; the programs' output stays in
# NAME/server.log and NAME/client-1.x.log.
handshakes() {
  local name=$1 port=$2 answers="" version chain_arguments=()
  [ -s "$name/others.pem" ] && chain_arguments=(-cert_chain "$name/others.pem")
  OPENSSL_CONF=$fips_config "$openssl" s_server -accept "127.0.0.1:$port" -cert "$name/leaf.pem" \
    -key "$name/key.pem" "${chain_arguments[@]}" -naccept 2 -www </dev/null >"$name/server.log" 2>&1 &
  server_pid=$!
  # Until it listens, or has given up on the key or certificate.
  for _ in $(seq 200); do
    grep -q '^ACCEPT' "$name/server.log" && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  for version in 1.2 1.3; do
    if OPENSSL_CONF=$fips_config timeout 20 "$openssl" s_client -connect "127.0.0.1:$port" "-tls${version/./_}" \
      -CAfile "$name/top.pem" -verify_return_error -brief </dev/null >"$name/client-$version.log" 2>&1 &&
      grep -q '^CONNECTION ESTABLISHED' "$name/client-$version.log"; then
      answers+=" pass"
    else
      answers+=" fail"
    fi
  done
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
  echo "${answers# }"
}

# What a failed handshake reported: the server's reason when it did not start, else the client's
# verification error, else the server's reason, else the client's.
first_reason() {
  cat "$@" | grep -o -m 1 -E 'error:[0-9A-F]+:[^:]*:[^:]*:[^:]*' | cut -d: -f5 || true
}
reported() {
  local name=$1 reason
  if ! grep -q '^ACCEPT' "$name/server.log"; then
    reason=$(first_reason "$name/server.log")
  else
    reason=$(cat "$name/client-1.2.log" "$name/client-1.3.log" | grep -o -m 1 'verify error:num=[0-9]*:.*' |
      sed 's/^verify error:num=[0-9]*://' || true)
    [ -n "$reason" ] || reason=$(first_reason "$name/server.log" "$name/client-1.2.log" "$name/client-1.3.log")
  fi
  echo "${reason:--}"
}

# --- the judgement ----------------------------------------------------------------------------
# tool_answer NAME: the judgement under FIPS 140-3 as "pass|fail pass|fail" (TLS 1.2, TLS 1.3), or
# with --quorvel "ready", "not-ready" or "not-opened" (the file itself does not open: answer 2).
tool_answer() {
  local name=$1 line status=0
  case $tool_kind in
  probe)
    line=$(env -u OPENSSL_CONF "$tool" "$name/key.pem" "$name/chain.pem" | grep '^fips140-3 ') || { echo error; return; }
    sed -E 's/^fips140-3 tls1\.2=([a-z]+) tls1\.3=([a-z]+).*/\1 \2/' <<<"$line"
    ;;
  quorvel)
    local others=()
    [ -s "$name/others.pem" ] && others=(-certfile "$name/others.pem")
    # A key without its certificate (the command line pairs them or refuses): the key alone, the
    # certificates beside it, as a file that holds no certificate for its key.
    "$openssl" pkcs12 -export -inkey "$name/key.pem" -in "$name/leaf.pem" "${others[@]}" \
      -passout pass:pw -pbmac1_pbkdf2 -macsaltlen 16 -out "$name/file.p12" 2>/dev/null ||
      { cat "$name/leaf.pem" "$name/others.pem" > "$name/certificates.pem" 2>/dev/null
        "$openssl" pkcs12 -export -inkey "$name/key.pem" -nocerts -certfile "$name/certificates.pem" \
          -passout pass:pw -pbmac1_pbkdf2 -macsaltlen 16 -out "$name/file.p12" 2>/dev/null; } ||
      { echo error; return; }
    printf 'pw\n' | env -u OPENSSL_CONF "$tool" /validate -tls -fips140-3 -password-stdin "$name/file.p12" \
      >"$name/tool.log" 2>&1 || status=$?
    case $status in 0) echo ready ;; 1) echo not-ready ;; 2) echo not-opened ;; *) echo "error($status)" ;; esac
    ;;
  esac
}

# same HANDSHAKES ANSWER: whether the judgement equals the handshakes.
same() {
  case $2 in
  ready) [ "$1" = "pass pass" ] ;;
  not-ready) [ "$1" != "pass pass" ] ;;
  # The file does not open at all (a key without its certificate): the server cannot serve either.
  not-opened) [ "$1" != "pass pass" ] ;;
  *) [ "$1" = "$2" ] ;;
  esac
}

pids=()
while IFS='|' read -r name decided key chain digest validity extensions server_key why; do
  make_case "$name" "$key" "$chain" "$digest" "$validity" "$extensions" "$server_key" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done <<<"$cases"
wait

count=0
failures=0
port=20000
output=$(mktemp)
printf '%-33s %-14s %-9s %-9s %-9s %-38s %s\n' case "decided by" handshake tool match reported why > "$output"
while IFS='|' read -r name decided key chain digest validity extensions server_key why; do
  port=$((port + 1))
  observed=$(handshakes "$name" "$port")
  answer=$(tool_answer "$name")
  count=$((count + 1))
  match=yes
  if ! same "$observed" "$answer"; then match="NO"; failures=$((failures + 1)); fi
  reason=-
  [ "$observed" = "pass pass" ] || reason=$(reported "$name")
  printf '%-33s %-14s %-9s %-9s %-9s %-38s %s\n' "$name" "$decided" "${observed/ //}" "${answer/ //}" "$match" \
    "$reason" "$why" >> "$output"
done <<<"$cases"
cat "$output"
[ -z "$table" ] || cp "$output" "$table"
rm -f "$output"
echo "tls-compare: $count cases, TLS 1.2/1.3 handshakes with OpenSSL $(cut -d= -f2 "$prefix/VERSION")'s FIPS provider; $failures where the $tool_kind's answer differs"
[ "$failures" -eq 0 ]
