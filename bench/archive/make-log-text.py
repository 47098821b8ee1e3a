#!/usr/bin/env python3
"""Writes a file of log-like text: the entry prefix of our log files, a handful of components and
messages with varying numbers, paths and identifiers. The same size always gives the same bytes."""
import random
import sys

LEVELS = "IIIIIIIDDDDDDE"
COMPONENTS = ["ApplicationRunnerBase", "TlsCertificateManager", "LogWriterClientFile", "OpenSslManager",
              "ConfigurationManager", "RegistryKey", "X509CertificateOpenSsl", "StartupActionRegistry"]
MESSAGES = [
    "Opened certificate file {path} ({size} bytes)",
    "Request {id:08x} finished in {ms} ms with status {status}",
    "Configuration value Torvex.Application.LogRolloverHours = {small}",
    "Retrying connection to 10.{a}.{b}.{c}:{port} (attempt {small} of 4)",
    "Loaded {small} certificates from store; thumbprint {hex}",
    "User {user} authenticated; session {id:08x} expires at 2021-03-{day:02d}T{hh:02d}:{mm:02d}:00Z",
    "Failed to open {path}: No such file or directory (system:2)",
    "Cache hit ratio {ratio:.3f} after {size} lookups",
]
USERS = ["alice", "bob", "svc-backup", "operator", "build", "carol"]


def main():
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 64 * 1024 * 1024
    rng = random.Random(20210304)
    seconds = 5 * 3600
    out = []
    written = 0
    while written < size:
        seconds += rng.random() * 0.05
        whole = int(seconds)
        line = "{} 2021-03-04T{:02d}:{:02d}:{:02d}.{:06d}Z +01:00 [{}:{}] [{}] {}\n".format(
            rng.choice(LEVELS), whole // 3600 % 24, whole // 60 % 60, whole % 60,
            int((seconds - whole) * 1e6), 4242, 4242 + rng.randrange(8), rng.choice(COMPONENTS),
            rng.choice(MESSAGES).format(
                path="/var/lib/Torvex/Data/cert-{:04d}.pfx".format(rng.randrange(10000)),
                size=rng.randrange(1, 1 << 20), id=rng.getrandbits(32), ms=rng.randrange(2000),
                status=rng.choice([200, 200, 200, 404, 500]), small=rng.randrange(1, 25),
                a=rng.randrange(256), b=rng.randrange(256), c=rng.randrange(256), port=rng.randrange(1024, 65536),
                hex="%040x" % rng.getrandbits(160), user=rng.choice(USERS), day=rng.randrange(1, 29),
                hh=rng.randrange(24), mm=rng.randrange(60), ratio=rng.random()))
        out.append(line)
        written += len(line)
    text = "".join(out).encode("ascii")[:size]
    with open(sys.argv[1], "wb") as f:
        f.write(text)


if __name__ == "__main__":
    main()
