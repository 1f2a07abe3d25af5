#!/usr/bin/env bash
# A compiler launcher that drops -mavx2 from every compile: the AVX2 kernels then
# build as their portable stand-ins, the program finds no AVX2 kernel at run time
# and takes the portable kernels' paths (the wavefront fill among them) on any
# processor.
args=()
for word in "$@"; do
  [[ $word == -mavx2 ]] || args+=("$word")
done
exec "${args[@]}"
