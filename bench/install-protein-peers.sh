#!/bin/sh
# Installs what the protein benchmarks need (bench/balibase.py, bench/blosum62-check.py):
# the peer aligners, used as black boxes only, and Biopython for the published BLOSUM62.
# Debian packages; run as root. apt-get waits for another install's lock to be released.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 update
apt-get -o DPkg::Lock::Timeout=600 install -y kalign mafft muscle clustalo probcons python3-biopython
